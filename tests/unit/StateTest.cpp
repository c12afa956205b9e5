/*
 * Checks the state a host stores in its projects: what getStateInformation writes, and what
 * setStateInformation restores, adjusts or ignores. A blob is a four-byte mark, a little-endian
 * length, the XML text and a closing zero. The helpers take a blob apart or build one from any
 * XML, so a test can damage one part and leave the rest valid. Results are read as plain parameter
 * values, and where a blob must be ignored the whole tree is compared as well.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace
{
// Each id must exist in the processor: valuesOf dereferences what it looks up, and an unknown id
// gives a null pointer.
const char* const parameterIds[]{ "freq1", "q1",    "type1",  "drive1", "mix1",      "freq2",
                                  "q2",    "type2", "drive2", "mix2",   "outputGain" };

using Values = std::map<std::string, float>;

// Takes a copy in plain units, such as hertz, and not the 0 to 1 a host sees, so two snapshots can
// be compared as a whole.
Values valuesOf (VantrelAudioProcessor& processor)
{
    Values values;
    for (const auto* id : parameterIds)
        values[id] = processor.apvts.getRawParameterValue (id)->load();
    return values;
}

// setValueNotifyingHost takes 0 to 1, so the plain value is converted by the parameter's own range
// first.
void setPlain (VantrelAudioProcessor& processor, const char* id, float plain)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

void setEveryParameter (VantrelAudioProcessor& processor)
{
    // The test of the stored 1.0.1 session expects the same values.
    const Values changed{ { "freq1", 1234.0f }, { "q1", 4.56f },    { "type1", 3.0f },      { "drive1", 17.5f },
                          { "mix1", 0.25f },    { "freq2", 88.0f }, { "q2", 0.33f },        { "type2", 4.0f },
                          { "drive2", 42.0f },  { "mix2", 1.0f },   { "outputGain", -7.5f } };
    for (const auto& [id, value] : changed)
        setPlain (processor, id.c_str(), value);
}

juce::MemoryBlock saved (VantrelAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Skips the 8 bytes of mark and length and leaves out the closing zero, 9 bytes in all; the blob
// must be at least that long.
std::string xmlTextOf (const juce::MemoryBlock& blob)
{
    return std::string (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9);
}

// Builds a blob by hand around any text. writeInt is little-endian, so the number comes out as the
// bytes 56 43 32 21, "VC2!". The length counts the text without the closing zero: "freq1=99" gives
// length 8 and a blob of 17 bytes.
juce::MemoryBlock blobWithXml (const std::string& xml)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int)xml.size());
    out.write (xml.data(), xml.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// A file that cannot be read gives an empty block and no failure here, so callers have to check
// for it.
juce::MemoryBlock load (const std::string& path)
{
    juce::MemoryBlock block;
    juce::File (path).loadFileAsData (block);
    return block;
}

// Starts from values set by setEveryParameter, so a blob that resets parameters is noticed. The
// tree is compared too, because an entry that belongs to no parameter would change it without
// changing a value.
void expectIgnored (const juce::MemoryBlock& blob, const std::string& name)
{
    VantrelAudioProcessor processor;
    setEveryParameter (processor);
    const auto before = valuesOf (processor);
    const auto treeBefore = processor.apvts.copyState().toXmlString();

    processor.setStateInformation (blob.getData(), (int)blob.getSize());

    EXPECT_EQ (valuesOf (processor), before) << name;
    EXPECT_EQ (processor.apvts.copyState().toXmlString(), treeBefore) << name;
}
} // namespace

TEST (State, BlobHoldsTheParametersAsOneLineOfXml)
{
    VantrelAudioProcessor processor;
    const auto blob = saved (processor);
    const auto* bytes = static_cast<const std::uint8_t*> (blob.getData());

    // Comes first because the checks below read the header and the last byte and subtract 9 from
    // an unsigned size.
    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes), 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32)blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto xml = xmlTextOf (blob);
    EXPECT_EQ (xml.find ('\n'), std::string::npos);
    // Searching backwards from position 0 can only match at the start, so this means "begins
    // with". After the declaration comes a space where a line break might be expected.
    EXPECT_EQ (xml.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters>", 0), 0u) << xml;

    const auto document = juce::parseXML (juce::String (xml));
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getNumChildElements(), 11);

    for (auto* child : document->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        ASSERT_EQ (child->getNumAttributes(), 2);
        EXPECT_EQ (child->getAttributeName (0), "id");
        EXPECT_EQ (child->getAttributeName (1), "value");
    }

    EXPECT_NE (xml.find ("<PARAM id=\"freq1\" value=\"400.0\"/>"), std::string::npos) << xml;
}

TEST (State, RestoresEveryParameter)
{
    VantrelAudioProcessor processor;
    setEveryParameter (processor);
    const auto expected = valuesOf (processor);
    const auto blob = saved (processor);

    // Restores twice: into a processor that still has its defaults, then into the one that saved,
    // after two of its values were moved.
    VantrelAudioProcessor restored;
    restored.setStateInformation (blob.getData(), (int)blob.getSize());
    EXPECT_EQ (valuesOf (restored), expected);

    setPlain (processor, "freq1", 50.0f);
    setPlain (processor, "type2", 1.0f);
    processor.setStateInformation (blob.getData(), (int)blob.getSize());
    EXPECT_EQ (valuesOf (processor), expected);
}

TEST (State, UnusableBlobsChangeNothing)
{
    VantrelAudioProcessor source;
    const auto valid = saved (source);
    const auto* validBytes = static_cast<const char*> (valid.getData());

    // Copies the valid blob and overwrites bytes 4 to 7, lowest byte first. The cast to unsigned
    // makes the shifts plain for negative lengths: -5 becomes FB FF FF FF.
    const auto withLength = [&] (int length)
    {
        auto blob = valid;
        auto* bytes = static_cast<std::uint8_t*> (blob.getData());
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = (std::uint8_t) ((juce::uint32)length >> (8 * i));
        return blob;
    };

    struct Case
    {
        const char* name;
        juce::MemoryBlock blob;
    };
    auto wrongMagic = valid;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';

    // Most cases spoil one thing. "8 bytes" has a header and no text, "cut short" promises more
    // text than follows, and "bare xml" has "<?xm" where the mark belongs. The hand-built blobs
    // have a correct header, so only their text can be the reason for refusing them.
    const Case cases[]{
        { "empty", {} },
        { "8 bytes", juce::MemoryBlock (validBytes, 8) },
        { "wrong magic", wrongMagic },
        { "length 0", withLength (0) },
        { "negative length", withLength (-5) },
        { "cut short", juce::MemoryBlock (validBytes, valid.getSize() / 2) },
        { "bare xml", juce::MemoryBlock (validBytes + 8, valid.getSize() - 9) },
        { "another root", blobWithXml ("<Settings><PARAM id=\"freq1\" value=\"99.0\"/></Settings>") },
        { "not xml", blobWithXml ("freq1=99") },
        { "broken multi-byte character",
          blobWithXml ("<Parameters><PARAM id=\"freq1\" value=\"99.0\"/></Parameters>\xff") },
        { "header with a broken character", blobWithXml ("<?xml \xf8\xf8\xf8\xf8 version=\"1.0\"?><Parameters/>") },
        { "instruction followed by text",
          blobWithXml (
              "<?xml version=\"1.0\"?><Parameters><?x?>text<PARAM id=\"freq1\" value=\"99.0\"/></Parameters>") },
    };

    for (const auto& c : cases)
        expectIgnored (c.blob, c.name);
}

// States whose text ends inside a character reference or another construct, as a damaged
// project may hold them: the reader must stop at the end of the text and the state is ignored.
TEST (State, TextsThatEndInsideAConstructChangeNothing)
{
    const auto files = juce::File (MORVELT_TEST_DATA "/unfinished-xml").findChildFiles (juce::File::findFiles, false);
    // Without this a missing folder would give an empty list, and the loop would pass without
    // testing anything.
    ASSERT_GE (files.size(), 20) << "missing fixtures";

    for (const auto& file : files)
        expectIgnored (load (file.getFullPathName().toStdString()), file.getFileName().toStdString());
}

TEST (State, DocumentsAreReadParameterByParameter)
{
    struct Case
    {
        const char* name;
        std::string xml;
        Values expectedChanges;
    };
    // Out of range values are held at the limit, 50000 becoming 20000, and others go to the
    // nearest step: 2.6 becomes 3 and 20.4 becomes 20. Character references are resolved before
    // the number is read, so "&#x31;234.0" is 1234. The root's name may be in any of the cases
    // shown, but ids must match exactly: "FREQ1" sets nothing.
    const Case cases[]{
        { "root in capitals",
          R"(<PARAMETERS><PARAM id="freq1" value="500.0"/></PARAMETERS>)",
          { { "freq1", 500.0f } } },
        { "root in small letters", R"(<parameters><PARAM id="q1" value="2.0"/></parameters>)", { { "q1", 2.0f } } },
        { "value out of range",
          R"(<Parameters><PARAM id="freq1" value="50000"/></Parameters>)",
          { { "freq1", 20000.0f } } },
        { "fractional choice", R"(<Parameters><PARAM id="type1" value="2.6"/></Parameters>)", { { "type1", 3.0f } } },
        { "value between grid points",
          R"(<Parameters><PARAM id="freq2" value="20.4"/></Parameters>)",
          { { "freq2", 20.0f } } },
        { "no value", R"(<Parameters><PARAM id="freq2"/></Parameters>)", { { "freq2", 3000.0f } } },
        { "values as character references",
          R"(<Parameters><PARAM id="freq1" value="&#x31;234.0"/><PARAM id="drive1" value="&#49;7.5"/></Parameters>)",
          { { "freq1", 1234.0f }, { "drive1", 17.5f } } },
        { "unknown ids",
          R"(<Parameters><PARAM id="FREQ1" value="99"/><PARAM id="colour" value="3"/></Parameters>)",
          {} },
    };

    for (const auto& c : cases)
    {
        VantrelAudioProcessor processor;
        // Tells a missing entry from an entry with no value: without one freq2 stays at 777, while
        // an entry that lacks its value sets it to 3000.
        setPlain (processor, "freq2", 777.0f);
        auto expected = valuesOf (processor);
        // Only the listed values may change; the others are expected to stay as they were before
        // loading.
        for (const auto& [id, value] : c.expectedChanges)
            expected[id] = value;

        const auto blob = blobWithXml (c.xml);
        processor.setStateInformation (blob.getData(), (int)blob.getSize());
        EXPECT_EQ (valuesOf (processor), expected) << c.name;
    }
}

TEST (State, LengthBeyondTheDataReadsWhatIsThere)
{
    VantrelAudioProcessor source;
    setPlain (source, "drive2", 33.0f);
    auto blob = saved (source);
    // Byte 6 is the third byte of the length, so 0x7f adds 127 times 65536, over 8 million bytes
    // more than the blob holds. The text itself is complete and must still be read.
    static_cast<std::uint8_t*> (blob.getData())[6] = 0x7f;

    VantrelAudioProcessor processor;
    processor.setStateInformation (blob.getData(), (int)blob.getSize());
    EXPECT_EQ (processor.apvts.getRawParameterValue ("drive2")->load(), 33.0f);
}

TEST (State, UnknownEntriesAreKeptAndWrittenAgain)
{
    VantrelAudioProcessor processor;
    // "Freq1" differs from the real id by its capital, so it belongs to no parameter. The second
    // entry is a known one with an attribute the processor does not use.
    const auto blob = blobWithXml (
        R"(<Parameters><PARAM id="Freq1" value="99"/><PARAM id="mix1" value="0.5" note="x"/></Parameters>)");
    processor.setStateInformation (blob.getData(), (int)blob.getSize());

    // Saves from the processor that loaded the blob: both the unknown entry and the extra
    // attribute must be in the new text, while freq1 keeps its 400.
    const auto xml = xmlTextOf (saved (processor));
    EXPECT_NE (xml.find (R"(<PARAM id="Freq1" value="99"/>)"), std::string::npos) << xml;
    EXPECT_NE (xml.find (R"(note="x")"), std::string::npos) << xml;
    EXPECT_EQ (processor.apvts.getRawParameterValue ("freq1")->load(), 400.0f);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("mix1")->load(), 0.5f);
}

// A blob saved by Morvelt 1.0.1. Sessions saved with it must load the same in every later build.
TEST (State, SessionsSavedByVersion101KeepLoading)
{
    const auto blob = load (MORVELT_TEST_DATA "/state-1.0.1.bin");
    // An empty block would be ignored by the processor and fail below with misleading values, so a
    // missing file is reported here.
    ASSERT_GT (blob.getSize(), 0u) << "missing fixture";

    VantrelAudioProcessor processor;
    processor.setStateInformation (blob.getData(), (int)blob.getSize());

    const Values expected{ { "freq1", 1234.0f }, { "q1", 4.56f },    { "type1", 3.0f },      { "drive1", 17.5f },
                           { "mix1", 0.25f },    { "freq2", 88.0f }, { "q2", 0.33f },        { "type2", 4.0f },
                           { "drive2", 42.0f },  { "mix2", 1.0f },   { "outputGain", -7.5f } };
    const auto values = valuesOf (processor);

    // The tolerance leaves room for rounding in small values only. Near 1234 neighbouring floats
    // are about 0.00012 apart, so freq1 has to match exactly.
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (values.at (id), value, 1e-5f) << id;
}
