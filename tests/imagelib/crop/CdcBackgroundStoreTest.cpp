// Each side's stored background: evenness, the two profile copies, what a
// failed or empty measurement leaves, and the fill colour.
#include "CropTestSupport.h"

#include "AllocatorHooks.h"
#include "DebugFixture.h"
#include "FixtureRandom.h"
#include "crop/output/CdcFillColour.h"
#include "crop/records/CdcRecordSets.h"
#include "crop/records/CdcRecords.h"
#include "crop/records/CdcResult.h"
#include "crop/records/CdcScanInfo.h"
#include "crop/strip/CdcBackgroundStore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using croptest::Strip;

namespace {

// The six measured levels, in the order cdcSetBackgroundInfo takes them.
struct Levels {
    int val, lumDiff, lumVDiff, chrDiff, valL, valR;
};

// Writes into the shared record set directly; the third core argument is always 1, and padMode and
// r, g, b pass the padding request through.
int Store(int side, int detectSide, int linePair, const int32_t* profile, int lineSize,
          const Levels& l, int padMode = 0, unsigned r = 0, unsigned g = 0, unsigned b = 0)
{
    CDCRecordSet* set = cdcGetRecordSet();
    return cdcSetBackgroundInfo(side, detectSide, 1, linePair, profile, lineSize, &set->bg,
                                &set->in, l.val, l.lumDiff, l.lumVDiff, l.chrDiff, l.valL, l.valR,
                                padMode, r, g, b);
}

// A negative samples value means the strip's own bytes per pixel; a null colour becomes three
// zeros, so the core always receives a colour array.
int Find(const Strip& s, int side, int detectSide, int linePair, int dpi = 300, int padMode = 0,
         const int32_t* colour = nullptr, int bitsPerSample = 8, int samples = -1)
{
    // Static, so the pointer stays valid after Find returns.
    static const int32_t kNoColour[3] = {0, 0, 0};
    CDCRecordSet* set = cdcGetRecordSet();
    return cdcFindBackgroundColor(&set->bg, &set->in, side, 1, 1, detectSide, linePair, s.data(),
                                  bitsPerSample, samples < 0 ? s.bytes : samples, s.width, s.lines,
                                  s.step, dpi, dpi, padMode,
                                  colour != nullptr ? colour : kNoColour);
}

// Dark background with strong noise: the luminance search never settles,
// so the plain measurement finds no background.
Strip NoisyDark()
{
    // A fixed seed makes the noise, and so the failed measurement, the same on every run.
    qtxtest::FixtureRandom random(30);
    return Strip(300, 36, 1,
                 [&](int, int, int) { return static_cast<uint8_t>(30 + random.Noise(24)); });
}

// Engine records are reset at both ends of each test, so one test's sides never carry over to the
// next.
class BackgroundStore : public FailingAllocator {
protected:
    void SetUp() override
    {
        croptest::ResetEngineRecords();
        FailingAllocator::SetUp();
    }
    void TearDown() override
    {
        croptest::ResetEngineRecords();
        FailingAllocator::TearDown();
    }
    CDCBackground& bg() const { return cdcGetRecordSet()->bg; }
    CDCInputInfo& in() const { return cdcGetRecordSet()->in; }
};

}  // namespace

// BackgroundLumDiff 20 gives t = round(0.8 x 20) = 16.
TEST_F(BackgroundStore, SideEvenness)
{
    struct Case {
        int detectSide, valL, valR, even;
    };
    // Side 1 with t = 16 around 200: 184 and 216 lie exactly at the limit and count as even, 183
    // or 217 do not, and detectSide 0 is never even, even with equal levels. Each case overwrites
    // the previous one.
    for (const Case& c :
         {Case{1, 184, 216, 1}, Case{1, 183, 216, 0}, Case{1, 184, 217, 0}, Case{0, 200, 200, 0}}) {
        ASSERT_EQ(CDC_SUCCESS,
                  Store(1, c.detectSide, 0, nullptr, 0, {200, 20, 25, 15, c.valL, c.valR}));
        EXPECT_EQ(c.even, bg().nIsSideBgEven[1]) << c.valL << " " << c.valR;
    }
    // Only side 1 was stored, so side 0 stays not ready; storing sets side 1's new-page pending
    // flag.
    EXPECT_EQ(1, bg().nIsBgReady[1]);
    EXPECT_EQ(0, bg().nIsBgReady[0]);
    EXPECT_EQ(1, in().nNewPagePending[1]);
}

