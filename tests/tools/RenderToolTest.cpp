/*
 * The tests run the render tool as a separate process and judge it by its exit code, its printed
 * text and the files it leaves in the test's own folder. Accepted input is compared sample for
 * sample with a render made in this process, a stored file, the input itself or another run of the
 * tool. Bad input is mostly made by writing a valid file and changing its bytes; the tool must
 * then refuse with a stated message or, where only metadata is damaged, render the same sound. The
 * refusal tests share one output path between cases, so their checks rely on no earlier case
 * having left a file there.
 */
#include "RenderTool.h"
#include "../host/GoldenRender.h"

#include "PluginHost.h"

#include <algorithm>
#include <functional>
#include <string>

namespace morvelt::test
{
namespace
{
// Every test that renders runs through each bundle the build makes.
std::vector<std::string> formatNames()
{
    // The names are passed on as the value of --format, so they must be spelled as the tool
    // accepts them.
    std::vector<std::string> names;
    for (const auto format : builtFormats())
        names.push_back (nameOf (format));
    return names;
}

// Filled during static initialisation, before any test runs, and constant from then on.
const auto formats = formatNames();
} // namespace

TEST_F (RenderToolTest, RendersExactlyWhatTheHostLayerRenders)
{
    for (const auto channels : { 1, 2 })
    {
        // The second channel differs from the first in kind, noise against sine, so swapped or
        // duplicated channels could not pass as equal.
        std::vector<std::vector<float>> input{ noise (20000, 11) };
        if (channels == 2)
            input.push_back (sine (20000, 330.0, 44100.0));

        const auto in = folder.getChildFile ("in.wav");
        writeWav (in, input, 44100.0);

        // The reference is rendered once per channel count, outside the format loop, so each
        // format is held to the same samples and not to a reference of its own.
        Track track (channels, 44100.0);
        for (const auto& [id, value] : setting)
            track.set (id, value);
        // The reference always uses blocks of 512 while the tool's block size varies below, so
        // equality also proves that the sound does not depend on the block size.
        const auto expected = track.run (input, 512);

        for (const auto& format : formats)
        {
            // Apart from 1, no size divides the 20,000 frames: 37 leaves a last block of 20
            // frames, 512 one of 32 and 4096 one of 3,616. A tool that dropped or padded the short
            // last block would fail here.
            for (const auto blockSize : { 1, 37, 512, 4096 })
            {
                // The name carries only the block size, so a later format or channel count writes
                // over the file of an earlier one.
                const auto out = folder.getChildFile ("out-" + juce::String (blockSize) + ".wav");
                // Float output is what makes an exact comparison possible; a fixed-point file
                // would round the samples.
                auto arguments = juce::StringArray{
                    in.getFullPathName(),     "-o",       out.getFullPathName(), "--float", "--block",
                    juce::String (blockSize), "--format", format.c_str()
                };
                arguments.addArray (settingArguments());

                const auto result = runTool (arguments);
                // A failed run ends the whole test here, before the file at this path, possibly
                // left by an earlier format, could be read as this run's result.
                ASSERT_EQ (result.exitCode, 0) << result.output;
                EXPECT_EQ (readWav (out), expected)
                    << format << ", " << channels << " channel(s), blocks of " << blockSize;
            }
        }
    }
}

// The committed golden render pins the sound. Regenerate it (scripts/make-fixtures.sh) only
// when the sound is meant to change.
TEST_F (RenderToolTest, GoldenRenderIsUnchanged)
{
    for (const auto& format : formats)
    {
        // Names the format in the message of any failure below, as the checks themselves do not
        // print it.
        SCOPED_TRACE (format);
        const auto out = folder.getChildFile ("golden.wav");
        auto arguments = juce::StringArray{
            MORVELT_TEST_DATA "/golden-in.wav", "--format", format.c_str(), "-o", out.getFullPathName(), "--float"
        };
        arguments.addArray (goldenSettingArguments());
        const auto result = runTool (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto golden = readWav (juce::File (MORVELT_TEST_DATA "/golden-out.wav"));
        // Without this, an empty golden file and an empty render would compare equal and the test
        // would pass on nothing.
        ASSERT_FALSE (golden.empty());
        EXPECT_EQ (readWav (out), golden);
    }
}

TEST_F (RenderToolTest, SavedStatesAndBypassComeThroughTheHost)
{
    const auto in = folder.getChildFile ("in.wav");
    // Different seeds give the two channels different noise, so an exchange of channels would
    // show.
    const std::vector<std::vector<float>> input{ noise (4000, 12), noise (4000, 13) };
    writeWav (in, input, 48000.0);

    for (const auto& format : formats)
    {
        SCOPED_TRACE (format);
        const auto bypassed = folder.getChildFile ("bypassed.wav");
        // No --set is given, so the plug-in runs at its defaults and only --bypass can account for
        // an unchanged signal.
        ASSERT_EQ (runTool ({ in.getFullPathName(), "-o", bypassed.getFullPathName(), "--float", "--bypass", "--format",
                              format.c_str() })
                       .exitCode,
                   0);
        // Exact equality covers length and position too: a bypass that delayed the signal by one
        // sample would fail.
        EXPECT_EQ (readWav (bypassed), input);

        const auto state = folder.getChildFile ("state.bin");
        // This run renders with the changed settings and saves the state. It has to come first,
        // because the next run reads both the state file and, for comparison, the sound.
        auto first = juce::StringArray{ in.getFullPathName(),
                                        "-o",
                                        folder.getChildFile ("a.wav").getFullPathName(),
                                        "--float",
                                        "--save-state",
                                        state.getFullPathName(),
                                        "--format",
                                        format.c_str() };
        first.addArray (settingArguments());
        ASSERT_EQ (runTool (first).exitCode, 0);

        // The second run names no parameters, so whatever differs from the defaults can reach it
        // only through the state file.
        const auto fromState = folder.getChildFile ("b.wav");
        ASSERT_EQ (runTool ({ in.getFullPathName(), "-o", fromState.getFullPathName(), "--float", "--state",
                              state.getFullPathName(), "--format", format.c_str() })
                       .exitCode,
                   0);
        EXPECT_EQ (readWav (fromState), readWav (folder.getChildFile ("a.wav")));
        // Guards the line above: two renders that both passed the input straight through would
        // also be equal.
        EXPECT_NE (readWav (fromState), input);
    }
}

TEST_F (RenderToolTest, RendersTheDemoWithoutAnInput)
{
    const auto out = folder.getChildFile ("demo.wav");
    // With no input named, the tool must supply its own signal. There is no --format either, so
    // this covers the tool's own choice of plug-in.
    const auto result = runTool ({ "-o", out.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // The unprocessed demo is expected in the folder of the output, which lets the test check that
    // the plug-in changed it.
    const auto dry = readWav (folder.getChildFile ("demo-dry.wav"));
    const auto wet = readWav (out);
    // The channel count is asserted first because wet[0] is indexed below.
    ASSERT_EQ (wet.size(), 2u);
    ASSERT_EQ (dry.size(), 2u);
    // More than 144,000 frames, which is three seconds at 48 kHz.
    EXPECT_GT (wet[0].size(), 48000u * 3);
    EXPECT_NE (wet, dry);
    EXPECT_NE (result.output.find ("x realtime"), std::string::npos) << result.output;
}

TEST_F (RenderToolTest, SaysWhenThePluginClampsAValue)
{
    const auto in = folder.getChildFile ("in.wav");
    writeWav (in, { noise (1000, 14) }, 48000.0);
    const auto result = runTool (
        { in.getFullPathName(), "-o", folder.getChildFile ("o.wav").getFullPathName(), "--set", "freq1=50000" });
    // An out-of-range number is not an error: the render goes ahead with the nearest allowed value
    // and the message tells the user, whereas a value that is no number is refused with exit code
    // 2.
    EXPECT_EQ (result.exitCode, 0) << result.output;
    EXPECT_NE (result.output.find ("clamps it to 20000"), std::string::npos) << result.output;
}

TEST_F (RenderToolTest, BadInputIsRefusedClearlyAndLeavesNoOutput)
{
    // Serves the cases where the input is fine and only an option, the output path or the bundle
    // is wrong.
    const auto good = folder.getChildFile ("good.wav");
    writeWav (good, { noise (1000, 15) }, 48000.0);
    const auto surround = folder.getChildFile ("surround.wav");
    writeWav (surround, { noise (100, 1), noise (100, 2), noise (100, 3) }, 48000.0);
    const auto text = folder.getChildFile ("text.wav");
    // The name says WAV and the contents do not, so the tool has to judge the file by what is in
    // it.
    text.replaceWithText ("not audio");

    // Whole files cut short, as an interrupted copy leaves them, and a FLAC file whose middle
    // was overwritten: their headers promise more audio than they hold.
    const std::vector<std::vector<float>> longer{ noise (96000, 16), noise (96000, 17) };
    const auto wholeWav = folder.getChildFile ("whole.wav");
    // At 24 bits in stereo a frame takes 6 bytes, so the audio is 576,000 bytes. Half the file
    // then holds about 48,000 of the 96,000 frames that its header still promises.
    writeWav (wholeWav, longer, 48000.0, 24);
    const auto wholeFlac = folder.getChildFile ("whole.flac");
    juce::FlacAudioFormat flac;
    writeAudioFile (flac, wholeFlac, longer, 48000.0, 24);

    // Reads a whole file, lets the given function change the bytes in memory and writes them under
    // a new name. The original stays intact, which is why one FLAC file can serve two kinds of
    // damage. The checks are EXPECT and not ASSERT because ASSERT returns without a value, which a
    // function returning a file cannot do.
    const auto damagedCopy = [this] (const juce::File& whole, const char* name, auto damage)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (whole.loadFileAsData (bytes));
        damage (bytes);
        const auto copy = folder.getChildFile (name);
        EXPECT_TRUE (copy.replaceWithData (bytes.getData(), bytes.getSize()));
        return copy;
    };
    const auto cutInHalf = [] (juce::MemoryBlock& bytes) { bytes.setSize (bytes.getSize() / 2); };
    const auto truncatedWav = damagedCopy (wholeWav, "truncated.wav", cutInHalf);
    const auto truncatedFlac = damagedCopy (wholeFlac, "truncated.flac", cutInHalf);
    const auto damagedFlac = damagedCopy (wholeFlac, "damaged.flac",
                                          [] (juce::MemoryBlock& bytes)
                                          {
                                              // The file keeps its length and its header, so the
                                              // damage lies only in the encoded audio.
                                              auto* middle = static_cast<char*> (bytes.getData()) + bytes.getSize() / 2;
                                              std::fill_n (middle, 256, '\x5a');
                                          });

    // The message may appear anywhere in the output. In the table, exit code 2 goes with a command
    // line that cannot be understood and 1 with a file or bundle that cannot be used.
    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        const char* message;
        int exitCode;
    };
    const auto out = folder.getChildFile ("out.wav").getFullPathName();
    // A build without LV2 refuses an LV2 bundle for a different reason, so the expected message is
    // chosen by what was built.
    const auto lv2IsBuilt = std::count (formats.begin(), formats.end(), nameOf (Format::lv2)) > 0;
    const auto goodPath = good.getFullPathName();

    // Two entries run the same command with an unknown parameter, one to check the complaint and
    // one to check the list of valid names. The line break and two spaces in the latter pin the
    // layout, one indented name to a line.
    const Case cases[]{
        { "missing input", { folder.getChildFile ("none.wav").getFullPathName(), "-o", out }, "no such file", 1 },
        { "not audio", { text.getFullPathName(), "-o", out }, "not a WAV, AIFF or FLAC file", 1 },
        { "three channels", { surround.getFullPathName(), "-o", out }, "has 3 channels", 1 },
        { "unknown parameter", { goodPath, "-o", out, "--set", "warmth=3" }, "unknown parameter \"warmth\"", 2 },
        { "valid ones listed", { goodPath, "-o", out, "--set", "warmth=3" }, "\n  outputGain (Out Gain)", 2 },
        { "truncated WAV", { truncatedWav.getFullPathName(), "-o", out }, "ends early or is damaged", 1 },
        { "truncated FLAC", { truncatedFlac.getFullPathName(), "-o", out }, "ends early or is damaged", 1 },
        { "FLAC damaged halfway", { damagedFlac.getFullPathName(), "-o", out }, "ends early or is damaged", 1 },
        { "not a number", { goodPath, "-o", out, "--set", "drive1=loud" }, "\"loud\" is not a number", 2 },
        { "not a curve", { goodPath, "-o", out, "--set", "type1=Diode" }, "\"Diode\" is not a choice", 2 },
        { "bad setting", { goodPath, "-o", out, "--set", "drive1" }, "--set takes ID=VALUE", 2 },
        { "bad block size", { goodPath, "-o", out, "--block", "0" }, "--block takes", 2 },
        { "unwritable output", { goodPath, "-o", "/nonexistent-folder/out.wav" }, "cannot write", 1 },
        { "missing bundle", { goodPath, "-o", out, "--plugin", "/nonexistent/Other.vst3" }, "no VST3 module", 1 },
        { "missing LV2 bundle",
          { goodPath, "-o", out, "--plugin", "/nonexistent/Other.lv2" },
          lv2IsBuilt ? "no LV2 manifest" : "this build loads no LV2 plug-ins",
          1 },
        { "bundle of no format",
          { goodPath, "-o", out, "--plugin", "/nonexistent/Other.dll" },
          "neither a .vst3 nor a .lv2",
          1 },
        { "unknown format", { goodPath, "-o", out, "--format", "aax" }, "the formats are VST3 and LV2", 2 },
        { "unknown option", { goodPath, "-o", out, "--loud" }, "unknown option --loud", 2 },
    };

    for (const auto& c : cases)
    {
        const auto result = runTool (c.arguments);
        EXPECT_EQ (result.exitCode, c.exitCode) << c.name << ": " << result.output;
        EXPECT_NE (result.output.find (c.message), std::string::npos) << c.name << ": " << result.output;
        // Nothing deletes this file between cases, so if one case leaves it behind, the cases
        // after it fail as well; look at the first failure.
        EXPECT_FALSE (juce::File (out).exists()) << c.name;
        // The tool must report the missing folder and not create it.
        EXPECT_FALSE (juce::File ("/nonexistent-folder").exists());
    }
}

namespace
{
// A valid file's bytes, with its header to be damaged in place.
struct HeaderBytes
{
    // Holds the whole file, samples included, so that it can be written back in one piece.
    juce::MemoryBlock bytes;

    // Fetched afresh for each use, because inserting or appending bytes may move the block and
    // leave an older pointer dangling.
    std::uint8_t* data() { return static_cast<std::uint8_t*> (bytes.getData()); }

    // Where the first chunk of the given four-character name starts.
    size_t chunk (const char* name)
    {
        // Compares raw bytes and does not walk the chunks, so the name must be present and its
        // first occurrence must be the chunk itself. The field offsets below are added to the
        // position returned.
        const auto* found = std::search (data(), data() + bytes.getSize(), name, name + 4);
        EXPECT_NE (found, data() + bytes.getSize()) << name;
        return (size_t)(found - data());
    }

    // Writes the lowest size bytes of the value and drops the rest. For example, 41488 is 0xA210:
    // in two bytes it is stored as 10 A2 in little-endian order and as A2 10 in big-endian order.
    void put (size_t offset, std::uint64_t value, int size, bool bigEndian)
    {
        for (int i = 0; i < size; ++i)
            data()[offset + (size_t)(bigEndian ? size - 1 - i : i)] = (std::uint8_t) (value >> (8 * i));
    }

    void putLittle (size_t offset, std::uint64_t value, int size) { put (offset, value, size, false); }
    void putBig (size_t offset, std::uint64_t value, int size) { put (offset, value, size, true); }

    // FLAC packs its stream information in bit fields, most significant bit first.
    void putBits (size_t firstBit, int width, std::uint64_t value)
    {
        // Goes from the field's highest bit to its lowest. Writing 23, binary 10111, in 5 bits at
        // bit 167 sets the last bit of byte 20 and puts 0111 into the top half of byte 21.
        for (int i = 0; i < width; ++i)
        {
            const auto bit = firstBit + (size_t)i;
            // Selects one bit, so neighbouring fields in the same byte survive. A bit is cleared
            // as well as set because the field still holds the valid file's value.
            const auto mask = (std::uint8_t) (0x80 >> (bit % 8));
            if ((value >> (width - 1 - i)) & 1)
                data()[bit / 8] |= mask;
            else
                data()[bit / 8] &= (std::uint8_t)~mask;
        }
    }
};

// Where the fields of the WAV format chunk and the AIFF common chunk lie from the chunk's name.
constexpr size_t wavTag = 8, wavChannels = 10, wavByteRate = 16, wavBits = 22;
// The chunk's name and size take 8 bytes; then come a 2-byte channel count, a 4-byte frame count
// and the 2-byte sample size.
constexpr size_t aiffChannels = 8, aiffFrames = 10, aiffBits = 14;
// Where the fields of the FLAC stream information lie, in bits from the start of the file.
constexpr size_t flacChannels = 164, flacBits = 167, flacFrames = 172;
} // namespace

// Headers that claim what the readers cannot read: whatever the header says, the tool must stop
// at once with a reason and leave nothing behind, never hang or pass garbage off as sound. Each
// is a valid stereo file of 9,600 frames of 16-bit noise with one part of its header changed.
TEST_F (RenderToolTest, HeadersClaimingUnreadableFormatsAreRefusedAtOnce)
{
    const std::vector<std::vector<float>> sound{ noise (9600, 21), noise (9600, 22) };
    // The table below keeps references to these three, so they must outlive it.
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;

    struct Case
    {
        const char* name;
        juce::AudioFormat& format;
        // Runs on a fresh copy of the valid file's bytes, so no damage carries over from one case
        // to the next.
        std::function<void (HeaderBytes&)> damage;
        const char* message;
    };

    // Returns a function for later, since no file exists yet when the table is built. It captures
    // by value because the arguments are gone by the time it runs.
    const auto wavFormat = [] (size_t field, std::uint64_t value, int size)
    { return [=] (HeaderBytes& h) { h.putLittle (h.chunk ("fmt ") + field, value, size); }; };
    const auto aiffCommon = [] (size_t field, std::uint64_t value, int size)
    { return [=] (HeaderBytes& h) { h.putBig (h.chunk ("COMM") + field, value, size); }; };
    // Bit 164 follows from the layout: 32 bits of marker, 32 of block header, 32 of block sizes,
    // 48 of frame sizes and 20 of sample rate. Channels then take 3 bits, sample size 5 and the
    // frame count 36.
    const auto flacInfo = [] (size_t field, int width, std::uint64_t value)
    { return [=] (HeaderBytes& h) { h.putBits (field, width, value); }; };

    const Case cases[]{
        { "WAV, 0-bit samples", wav, wavFormat (wavBits, 0, 2), "unsupported format: 0-bit samples" },
        { "WAV, 7-bit samples", wav, wavFormat (wavBits, 7, 2), "unsupported format: 7-bit samples" },
        // The reader takes a size beyond 64 bits from the byte rate, so this one claims both.
        { "WAV, 41488-bit samples", wav,
          [] (HeaderBytes& h)
          {
              h.putLittle (h.chunk ("fmt ") + wavBits, 41488, 2);
              // The unsigned suffix matters: the product before the division is 3,982,848,000,
              // which fits 32 unsigned bits but not signed ones. The byte rate comes to
              // 497,856,000.
              h.putLittle (h.chunk ("fmt ") + wavByteRate, 48000u * 2 * 41488 / 8, 4);
          },
          "unsupported format: 41488-bit samples" },
        { "WAV, no channels", wav, wavFormat (wavChannels, 0, 2), "unsupported format: no channels" },
        { "WAV, float tag on 16-bit samples", wav, wavFormat (wavTag, 3, 2),
          "unsupported format: 16-bit float samples" },
        { "WAV, frames far past the data", wav,
          [] (HeaderBytes& h) { h.putLittle (h.chunk ("data") + 4, 0x7fffffff, 4); }, "ends early or is damaged" },
        { "WAV, data size 2^32-1", wav, [] (HeaderBytes& h) { h.putLittle (h.chunk ("data") + 4, 0xffffffff, 4); },
          "ends early or is damaged" },
        { "AIFF, 0-bit samples", aiff, aiffCommon (aiffBits, 0, 2), "unsupported format: 0-bit samples" },
        { "AIFF, 7-bit samples", aiff, aiffCommon (aiffBits, 7, 2), "unsupported format: 7-bit samples" },
        { "AIFF, 41488-bit samples", aiff, aiffCommon (aiffBits, 41488, 2), "unsupported format: 41488-bit samples" },
        { "AIFF, 45584-bit samples", aiff, aiffCommon (aiffBits, 45584, 2), "unsupported format: 45584-bit samples" },
        { "AIFF, 65535-bit samples", aiff, aiffCommon (aiffBits, 65535, 2), "unsupported format: 65535-bit samples" },
        // With a sound chunk that claims 4 GB, frames of 10 kB fit the reader's buffer zero times.
        { "AIFF, 41488-bit samples in a 4 GB sound chunk", aiff,
          [] (HeaderBytes& h)
          {
              // 41488 bits are 5,186 bytes, so a stereo frame claims 10,372 bytes.
              h.putBig (h.chunk ("COMM") + aiffBits, 41488, 2);
              h.putBig (h.chunk ("SSND") + 4, 0xffffffff, 4);
          },
          "unsupported format: 41488-bit samples" },
        { "AIFF, no channels", aiff, aiffCommon (aiffChannels, 0, 2), "unsupported format: no channels" },
        // AIFF-C names the sample type after the common fields: 32-bit floats, said of 16-bit samples.
        { "AIFF-C, float type on 16-bit samples", aiff,
          [] (HeaderBytes& h)
          {
              // The insertion below lies behind this position, so the offset stays valid after it.
              const auto common = h.chunk ("COMM");
              h.bytes.copyFrom ("AIFC", 8, 4);
              // Skips the 8 bytes of name and size and the 18 bytes of common fields, which places
              // the type directly after them.
              h.bytes.insert ("fl32", 4, common + 8 + 18);
              h.putBig (common + 4, 18 + 4, 4);
              // The outer size counts everything after its own first 8 bytes, so it has to be set
              // after the insertion has lengthened the file.
              h.putBig (4, h.bytes.getSize() - 8, 4);
          },
          "unsupported format: 16-bit float samples" },
        { "AIFF, no sound data chunk", aiff,
          [] (HeaderBytes& h) { h.bytes.copyFrom ("XXXX", (int)h.chunk ("SSND"), 4); },
          "not a WAV, AIFF or FLAC file" },
        { "AIFF, frames far past the data", aiff,
          [] (HeaderBytes& h)
          {
              h.putBig (h.chunk ("COMM") + aiffFrames, 0x7fffffff, 4);
              h.putBig (h.chunk ("SSND") + 4, 0xffffffff, 4);
          },
          "ends early or is damaged" },
        // The stream information holds each of these fields less one.
        { "FLAC, 1-bit samples", flac, flacInfo (flacBits, 5, 0), "unsupported format: 1-bit samples" },
        { "FLAC, 24-bit samples claimed for 16-bit frames", flac, flacInfo (flacBits, 5, 23),
          "ends early or is damaged" },
        { "FLAC, one channel claimed for stereo frames", flac, flacInfo (flacChannels, 3, 0),
          "ends early or is damaged" },
        { "FLAC, frames far past the data", flac, flacInfo (flacFrames, 36, 0xfffffffffULL),
          "ends early or is damaged" },
    };

    const auto out = folder.getChildFile ("out.wav");

    for (const auto& c : cases)
    {
        // The extension comes from the format, so each damaged file still has the name its kind
        // would have.
        const auto valid = folder.getChildFile ("valid" + c.format.getFileExtensions()[0]);
        writeAudioFile (c.format, valid, sound, 48000.0, 16);
        HeaderBytes header;
        ASSERT_TRUE (valid.loadFileAsData (header.bytes));
        c.damage (header);
        const auto damaged = folder.getChildFile ("damaged" + c.format.getFileExtensions()[0]);
        ASSERT_TRUE (damaged.replaceWithData (header.bytes.getData(), header.bytes.getSize()));

        // A refusal takes well under a second; the bound is loose so that a busy machine passes,
        // and is there so that a hang fails the case instead of stalling the run.
        const auto result = runTool ({ damaged.getFullPathName(), "-o", out.getFullPathName() }, 10000);
        EXPECT_EQ (result.exitCode, 1) << c.name << ": " << result.output;
        EXPECT_NE (result.output.find (c.message), std::string::npos) << c.name << ": " << result.output;
        EXPECT_FALSE (out.exists()) << c.name;
        // Removes what a failed case may have left, so that the next one is judged by itself.
        out.deleteFile();
    }
}

// Damaged metadata around intact samples: the samples render as they would without it, at once.
TEST_F (RenderToolTest, DamagedMetadataNeitherHangsNorChangesTheSound)
{
    const std::vector<std::vector<float>> sound{ noise (4800, 23), noise (4800, 24) };

    using namespace std::string_literals;
    struct Case
    {
        const char* name;
        // A std::string with an explicit length, because the iXML size holds zero bytes at which a
        // plain C string would end. The sizes are little-endian: f0 ff ff 7f is 2,147,483,632 and
        // 0a 00 00 00 is 10, the true length of the XML text. The first literal is split because
        // the a of adtl would otherwise be read as another hex digit.
        std::string chunk;
    };
    // Each follows the samples. All but the last claim nearly 2 GB that the file does not hold;
    // the last is XML that the framework's parser never finishes.
    const Case cases[]{
        { "cue labels", "LIST\xf0\xff\xff\x7f"
                        "adtl"s },
        { "broadcast extension", "bext\xf0\xff\xff\x7f"s },
        { "sampler loops", "smpl\xf0\xff\xff\x7f"s },
        { "cue points", "cue \xf0\xff\xff\x7f"s },
        { "iXML", "iXML\x0a\x00\x00\x00<a>Y<?\?>?>"s },
    };

    const auto valid = folder.getChildFile ("valid.wav");
    writeWav (valid, sound, 48000.0, 16);
    const auto expected = folder.getChildFile ("expected.wav");
    // The reference is the tool's own render of the undamaged file at the same default settings,
    // so the added chunk is the only difference between the two runs.
    ASSERT_EQ (runTool ({ valid.getFullPathName(), "-o", expected.getFullPathName(), "--float" }).exitCode, 0);

    for (const auto& c : cases)
    {
        HeaderBytes file;
        ASSERT_TRUE (valid.loadFileAsData (file.bytes));
        // The samples take 19,200 bytes, an even number, so the new chunk can follow them without
        // a padding byte.
        file.bytes.append (c.chunk.data(), c.chunk.size());
        file.putLittle (4, file.bytes.getSize() - 8, 4); // the RIFF chunk now ends after it
        const auto damaged = folder.getChildFile ("damaged.wav");
        ASSERT_TRUE (damaged.replaceWithData (file.bytes.getData(), file.bytes.getSize()));

        // As above, a loose bound, there so that a hang fails the case.
        const auto out = folder.getChildFile ("out.wav");
        const auto result = runTool ({ damaged.getFullPathName(), "-o", out.getFullPathName(), "--float" }, 10000);
        // Unlike damaged audio, damaged metadata is no reason to refuse the file.
        EXPECT_EQ (result.exitCode, 0) << c.name << ": " << result.output;
        EXPECT_EQ (readWav (out), readWav (expected)) << c.name;
        out.deleteFile();
    }
}

// A fixed-point file holds nothing beyond full scale. The tool writes such samples at full scale
// and says how many there were; a float file keeps them as they are. With both mixes at 0 and the
// output at 0 dB the plug-in hands every sample through unchanged, so the input decides.
TEST_F (RenderToolTest, WarnsExactlyWhenAFixedPointOutputClips)
{
    // The highest value a signed 24-bit sample can hold, one step below 1.0. A float has 24
    // significant bits and so represents it exactly.
    constexpr auto largest24Bit = 8388607.0f / 8388608.0f;

    struct Case
    {
        const char* name;
        std::vector<float> samples;
        bool asFloat;
        // Null where no warning may appear.
        const char* warning;
    };
    // A sample at exactly 1.0 is stored one step lower but must not count as clipped. In the third
    // case 1.5, -2.0 and 1.0000001 count, the last being the next float above 1.0, which makes
    // three.
    const Case cases[]{
        { "under full scale", { 0.5f, -0.5f, 0.25f, 0.0f }, false, nullptr },
        { "at full scale", { 1.0f, -1.0f, 0.5f, -0.25f }, false, nullptr },
        { "over full scale", { 1.5f, -2.0f, 0.5f, 1.0000001f }, false, "warning: 3 samples of" },
        { "over full scale as float", { 1.5f, -2.0f, 0.5f, 1.0000001f }, true, nullptr },
    };

    const auto in = folder.getChildFile ("in.wav");
    const auto out = folder.getChildFile ("out.wav");

    for (const auto& c : cases)
    {
        // The input is written at the default 32 bits, which must carry values beyond full scale
        // for the tool to see them.
        writeWav (in, { c.samples }, 48000.0);
        juce::StringArray arguments{
            in.getFullPathName(), "-o", out.getFullPathName(), "--set", "mix1=0", "--set", "mix2=0"
        };
        if (c.asFloat)
            arguments.add ("--float");

        const auto result = runTool (arguments);
        ASSERT_EQ (result.exitCode, 0) << c.name << ": " << result.output;

        const auto warned = result.output.find ("clipped at full scale") != std::string::npos;
        // Checks both directions: a missing warning fails, and so does a needless one.
        EXPECT_EQ (warned, c.warning != nullptr) << c.name << ": " << result.output;
        if (c.warning != nullptr)
        {
            EXPECT_NE (result.output.find (c.warning), std::string::npos) << c.name << ": " << result.output;
            // The peak is the largest magnitude, here 2.0 from the negative sample, and 20 log10
            // (2) is 6.02 dB.
            EXPECT_NE (result.output.find ("(peak +6.0 dBFS)"), std::string::npos) << result.output;
            // The advice is rounded up: lowering by 6.0 dB would leave a peak of about 1.002,
            // still over, while 6.1 dB brings it to about 0.991.
            EXPECT_NE (result.output.find ("lower outputGain by 6.1 dB"), std::string::npos) << result.output;
        }

        // Fixed point reaches -1.0 but not +1.0, hence the uneven limits: 1.5 becomes
        // 8388607/8388608 and -2.0 becomes -1.0. The float case keeps its samples unlimited.
        auto expected = c.samples;
        if (!c.asFloat)
            for (auto& sample : expected)
                sample = juce::jlimit (-1.0f, largest24Bit, sample);

        EXPECT_EQ (readWav (out), std::vector<std::vector<float>>{ expected }) << c.name;
    }
}
} // namespace morvelt::test
