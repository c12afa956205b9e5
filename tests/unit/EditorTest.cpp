/*
 * Creates the editor on a real processor and checks it in two ways: by walking its child
 * components and by reading pixels from a rendered snapshot. The fixture owns both objects, and
 * tests that need a fresh editor destroy the old one first. Controls are addressed by their
 * position in the table of expected children, so a change in stacking order has to be followed in
 * the table and in the tests that use bare indices. The tests at the end need no editor: they
 * compare the embedded logo with its source file and look at its pixels.
 */
#include "PluginEditor.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

namespace
{
// Opaque, with red and green both 0x14 (20); the panel outline check below computes from that
// value.
const juce::Colour background{ 0xff141418 };

// A child's kind, its bounds as x, y, width and height within the editor, and its text. The
// caption is null for knobs and selectors, which are not checked for one.
struct Expected
{
    const char* kind;
    juce::Rectangle<int> bounds;
    const char* caption;
};

// Bottom to top, as the editor stacks its children.
const Expected expectedChildren[]{
    { "knob", { 22, 113, 75, 72 }, nullptr },       { "label", { 22, 95, 75, 18 }, "Freq 1" },
    { "knob", { 97, 113, 75, 72 }, nullptr },       { "label", { 97, 95, 75, 18 }, "Q 1" },
    { "knob", { 172, 113, 75, 72 }, nullptr },      { "label", { 172, 95, 75, 18 }, "Drive 1" },
    { "knob", { 247, 113, 75, 72 }, nullptr },      { "label", { 247, 95, 75, 18 }, "Mix 1" },
    { "selector", { 82, 215, 200, 26 }, nullptr },  { "label", { 82, 195, 200, 18 }, "Type 1" },
    { "knob", { 377, 113, 75, 72 }, nullptr },      { "label", { 377, 95, 75, 18 }, "Freq 2" },
    { "knob", { 452, 113, 75, 72 }, nullptr },      { "label", { 452, 95, 75, 18 }, "Q 2" },
    { "knob", { 527, 113, 75, 72 }, nullptr },      { "label", { 527, 95, 75, 18 }, "Drive 2" },
    { "knob", { 602, 113, 75, 72 }, nullptr },      { "label", { 602, 95, 75, 18 }, "Mix 2" },
    { "selector", { 437, 215, 200, 26 }, nullptr }, { "label", { 437, 195, 200, 18 }, "Type 2" },
    { "knob", { 310, 323, 100, 48 }, nullptr },     { "label", { 310, 305, 100, 18 }, "Out Gain" },
};

struct EditorTest : ::testing::Test
{
    // Declared before the editor because the editor is created from it; members are destroyed in
    // reverse order, so the editor goes first.
    VantrelAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor{ processor.createEditor() };

    // Fetches a child by its index in expectedChildren, as the type the caller names; a child of
    // another type is reported with its index.
    template <typename ComponentType>
    ComponentType& child (int index) const
    {
        auto* component = dynamic_cast<ComponentType*> (editor->getChildComponent (index));
        EXPECT_NE (component, nullptr) << "child " << index;
        return *component;
    }

    // Rendered at scale 1, so a pixel's position in the image is its position in the editor.
    juce::Image snapshot() const { return editor->createComponentSnapshot (editor->getLocalBounds(), false); }

    // Parameters take values from 0 to 1, so a value in the parameter's own unit is converted
    // first.
    void setPlain (const char* id, float plain)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }
};

bool isOrange (juce::Colour c)
{
    // Wide enough for shades of orange, but blended text edges drop out: half orange over the
    // background has a red of about 137, below 200.
    return c.getRed() > 200 && c.getGreen() > 110 && c.getGreen() < 200 && c.getBlue() < 90;
}
bool isBackground (juce::Colour c)
{
    // Compares exactly, alpha included, so even the faintest drawing over the background counts as
    // something else.
    return c.getARGB() == background.getARGB();
}

// The pixels of an area that pass a test, as their bounding box.
template <typename Test>
juce::Rectangle<int> pixelsWhere (const juce::Image& image, juce::Rectangle<int> area, Test test)
{
    juce::Rectangle<int> found;
    bool any = false;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (test (image.getPixelAt (x, y)))
            {
                // The first match starts the box and later ones stretch it: matches at (3, 4) and
                // (7, 5) give x 3, y 4, width 5, height 2. Without a match the result stays empty,
                // which callers test for.
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                found = any ? found.getUnion (pixel) : pixel;
                any = true;
            }
    return found;
}
} // namespace

