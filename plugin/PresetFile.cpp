/*
 * Writes and reads .vstpreset files in memory, without touching the disk. A file is a 48-byte
 * header, the component state, a short XML description and, at the end, a list giving each chunk's
 * offset and size. Writing therefore works out all the offsets first, while reading starts at the
 * header, jumps to the list and follows it to the state. Every offset and size read from a file is
 * checked against the file's length before it is used. The integers are little-endian.
 */
#include "PresetFile.h"

#include <cstring>

namespace
{
constexpr int formatVersion = 1;
constexpr int classIdLength = 32;
// Marker, version, class ID and list offset: 4 + 4 + 32 + 8 = 48. The class ID starts at byte 8
// and the list offset at byte 40.
constexpr juce::int64 headerSize = 4 + 4 + classIdLength + 8;
// A four-letter ID, an offset and a size: 20 bytes.
constexpr juce::int64 listEntrySize = 4 + 8 + 8;

// What the framework's VST3 wrapper appends to the processor's state when a host asks for it.
constexpr const char* frameworkTrailerId = "JUCEPrivateData";

// An entry in the list at the end of the file. The offset counts from the start of the file.
struct Chunk
{
    const char* id;
    juce::int64 offset, size;
};

// What VST3 hosts show of a preset before loading it: its kind and its name.
std::string metaInfoOf (const juce::String& presetName)
{
    // The ampersand must be replaced first; done later, it would escape the ampersands that the
    // other replacements had just put in.
    const auto name =
        presetName.replace ("&", "&amp;").replace ("\"", "&quot;").replace ("<", "&lt;").replace (">", "&gt;");
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MetaInfo>\n"
           "\t<Attr id=\"MediaType\" value=\"VstPreset\" type=\"string\" flags=\"writeProtected\"/>\n"
           "\t<Attr id=\"Name\" value=\"" +
           name.toStdString() + "\" type=\"string\"/>\n</MetaInfo>\n";
}

// Writes exactly four characters without a terminator, so the ID must have at least that many.
void writeId (juce::OutputStream& out, const char* id)
{
    out.write (id, 4);
}

// The caller has checked that the bytes lie inside the file.
bool holdsAt (const juce::MemoryBlock& file, juce::int64 offset, const char* expected, size_t length)
{
    return std::memcmp (static_cast<const char*> (file.getData()) + offset, expected, length) == 0;
}

// Goes through the byte-order helper because the value may start at any byte and is little-endian
// on every machine. The caller checks the bounds first.
juce::int64 readInt64 (const juce::MemoryBlock& file, juce::int64 offset)
{
    return (juce::int64)juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (file.getData()) + offset);
}

int readInt32 (const juce::MemoryBlock& file, juce::int64 offset)
{
    return (int)juce::ByteOrder::littleEndianInt (static_cast<const char*> (file.getData()) + offset);
}

// True when the range fits inside the given length. Subtracting, instead of adding offset and
// size, avoids overflow when a damaged file holds huge numbers.
bool lies (juce::int64 offset, juce::int64 size, juce::int64 within)
{
    return offset >= 0 && size >= 0 && offset <= within && size <= within - offset;
}
} // namespace

juce::String VantrelPresetFile::componentClassId()
{
    // The framework's component class: two fixed words, then the vendor's and the plug-in's codes.
    const juce::uint32 words[]{ 0xABCDEF01, 0x9182FAEB, (juce::uint32)JucePlugin_ManufacturerCode,
                                (juce::uint32)JucePlugin_PluginCode };
    juce::String id;
    // toHexString() drops leading zeros and uses small letters, so 0x1A would come out as "1a";
    // padding and upper case make it "0000001A". Four words of 8 digits give the 32 that the
    // header needs, and read() compares them exactly.
    for (const auto word : words)
        id << juce::String::toHexString ((juce::int64)word).paddedLeft ('0', 8).toUpperCase();
    return id;
}

