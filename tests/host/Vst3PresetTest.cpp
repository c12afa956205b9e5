#include "HostFixture.h"

#include "FactoryPresetCases.h"

#include <cstring>

namespace morvelt::test
{
namespace
{
using presets::FactoryPreset;

struct Vst3FactoryPreset : ::testing::TestWithParam<std::string>
{
    const FactoryPreset& preset = *presets::findFactoryPreset (GetParam());
};
} // namespace

TEST_P (Vst3FactoryPreset, SetsExactlyItsValuesAndRendersAsThoseValuesSetByHand)
{
    Track loaded (2);
    loaded.instance.loadPreset (bytesOf (vst3PresetFileOf (preset)));

    Track byHand (2);
    for (const auto& [id, value] : presets::settingsOf (preset))
    {
        byHand.set (id, value);
        const auto hostId = parameterIdOf (id);
        EXPECT_EQ (comparableValue (
                       loaded.instance.valueText (hostId, loaded.instance.controller().getParamNormalized (hostId))),
                   comparableValue (value))
            << id;
    }

    EXPECT_EQ (loaded.run (presetTestSignal()), byHand.run (presetTestSignal()));
}

// As a host applies a preset: once the controller's setComponentState returns, it has answered
// that it took the state and holds the preset's values, which the host then reads; it has not
// called the host back from inside the call, where a host may hold a lock that its callbacks take
// (Ardour 7.3 does, and froze).
TEST_P (Vst3FactoryPreset, ControllerTakesItsValuesWithoutCallingTheHostBack)
{
    Track track (2);
    track.instance.loadPreset (bytesOf (vst3PresetFileOf (preset)));

    const auto& sync = track.instance.lastControllerSync();
    EXPECT_EQ (sync.answer, sb::kResultOk);
    constexpr const char* kindNames[]{ "beginEdit", "performEdit", "endEdit", "restartComponent" };
    for (const auto& callback : sync.callbacksDuringTheCall)
        ADD_FAILURE() << kindNames[(int)callback.kind] << " (" << callback.argument
                      << ") called from inside setComponentState";

    for (const auto& [id, value] : presets::settingsOf (preset))
    {
        const auto hostId = parameterIdOf (id);
        EXPECT_NEAR (track.instance.controller().getParamNormalized (hostId),
                     track.instance.valueFromText (hostId, value), 1e-6)
            << id;
    }
}

// What a host reads before loading: the class it is for and the name it lists.
TEST_P (Vst3FactoryPreset, NamesItsPluginClassAndItself)
{
    auto file = bytesOf (vst3PresetFileOf (preset));
    ComPtr<sb::MemoryStream> stream (new sb::MemoryStream (file.data(), (sb::TSize)file.size()), false);
    vst::PresetFile reader (stream.get());
    ASSERT_TRUE (reader.readChunkList());

    EXPECT_EQ (reader.getClassID(), sb::FUID::fromTUID (bundle().findClass (kVstAudioEffectClass).cid));
    EXPECT_TRUE (reader.contains (vst::kComponentState));
    EXPECT_TRUE (reader.contains (vst::kControllerState));

    sb::int32 size = 0;
    ASSERT_TRUE (reader.readMetaInfo (nullptr, size));
    std::string meta ((size_t)size, '\0');
    ASSERT_TRUE (reader.readMetaInfo (meta.data(), size));
    EXPECT_NE (meta.find ("<Attr id=\"Name\" value=\"" + std::string (preset.name) + "\""), std::string::npos) << meta;
}

INSTANTIATE_TEST_SUITE_P (EveryPreset, Vst3FactoryPreset, ::testing::ValuesIn (presetNames()), presetCaseName);

namespace
{
// Offsets in a .vstpreset: "VST3", version, 32 characters of class ID, then the list's offset;
// the list is "List", a count, then per chunk its ID, offset and size.
constexpr size_t classIdOffset = 8, listOffsetOffset = 40, listEntriesOffset = 8, entrySize = 20;

std::int64_t int64At (const Bytes& bytes, size_t offset)
{
    std::int64_t value = 0;
    std::memcpy (&value, bytes.data() + offset, sizeof value);
    return value;
}

void putInt64 (Bytes& bytes, size_t offset, std::int64_t value)
{
    std::memcpy (bytes.data() + offset, &value, sizeof value);
}

// Where the entry of the given chunk ("Comp", "Cont", "Info") sits in the list.
size_t entryOf (const Bytes& bytes, const char* chunkId)
{
    const auto list = (size_t)int64At (bytes, listOffsetOffset);
    for (auto entry = list + listEntriesOffset; entry + entrySize <= bytes.size(); entry += entrySize)
        if (std::memcmp (bytes.data() + entry, chunkId, 4) == 0)
            return entry;
    ADD_FAILURE() << "no " << chunkId << " chunk";
    return 0;
}

struct Damage
{
    const char* what;
    const char* message; // what the loader's error says
    Bytes (*apply) (Bytes);
};

const Damage damages[]{
    { "a foreign class ID", "for another plug-in",
      [] (Bytes b)
      {
          b[classIdOffset] = b[classIdOffset] == 'A' ? 'B' : 'A';
          return b;
      } },
    { "cut inside the header", "cannot be read", [] (Bytes b) { return Bytes (b.begin(), b.begin() + 30); } },
    { "cut before the chunk list", "cannot be read",
      [] (Bytes b) { return Bytes (b.begin(), b.begin() + int64At (b, listOffsetOffset)); } },
    { "cut in the middle", "cannot be read",
      [] (Bytes b) { return Bytes (b.begin(), b.begin() + (std::ptrdiff_t)b.size() / 2); } },
    { "the list's offset past the end", "cannot be read",
      [] (Bytes b)
      {
          putInt64 (b, listOffsetOffset, (std::int64_t)b.size() + 64);
          return b;
      } },
    { "the component chunk's offset past the end", "Comp chunk lies outside the file",
      [] (Bytes b)
      {
          putInt64 (b, entryOf (b, "Comp") + 4, (std::int64_t)b.size() + 1);
          return b;
      } },
    { "the component chunk's size past the end", "Comp chunk lies outside the file",
      [] (Bytes b)
      {
          putInt64 (b, entryOf (b, "Comp") + 12, std::numeric_limits<std::int64_t>::max() - 8);
          return b;
      } },
    { "the controller chunk at a negative offset", "Cont chunk lies outside the file",
      [] (Bytes b)
      {
          putInt64 (b, entryOf (b, "Cont") + 4, -4096);
          return b;
      } },
    { "no component chunk", "no component state",
      [] (Bytes b)
      {
          std::memcpy (b.data() + entryOf (b, "Comp"), "Junk", 4);
          return b;
      } },
    { "an empty file", "cannot be read", [] (Bytes) { return Bytes{}; } },
    { "a text file", "cannot be read",
      [] (Bytes) { return Bytes{ 'n', 'o', 't', ' ', 'a', ' ', 'p', 'r', 'e', 's', 'e', 't' }; } },
};
} // namespace

// A file that is no preset of this plug-in reaches the plug-in not at all: its state, its
// controller's values and its sound stay as they were.
TEST (Vst3PresetLoader, RefusesADamagedOrForeignFileClearlyAndChangesNothing)
{
    const auto valid = bytesOf (vst3PresetFileOf (presets::factoryPresets[1]));
    ASSERT_FALSE (valid.empty());

    for (const auto& damage : damages)
    {
        Track track (2);
        track.set ("drive1", "33");
        track.set ("type2", "Fuzz");
        track.run ({ { 0.0f }, { 0.0f } });
        const auto stateBefore = track.instance.getState();
        const auto driveBefore = track.instance.controller().getParamNormalized (parameterIdOf ("drive1"));

        try
        {
            track.instance.loadPreset (damage.apply (valid));
            ADD_FAILURE() << damage.what << " was loaded";
        }
        catch (const HostError& error)
        {
            EXPECT_NE (std::string (error.what()).find (damage.message), std::string::npos)
                << damage.what << ": " << error.what();
        }

        EXPECT_EQ (track.instance.getState(), stateBefore) << damage.what;
        EXPECT_EQ (track.instance.controller().getParamNormalized (parameterIdOf ("drive1")), driveBefore)
            << damage.what;
    }
}
} // namespace morvelt::test
