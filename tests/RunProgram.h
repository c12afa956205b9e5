#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <thread>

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

    // Read on a thread of its own: a program that hangs keeps its output open, and reading it
    // here would wait for ever, past any timeout.
    std::string output;
    std::thread reader ([&] { output = process.readAllProcessOutput().toStdString(); });
    const auto finished = process.waitForProcessToFinish (timeoutMs);
    if (!finished)
        process.kill();
    reader.join();

    if (!finished)
        return { -1, output + "\n(timed out)" };
    return { (int)process.getExitCode(), output };
}

// The command that starts one of the build's own programs (the render tool, the application). A
// build for another processor runs under that processor's emulator, and so must the programs
// its tests start: this machine's kernel does not hand them to the emulator by itself.
inline juce::StringArray ownProgram (const juce::String& program)
{
    juce::StringArray command;
    if (const juce::String launcher (MORVELT_PROGRAM_LAUNCHER); launcher.isNotEmpty())
        command.add (launcher);
    command.add (program);
    return command;
}
} // namespace morvelt::test
