#include "Platform.h"
#include "Vst3Calls.h"
#include "Vst3Host.h"

#include <cstring>
#include <filesystem>

namespace morvelt::host
{
Module::Module (const std::string& path) : bundlePath (path)
{
    const auto file = platform::moduleFileOf (std::filesystem::path (path));

    if (!std::filesystem::is_regular_file (file))
        throw HostError ("no VST3 module at " + file.string() + " (is " + path + " a built .vst3 bundle?)");

    std::string error;
    library = platform::openLibrary (file, error);

    if (library == nullptr)
        throw HostError ("cannot load " + file.string() + ": " + error);

    using FactoryFunction = sb::IPluginFactory*(PLUGIN_API*)();
    auto* getFactory = reinterpret_cast<FactoryFunction> (platform::findSymbol (library, "GetPluginFactory"));

    if (getFactory == nullptr || !platform::enterModule (library))
    {
        platform::closeLibrary (library);
        throw HostError (file.string() + " is not a VST3 module: " + platform::moduleEntryName +
                         " or GetPluginFactory is missing or failed");
    }

    factory = ComPtr<sb::IPluginFactory> (getFactory(), false);

    if (factory == nullptr)
        throw HostError (file.string() + " returned no plug-in factory");
}

Module::~Module()
{
    factory = {};
    platform::exitModule (library);

    // The module stays loaded: its framework keeps threads and statics alive until exit.
}

sb::PFactoryInfo Module::factoryInfo() const
{
    sb::PFactoryInfo info{};
    check (factory->getFactoryInfo (&info), "getFactoryInfo");
    return info;
}

int Module::classCount() const
{
    return factory->countClasses();
}

sb::PClassInfo Module::classInfo (int index) const
{
    sb::PClassInfo info{};
    check (factory->getClassInfo (index, &info), "getClassInfo");
    return info;
}

sb::PClassInfo2 Module::classInfo2 (int index) const
{
    auto factory2 = queryFrom<sb::IPluginFactory2> (factory.get());
    if (factory2 == nullptr)
        throw HostError ("the factory offers no IPluginFactory2");

    sb::PClassInfo2 info{};
    check (factory2->getClassInfo2 (index, &info), "getClassInfo2");
    return info;
}

sb::PClassInfoW Module::classInfoUnicode (int index) const
{
    auto factory3 = queryFrom<sb::IPluginFactory3> (factory.get());
    if (factory3 == nullptr)
        throw HostError ("the factory offers no IPluginFactory3");

    sb::PClassInfoW info{};
    check (factory3->getClassInfoUnicode (index, &info), "getClassInfoUnicode");
    return info;
}

sb::PClassInfo2 Module::findClass (const char* category) const
{
    for (int i = 0; i < classCount(); ++i)
    {
        const auto info = classInfo2 (i);
        if (std::strcmp (info.category, category) == 0)
            return info;
    }

    throw HostError (bundlePath + " has no class of the category " + category);
}

std::string defaultBundlePath()
{
    return MORVELT_DEFAULT_BUNDLE;
}
} // namespace morvelt::host
