// The LV2 state entry point against what a corrupt or foreign session can hand it: nothing may
// change the parameters, and nothing may crash, read outside the data or reserve wild sizes.

#include "Lv2Fixture.h"
#include "UnfinishedXml.h"

#include <lv2/atom/atom.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace morvelt::test
{
namespace
{
// Both properties are stored under a key made of the plug-in's URI and a suffix. The tests write
// the same keys, so a bad value reaches the code that reads a good one.
const std::string stateKey = MORVELT_LV2_URI ":StateString";
const std::string programKey = MORVELT_LV2_URI ":Program";

// Each value differs from the default in ParametersTest.cpp, such as 1234 against 400 for freq1,
// so a refused state that reset the parameters would show up as a change.
const std::pair<const char*, float> changedValues[]{
    { "freq1", 1234.0f }, { "q1", 4.56f },    { "type1", 3.0f },       { "drive1", 17.5f },
    { "mix1", 0.25f },    { "freq2", 88.0f }, { "q2", 0.33f },         { "type2", 4.0f },
    { "drive2", 42.0f },  { "mix2", 1.0f },   { "outputGain", -7.5f },
};

// With withZero the terminator is part of the value and counts in its size. Without it the last
// byte is text, so a reader that looks for a zero would run past the end of the data.
std::vector<std::uint8_t> bytesOf (const std::string& text, bool withZero = true)
{
    std::vector<std::uint8_t> bytes (text.begin(), text.end());
    if (withZero)
        bytes.push_back (0);
    return bytes;
}

// The processor's blob around an XML text: magic, declared length, text, zero.
std::string blobAround (const std::string& xml, std::uint32_t declaredLength)
{
    // The length goes in as four bytes, lowest first: 300 is 0x12c and becomes 2c 01 00 00. It is
    // written as declared, without a check against the XML, so a test can make the two disagree.
    std::string blob ("VC2!");
    for (int i = 0; i < 4; ++i)
        blob.push_back ((char)(declaredLength >> (8 * i)));
    return blob + xml + '\0';
}

// The honest form: the declared length is that of the XML alone and leaves out the zero that
// follows it.
std::string blobAround (const std::string& xml)
{
    return blobAround (xml, (std::uint32_t)xml.size());
}

// The text the client stores: the blob in the framework's own base-64 form.
std::string storedText (const std::string& blob)
{
    // The encoding writes the byte count in decimal, a dot, then the characters. Cases below such
    // as "4000." and "-1.AAAAAAAA" therefore attack the count in front of the dot.
    return juce::MemoryBlock (blob.data(), blob.size()).toBase64Encoding().toStdString();
}

Lv2StateProperty stateText (const std::vector<std::uint8_t>& value)
{
    return { stateKey, LV2_ATOM__String, value };
}

// The type is atom:Int whatever the number of bytes, so a value of the wrong size still names the
// right type.
Lv2StateProperty program (std::vector<std::uint8_t> value)
{
    return { programKey, LV2_ATOM__Int, std::move (value) };
}

std::vector<std::uint8_t> int32Bytes (std::int32_t value)
{
    std::vector<std::uint8_t> bytes (sizeof (value));
    std::memcpy (bytes.data(), &value, sizeof (value));
    return bytes;
}

// A plug-in reads its control ports in run(), so the empty block is what hands over the values
// just set. Leave it out and the values noted before a restore need not be the changed ones.
void changeEveryValue (Lv2Instance& instance)
{
    for (const auto& [id, value] : changedValues)
        instance.setValue (id, value);
    instance.runEmptyBlock();
}

// It sets freq1 to 777, neither the default 400 nor the 1234 of changedValues, so a damaged copy
// that was accepted after all would be seen.
const std::string validDocument =
    R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters><PARAM id="freq1" value="777.0"/></Parameters>)";
} // namespace

