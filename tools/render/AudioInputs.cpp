/*
 * Opens a sound file through JUCE's readers and hands out its samples block by block. The
 * constructor refuses unreadable headers and channel counts other than one or two, so the other
 * methods can use the reader without a null check. Damage further into the file shows up in read.
 */
#include "AudioInputs.h"

#include <stdexcept>

namespace morvelt::render
{
namespace
{
// The framework's readers refuse a header that claims samples they cannot read, and say why in
// the framework's log; this keeps what they say while a file is being opened.
class RefusalReasons final : public juce::Logger
{
public:
    RefusalReasons() { juce::Logger::setCurrentLogger (this); }
    // JUCE holds a plain pointer to the logger, so it has to be withdrawn before this object goes.
    ~RefusalReasons() override { juce::Logger::setCurrentLogger (nullptr); }

    std::string text;

private:
    void logMessage (const juce::String& message) override
    {
        text += (text.empty() ? "" : "; ") + message.toStdString();
    }
};
} // namespace

FileInput::FileInput (const std::string& pathIn) : path (pathIn)
{
    // A relative path starts at the working directory; getChildFile takes an absolute one as it
    // is.
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    if (!file.existsAsFile())
        throw std::runtime_error ("cannot read " + path + ": no such file");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Has to be in place before createReaderFor, or the reasons logged while opening would be
    // lost.
    RefusalReasons reasons;
    reader.reset (formats.createReaderFor (file));

    // Comes before the general message, because a logged reason says more than an unknown file
    // type.
    if (reader == nullptr && !reasons.text.empty())
        throw std::runtime_error ("cannot read " + path + ": its header claims a format this tool cannot read (" +
                                  reasons.text + ")");
    if (reader == nullptr)
        throw std::runtime_error ("cannot read " + path + ": not a WAV, AIFF or FLAC file");

    if (reader->numChannels < 1 || reader->numChannels > 2)
        throw std::runtime_error (path + " has " + std::to_string (reader->numChannels) +
                                  " channels; Morvelt processes mono or stereo");
}

void FileInput::read (juce::AudioBuffer<float>& block, std::int64_t position, int numSamples)
{
    // The position reported is the start of the failed block, so the damage may lie up to
    // numSamples after it.
    if (!reader->read (&block, 0, numSamples, position, true, true))
        throw std::runtime_error ("cannot read " + path + ": the file ends early or is damaged (near " +
                                  secondsOf (position) + " s of " + secondsOf (length()) + " s)");
}

std::string FileInput::secondsOf (std::int64_t samples) const
{
    // One decimal: 72000 samples at 48000 Hz give "1.5".
    return juce::String ((double)samples / reader->sampleRate, 1).toStdString();
}
} // namespace morvelt::render
