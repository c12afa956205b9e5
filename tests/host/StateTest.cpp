/*
 * Checks through a plug-in host how the state is saved and restored. A state is a blob with the
 * parameter values, then a 60-byte trailer with the bypass, so the helpers build, strip or damage
 * the trailer apart from the blob. Several tests fill an instance with setAll, take its getState,
 * pass that or an altered copy to setState, and compare what shownValues reads. The bypass is not
 * among those values, so tests read it separately by bypassId.
 */
#include "HostFixture.h"
#include "UnfinishedXml.h"

#include <cstring>

namespace morvelt::test
{
namespace
{
const vst::ParamID bypassId = 1652125811;
const std::string marker = "JUCEPrivateData";

// Serves both as the values setAll enters and as the list of IDs shownValues reads. The texts are
// inputs, not expected readings: "42" for drive1's counterpart drive2 is shown as "42.0", and "1"
// for mix2 as "1.00".
const std::pair<const char*, const char*> changedValues[]{
    { "freq1", "1234" }, { "q1", "4.56" },  { "type1", "Fuzz" },      { "drive1", "17.5" },
    { "mix1", "0.25" },  { "freq2", "88" }, { "q2", "0.33" },         { "type2", "Tube Screamer" },
    { "drive2", "42" },  { "mix2", "1" },   { "outputGain", "-7.5" },
};

// Reads the controller's normalized values and formats them as text, keyed by ID, so that one map
// comparison covers all the listed parameters.
std::map<std::string, std::string> shownValues (const Instance& instance)
{
    std::map<std::string, std::string> shown;
    for (const auto& [id, text] : changedValues)
    {
        const auto hostId = parameterIdOf (id);
        shown[id] = instance.valueText (hostId, instance.controller().getParamNormalized (hostId));
    }
    return shown;
}

// Sets the controller first, then starts the instance and makes one empty process call. Callers
// take getState only after this sequence.
void setAll (Instance& instance, bool bypass)
{
    for (const auto& [id, text] : changedValues)
        instance.controller().setParamNormalized (parameterIdOf (id),
                                                  instance.valueFromText (parameterIdOf (id), text));
    instance.controller().setParamNormalized (bypassId, bypass ? 1.0 : 0.0);
    instance.start (48000.0, 512, 2);
    instance.process ({}, {}, 0, {});
}

// A private tree in the framework's value-tree stream form: its type, then the given bytes.
Bytes privateTreeWith (const Bytes& afterType)
{
    // The type name takes 15 letters and a closing zero, so whatever follows begins at index 16.
    Bytes tree (marker.begin(), marker.end());
    tree.push_back (0);
    tree.insert (tree.end(), afterType.begin(), afterType.end());
    return tree;
}

// A property count of one and the name "Bypass", as they follow the tree's type.
const Bytes oneBypassProperty{ 1, 1, 'B', 'y', 'p', 'a', 's', 's', 0 };

Bytes concat (Bytes a, const Bytes& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// The private tree as the framework writes it: one property, "Bypass", and no children.
Bytes privateTree (bool bypass)
{
    // The value and child count add 4 bytes to the 16 of the type and the 9 of the property: 29 in
    // all. Only the value's byte differs between on (2) and off (3).
    return privateTreeWith (concat (oneBypassProperty, { 1, 1, (std::uint8_t) (bypass ? 2 : 3), 0 }));
}

// Lays out eight zero bytes, the tree, the declared size and the marker. The size is a separate
// argument so that a test can declare one that doesn't match the tree.
Bytes trailerAround (const Bytes& tree, std::uint64_t declaredSize)
{
    Bytes trailer;
    trailer.reserve (8 + tree.size() + 8 + marker.size());
    trailer.resize (8, 0);
    trailer.insert (trailer.end(), tree.begin(), tree.end());
    // Lowest byte first, whatever the machine's own order: 29 becomes 0x1d and seven zeros.
    for (int i = 0; i < 8; ++i)
        trailer.push_back ((std::uint8_t) (declaredSize >> (8 * i)));
    trailer.insert (trailer.end(), marker.begin(), marker.end());
    return trailer;
}

// Needs a state that ends in a full trailer: 8 zeros + 29 bytes of tree + 8 of size + 15 of marker
// = 60.
Bytes withoutTrailer (const Bytes& state)
{
    return Bytes (state.begin(), state.end() - 60);
}

// A trailer whose size field holds the tree's own size.
Bytes trailerOf (const Bytes& tree)
{
    return trailerAround (tree, tree.size());
}
} // namespace

TEST (HostState, IsTheBlobFollowedByTheClientsTrailer)
{
    for (const auto bypass : { false, true })
    {
        Instance instance (bundle());
        instance.controller().setParamNormalized (bypassId, bypass ? 1.0 : 0.0);
        instance.start (48000.0, 512, 2);
        instance.process ({}, {}, 0, { { bypassId, bypass ? 1.0 : 0.0 } });

        const auto state = instance.getState();
        // 60 bytes of trailer and 9 of blob framing; anything beyond that is the blob's text. The
        // check also keeps the fixed offsets below in range.
        ASSERT_GT (state.size(), 69u);
        const Bytes blob (state.begin(), state.end() - 60);
        EXPECT_EQ (std::string (blob.begin(), blob.begin() + 4), "VC2!");
        // The length field counts the text alone, without the 4-byte tag, the field's own 4 bytes
        // and the closing zero. A blob of 500 bytes must hold 491.
        EXPECT_EQ (blob[4] | blob[5] << 8 | blob[6] << 16 | blob[7] << 24, (int)blob.size() - 9);
        EXPECT_EQ (blob.back(), 0);

        EXPECT_EQ (Bytes (state.end() - 60, state.end()), trailerAround (privateTree (bypass), 29)) << bypass;
    }
}

TEST (HostState, SaveChangeAndRestoreGivesEveryValueAndTheBypassBack)
{
    Instance instance (bundle());
    setAll (instance, true);
    const auto saved = instance.getState();
    const auto expected = shownValues (instance);

    // A new instance has none of the changed values, so they can come only from the saved state.
    Instance fresh (bundle());
    ASSERT_TRUE (fresh.setState (saved));
    EXPECT_EQ (shownValues (fresh), expected);
    EXPECT_EQ (fresh.controller().getParamNormalized (bypassId), 1.0);
    // Saving again must give identical bytes, so a restore loses nothing that the state holds.
    EXPECT_EQ (fresh.getState(), saved);
}

TEST (HostState, BareBlobRestoresTheValuesAndLeavesTheBypass)
{
    Instance source (bundle());
    setAll (source, false);
    const auto blob = withoutTrailer (source.getState());

    Instance instance (bundle());
    // Opposite to the source's bypass, so a restore that touched it would show.
    instance.controller().setParamNormalized (bypassId, 1.0);
    ASSERT_TRUE (instance.setState (blob));
    EXPECT_EQ (shownValues (instance), shownValues (source));
    EXPECT_EQ (instance.controller().getParamNormalized (bypassId), 1.0);
}

TEST (HostState, CorruptTrailersNeitherCrashNorChangeTheBypassWrongly)
{
    Instance source (bundle());
    setAll (source, false);
    const auto blob = withoutTrailer (source.getState());
    // A zero in the first byte ends the type name at once, leaving it empty.
    auto unreadableTree = privateTree (true);
    unreadableTree[0] = 0;
    auto treeWithoutBypass = privateTree (true);
    treeWithoutBypass[16] = 0; // no property

    struct Case
    {
        const char* name;
        Bytes data;
        // True where the trailer is expected to be ignored, keeping the bypass set beforehand;
        // false where its size fits but the tree yields no bypass, which then falls back to off.
        bool bypassAfter;
    };
    const Case cases[]{
        { "size larger than the data", concat (blob, trailerAround (privateTree (true), 1u << 30)), true },
        { "size larger than a short state", trailerAround ({}, 5000), true },
        { "size 0", concat (blob, trailerAround ({}, 0)), true },
        { "tree that does not parse", concat (blob, trailerOf (unreadableTree)), false },
        { "tree without the bypass", concat (blob, trailerOf (treeWithoutBypass)), false },
        { "marker alone", Bytes (marker.begin(), marker.end()), true },
        // Counts that the data cannot hold: the tree reader would loop for billions of entries
        // or reserve gigabytes. Such a tree does not parse.
        { "two billion properties", concat (blob, trailerOf (privateTreeWith ({ 4, 0xff, 0xff, 0xff, 0x7f }))), false },
        { "two billion children",
          concat (blob,
                  trailerOf (privateTreeWith (concat (oneBypassProperty, { 1, 1, 2, 4, 0xff, 0xff, 0xff, 0x7f })))),
          false },
        { "array of two billion values",
          concat (blob,
                  trailerOf (privateTreeWith (concat (oneBypassProperty, { 2, 7, 4, 0xff, 0xff, 0xff, 0x7f, 0 })))),
          false },
    };

    for (const auto& c : cases)
    {
        Instance instance (bundle());
        // On before each load, so that an ignored trailer and a fallback to off give different
        // results.
        instance.controller().setParamNormalized (bypassId, 1.0);
        // The answer is not checked, because the cases concern only the bypass and surviving the
        // load.
        instance.setState (c.data);
        EXPECT_EQ (instance.controller().getParamNormalized (bypassId), c.bypassAfter ? 1.0 : 0.0) << c.name;
    }
}

TEST (HostState, TextsThatEndInsideAConstructChangeNothing)
{
    const auto states = unfinishedXmlStates();
    // With no fixtures the loop below would pass without testing anything.
    ASSERT_GE (states.size(), 20u) << "missing fixtures";

    Instance instance (bundle());
    setAll (instance, true);
    const auto before = shownValues (instance);
    const auto savedBefore = instance.getState();

    // One instance takes all the states in turn, so a change left by any of them also fails the
    // later comparisons.
    for (const auto& [name, state] : states)
    {
        instance.setState (state);
        EXPECT_EQ (shownValues (instance), before) << name;
        EXPECT_EQ (instance.getState(), savedBefore) << name;
    }
}

TEST (HostState, AnEmptyStreamIsRefused)
{
    Instance instance (bundle());
    EXPECT_FALSE (instance.setState ({}));
}

// A session saved by Morvelt 1.0.1. It must load the same in every later build.
TEST (HostState, SessionsSavedByVersion101KeepLoading)
{
    juce::MemoryBlock saved;
    ASSERT_TRUE (juce::File (MORVELT_TEST_DATA "/session-state-1.0.1.bin").loadFileAsData (saved));

    Instance instance (bundle());
    ASSERT_TRUE (instance.setState (Bytes (static_cast<const std::uint8_t*> (saved.getData()),
                                           static_cast<const std::uint8_t*> (saved.getData()) + saved.getSize())));

    // Written out rather than taken from setAll, so a change in how stored values are read or
    // shown fails here.
    const std::map<std::string, std::string> expected{
        { "freq1", "1234" },  { "q1", "4.56" },   { "type1", "Fuzz" },      { "drive1", "17.5" },
        { "mix1", "0.25" },   { "freq2", "88" },  { "q2", "0.33" },         { "type2", "Tube Screamer" },
        { "drive2", "42.0" }, { "mix2", "1.00" }, { "outputGain", "-7.5" },
    };
    EXPECT_EQ (shownValues (instance), expected);
    EXPECT_EQ (instance.controller().getParamNormalized (bypassId), 1.0);
}
} // namespace morvelt::test
