// The generated sysbeep.aif in the bundle: a short, audible, unclipped mono AIFF.
#include <sndfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

TEST(BeepFile, IsAShortAudibleAiffTone)
{
    SF_INFO info {};
    SNDFILE* file = sf_open(KL_BUNDLE_DIR "/Contents/Resources/sysbeep.aif", SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_AIFF);
    EXPECT_EQ(info.channels, 1);
    const double seconds = static_cast<double>(info.frames) / info.samplerate;
    EXPECT_GT(seconds, 0.05);
    EXPECT_LT(seconds, 0.5);

    std::vector<float> samples(static_cast<std::size_t>(info.frames));
    ASSERT_EQ(sf_readf_float(file, samples.data(), info.frames), info.frames);
    sf_close(file);
    float peak = 0;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.2f);
    EXPECT_LT(peak, 0.99f);
    // Starts and ends near silence, so it does not click.
    EXPECT_LT(std::fabs(samples.front()), 0.01f);
    EXPECT_LT(std::fabs(samples.back()), 0.01f);
}