juce::MemoryBlock VantrelPresetFile::componentStateOf (const juce::MemoryBlock& processorState)
{
    juce::MemoryOutputStream out;
    out << processorState;

    juce::MemoryOutputStream trailer;
    trailer.writeInt64 (0);
    juce::ValueTree privateData (frameworkTrailerId);
    privateData.setProperty ("Bypass", false, nullptr);
    privateData.writeToStream (trailer);
    // The size is taken before this number itself is written: 8 bytes of zero plus the tree, less
    // those 8, leaves the length of the tree alone. The length and the ID come last, so the
    // trailer can be found from the end of the state.
    trailer.writeInt64 ((juce::int64)trailer.getDataSize() - (juce::int64)sizeof (juce::int64));
    trailer << frameworkTrailerId;

    out << trailer.getMemoryBlock();
    return out.getMemoryBlock();
}

juce::MemoryBlock VantrelPresetFile::write (const juce::MemoryBlock& processorState, const juce::String& presetName)
{
    const auto componentState = componentStateOf (processorState);
    const auto metaInfo = metaInfoOf (presetName);
    const auto stateEnd = headerSize + (juce::int64)componentState.getSize();
    // With a state of 300 bytes and a description of 200, the state starts at 48, the empty
    // controller chunk and the description at 348, and the list at 548. The list adds 8 + 3 * 20 =
    // 68 bytes, for a file of 616.
    const Chunk chunks[]{ { "Comp", headerSize, (juce::int64)componentState.getSize() },
                          { "Cont", stateEnd, 0 },
                          { "Info", stateEnd, (juce::int64)metaInfo.size() } };
    const auto listOffset = stateEnd + (juce::int64)metaInfo.size();

    juce::MemoryOutputStream out;
    writeId (out, "VST3");
    out.writeInt (formatVersion);
    out.write (componentClassId().toRawUTF8(), classIdLength);
    out.writeInt64 (listOffset);
    out << componentState;
    out.write (metaInfo.data(), metaInfo.size());

    writeId (out, "List");
    out.writeInt ((int)std::size (chunks));
    for (const auto& chunk : chunks)
    {
        writeId (out, chunk.id);
        out.writeInt64 (chunk.offset);
        out.writeInt64 (chunk.size);
    }
    return out.getMemoryBlock();
}

// Returns either the state or a problem, worded to follow the file's name in a sentence. The order
// of the checks matters, since each one makes the next read possible.
VantrelPresetFile::Contents VantrelPresetFile::read (const juce::MemoryBlock& file)
{
    const auto fileSize = (juce::int64)file.getSize();
    if (fileSize < headerSize || !holdsAt (file, 0, "VST3", 4))
        return { {}, "is not a VST3 preset file" };

    if (!holdsAt (file, 8, componentClassId().toRawUTF8(), classIdLength))
        return { {}, "is a preset of another plug-in, not of Morvelt" };

    const auto listOffset = readInt64 (file, headerSize - 8);
    if (!lies (listOffset, 8, fileSize) || !holdsAt (file, listOffset, "List", 4))
        return { {}, "is cut short or damaged: its list of contents is missing" };

    const auto entries = readInt32 (file, listOffset + 4);
    // The multiplication is done in 64 bits, so even the largest count cannot wrap around and pass
    // the check.
    if (entries < 0 || !lies (listOffset + 8, entries * listEntrySize, fileSize))
        return { {}, "is cut short or damaged: its list of contents is incomplete" };

    for (juce::int64 entry = 0; entry < entries; ++entry)
    {
        const auto at = listOffset + 8 + entry * listEntrySize;
        // Only the state matters here, so other chunks are skipped unread. If there are several
        // states, the first is used.
        if (!holdsAt (file, at, "Comp", 4))
            continue;

        const auto offset = readInt64 (file, at + 4), size = readInt64 (file, at + 12);
        if (!lies (offset, size, fileSize))
            return { {}, "is cut short or damaged: its state lies beyond its end" };
        // Copies the bytes, so the result does not depend on the file's block.
        return { juce::MemoryBlock (static_cast<const char*> (file.getData()) + offset, (size_t)size), {} };
    }
    return { {}, "holds no state of the plug-in" };
}