TEST_F (EditorTest, HasTheFixedSizeAndItsControlsAtTheirPlaces)
{
    EXPECT_EQ (editor->getWidth(), 720);
    EXPECT_EQ (editor->getHeight(), 390);
    EXPECT_FALSE (editor->isResizable());
    // Stops the test on a mismatch, because the loop below uses the child's index to read the
    // table and an extra child would run past its end.
    ASSERT_EQ (editor->getNumChildComponents(), (int)std::size (expectedChildren));

    for (int i = 0; i < editor->getNumChildComponents(); ++i)
    {
        const auto& expected = expectedChildren[i];
        auto* component = editor->getChildComponent (i);
        SCOPED_TRACE (i);

        EXPECT_EQ (component->getBounds(), expected.bounds);
        EXPECT_TRUE (component->isVisible());

        if (std::string (expected.kind) == "knob")
        {
            const auto& knob = child<juce::Slider> (i);
            EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
            EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::TextBoxBelow);
            EXPECT_TRUE (knob.isTextBoxEditable());
            EXPECT_EQ (knob.getTextBoxWidth(), 60);
            EXPECT_EQ (knob.getTextBoxHeight(), 18);
        }
        else if (std::string (expected.kind) == "selector")
        {
            const auto& selector = child<juce::ComboBox> (i);
            ASSERT_EQ (selector.getNumItems(), 5);
            const char* const names[]{ "Solid State", "Germanium", "Tube", "Fuzz", "Tube Screamer" };
            for (int item = 0; item < 5; ++item)
            {
                // Combo box ids start at 1, since 0 means that nothing is selected; choice 3,
                // "Fuzz", therefore has id 4.
                EXPECT_EQ (selector.getItemId (item), item + 1);
                EXPECT_EQ (selector.getItemText (item), names[item]);
            }
        }
        else
        {
            const auto& label = child<juce::Label> (i);
            EXPECT_EQ (label.getText(), expected.caption);
            EXPECT_EQ (label.getJustificationType(), juce::Justification::centred);
        }
    }
}

TEST_F (EditorTest, PaintsTheDecorationUnderTheControls)
{
    const auto image = snapshot();

    for (const auto point : { juce::Point<int> (5, 5), juce::Point<int> (360, 289), juce::Point<int> (160, 30),
                              juce::Point<int> (710, 385), juce::Point<int> (200, 265) })
        EXPECT_TRUE (isBackground (image.getPixelAt (point.x, point.y))) << point.toString();

    // The title, right-aligned in its box, and nowhere else in the header.
    const auto title = pixelsWhere (image, { 150, 12, 550, 40 }, isOrange);
    // The title's box ends at x = 700, so right-aligned text must reach 690 or further.
    EXPECT_FALSE (title.isEmpty());
    EXPECT_GE (title.getRight(), 690);
    EXPECT_GT (title.getX(), 500);
    // This strip ends at x = 525, so it also holds the title's left edge to that column or beyond,
    // more tightly than the check above.
    EXPECT_TRUE (pixelsWhere (image, { 145, 0, 380, 56 }, isOrange).isEmpty());

    // The divider: translucent orange over the background, along row 58 only.
    const auto divider = image.getPixelAt (360, 58);
    // The exact blend is left open: red must stand well above the background's 20, and the order
    // red, green, blue must be that of orange.
    EXPECT_GT (divider.getRed(), 80);
    EXPECT_GT (divider.getRed(), divider.getGreen());
    EXPECT_GT (divider.getGreen(), divider.getBlue());
    EXPECT_TRUE (isBackground (image.getPixelAt (360, 54)));
    EXPECT_TRUE (isBackground (image.getPixelAt (360, 62)));

    // Panel outlines: white at alpha 0.08 over the background, a faint even grey.
    for (const auto point : { juce::Point<int> (15, 170), juce::Point<int> (349, 170), juce::Point<int> (370, 170),
                              juce::Point<int> (704, 170), juce::Point<int> (200, 68), juce::Point<int> (200, 295),
                              juce::Point<int> (500, 374) })
    {
        const auto c = image.getPixelAt (point.x, point.y);
        // Works out to 20 + 235 * 0.08 * 0.75 = 34.1, give or take 8. Bare background, at 20,
        // falls outside, so a missing outline fails.
        EXPECT_NEAR (c.getRed(), 0x14 + (255 - 0x14) * 0.08 * 0.75, 8) << point.toString();
        EXPECT_NEAR (c.getGreen(), c.getRed(), 1) << point.toString();
    }

    // Captions in orange inside their boxes.
    for (const auto box : { juce::Rectangle<int> (25, 73, 100, 20), juce::Rectangle<int> (380, 73, 100, 20),
                            juce::Rectangle<int> (25, 300, 180, 20) })
    {
        const auto caption = pixelsWhere (image, box, isOrange);
        EXPECT_FALSE (caption.isEmpty()) << box.toString();
        // Left-aligned text has to start within six pixels of its box's left edge.
        EXPECT_LT (caption.getX(), box.getX() + 6) << box.toString();
    }

    // The logo at 45 x 45 from (20, 10), and nothing of it further right.
    const auto logo = pixelsWhere (image, { 0, 0, 150, 56 }, [] (juce::Colour c) { return !isBackground (c); });
    // Any stray pixel that differs from the background stretches the found box and breaks the
    // containment. The searched area stops at row 56, short of the divider on row 58.
    EXPECT_TRUE (juce::Rectangle<int> (20, 10, 45, 45).contains (logo)) << logo.toString();
    EXPECT_GT (logo.getWidth(), 40);
}

