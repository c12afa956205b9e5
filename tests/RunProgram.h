#pragma once

#include <juce_core/juce_core.h>

#include <iostream>
#include <string>
#include <thread>

#if JUCE_WINDOWS
extern "C" __declspec(dllimport) unsigned long __stdcall GetLastError();
#endif

namespace morvelt::test
{
struct ProgramResult
{
    int exitCode = -1;
    std::string output;
};

// Why the system did not start a program, as far as the framework lets it be known: under Wine,
// the error that Wine's process creation left.
inline std::string whyNotStarted()
{
#if JUCE_WINDOWS
    return "system error " + std::to_string (GetLastError());
#else
    return "no reason given";
#endif
}

// Runs a program to its end and answers its exit code and what it printed: standard output and
// standard error both, unless told otherwise. A program still running after the timeout is
// stopped and counts as failed. A program that the system does not start at all is started once
// more, and the reason is printed: under Wine on a busy machine, creating a process now and then
// fails within Wine itself, before the program runs.
inline ProgramResult runProgram (const juce::StringArray& command, int timeoutMs = 120000,
                                 int streams = juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr)
{
    juce::ChildProcess process;
    if (!process.start (command, streams))
    {
        const auto reason = whyNotStarted();
        std::cerr << "runProgram: " << command[0] << " did not start (" << reason << "); starting it once more\n";
        if (!process.start (command, streams))
            return { -1, "could not start " + command[0].toStdString() + " (" + reason + ", then " + whyNotStarted() +
                             ")" };
    }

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