TEST_F(BackgroundStore, StoresTheLevelsAndTwoProfileCopies)
{
    const std::vector<int32_t> profile = {60, 200, 61, 199, 60, 200};
    ASSERT_EQ(CDC_SUCCESS, Store(0, 1, 1, profile.data(), 6, {130, 21, 26, 17, 128, 131}));
    EXPECT_EQ(1, bg().IsLinePair[0]);
    EXPECT_EQ(130, bg().backgroundVal[0]);
    EXPECT_EQ(21, bg().BackgroundLumDiff[0]);
    EXPECT_EQ(26, bg().BackgroundLumVDiff[0]);
    EXPECT_EQ(17, bg().BackgroundChrDiff[0]);
    EXPECT_EQ(128, bg().backgroundValL[0]);
    EXPECT_EQ(131, bg().backgroundValR[0]);
    EXPECT_EQ(1, bg().nIsSideBgEven[0]);
    ASSERT_NE(nullptr, bg().pBgLine[0]);
    // The stored profile is a copy, not the caller's buffer.
    EXPECT_NE(profile.data(), bg().pBgLine[0]);
    // The second copy follows the first in the same block, so both cost one allocation.
    EXPECT_EQ(bg().pBgLine[0] + 6, bg().pBgLineCopy[0]);
    EXPECT_EQ(profile, std::vector<int32_t>(bg().pBgLine[0], bg().pBgLine[0] + 6));
    EXPECT_EQ(profile, std::vector<int32_t>(bg().pBgLineCopy[0], bg().pBgLineCopy[0] + 6));
    EXPECT_EQ(1u, LiveBlocks());

    // Storing again replaces the block; without line pairs none is kept.
    ASSERT_EQ(CDC_SUCCESS, Store(0, 1, 1, profile.data(), 6, {130, 21, 26, 17, 128, 131}));
    EXPECT_EQ(1u, LiveBlocks());
    // A store without line pairs frees the earlier block.
    ASSERT_EQ(CDC_SUCCESS, Store(0, 1, 0, profile.data(), 6, {130, 21, 26, 17, 128, 131}));
    EXPECT_EQ(nullptr, bg().pBgLine[0]);
    EXPECT_EQ(nullptr, bg().pBgLineCopy[0]);
    EXPECT_EQ(0u, LiveBlocks());
}

// The profile block failing leaves the side ready without a profile and
// with its earlier levels.
TEST_F(BackgroundStore, ProfileBlockOutOfMemory)
{
    const std::vector<int32_t> profile(8, 90);
    // The first store keeps a profile block. The failed store frees it, which is why no block is
    // live at the end.
    ASSERT_EQ(CDC_SUCCESS, Store(1, 0, 1, profile.data(), 8, {120, 22, 27, 16, 120, 120}));
    FailAllocation(1);
    EXPECT_EQ(CDC_NO_MEMORY, Store(1, 1, 1, profile.data(), 8, {60, 18, 23, 14, 60, 60}));
    EXPECT_EQ(1, bg().nIsBgReady[1]);
    EXPECT_EQ(0, bg().IsLinePair[1]);
    EXPECT_EQ(nullptr, bg().pBgLine[1]);
    EXPECT_EQ(nullptr, bg().pBgLineCopy[1]);
    // The failed store still records its detectSide flag but keeps the first store's levels.
    EXPECT_EQ(1, bg().DoDetectSide[1]);
    EXPECT_EQ(120, bg().backgroundVal[1]);
    EXPECT_EQ(22, bg().BackgroundLumDiff[1]);
    EXPECT_EQ(0u, LiveBlocks());
}

TEST_F(BackgroundStore, RefusedFormats)
{
    const Strip s(300, 36, 1, [](int, int, int) { return 100; });
    // Refused in turn: 16 bits per sample, 2 samples per pixel, and 4 samples per pixel.
    EXPECT_EQ(CDC_NOT_SUPPORTED, Find(s, 0, 0, 0, 300, 0, nullptr, 16, 1));
    const Strip pairs(300, 36, 2, [](int, int, int) { return 100; });
    EXPECT_EQ(CDC_NOT_SUPPORTED, Find(pairs, 0, 0, 0, 300, 0, nullptr, 8, 2));
    const Strip wide(75, 36, 4, [](int, int, int) { return 100; });
    EXPECT_EQ(CDC_NOT_SUPPORTED, Find(wide, 0, 0, 0, 300, 0, nullptr, 8, 4));
    EXPECT_EQ(0, bg().nIsBgReady[0]);
}

