// Background refresh from the gap above the document, at 100 dpi with
// sample scale 1: the box is 160 columns centred on the top border point
// and 15 lines, ending 25 lines above it.
#include "AllocatorHooks.h"
#include "CropTestSupport.h"
#include "crop/records/CdcRecords.h"
#include "crop/records/CdcResult.h"
#include "crop/strip/CdcBgCompensation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using croptest::Strip;

// The strip buffer holds the carried lines first and the strip below them, so a strip row y sits
// at buffer row y + kCarried.
constexpr int kCompWidth = 200, kCarried = 40, kLines = 60;
constexpr int kTopX = 100;
constexpr uint8_t kAround = 180;  // counted, should the box slip

// Box columns cycle through 170 (out of range), 175, 225 and 210.
uint8_t BoxValue(int x)
{
    // The box spans columns 20 to 179, which is 160 columns starting on a multiple of 4, so each
    // cycle value fills exactly 40 columns and the counted values weigh equally in the mean.
    static const uint8_t cycle[4] = {170, 175, 225, 210};
    return cycle[x % 4];
}

struct CompensationScene {
    CDCBackground bg{};
    CDCInputInfo in{};
    CDCInfo info{};
    Strip lines;  // carried lines, then the strip
    std::vector<uint8_t> flags;

    CompensationScene(int bytes, int topY)
        : lines(kCompWidth, kCarried + kLines, bytes, [topY](int x, int y, int) {
              // The top border point lies on buffer row topY + kCarried; the box's 15 rows end 25
              // above it. With topY 21: border row 61, box rows 21 to 35.
              const int r0 = topY + kCarried - 15 - 25;
              const bool inBox = x >= kTopX - 80 && x < kTopX + 80 && y >= r0 && y < r0 + 15;
              return inBox ? BoxValue(x) : kAround;
          })
    {
        in.XResolution = 100;
        in.YResolution = 100;
        in.SzEOPGap = 0.5;
        in.pTopExImage[0] = lines.pixels.data();
        in.nTopExImageLines[0] = kCarried;
        in.nTopExImageStep[0] = lines.step;
        info.fScaleX = 1;
        info.fScaleY = 1;
        info.SampleResolution = 100;
        info.nBorderPos_T_X = kTopX;
        info.nBorderPos_T_Y = topY;
        bg.backgroundVal[0] = 200;
        bg.backgroundValL[0] = 190;
        bg.backgroundValR[0] = 210;
        bg.BackgroundLumDiff[0] = 20;
    }
    // Drops the record's pointer into this scene's own pixel buffer before that buffer goes away.
    ~CompensationScene() { in.pTopExImage[0] = nullptr; }

    int Run()
    {
        // The strip start is passed at buffer row kCarried, so the carried lines lie directly
        // above it for the box to reach into.
        return cdcBgCompensation(&bg, &in, &info, lines.Pixel(0, kCarried), lines.Bits(), kCompWidth,
                                 kLines, lines.step);
    }
    bool Unchanged() const
    {
        return bg.backgroundVal[0] == 200 && bg.backgroundValL[0] == 190 &&
               bg.backgroundValR[0] == 210;
    }
};

int Blend(int old, int mean)
{
    // Takes 40 % of the old level and 60 % of the box mean, rounded half up. For example, grey
    // mean 610 / 3 = 203 gives Blend(200, 203) = 80 + 121.8 + 0.5, truncated to 202.
    return static_cast<int>(old * 0.4 + mean * 0.6 + 0.5);
}

TEST(CdcBgCompensation, BlendsTheMeanOfBackgroundLikeBoxPixels)
{
    // grey: 175, 225 and 210 count (|200 - v| < 26), 170 and the 180
    // around the box do not; RGB greys weigh one less (1023 v >> 10), so
    // there 175 falls to 174 and out of range
    const struct {
        int bytes, mean;
    } cases[] = {{1, (175 + 225 + 210) / 3}, {3, (224 + 209) / 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        CompensationScene scene(c.bytes, 21);
        EXPECT_EQ(scene.Run(), CDC_SUCCESS);
        EXPECT_EQ(scene.bg.backgroundVal[0], Blend(200, c.mean));
        EXPECT_EQ(scene.bg.backgroundValL[0], Blend(190, c.mean));
        EXPECT_EQ(scene.bg.backgroundValR[0], Blend(210, c.mean));
    }
}

TEST(CdcBgCompensation, BadColumnsDoNotCount)
{
    CompensationScene scene(1, 21);
    // Flag 0 marks the 225 columns bad and 255 leaves the rest good, so only 175 and 210 remain:
    // (175 + 210) / 2 = 192.
    std::vector<uint8_t> flags(kCompWidth, 255);
    for (int x = 0; x < kCompWidth; ++x)
        if (BoxValue(x) == 225)
            flags[x] = 0;
    scene.in.pBadPixelMap = flags.data();
    EXPECT_EQ(scene.Run(), CDC_SUCCESS);
    EXPECT_EQ(scene.bg.backgroundVal[0], Blend(200, (175 + 210) / 2));
    scene.in.pBadPixelMap = nullptr;
}

TEST(CdcBgCompensation, SkipsWithoutARoomyGap)
{
    const struct {
        const char* what;
        double gap;
        int topY, linePair, newPage, pageMode;
    } cases[] = {
        {"short gap", 0.35, 21, 0, 0, 0}, {"0.5 + 0.2 inch", 0.5, 20, 0, 0, 0},
        {"line pairs", 0.5, 21, 1, 0, 0}, {"new page", 0.5, 21, 0, 1, 0},
        {"page mode", 0.5, 21, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CompensationScene scene(1, c.topY);
        // Each case breaks one condition alone; the run still succeeds but must leave all three
        // levels untouched.
        scene.in.SzEOPGap = c.gap;
        scene.bg.IsLinePair[0] = c.linePair;
        scene.in.nIsNewPage = c.newPage;
        scene.in.IsPageMode = c.pageMode;
        EXPECT_EQ(scene.Run(), CDC_SUCCESS);
        EXPECT_TRUE(scene.Unchanged());
    }
}

TEST(CdcBgCompensation, UnusableStripOrBoxHasNoBackground)
{
    CompensationScene scene(1, 21);
    // A depth of 16 bits is not read as a strip.
    EXPECT_EQ(cdcBgCompensation(&scene.bg, &scene.in, &scene.info, scene.lines.data(), 16, kCompWidth,
                                kLines, scene.lines.step),
              CDC_NO_BACKGROUND);
    // the box would lie above everything there is
    scene.in.nTopExImageLines[0] = 0;
    EXPECT_EQ(scene.Run(), CDC_NO_BACKGROUND);
    scene.in.nTopExImageLines[0] = kCarried;
    // Column 300 puts the 160-column box at 220 to 379, wholly outside the 200 columns.
    scene.info.nBorderPos_T_X = kCompWidth + 100;  // right of the strip
    EXPECT_EQ(scene.Run(), CDC_NO_BACKGROUND);
    EXPECT_TRUE(scene.Unchanged());
}

class CdcBgCompensationMemory : public FailingAllocator {};

TEST_F(CdcBgCompensationMemory, FailedFlagsAllocation)
{
    CompensationScene scene(1, 21);
    // The first allocation fails, so the result is CDC_NO_MEMORY, the levels keep their start
    // values and no block is left live.
    FailAllocation(1);
    EXPECT_EQ(scene.Run(), CDC_NO_MEMORY);
    EXPECT_TRUE(scene.Unchanged());
    EXPECT_EQ(LiveBlocks(), 0u);
}

}  // namespace