TEST_F (EditorTest, BindsEveryControlToItsParameterBothWays)
{
    // Indices into expectedChildren: 8 and 18 are the two type selectors, 4 is the Drive 1 knob.
    auto& type1Box = child<juce::ComboBox> (8);
    auto& type2Box = child<juce::ComboBox> (18);
    auto& drive1Knob = child<juce::Slider> (4);

    // The top of the 0 to 1 range is the last of five choices, index 4, which the box shows as id
    // 5.
    processor.apvts.getParameter ("type1")->setValueNotifyingHost (1.0f);
    EXPECT_EQ (type1Box.getSelectedId(), 5);

    // The synchronous notification runs the box's listeners before the call returns, so the
    // parameter can be read on the next line.
    type2Box.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (*processor.apvts.getParameter ("type2")).getIndex(), 3);

    // Typing into the knob's value box.
    auto* valueBox = dynamic_cast<juce::Label*> (drive1Knob.getChildComponent (0));
    ASSERT_NE (valueBox, nullptr);
    valueBox->showEditor();
    ASSERT_NE (valueBox->getCurrentTextEditor(), nullptr);
    valueBox->getCurrentTextEditor()->setText ("23.4");
    // False keeps the typed text, which commits it to the knob; true would discard it.
    valueBox->hideEditor (false);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("drive1")->load(), 23.4f);

    setPlain ("outputGain", -9.0f);
    EXPECT_DOUBLE_EQ (child<juce::Slider> (20).getValue(), -9.0);
}

TEST_F (EditorTest, NewEditorsShowTheCurrentValues)
{
    // With no editor alive during the changes, the next one has to read the values when it is
    // built and cannot rely on change notifications.
    editor.reset();
    setPlain ("freq2", 1500.0f);
    setPlain ("mix1", 0.2f);
    // Half of the range is index 2 of 0 to 4, so the selector is expected at id 3.
    processor.apvts.getParameter ("type2")->setValueNotifyingHost (0.5f);
    editor.reset (processor.createEditor());

    EXPECT_DOUBLE_EQ (child<juce::Slider> (10).getValue(), 1500.0);
    EXPECT_NEAR (child<juce::Slider> (6).getValue(), 0.2, 1e-6);
    EXPECT_EQ (child<juce::ComboBox> (18).getSelectedId(), 3);
}

