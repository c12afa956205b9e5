#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// The framework's own message pump, which runs the message loop one message at a time. A plug-in
// is driven by its host's loop; a test has no loop of its own unless it pumps one.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace morvelt::test
{
inline void deliverPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}
} // namespace morvelt::test