TEST (Lv2State, CorruptAndHostileStatesChangeNothingAndCrashNothing)
{
    const auto valid = storedText (blobAround (validDocument));

    struct Case
    {
        const char* name;
        std::vector<Lv2StateProperty> properties;
    };
    // The rows spoil one layer at a time: the atom type, the base-64 text and its count, the
    // blob's header, the XML inside it, and the program number. The "VC1!" blob gives its length
    // of 14 because it holds zeros at which a plain C string would end: 4 for the magic, 4 for the
    // length, 5 for "hello" and 1 for the literal's own terminator.
    const Case cases[]{
        { "no property", {} },
        { "empty text", { stateText ({}) } },
        { "a zero byte alone", { stateText ({ 0 }) } },
        { "number instead of text", { { stateKey, LV2_ATOM__Int, int32Bytes (42) } } },
        { "chunk instead of text", { { stateKey, LV2_ATOM__Chunk, bytesOf (valid) } } },
        { "text of another kind", { stateText (bytesOf ("hello, world")) } },
        { "cut short", { stateText (bytesOf (valid.substr (0, valid.size() / 2))) } },
        { "size without digits", { stateText (bytesOf ("4000.")) } },
        { "negative size", { stateText (bytesOf ("-1.AAAAAAAA")) } },
        { "size of two gigabytes", { stateText (bytesOf ("2000000000." + valid.substr (valid.find ('.') + 1))) } },
        { "size beyond 64 bits", { stateText (bytesOf ("184467440737095516170.AAAA")) } },
        { "bytes that are no ASCII", { stateText ({ 0xff, 0xfe, '.', 0x80, 0xc3, 0 }) } },
        { "size without digits or terminating zero", { stateText (bytesOf ("4000.", false)) } },
        { "blob of another plug-in", { stateText (bytesOf (storedText (std::string ("VC1!\x05\0\0\0hello", 14)))) } },
        { "document that is not UTF-8",
          { stateText (
              bytesOf (storedText (blobAround ("<Parameters><PARAM id=\"freq1\" value=\"\xc3\"/>\xe2\x82")))) } },
        { "processing instruction followed by text",
          { stateText (bytesOf (storedText (blobAround ("<Parameters><?pi x?>text</Parameters>")))) } },
        { "declared length beyond the data",
          { stateText (bytesOf (storedText (blobAround ("<Parameters><PARAM", 0x7fffffffu)))) } },
        { "root of another name",
          { stateText (bytesOf (storedText (blobAround ("<Other><PARAM id=\"freq1\" value=\"99\"/></Other>")))) } },
        { "program below the list", { program (int32Bytes (-1)) } },
        { "program far beyond the list", { program (int32Bytes (std::numeric_limits<std::int32_t>::max())) } },
        { "program of the wrong size", { program ({ 1, 0 }) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new instance for each case keeps one state from influencing the verdict on the next.
        Lv2Instance instance (lv2Bundle(), 48000.0, 512);
        changeEveryValue (instance);
        // Taken from the plug-in rather than from changedValues, since it snaps values to its grid
        // and may hold a slightly different float.
        const auto before = instance.heldValues();
        const auto savedBefore = instance.saveState();

        // The returned status is left open: a state may be refused with an error or passed over,
        // as long as the values stay.
        instance.restoreState (c.properties);

        EXPECT_EQ (instance.heldValues(), before);
        EXPECT_EQ (instance.saveState()[0].value, savedBefore[0].value);

        // The same buffers serve as input and output, so the samples checked afterwards are what
        // the plug-in wrote over the constants.
        std::vector<float> left (512, 0.25f), right (512, -0.25f);
        instance.run ({ left.data(), right.data() }, { left.data(), right.data() }, 512);
        EXPECT_TRUE (std::all_of (left.begin(), left.end(), [] (float s) { return std::isfinite (s); }));
    }
}

TEST (Lv2State, TextsThatEndInsideAConstructChangeNothing)
{
    const auto states = unfinishedXmlStates();
    // Without this check, a missing fixture folder would leave the loop with nothing to do and the
    // test would pass.
    ASSERT_GE (states.size(), 20u) << "missing fixtures";

    Lv2Instance instance (lv2Bundle(), 48000.0, 512);
    changeEveryValue (instance);
    const auto before = instance.heldValues();
    const auto savedBefore = instance.saveState();

    for (const auto& [name, state] : states)
    {
        // The fixture bytes are encoded as they are, without blobAround, so they have to bring
        // their own blob header.
        instance.restoreState ({ stateText (bytesOf (storedText (std::string (state.begin(), state.end())))) });
        EXPECT_EQ (instance.heldValues(), before) << name;
        EXPECT_EQ (instance.saveState()[0].value, savedBefore[0].value) << name;
    }
}

// A state in the plug-in's own form restores, so the table above refuses for the right reasons.
TEST (Lv2State, AStateInItsOwnFormRestores)
{
    Lv2Instance instance (lv2Bundle(), 48000.0, 512);
    EXPECT_EQ (instance.restoreState ({ stateText (bytesOf (storedText (blobAround (validDocument)))) }),
               LV2_STATE_SUCCESS);
    // 777 is a whole number that a float holds exactly, so plain equality is enough.
    EXPECT_EQ (instance.heldValues().at ("freq1"), 777.0f);

    // A number beyond every range, as the fuzzers found it, is clamped like any other value.
    EXPECT_EQ (instance.restoreState ({ stateText (bytesOf (storedText (
                   blobAround (R"(<Parameters><PARAM id="freq1" value="4.5E999885559082"/></Parameters>)")))) }),
               LV2_STATE_SUCCESS);
    // Either end of the range will do, but 777 from the restore before will not: the value must
    // have been taken and clamped, not ignored.
    const auto freq1 = instance.heldValues().at ("freq1");
    EXPECT_TRUE (freq1 == 20.0f || freq1 == 20000.0f) << freq1;
}
} // namespace morvelt::test