// Nothing is stored when no background is found: the side keeps what it
// had, ready or not.
TEST_F(BackgroundStore, NoBackgroundStoresNothing)
{
    const Strip noisy = NoisyDark();
    // The flag is cleared first so the check shows that a failed find does not set it.
    in().nNewPagePending[0] = 0;
    EXPECT_EQ(CDC_NO_BACKGROUND, Find(noisy, 0, 0, 0));
    EXPECT_EQ(0, bg().nIsBgReady[0]);
    EXPECT_EQ(0, in().nNewPagePending[0]);

    ASSERT_EQ(CDC_SUCCESS, Store(0, 0, 0, nullptr, 0, {150, 19, 24, 15, 150, 150}));
    in().nNewPagePending[0] = 0;
    const Strip flat(300, 36, 1, [](int, int, int) { return 100; });
    const Strip oneLine(300, 1, 1, [](int, int, int) { return 100; });
    // Each call fails differently: a noisy strip, one line with line pairs, null data, a line step
    // of 299 under a 300-pixel width, and a null colour.
    EXPECT_EQ(CDC_NO_BACKGROUND, Find(noisy, 0, 0, 0));
    // Line pairs need 12 lines at 300 dpi.
    EXPECT_EQ(CDC_NO_BACKGROUND, Find(oneLine, 0, 0, 1));
    CDCRecordSet* set = cdcGetRecordSet();
    const int32_t colour[3] = {1, 2, 3};
    EXPECT_EQ(CDC_NO_BACKGROUND, cdcFindBackgroundColor(&set->bg, &set->in, 0, 1, 1, 0, 0, nullptr,
                                                        8, 1, 300, 36, 300, 300, 300, 0, colour));
    EXPECT_EQ(CDC_NO_BACKGROUND,
              cdcFindBackgroundColor(&set->bg, &set->in, 0, 1, 1, 0, 0, flat.data(), 8, 1, 300, 36,
                                     299, 300, 300, 0, colour));
    EXPECT_EQ(CDC_NO_BACKGROUND,
              cdcFindBackgroundColor(&set->bg, &set->in, 0, 1, 1, 0, 0, flat.data(), 8, 1, 300, 36,
                                     flat.step, 300, 300, 0, nullptr));
    // The earlier store survives all five failures.
    EXPECT_EQ(1, bg().nIsBgReady[0]);
    EXPECT_EQ(150, bg().backgroundVal[0]);
    EXPECT_EQ(0, in().nNewPagePending[0]);
    EXPECT_EQ(0u, LiveBlocks());
}

// The line-pairs measurement decides: the plain one found nothing, so its
// start values are stored with the profile (each column's rounded mean).
TEST_F(BackgroundStore, LinePairsStoreWithoutAPlainBackground)
{
    const Strip noisy = NoisyDark();
    // Confirms first that the plain measurement alone finds nothing on this strip.
    ASSERT_EQ(CDC_NO_BACKGROUND, croptest::MeasureBackground(noisy.data(), 8, noisy.width,
                                                             noisy.lines, noisy.step, 300, 1, 1, 0)
                                     .result);

    ASSERT_EQ(CDC_SUCCESS, Find(noisy, 1, 0, 1));
    EXPECT_EQ(1, bg().nIsBgReady[1]);
    EXPECT_EQ(1, bg().IsLinePair[1]);
    EXPECT_EQ(0, bg().DoDetectHorizontal[1]);
    // With no plain background, the start values 255, 20, 20 and 15 are what gets stored.
    EXPECT_EQ(255, bg().backgroundVal[1]);
    EXPECT_EQ(20, bg().BackgroundLumDiff[1]);
    EXPECT_EQ(20, bg().BackgroundLumVDiff[1]);
    EXPECT_EQ(15, bg().BackgroundChrDiff[1]);
    ASSERT_NE(nullptr, bg().pBgLine[1]);
    for (int x = 0; x < noisy.width; ++x) {
        int sum = 0;
        for (int y = 0; y < noisy.lines; ++y)
            sum += *noisy.Pixel(x, y);
        // A rounded mean: adding lines / 2 = 18 before dividing by 36 rounds halves up.
        const int mean = (sum + noisy.lines / 2) / noisy.lines;
        ASSERT_EQ(mean, bg().pBgLine[1][x]) << "column " << x;
        ASSERT_EQ(mean, bg().pBgLineCopy[1][x]) << "column " << x;
    }
    EXPECT_EQ(1u, LiveBlocks());
}