TEST_F (EditorTest, WideLogosKeepTheirAspectWithinTheBox)
{
    // The editor takes its logo from the framework's image cache, keyed by the resource's address.
    editor.reset();
    // The cache lets go only of images that nothing else holds, so the editor had to go first. The
    // real logo must be out before another image is stored under its key.
    juce::ImageCache::releaseUnusedImages();
    juce::Image wide (juce::Image::ARGB, 400, 100, true);
    juce::Graphics (wide).fillAll (juce::Colours::red);
    juce::ImageCache::addImageToCache (wide, (juce::int64) (juce::pointer_sized_int)BinaryData::logo_png);
    editor.reset (processor.createEditor());

    const auto image = snapshot();
    const auto logo =
        pixelsWhere (image, { 0, 0, 150, 60 }, [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 60; });
    // Scaled to 120 wide, so 30 high, centred between y = 10 and y = 55.
    EXPECT_EQ (logo.getX(), 20) << logo.toString();
    EXPECT_EQ (logo.getWidth(), 120) << logo.toString();
    // Centred, the picture spans y = 17.5 to 47.5. Its edge rows may be blended and miss the
    // colour test, hence the tolerance of one pixel.
    EXPECT_NEAR (logo.getHeight(), 30, 1) << logo.toString();
    EXPECT_NEAR (logo.getCentreY(), 32.5, 1) << logo.toString();

    editor.reset();
    juce::ImageCache::releaseUnusedImages();
}

TEST (BinaryData, HoldsTheLogoUnderItsName)
{
    juce::MemoryBlock file;
    ASSERT_TRUE (juce::File (MORVELT_SOURCE_DIR "/resources/logo.png").loadFileAsData (file));

    // Starts at an impossible size, so that a lookup which leaves it untouched is noticed.
    int size = -1;
    const auto* data = BinaryData::getNamedResource ("logo_png", size);
    EXPECT_EQ (data, BinaryData::logo_png);
    ASSERT_EQ (size, (int)file.getSize());
    EXPECT_EQ (BinaryData::logo_pngSize, size);
    EXPECT_EQ (juce::MemoryBlock (data, (size_t)size), file);

    const auto* bytes = reinterpret_cast<const std::uint8_t*> (data);
    const std::uint8_t signature[]{ 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    EXPECT_TRUE (std::equal (std::begin (signature), std::end (signature), bytes));
    // A PNG ends in a 12-byte IEND chunk: four bytes of length, four of type, four of checksum.
    // The type therefore begins eight bytes before the end.
    EXPECT_EQ (std::string (data + size - 8, 4), "IEND");
    // Two zero bytes follow the picture in the array and are not counted in its size.
    EXPECT_EQ (bytes[size], 0);
    EXPECT_EQ (bytes[size + 1], 0);

    for (const auto* other : { "logo.png", "", static_cast<const char*> (nullptr) })
    {
        // Set again each round, or the 0 left by the previous lookup would hide one that does not
        // write the size.
        size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (other, size), nullptr);
        EXPECT_EQ (size, 0);
    }

    EXPECT_EQ (BinaryData::namedResourceListSize, 1);
    EXPECT_STREQ (BinaryData::namedResourceList[0], "logo_png");
    EXPECT_STREQ (BinaryData::originalFilenames[0], "logo.png");
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("logo_png"), "logo.png");
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("logo.png"), nullptr);
}

TEST (Logo, IsASquareRgbaPictureWithRealTransparency)
{
    const auto logo = juce::ImageFileFormat::loadFrom (BinaryData::logo_png, (size_t)BinaryData::logo_pngSize);
    // The share below divides by the picture's area, so an image that failed to load must stop the
    // test here.
    ASSERT_TRUE (logo.isValid());
    EXPECT_EQ (logo.getWidth(), logo.getHeight());
    EXPECT_LE (logo.getWidth(), 512);

    int transparent = 0;
    // Counts fully transparent pixels; partly transparent ones do not add to the share.
    for (int y = 0; y < logo.getHeight(); ++y)
        for (int x = 0; x < logo.getWidth(); ++x)
            transparent += logo.getPixelAt (x, y).getAlpha() == 0 ? 1 : 0;

    const auto share = (double)transparent / (logo.getWidth() * logo.getHeight());
    // Between 15 and 25 percent: for a 100 x 100 picture, 1500 to 2500 pixels.
    EXPECT_NEAR (share, 0.2, 0.05);
}
