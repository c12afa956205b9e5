// The host's threads at once: audio on one thread, automation on another, and the message
// thread saving, restoring and opening and closing the editor. These tests are meant to run
// under ThreadSanitizer and AddressSanitizer as well, where any race or stale access is a report.

#include "../MessageLoop.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

using morvelt::test::deliverPendingMessages;

// Processes blocks of a test tone until stopped, as a host's audio thread does.
class AudioThread
{
public:
    explicit AudioThread (VantrelAudioProcessor& processorToRun) : processor (processorToRun)
    {
        processor.prepareToPlay (sampleRate, blockSize);
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    bool onlyFiniteOutput() const { return finite; }
    int blocksProcessed() const { return blocks; }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        while (running)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (channel, i, 0.5f * std::sin (0.05f * (float)i));
            processor.processBlock (buffer, midi);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    finite = finite && std::isfinite (buffer.getSample (channel, i));
            ++blocks;
        }
    }

    VantrelAudioProcessor& processor;
    std::atomic<bool> running{ true };
    std::atomic<bool> finite{ true };
    std::atomic<int> blocks{ 0 };
    std::thread thread;
};

// Moves every parameter through its range until stopped, as host automation does.
class AutomationThread
{
public:
    explicit AutomationThread (VantrelAudioProcessor& processor)
        : parameters (processor.getParameters()), thread ([this] { run(); })
    {
    }

    ~AutomationThread()
    {
        running = false;
        thread.join();
    }

private:
    void run()
    {
        for (int step = 0; running; ++step)
        {
            auto* parameter = parameters[step % parameters.size()];
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost ((float)(step % 17) / 16.0f);
            parameter->endChangeGesture();
            std::this_thread::yield();
        }
    }

    juce::Array<juce::AudioProcessorParameter*> parameters;
    std::atomic<bool> running{ true };
    std::thread thread;
};

juce::MemoryBlock stateWith (float outputGainDb, int curve)
{
    VantrelAudioProcessor source;
    auto* gain = source.apvts.getParameter ("outputGain");
    gain->setValueNotifyingHost (gain->convertTo0to1 (outputGainDb));
    auto* type = source.apvts.getParameter ("type1");
    type->setValueNotifyingHost (type->convertTo0to1 ((float)curve));
    juce::MemoryBlock block;
    source.getStateInformation (block);
    return block;
}

TEST (ConcurrencyTest, StateIsSavedAndRestoredWhileAudioRuns)
{
    VantrelAudioProcessor processor;
    const juce::MemoryBlock states[]{ stateWith (-12.0f, 2), stateWith (6.0f, 4) };
    {
        AudioThread audio (processor);
        // Each round restores both states in turn, so that the second is always the last,
        // however many rounds the audio thread takes to get through its blocks.
        for (int round = 0; round < 100 || audio.blocksProcessed() < 50; ++round)
            for (const auto& state : states)
            {
                processor.setStateInformation (state.getData(), (int)state.getSize());
                juce::MemoryBlock saved;
                processor.getStateInformation (saved);
                ASSERT_GT (saved.getSize(), 8u);
            }
        EXPECT_TRUE (audio.onlyFiniteOutput());
    }

    // The last restore wins, whatever the audio thread was doing meanwhile.
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("outputGain")->load(), 6.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("type1")->load(), 4.0f);
}

TEST (ConcurrencyTest, EditorOpensAndClosesWhileHostAutomatesAndProcesses)
{
    VantrelAudioProcessor processor;
    {
        AudioThread audio (processor);
        AutomationThread automation (processor);
        for (int round = 0; round < 60; ++round)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            for (int pump = 0; pump < 5; ++pump)
            {
                deliverPendingMessages();
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        }
        EXPECT_TRUE (audio.onlyFiniteOutput());
    }
    // Updates posted for editors that are gone must be dropped, not delivered.
    deliverPendingMessages();
}

TEST (ConcurrencyTest, FactoryPresetsArePickedFromTheEditorsMenuWhileAudioRuns)
{
    VantrelAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto& library = dynamic_cast<VantrelAudioProcessorEditor&> (*editor).getPresetMenu().getLibrary();
    const auto& last = morvelt::presets::factoryPresets[std::size (morvelt::presets::factoryPresets) - 1];
    {
        AudioThread audio (processor);
        for (int round = 0; round < 20 || audio.blocksProcessed() < 50; ++round)
            for (const auto& preset : morvelt::presets::factoryPresets)
            {
                library.apply (library.factorySettings (preset));
                deliverPendingMessages();
            }
        EXPECT_TRUE (audio.onlyFiniteOutput());
    }
    EXPECT_TRUE (library.holds (library.factorySettings (last)));
}
} // namespace
