/*
 * Loads a VST3 bundle's library, runs its entry call and keeps the plug-in factory that the class
 * queries go through. The constructor throws HostError if the file, the library, the entry call or
 * the factory is missing, so the query methods use the factory without a null test. findClass
 * builds on classCount and classInfo2 and therefore needs a factory with the later IPluginFactory2
 * interface. The destructor undoes the entry call but leaves the library loaded.
 */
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

    // The entry call runs only once the factory symbol is found, since || stops at the first
    // failure. The library is closed here because a constructor that throws never reaches its own
    // destructor.
    if (getFactory == nullptr || !platform::enterModule (library))
    {
        platform::closeLibrary (library);
        throw HostError (file.string() + " is not a VST3 module: " + platform::moduleEntryName +
                         " or GetPluginFactory is missing or failed");
    }

    // GetPluginFactory already gives its caller a reference, so false keeps ComPtr from adding a
    // second one.
    factory = ComPtr<sb::IPluginFactory> (getFactory(), false);

    if (factory == nullptr)
        throw HostError (file.string() + " returned no plug-in factory");
}

Module::~Module()
{
    // The factory's code lives in the module, so its reference goes before the exit call; the
    // reverse order would release it in a module already shut down.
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

namespace
{
// A class's description from one of the factory's later interfaces, which a module may lack.
template <typename Factory, typename Info>
Info classInfoFrom (sb::IPluginFactory* factory, sb::tresult (PLUGIN_API Factory::*getInfo) (sb::int32, Info*),
                    const char* interfaceName, const char* callName, int index)
{
    // Factory and Info are deduced from the member pointer, so a caller picks the interface just
    // by naming its method.
    auto later = queryFrom<Factory> (factory);
    if (later == nullptr)
        throw HostError (std::string ("the factory offers no ") + interfaceName);

    Info info{};
    check ((later.get()->*getInfo) (index, &info), callName);
    return info;
}
} // namespace

sb::PClassInfo2 Module::classInfo2 (int index) const
{
    return classInfoFrom (factory.get(), &sb::IPluginFactory2::getClassInfo2, "IPluginFactory2", "getClassInfo2",
                          index);
}

sb::PClassInfoW Module::classInfoUnicode (int index) const
{
    return classInfoFrom (factory.get(), &sb::IPluginFactory3::getClassInfoUnicode, "IPluginFactory3",
                          "getClassInfoUnicode", index);
}

sb::PClassInfo2 Module::findClass (const char* category) const
{
    // The first exact match wins, case included. A factory that has classes but no IPluginFactory2
    // throws from classInfo2, not from the end of this function.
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
