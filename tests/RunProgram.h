#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace morvelt::test
{
struct ProgramResult
{
    int exitCode = -1;
    std::string output;
};

// Runs a program to its end and answers its exit code and what it printed: standard output and
// standard error both, unless told otherwise. A program still running after the timeout is
// stopped and counts as failed.
inline ProgramResult runProgram (const juce::StringArray& command, int timeoutMs = 120000,
                                 int streams = juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr)
{
    juce::ChildProcess process;
    if (!process.start (command, streams))
        return { -1, "could not start " + command[0].toStdString() };

    const auto output = process.readAllProcessOutput().toStdString();
    if (!process.waitForProcessToFinish (timeoutMs))
    {
        process.kill();
        return { -1, output + "\n(timed out)" };
    }
    return { (int)process.getExitCode(), output };
}
} // namespace morvelt::test
