// Preset files as VST3 hosts write and read them, through the SDK's own preset-file code.

#include "Vst3Host.h"

namespace morvelt::host
{
namespace
{
// A chunk of a preset file, once its place is known to lie inside the file.
Bytes chunkOf (const vst::PresetFile& preset, vst::ChunkType type, const Bytes& file)
{
    const auto* entry = preset.getEntry (type);
    // A missing chunk gives empty bytes instead of an error, which lets loadPreset treat the
    // controller state as optional.
    if (entry == nullptr)
        return {};

    const auto size = (sb::TSize)file.size();
    // The order of the tests matters: once the offset is known to lie within the file, size -
    // offset cannot go negative, and no sum of two file-supplied numbers can overflow. In a file
    // of 100 bytes, a chunk of 20 at offset 90 fails because 20 > 10.
    if (entry->offset < 0 || entry->size < 0 || entry->offset > size || entry->size > size - entry->offset)
        throw HostError ("the preset's " + std::string (vst::getChunkID (type), sizeof (vst::ChunkID)) +
                         " chunk lies outside the file (" + std::to_string (entry->size) + " bytes at " +
                         std::to_string (entry->offset) + " of " + std::to_string (size) + ")");

    const auto first = file.begin() + (std::ptrdiff_t)entry->offset;
    return Bytes (first, first + (std::ptrdiff_t)entry->size);
}

std::string classIdText (const sb::FUID& id)
{
    // A class ID is written as 32 hexadecimal digits and a terminating zero, which fit in the 40
    // characters.
    char text[40]{};
    id.toString (text);
    return text;
}

std::string presetMetaInfo (const std::string& name)
{
    // The ampersand has to go first: replaced later, it would also hit the entities just inserted
    // and turn "&lt;" into "&amp;lt;".
    const auto escaped = juce::String (name)
                             .replace ("&", "&amp;")
                             .replace ("\"", "&quot;")
                             .replace ("<", "&lt;")
                             .replace (">", "&gt;")
                             .toStdString();
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MetaInfo>\n"
           "\t<Attr id=\"MediaType\" value=\"VstPreset\" type=\"string\" flags=\"writeProtected\"/>\n"
           "\t<Attr id=\"Name\" value=\"" +
           escaped + "\" type=\"string\"/>\n</MetaInfo>\n";
}
} // namespace

Bytes Instance::savePreset (const std::string& name) const
{
    ComPtr<sb::MemoryStream> stream (new sb::MemoryStream(), false);
    const auto meta = presetMetaInfo (name);

    if (!vst::PresetFile::savePreset (stream.get(), componentClass, componentPtr.get(), controllerPtr.get(),
                                      meta.c_str(), (sb::int32)meta.size()))
        throw HostError ("the SDK's preset writer failed for \"" + name + "\"");

    sb::int64 size = 0;
    // The writer leaves the stream at the end of the preset, so the position serves as its length.
    stream->tell (&size);
    const auto* data = reinterpret_cast<const std::uint8_t*> (stream->getData());
    // The bytes are copied out because the stream's buffer goes away with the stream on return.
    return Bytes (data, data + size);
}

void Instance::loadPreset (const Bytes& file)
{
    // The stream wants writable memory and works directly on this copy, so the copy is declared
    // first and outlives it.
    auto readable = file;
    ComPtr<sb::MemoryStream> stream (new sb::MemoryStream (readable.data(), (sb::TSize)readable.size()), false);
    vst::PresetFile preset (stream.get());

    if (!preset.readChunkList())
        throw HostError ("not a VST3 preset: its header or its list of chunks cannot be read");

    // The class ID is compared before any chunk is used, so a preset for another plug-in never
    // reaches setState.
    if (preset.getClassID() != componentClass)
        throw HostError ("the preset is for another plug-in: its class ID is " + classIdText (preset.getClassID()) +
                         ", this plug-in's is " + classIdText (componentClass));

    if (!preset.contains (vst::kComponentState))
        throw HostError ("the preset holds no component state");

    // Both chunks are cut out before the plug-in is touched, so a bad place for either one throws
    // while its state is still unchanged.
    const auto componentState = chunkOf (preset, vst::kComponentState, file);
    const auto controllerState = chunkOf (preset, vst::kControllerState, file);
    // Taken before the first change, so that a refused component state can be followed by a return
    // to the earlier one.
    const auto before = getState();

    if (!setState (componentState))
    {
        setState (before);
        throw HostError ("the plug-in refused the preset's component state");
    }

    // The controller's own state is applied last, after the component state has been accepted; a
    // preset without one, or with an empty one, skips this step.
    if (!controllerState.empty())
    {
        sb::MemoryStream controllerStream (const_cast<std::uint8_t*> (controllerState.data()),
                                           (sb::TSize)controllerState.size());
        controllerPtr->setState (&controllerStream);
    }
}
} // namespace morvelt::host
