#pragma once

// How the VST3 host calls a plug-in: asking an object for another of its interfaces, and turning
// a refused call into a HostError that names it.

#include "Vst3Host.h"

#include <string>

namespace morvelt::host
{
template <typename Interface>
ComPtr<Interface> queryFrom (sb::FUnknown* object)
{
    Interface* result = nullptr;
    if (object == nullptr ||
        object->queryInterface (Interface::iid, reinterpret_cast<void**> (&result)) != sb::kResultOk)
        return {};
    return ComPtr<Interface> (result, false);
}

inline void check (sb::tresult result, const char* what)
{
    if (result != sb::kResultOk)
        throw HostError (std::string ("the plug-in refused ") + what + " (result " + std::to_string (result) + ")");
}
} // namespace morvelt::host
