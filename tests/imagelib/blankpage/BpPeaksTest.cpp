// Histogram peaks: spikes, the valley after the first peak, level 0, the
// bottom trim and the route.
#include "blankpage/firststage/BpPeaks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// A triangle of the given height at centre, falling 100 a level.
void AddTriangle(int32_t* H, int centre, int32_t height)
{
    for (int l = 0; l < kBpLevels; ++l)
        H[l] += std::max(0, height - 100 * std::abs(l - centre));
}

TEST(BpFindPeaks, TheValleyIsWhereTheFirstPeakStopsFallingNotTheMidpoint)
{
    int32_t H[kBpLevels] = {};
    AddTriangle(H, 50, 1000);  // levels 41..59
    AddTriangle(H, 200, 1000);
    BpLevels L;
    bpFindPeaks(H, &L);
    // Worked out apart from this code: each in-place pass carries a level
    // into the next ones, so after two passes the first triangle's tail
    // fades to 1 at level 68 and 0 at 69; both maxima are 805.
    EXPECT_EQ(L.NumOfPeak, 2);
    EXPECT_EQ(L.FirstPeakLevel, 50);
    EXPECT_EQ(L.SecondPeakLevel, 200);
    EXPECT_EQ(L.FirstPeakNum, 805);
    EXPECT_EQ(L.ValleyLevel, 69);
    EXPECT_EQ(L.SpikeLevel, 255);
    EXPECT_EQ(L.PaperLevel, 0);  // two peaks: not decided here
    EXPECT_EQ(L.nMaxHistValue, 805);
    EXPECT_EQ(L.nMaxHistIndex, 50);  // the first of two equal maxima
    EXPECT_EQ(bpPeakRoute(L), BpRoute::CentreProfile);
}

TEST(BpFindPeaks, AOneLevelSpikeIsFlattenedAndRemembered)
{
    int32_t H[kBpLevels] = {};
    AddTriangle(H, 225, 3000);
    H[128] = 24780;  // a flat band: more than 20000 above both neighbours
    BpLevels L;
    bpFindPeaks(H, &L);
    EXPECT_EQ(L.SpikeLevel, 128);
    EXPECT_EQ(L.NumOfPeak, 1);
    EXPECT_EQ(L.FirstPeakLevel, 225);
    EXPECT_EQ(L.PaperLevel, L.FirstPeakLevel);
    EXPECT_EQ(bpPeakRoute(L), BpRoute::SpikeSplit);

    // Flat paper without noise is such a spike too and leaves no peak.
    int32_t flat[kBpLevels] = {};
    flat[225] = 50000;
    BpLevels F;
    bpFindPeaks(flat, &F);
    EXPECT_EQ(F.SpikeLevel, 225);
    EXPECT_EQ(F.NumOfPeak, 0);
    EXPECT_EQ(bpPeakRoute(F), BpRoute::NoPeak);
}

TEST(BpFindPeaks, LevelZeroAboveHalfTheMaximumBecomesTheFirstPeak)
{
    for (const int32_t zeros : {1000, 300}) {
        SCOPED_TRACE(zeros);
        int32_t H[kBpLevels] = {};
        AddTriangle(H, 200, 1000);  // smoothed maximum 805
        H[0] = zeros;
        BpLevels L;
        bpFindPeaks(H, &L);
        ASSERT_EQ(L.NumOfPeak, 1);
        const int32_t peak = L.FirstPeakLevel;
        bpLevelZeroPeak(H, &L);
        if (zeros == 1000) {
            EXPECT_EQ(L.NumOfPeak, 2);
            EXPECT_EQ(L.FirstPeakLevel, 0);
            EXPECT_EQ(L.SecondPeakLevel, peak);
            EXPECT_EQ(L.SpikeLevel, 0);
            EXPECT_EQ(L.ValleyLevel, 0);
            EXPECT_EQ(bpPeakRoute(L), BpRoute::CentreProfile);
        } else {
            EXPECT_EQ(L.NumOfPeak, 1);
            EXPECT_EQ(L.FirstPeakLevel, peak);
            EXPECT_EQ(bpPeakRoute(L), BpRoute::BorderBlocks);
        }
    }
}

TEST(BpTrimmedHeight, DropsTheBandAndTwoRowsAboveUnlessTooFewRowsRemain)
{
    constexpr int32_t w = 41;
    const auto page = [](int32_t h, int32_t bandFrom) {
        std::vector<uint8_t> G(static_cast<size_t>(w) * h, 225);
        for (int32_t y = bandFrom; y < h; ++y)
            G[static_cast<size_t>(y) * w] = 128;  // only the first pixel is read
        return G;
    };
    // Band from row 40 of 50: the last row not starting at 128 is 39.
    EXPECT_EQ(bpTrimmedHeight(page(50, 40).data(), w, 50, 128), 38);
    // No spike, or no row outside the band: nothing trimmed.
    EXPECT_EQ(bpTrimmedHeight(page(50, 40).data(), w, 50, 255), 50);
    EXPECT_EQ(bpTrimmedHeight(page(50, 0).data(), w, 50, 128), 50);
    // A band from row 25 would leave 23 rows; from row 24, 22: kept whole.
    EXPECT_EQ(bpTrimmedHeight(page(50, 25).data(), w, 50, 128), 23);
    EXPECT_EQ(bpTrimmedHeight(page(50, 24).data(), w, 50, 128), 50);
    // The last row not at the spike level: two rows go even without a band.
    EXPECT_EQ(bpTrimmedHeight(page(50, 50).data(), w, 50, 128), 48);
}

}  // namespace
