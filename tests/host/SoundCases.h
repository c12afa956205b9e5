#pragma once

#include "ReferenceChain.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace morvelt::test
{
struct BandText
{
    const char *frequency, *q, *drive, *mix;
    int curve;
};

struct SoundCase
{
    const char* name;
    double sampleRate;
    int channels;
    BandText band1, band2;
    const char* outputGain;
    // The rendered samples' bits as the Linux build renders them (FNV-1a over every channel).
    std::uint64_t linuxFingerprint;
};

// Every curve in both bands, the ends of drive, Q and cutoff, 44.1 and 96 kHz, mono and stereo,
// and the output gain step where C libraries' powf answers differ (-2.3 dB).
inline const SoundCase soundCases[]{
    { "defaults, Solid State and Germanium",
      44100.0,
      2,
      { "400", "1", "5", "0.7", 0 },
      { "3000", "1", "5", "0.7", 1 },
      "0",
      0x95f0cc5715c937c0 },
    { "Tube and Fuzz",
      96000.0,
      1,
      { "250", "1.5", "14", "0.6", 2 },
      { "2200", "2", "9", "0.45", 3 },
      "-6",
      0xc43936b0f487bef3 },
    { "extreme drive and Q",
      44100.0,
      2,
      { "900", "10", "50", "1", 4 },
      { "5000", "0.1", "50", "1", 0 },
      "-12",
      0x20c437349a803873 },
    { "lowest and highest cutoffs",
      96000.0,
      2,
      { "20", "0.1", "30", "0.8", 1 },
      { "20000", "10", "40", "0.9", 4 },
      "3",
      0x1d43bca3c3dcfddb },
    { "highest cutoffs at 44.1 kHz",
      44100.0,
      1,
      { "20000", "10", "50", "1", 3 },
      { "19999", "0.1", "1", "1", 2 },
      "12",
      0x9b9a3fb7e73f2b3e },
    { "lowest gain",
      96000.0,
      1,
      { "75", "4", "2.5", "0.35", 0 },
      { "11000", "7", "25", "0.8", 3 },
      "-24",
      0xe9aa7ae184b93e4c },
    { "the gain step C libraries disagree on",
      44100.0,
      2,
      { "650", "3", "7.5", "0.55", 2 },
      { "4100", "0.8", "22", "0.9", 1 },
      "-2.3",
      0x955b82ba6a0dbe1b },
};

inline ChainSetting chainSettingOf (const SoundCase& c)
{
    const auto band = [] (const BandText& text)
    {
        return BandSetting{ onGrid (std::stof (text.frequency), 20.0f, 1.0f), onGrid (std::stof (text.q), 0.1f, 0.01f),
                            onGrid (std::stof (text.drive), 1.0f, 0.1f), onGrid (std::stof (text.mix), 0.0f, 0.01f),
                            text.curve };
    };
    ChainSetting setting;
    setting.band1 = band (c.band1);
    setting.band2 = band (c.band2);
    setting.outputGainDb = onGrid (std::stof (c.outputGain), -24.0f, 0.1f);
    return setting;
}

// The case's setting by parameter ID, in the plug-in's own units, as a host or a user sets it.
inline std::vector<std::pair<std::string, std::string>> parameterTextsOf (const SoundCase& c)
{
    std::vector<std::pair<std::string, std::string>> texts;
    for (const auto& [suffix, band] : { std::pair{ "1", c.band1 }, std::pair{ "2", c.band2 } })
        texts.insert (texts.end(), { { std::string ("freq") + suffix, band.frequency },
                                     { std::string ("q") + suffix, band.q },
                                     { std::string ("drive") + suffix, band.drive },
                                     { std::string ("mix") + suffix, band.mix },
                                     { std::string ("type") + suffix, curveName (band.curve) } });
    texts.emplace_back ("outputGain", c.outputGain);
    return texts;
}

inline std::uint64_t fingerprintOf (const std::vector<std::vector<float>>& channels)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const auto& channel : channels)
        for (const auto sample : channel)
        {
            std::uint32_t bits;
            std::memcpy (&bits, &sample, sizeof bits);
            for (int byte = 0; byte < 4; ++byte)
                hash = (hash ^ ((bits >> (8 * byte)) & 0xffu)) * 0x100000001b3u;
        }
    return hash;
}

// The signal every setting renders: noise on the first channel, a low tone on the second.
inline std::vector<std::vector<float>> soundCaseInput (const SoundCase& c)
{
    std::vector<std::vector<float>> input{ noise (12000, 21, 0.9f), sine (12000, 180.0, c.sampleRate, 0.7f) };
    input.resize ((size_t)c.channels);
    return input;
}

// What a case rendered, however it was run: every channel as the independent model renders it,
// and the bits the Linux build gave.
inline void expectRenderedAsTheModelAndOnLinux (const SoundCase& c, const std::vector<std::vector<float>>& input,
                                                const std::vector<std::vector<float>>& output)
{
    for (size_t channel = 0; channel < output.size(); ++channel)
        EXPECT_EQ (output[channel], renderReference (input[channel], chainSettingOf (c), c.sampleRate))
            << "channel " << channel;

    EXPECT_EQ (fingerprintOf (output), c.linuxFingerprint) << std::hex << "fingerprint 0x" << fingerprintOf (output);
}
} // namespace morvelt::test
