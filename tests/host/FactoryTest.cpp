/*
 * Checks what the VST3 bundle's class factory tells a host and what it creates. The expected class
 * identifiers are built as 16-byte arrays in the byte order of the build platform, and identifiers
 * read from the bundle are copied into the same type, so that they compare by value and not by
 * address. The tests go from the factory's descriptions to live objects, refused requests and a
 * path with no bundle.
 */
#include "HostFixture.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace morvelt::test
{
namespace
{
using Uid = std::array<std::uint8_t, 16>;

// An identifier from its first eight bytes in reading order and the two codes. Windows hosts
// receive it in COM's GUID layout: the first four bytes, and each of the next two pairs, in
// reverse; the GUID is the same.
Uid uidOf (std::array<std::uint8_t, 8> head)
{
    if (COM_COMPATIBLE)
    {
        // Turns AB CD EF 01 91 82 FA EB into 01 EF CD AB 82 91 EB FA. The array is taken by value,
        // so the caller's bytes stay as they are.
        std::reverse (head.begin(), head.begin() + 4);
        std::swap (head[4], head[5]);
        std::swap (head[6], head[7]);
    }

    Uid uid{};
    std::copy (head.begin(), head.end(), uid.begin());
    // The last eight bytes are plain bytes in either layout, so they are not swapped. The count of
    // 8 leaves out the string's terminating zero, which would not fit.
    std::memcpy (uid.data() + 8, "DrsmMrvt", 8);
    return uid;
}

Uid uidOf (const sb::TUID tuid)
{
    Uid uid{};
    std::memcpy (uid.data(), tuid, 16);
    return uid;
}

const Uid componentId = uidOf ({ 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB });
const Uid controllerId = uidOf ({ 0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD });
const Uid processorLinkId = uidOf ({ 0x01, 0x01, 0xAB, 0xAB, 0xAB, 0xCD, 0xEF, 0x01 });
} // namespace

TEST (Factory, DescribesTheVendor)
{
    const auto info = bundle().factoryInfo();
    EXPECT_STREQ (info.vendor, "Drossmere");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, 16);
}

TEST (Factory, PublishesTheComponentAndTheControllerOnly)
{
    struct Expected
    {
        const char* category;
        Uid id;
    };
    const Expected classes[]{ { "Audio Module Class", componentId }, { "Component Controller Class", controllerId } };

    ASSERT_EQ (bundle().classCount(), 2);

    for (int index = 0; index < 2; ++index)
    {
        SCOPED_TRACE (index);
        const auto& expected = classes[index];
        const auto plain = bundle().classInfo (index);
        const auto info = bundle().classInfo2 (index);
        const auto wide = bundle().classInfoUnicode (index);

        EXPECT_EQ (uidOf (plain.cid), expected.id);
        EXPECT_EQ (uidOf (info.cid), expected.id);
        EXPECT_EQ (uidOf (wide.cid), expected.id);
        EXPECT_STREQ (plain.category, expected.category);
        EXPECT_STREQ (plain.name, "Morvelt");
        EXPECT_EQ (plain.cardinality, 0x7FFFFFFF);

        EXPECT_STREQ (info.category, expected.category);
        EXPECT_STREQ (info.name, "Morvelt");
        EXPECT_EQ (info.cardinality, 0x7FFFFFFF);
        EXPECT_EQ (info.classFlags, 0u);
        EXPECT_STREQ (info.subCategories, "Fx");
        EXPECT_STREQ (info.vendor, "Drossmere");
        EXPECT_STREQ (info.version, MORVELT_VERSION);
        // The SDK we build against names itself; the module reports it as it is.
        EXPECT_STREQ (info.sdkVersion, kVstVersionString);

        EXPECT_STREQ (wide.category, expected.category);
        EXPECT_EQ (toUtf8 (wide.name), "Morvelt");
        EXPECT_EQ (wide.classFlags, 0u);
        EXPECT_STREQ (wide.subCategories, "Fx");
        EXPECT_EQ (toUtf8 (wide.vendor), "Drossmere");
        EXPECT_EQ (toUtf8 (wide.version), MORVELT_VERSION);
        EXPECT_EQ (toUtf8 (wide.sdkVersion), kVstVersionString);
    }
}

TEST (Factory, ComponentNamesItsControllerAndOffersTheProcessorLink)
{
    const Instance instance (bundle());

    sb::TUID controller{};
    ASSERT_EQ (instance.component().getControllerClassId (controller), sb::kResultTrue);
    EXPECT_EQ (uidOf (controller), controllerId);

    sb::TUID link{};
    std::memcpy (link, processorLinkId.data(), 16);
    void* linked = nullptr;
    ASSERT_EQ (instance.component().queryInterface (link, &linked), sb::kResultOk);
    EXPECT_NE (linked, nullptr);
    // A successful queryInterface gives the caller a reference of its own, which has to be
    // released or the object could outlive the instance.
    static_cast<sb::FUnknown*> (linked)->release();
}

TEST (Factory, RefusesUnknownClassesAndInterfaces)
{
    sb::TUID unknown{};
    std::memset (unknown, 0x5A, sizeof (unknown));
    EXPECT_EQ (bundle().create<vst::IComponent> (unknown), nullptr);

    // Here the class is known but the interface is not the component's: the controller is a class
    // of its own, so asking the component class for it has to give null.
    const auto componentClass = bundle().findClass (kVstAudioEffectClass);
    EXPECT_EQ (bundle().create<vst::IEditController> (componentClass.cid), nullptr);
}

TEST (Factory, MissingBundleIsAClearError)
{
    try
    {
        const Module missing ("/nonexistent/Nothing.vst3");
        // Reached only if the constructor did not throw. FAIL records the failure and returns from
        // the test; it does not land in the handler below.
        FAIL() << "a missing bundle loaded";
    }
    catch (const HostError& error)
    {
        EXPECT_NE (std::string (error.what()).find ("/nonexistent/Nothing.vst3"), std::string::npos);
    }
}
} // namespace morvelt::test
