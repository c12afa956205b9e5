/*
 * Writes through a JUCE WAV writer into a temporary file and puts it in the target's place in
 * commit. write may be called repeatedly before commit but not after it, because commit gives up
 * the writer.
 */
#include "WavOutput.h"

#include <stdexcept>

namespace morvelt::render
{
WavOutput::WavOutput (const std::string& pathIn, double sampleRate, int numChannels, bool asFloat)
    : path (pathIn), target (juce::File::getCurrentWorkingDirectory().getChildFile (path)), temporary (target)
{
    auto stream = temporary.getFile().createOutputStream();
    if (stream == nullptr)
        throw std::runtime_error ("cannot write " + path + ": " +
                                  target.getParentDirectory().getFullPathName().toStdString() +
                                  " is not a writable folder");

    juce::WavAudioFormat wav;
    writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned int)numChannels, asFloat ? 32 : 24, {}, 0));
    if (writer == nullptr)
        throw std::runtime_error ("cannot write " + path + " in this format");
    // The writer owns the stream only once it was created; until then the unique_ptr must keep it,
    // so that a failure still deletes it.
    stream.release();
}

void WavOutput::write (const juce::AudioBuffer<float>& block, int numSamples)
{
    if (!writer->writeFromAudioSampleBuffer (block, 0, numSamples))
        throw std::runtime_error ("cannot write " + path + ": writing failed (is the disk full?)");
}

void WavOutput::commit()
{
    // Destroying the writer completes the header and closes the file, which has to happen before
    // the file is moved.
    writer.reset();
    if (!temporary.overwriteTargetFileWithTemporary())
        throw std::runtime_error ("cannot write " + path);
}
} // namespace morvelt::render
