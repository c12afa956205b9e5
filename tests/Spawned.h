#pragma once

// Programs that a test starts, talks to and ends in its own time, beside it: a JACK server, a
// host, the application.

#include "RunProgram.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace morvelt::test
{
// A program the test started and ends, its output in a log file, its input from the test.
class Spawned
{
public:
    Spawned (const juce::StringArray& command, const juce::File& logFile) : log (logFile)
    {
        int input[2];
        if (pipe (input) != 0)
            return;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, input[0], 0);
        posix_spawn_file_actions_addclose (&actions, input[1]);
        posix_spawn_file_actions_addopen (&actions, 1, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC,
                                          0644);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);

        std::vector<std::string> words;
        for (const auto& word : command)
            words.push_back (word.toStdString());
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back (word.data());
        argv.push_back (nullptr);

        if (posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
        close (input[0]);
        toInput = input[1];
    }

    ~Spawned() { stop(); }

    // Ends the program with the signal and answers its exit status as waitpid gives it. A JACK
    // client has to leave the server on the signal: one that vanishes without leaving takes a
    // synchronous server down with it.
    int stop (int signal = SIGTERM)
    {
        closeInput();
        int status = -1;
        if (pid > 0)
        {
            kill (pid, signal);
            waitpid (pid, &status, 0);
        }
        pid = -1;
        return status;
    }

    bool started() const { return pid > 0; }

    void send (const std::string& line)
    {
        const auto text = line + "\n";
        ASSERT_EQ (write (toInput, text.data(), text.size()), (ssize_t)text.size());
    }

    void closeInput()
    {
        if (toInput >= 0)
            close (toInput);
        toInput = -1;
    }

    juce::String output() const { return log.loadFileAsString(); }

private:
    juce::File log;
    pid_t pid = -1;
    int toInput = -1;
};

// A JACK server of the test's own, under a name of its own so that no other server on the machine
// is touched; the test's clients and the programs it starts find it by JACK_DEFAULT_SERVER. It runs
// synchronously on the dummy driver, so that every period is processed whole on a loaded machine,
// and gives its clients five seconds for a period instead of half of one.
inline void startJackServer (std::unique_ptr<Spawned>& jackd, const juce::String& name, int sampleRate, int period,
                             const juce::File& log)
{
    setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
    jackd = std::make_unique<Spawned> (juce::StringArray{ "jackd", "-n", name, "-S", "-t", "5000", "--no-realtime",
                                                          "-d", "dummy", "-r", juce::String (sampleRate), "-p",
                                                          juce::String (period) },
                                       log);
    ASSERT_TRUE (jackd->started());
    ASSERT_EQ (runProgram ({ "jack_wait", "-w", "-t", "20" }).exitCode, 0) << jackd->output();
}

// Waits for something a program does in its own time; false when it has not happened after the
// given time, which is far longer than it takes.
template <typename Condition>
bool eventually (Condition condition, int seconds = 20)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (seconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    return true;
}

} // namespace morvelt::test
