#pragma once

#include <stdexcept>

namespace morvelt::host
{
// Everything that stops the host from loading or talking to a plug-in, whatever its format.
struct HostError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};
} // namespace morvelt::host
