// ChannelBackground - see the header for the method.
#include "frame/ChannelBackground.h"

#include "frame/HistogramPeaks.h"

#include <array>
#include <cstddef>
#include <cstdlib>

namespace {

constexpr int kChannels = 3;

// Modes are taken among these levels only; before any sample they hold
// kNoMode as level and count.
constexpr int kModeFirstLevel = 21;
constexpr int kModeLastLevel = 254;
constexpr int32_t kNoMode = -10000;

// A bin this far from both neighbours, or a white bin above it, is a spike.
constexpr int32_t kSpikeStep = 20000;

// The bright-end search needs this many rising levels before a peak.
constexpr int kRisingLevels = 5;
constexpr int kSearchLowestLevel = 2;

// Above this a mode counts as bright paper.
constexpr int32_t kBrightLevel = 240;
// Outputs all below this are dark enough to fall back to the modes.
constexpr int32_t kDarkResult = 128;
// Outputs all below this, far from their spikes, take the spike levels.
constexpr int32_t kBlackResult = 70;
constexpr int32_t kSpikeApart = 100;

struct Channel {
    std::array<int32_t, kHistogramLevels> hist{};
    int32_t mode = kNoMode;
    int32_t modeCount = kNoMode;
    int32_t spike = 0;
    int rising = 0;
    bool found = false;
    int32_t level = 0;
};

void CountPixels(const uint8_t* image, int64_t pixels, std::array<Channel, kChannels>& channels)
{
    for (int64_t p = 0; p < pixels; ++p)
        for (int c = 0; c < kChannels; ++c) {
            Channel& ch = channels[c];
            const int v = image[p * kChannels + c];
            const int32_t count = ++ch.hist[v];
            // Strictly greater: of equal counts the level that got there first stays.
            if (count > ch.modeCount && v >= kModeFirstLevel && v <= kModeLastLevel) {
                ch.mode = v;
                ch.modeCount = count;
            }
        }
}

bool FarApart(int64_t a, int64_t b)
{
    return std::llabs(a - b) > kSpikeStep;
}

void RemoveSpikes(Channel& ch)
{
    auto& h = ch.hist;
    for (int i = 2; i < kHistogramLevels; ++i)
        if (FarApart(h[i - 1], h[i - 2]) && FarApart(h[i - 1], h[i])) {
            h[i - 1] = static_cast<int32_t>((int64_t{h[i - 2]} + h[i]) >> 1);
            ch.spike = i - 1;
        }
    if (h[kHistogramMaxLevel] > kSpikeStep)
        ch.spike = kHistogramMaxLevel;
}

// Walks down from the bright end; returns when every channel has its peak.
void SearchBrightPeaks(std::array<Channel, kChannels>& channels)
{
    for (int g = kHistogramMaxLevel; g >= kSearchLowestLevel; --g) {
        bool all = true;
        for (Channel& ch : channels) {
            const int32_t here = ch.hist[g];
            const int32_t below = ch.hist[g - 1];
            if (here < below)
                ++ch.rising;
            else if (ch.rising < kRisingLevels && here != below)
                ch.rising = 0;
            if (ch.rising >= kRisingLevels && !ch.found && here > (ch.modeCount >> 2) &&
                below < here) {
                ch.found = true;
                ch.level = g;
            }
            all = all && ch.found;
        }
        if (all)
            return;
    }
}

// A bright mode on a strict rise wins over a darker peak.
void PreferBrightModes(std::array<Channel, kChannels>& channels)
{
    for (Channel& ch : channels) {
        const int32_t m = ch.mode;
        if (m > kBrightLevel && ch.level < kBrightLevel) {
            const auto& h = ch.hist;
            if (h[m - 3] < h[m - 2] && h[m - 2] < h[m - 1] && h[m - 1] < h[m])
                ch.level = m;
        }
    }
}

bool AllChannels(const std::array<Channel, kChannels>& channels, bool (*test)(const Channel&))
{
    for (const Channel& ch : channels)
        if (!test(ch))
            return false;
    return true;
}

void ChooseLevels(std::array<Channel, kChannels>& channels)
{
    const bool fallBack = !AllChannels(channels, [](const Channel& ch) {
        return ch.found;
    }) || AllChannels(channels, [](const Channel& ch) {
        return ch.level < kDarkResult && ch.level < ch.mode;
    }) || AllChannels(channels, [](const Channel& ch) { return ch.mode > kBrightLevel; });
    if (fallBack)
        for (Channel& ch : channels)
            ch.level = ch.mode;

    const bool spikes = AllChannels(channels,
                                    [](const Channel& ch) {
                                        return ch.level < kBlackResult &&
                                               std::abs(ch.level - ch.spike) > kSpikeApart;
                                    }) &&
                        channels[0].level < channels[0].spike;
    if (spikes)
        for (Channel& ch : channels)
            ch.level = ch.spike;
}

}  // namespace

extern "C" int ACDGetHistgramGrayMax(const uint8_t* pImage, int32_t lWidth, int32_t lHeight,
                                     int32_t* pLevel0, int32_t* pLevel1, int32_t* pLevel2)
{
    std::array<Channel, kChannels> channels;
    const int64_t pixels = lWidth > 0 && lHeight > 0 ? static_cast<int64_t>(lWidth) * lHeight : 0;
    CountPixels(pImage, pixels, channels);
    for (Channel& ch : channels)
        RemoveSpikes(ch);
    for (Channel& ch : channels)
        HistogramGaussianSmooth(ch.hist.data());
    SearchBrightPeaks(channels);
    PreferBrightModes(channels);
    ChooseLevels(channels);
    *pLevel0 = channels[0].level;
    *pLevel1 = channels[1].level;
    *pLevel2 = channels[2].level;
    return 0;
}