// A measured background with side strips and a padding colour: levels 124,
// 100 and 130 and LumDiff 16 (see the background value test); |124 - 100|
// is more than round(0.8 x 16) = 13, so the side is not even.
TEST_F(BackgroundStore, MeasuresAndStoresWithThePaddingColour)
{
    // Columns 0..59 at 100 and the rest at 130.
    const Strip s(300, 36, 1, [](int x, int, int) { return x < 60 ? 100 : 130; });
    // Channels above 255 keep only their low byte: 0x1FF becomes 0xFF and 0x102 becomes 0x02.
    const int32_t colour[3] = {0x1FF, 0x102, 3};
    ASSERT_EQ(CDC_SUCCESS, Find(s, 0, 1, 0, 300, 1, colour));
    EXPECT_EQ(1, bg().nIsBgReady[0]);
    EXPECT_EQ(1, bg().DoDetectSide[0]);
    EXPECT_EQ(1, bg().DoDetectHorizontal[0]);
    EXPECT_EQ(0, bg().IsLinePair[0]);
    EXPECT_EQ(124, bg().backgroundVal[0]);
    EXPECT_EQ(100, bg().backgroundValL[0]);
    EXPECT_EQ(130, bg().backgroundValR[0]);
    EXPECT_EQ(16, bg().BackgroundLumDiff[0]);
    EXPECT_EQ(0, bg().nIsSideBgEven[0]);
    EXPECT_EQ(1, bg().DoPadColor);
    EXPECT_EQ(0xFF, bg().PaddedColorR);
    EXPECT_EQ(0x02, bg().PaddedColorG);
    EXPECT_EQ(0x03, bg().PaddedColorB);
    EXPECT_EQ(1, in().nNewPagePending[0]);
    EXPECT_EQ(0u, LiveBlocks());
}

TEST_F(BackgroundStore, FillColour)
{
    // Nothing learnt and no colour stored: black.
    auto fill = [&](int side) {
        const CdcRgb c = cdcFillColour(bg(), side);
        return std::vector<int>{c.r, c.g, c.b};
    };
    // The padding fields as at load (a reset does not touch them).
    bg().DoPadColor = 0;
    bg().PaddedColorR = bg().PaddedColorG = bg().PaddedColorB = 0;
    EXPECT_EQ((std::vector<int>{0, 0, 0}), fill(0));
    // Padding mode 1 stores the colour 10, 20, 30.
    ASSERT_EQ(CDC_SUCCESS, Store(0, 0, 0, nullptr, 0, {77, 20, 25, 15, 77, 77}, 1, 10, 20, 30));
    EXPECT_EQ((std::vector<int>{10, 20, 30}), fill(0));
    // Mode 0: the ready side pads with its level, the other with the colour.
    cdcSetPaddingInfo(&bg(), 0, 40, 50, 60);
    EXPECT_EQ((std::vector<int>{77, 77, 77}), fill(0));
    EXPECT_EQ((std::vector<int>{10, 20, 30}), fill(1));
    // Mode 2 keeps the colour the last mode-1 store left.
    ASSERT_EQ(CDC_SUCCESS, Store(1, 0, 0, nullptr, 0, {90, 20, 25, 15, 90, 90}, 2, 40, 50, 60));
    EXPECT_EQ((std::vector<int>{10, 20, 30}), fill(0));
    EXPECT_EQ((std::vector<int>{10, 20, 30}), fill(1));
}

class BackgroundStoreLog : public DebugFolderTest {
protected:
    void SetUp() override
    {
        DebugFolderTest::SetUp();
        croptest::ResetEngineRecords();
    }
    void TearDown() override
    {
        croptest::ResetEngineRecords();
        DebugFolderTest::TearDown();
    }
};

TEST_F(BackgroundStoreLog, LinePairsWithoutAProfileAreStoredWithout)
{
    // Logging is on only for this one store and is switched off before the results are checked.
    nDebugLevel = 0x80000005;
    // Line pairs with a null profile are stored as a plain background with no block, and a warning
    // is logged.
    ASSERT_EQ(CDC_SUCCESS, Store(0, 0, 1, nullptr, 300, {100, 20, 25, 15, 100, 100}));
    nDebugLevel = 0;
    const CDCBackground& bg = cdcGetRecordSet()->bg;
    EXPECT_EQ(1, bg.nIsBgReady[0]);
    EXPECT_EQ(0, bg.IsLinePair[0]);
    EXPECT_EQ(nullptr, bg.pBgLine[0]);
    const std::string log = Text("DebugLog.Log");
    // The log text is matched exactly, including the pointer formats.
    EXPECT_NE(std::string::npos,
              log.find("cdcSetBackgroundInfo Warning!! - Use the wrong line pairs background "
                       "info, pBgLine=(nil), nLineSize=300\n"))
        << log;
    EXPECT_NE(std::string::npos, log.find("cdcSetBackgroundInfo In: pBgLine=0x0\n")) << log;
    EXPECT_NE(std::string::npos, log.find("cdcSetBackgroundInfo Out=1\n")) << log;
}
