// Writes the toolbox's beep: a short two-partial tone with a soft attack and decay, as 16-bit AIFF.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr int kSampleRate = 44100;
constexpr double kSeconds = 0.18;
constexpr double kPitch = 880.0;   // A5: clearly audible, not shrill
constexpr double kAttack = 0.005;  // seconds; avoids a click at the start
constexpr double kLevel = 0.5;

std::vector<short> tone()
{
    // 0.18 s at 44100 frames a second gives 7938 frames, which is also the span over which the
    // linear part of the decay runs out.
    const int frames = static_cast<int>(kSampleRate * kSeconds);
    std::vector<short> samples(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double attack = std::min(1.0, t / kAttack);
        // The exponential alone would still stand at about 0.04 after 0.18 s and end with a click;
        // the linear factor brings the last sample down to almost zero.
        const double decay = std::exp(-t * 18.0) * (1.0 - static_cast<double>(i) / frames);
        const double wave = std::sin(2 * std::numbers::pi * kPitch * t) + 0.3 * std::sin(4 * std::numbers::pi * kPitch * t);
        // The partials at 880 and 1760 Hz sum to at most 1.3 in size, so dividing by 1.3 and
        // halving keeps every sample within about 16384 of zero, which a short holds.
        samples[static_cast<std::size_t>(i)] = static_cast<short>(std::lround(32767.0 * kLevel * attack * decay * wave / 1.3));
    }
    return samples;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkbeep OUTPUT.aif\n");
        return 2;
    }
    SF_INFO info {};
    info.samplerate = kSampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(argv[1], SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "mkbeep: %s: %s\n", argv[1], sf_strerror(nullptr));
        return 1;
    }
    const auto samples = tone();
    const auto written = sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    const bool complete = written == static_cast<sf_count_t>(samples.size());
    // sf_close is called first so that the file is closed even after a short write; either failure
    // gives exit status 1.
    if (sf_close(file) != 0 || !complete) {
        std::fprintf(stderr, "mkbeep: %s: write failed\n", argv[1]);
        return 1;
    }
    return 0;
}
