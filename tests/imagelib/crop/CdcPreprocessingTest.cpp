// Strip preprocessing on drawn strips: the size checks, the layout of the
// working blocks, the carried lines joined above the strip, the previous
// document's bottom erased from a continued strip and every failing
// allocation. Expected values follow from the drawings and the rules of
// the working pictures (100 dpi samples, a 16-pixel margin).
#include "AllocatorHooks.h"
#include "CropTestSupport.h"
#include "ScannerPage.h"
#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcBadPixelBlock.h"
#include "crop/records/CdcRecordReset.h"
#include "crop/records/CdcRecordSets.h"
#include "crop/records/CdcRecords.h"
#include "crop/records/CdcResult.h"
#include "crop/strip/CdcBackgroundStore.h"
#include "crop/strip/CdcBadPixels.h"
#include "crop/strip/CdcEdges.h"
#include "crop/strip/CdcLinePairs.h"
#include "crop/strip/CdcPreprocessing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using croptest::Strip;

namespace {

constexpr int kDpi = 300;
constexpr uint8_t kGround = 40;
constexpr uint8_t kPaper = 210;

// A dark background with a light rectangle [x0, x1) x [y0, y1) (source
// pixels), 8-bit grey.
Strip Document(int width, int lines, int x0, int y0, int x1, int y1,
               int bytes = 1) {
  return Strip(width, lines, bytes, [=](int x, int y, int) {
    return x >= x0 && x < x1 && y >= y0 && y < y1 ? kPaper : kGround;
  });
}

class CdcPreprocessingTest : public FailingAllocator {
protected:
  void SetUp() override {
    FailingAllocator::SetUp();
    croptest::ResetEngineRecords();
    set = cdcGetRecordSet();
    set->in.XResolution = kDpi;
    set->in.YResolution = kDpi;
  }
  void TearDown() override {
    croptest::ResetEngineRecords();
    FailingAllocator::TearDown();
  }
  int Run(const Strip &s, double sideRange = 0.0) {
    return cdcPreprocessing(&set->bg, &set->in, &set->info, s.data(), s.Bits(),
                            s.width, s.lines, s.step, sideRange);
  }
  // Edge points of the map in columns [x0, x1) and rows [y0, y1).
  int EdgePoints(int x0, int x1, int y0, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        n += set->info.pEdgeOrigin[y * set->info.nEdgeWidthStep + x] >=
             kCdcEdgePoint;
    return n;
  }
  void ExpectNoAnalysis() const {
    const CDCInfo &info = set->info;
    EXPECT_EQ(info.pSmpImage, nullptr);
    EXPECT_EQ(info.pEdgeBlock, nullptr);
    EXPECT_EQ(info.pEdgeOrigin, nullptr);
    EXPECT_EQ(info.pnSmpLineBg, nullptr);
    EXPECT_EQ(info.pnSmpLineComBg, nullptr);
    EXPECT_EQ(info.SampleWidth, 0);
    EXPECT_EQ(info.SampleHeight, 0);
    EXPECT_EQ(info.nEdgeBlockSize, 0);
  }
  // Carries `lines` lines of one grey level above the next strip.
  void Carry(int lines, int step, uint8_t level) {
    set->in.pTopExImage[0] = croptest::OwnedLines(lines, step, 0);
    std::memset(set->in.pTopExImage[0], level,
                static_cast<size_t>(lines) * step);
    set->in.nTopExImageLines[0] = lines;
    set->in.nTopExImageStep[0] = step;
  }

  CDCRecordSet *set = nullptr;
};

TEST_F(CdcPreprocessingTest, SizeChecks) {
  struct Case {
    int width, lines;
    int result; // 0: passes
  } cases[] = {
      {240, 240, 0},           // 0.8 inch
      {239, 240, CDC_WARNING}, //
      {240, 239, CDC_WARNING}, //
      {240, 70000, CDC_NOT_SUPPORTED},
      {70000, 240, CDC_NOT_SUPPORTED},
  };
  const std::vector<uint8_t> small(4096, kGround); // never read by the refusals
  for (const Case &c : cases) {
    const int before = Allocations();
    int result;
    if (c.result == 0) {
      const Strip s = Document(c.width, c.lines, 30, 30, 210, 210);
      result = Run(s);
      EXPECT_TRUE(result == CDC_SUCCESS || result == CDC_NO_EDGE) << result;
      EXPECT_NE(set->info.pSmpImage, nullptr);
      EXPECT_NE(set->in.pBadPixelBlock, nullptr);
    } else {
      result = cdcPreprocessing(&set->bg, &set->in, &set->info, small.data(), 8,
                                c.width, c.lines, c.width, 0.0);
      EXPECT_EQ(result, c.result) << c.width << "x" << c.lines;
      EXPECT_EQ(Allocations(), before) << "nothing allocated";
      EXPECT_EQ(set->in.pBadPixelBlock, nullptr);
      ExpectNoAnalysis();
    }
  }
  EXPECT_EQ(cdcPreprocessing(&set->bg, &set->in, &set->info, nullptr, 8, 900,
                             900, 900, 0.0),
            CDC_WARNING);
  set->in.XResolution = 0;
  EXPECT_EQ(cdcPreprocessing(&set->bg, &set->in, &set->info, small.data(), 8,
                             240, 240, 240, 0.0),
            CDC_BAD_PARAMETER);
  set->in.XResolution = kDpi;
  EXPECT_EQ(cdcPreprocessing(&set->bg, &set->in, &set->info, small.data(), 24,
                             240, 240, 700, 0.0),
            CDC_BAD_PARAMETER)
      << "a line step shorter than a line";
}

TEST_F(CdcPreprocessingTest, WorkingPicturesOfADocument) {
  // A 3 x 3 inch strip with a 2 x 2 inch document from (150, 150): at
  // 100 dpi the document spans samples 50 .. 249.
  const Strip s = Document(900, 900, 150, 150, 750, 750);
  ASSERT_EQ(Run(s), CDC_SUCCESS);
  const CDCInfo &info = set->info;
  EXPECT_FLOAT_EQ(info.fScaleX, 3.0f);
  EXPECT_FLOAT_EQ(info.fScaleY, 3.0f);
  EXPECT_EQ(info.SampleWidth, 300);
  EXPECT_EQ(info.SampleHeight, 300);
  EXPECT_EQ(info.SmpHeightExtra, 150);
  EXPECT_EQ(info.nSmpWidthStep, 300);
  EXPECT_EQ(info.SampleResolution, 100);
  EXPECT_EQ(info.nEdgeWidthStep, 332);
  EXPECT_EQ(info.nEdgeOriginOffset, 16 * 332 + 16);
  EXPECT_EQ(info.nEdgeBlockSize, (300 + 150 + 32) * 332);
  EXPECT_EQ(info.pEdgeOrigin, info.pEdgeBlock + info.nEdgeOriginOffset);
  EXPECT_EQ(info.nIsContinued, 0);
  EXPECT_EQ(info.nSmpOriginLine, 0);
  EXPECT_EQ(info.pSmpImage[100 * 300 + 100], kPaper);
  EXPECT_EQ(info.pSmpImage[10 * 300 + 10], kGround);

  // The margin and the rows below the sample stay clear.
  for (int y = -16; y < info.SampleHeight + info.SmpHeightExtra + 16; ++y)
    for (int x = -16; x < 300 + 16; ++x)
      if (y < 0 || y >= 300 || x < 0 || x >= 300) {
        ASSERT_EQ(info.pEdgeOrigin[y * 332 + x], 0) << x << "," << y;
      }
  // The outline is in the map: each side's middle meets an edge within
  // one sample of the drawn border, and the paper inside holds none.
  EXPECT_GT(EdgePoints(100, 200, 48, 52), 0);
  EXPECT_GT(EdgePoints(48, 52, 100, 200), 0);
  EXPECT_GT(EdgePoints(248, 252, 100, 200), 0);
  EXPECT_EQ(EdgePoints(60, 240, 60, 240), 0);

  EXPECT_LE(info.nDocPos_Left, 50);
  EXPECT_GE(info.nDocPos_Right, 250);
  EXPECT_LE(info.nDocPos_Top, 50);
  EXPECT_GE(info.nDocPos_Bottom, 250);
  EXPECT_EQ(set->in.nBadPixels, 900);
}

TEST(CdcBadPixelBlock, LayoutForAnOddWidth) {
  CDCInputInfo in{};
  in.XResolution = 300;
  ASSERT_TRUE(cdcNewBadPixelBlock(&in, 241));
  EXPECT_EQ(cdcBadPixelBlockSize(241, 300), 3u * 241 + 6 * 300);
  const uint8_t *block = in.pBadPixelBlock;
  EXPECT_EQ(in.pBadPixelMap, block + 300);
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(block[i], 0);
    ASSERT_EQ(block[300 + 241 + i], 0);
  }
  for (int x = 0; x < 241; ++x)
    ASSERT_EQ(in.pBadPixelMap[x], 255);
  // The table begins on the even byte after 2 x 300 + 241 flag bytes.
  const auto *table =
      reinterpret_cast<const uint8_t *>(in.pBadPixelPos) - 2 * 300;
  EXPECT_EQ(table - block, 842);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(in.pBadPixelPos) % 2, 0u);
  for (int i = -300; i < 241 + 300; ++i)
    ASSERT_EQ(in.pBadPixelPos[i], i < 0 ? 0 : i < 241 ? i : 240) << i;
  EXPECT_EQ(in.nBadPixels, 241);
  FreeMemory(in.pBadPixelBlock);
}

TEST_F(CdcPreprocessingTest, CarriedLinesJoinAboveTheStrip) {
  // 40 carried lines: 40 x 0.6 = 24 at 0 degrees, 40 x (0.6 + 0.4 x
  // tan 5) = 25.4 at 5 degrees.
  for (const auto &[angle, extra] :
       {std::pair<double, int>{0.0, 24}, {5.0, 25}, {-5.0, 25}}) {
    const Strip s = Document(900, 600, 150, 150, 750, 600);
    Carry(40, s.step, 90);
    set->info.dAngleLast[0] = angle;
    ASSERT_EQ(Run(s), CDC_SUCCESS) << angle;
    EXPECT_EQ(set->in.nExtraTopLines, extra) << angle;
    EXPECT_EQ(set->info.nSmpOriginLine, 8) << "round(lines / 3)";
    // The sample begins with the carried lines, then the strip's
    // background.
    EXPECT_EQ(set->info.pSmpImage[0], 90);
    EXPECT_EQ(set->info.pSmpImage[(set->info.nSmpOriginLine + 2) * 300],
              kGround);
    cdcReleaseBlock(set->in.pTopExImage[0]);
    set->in.nTopExImageLines[0] = 0;
  }
}

TEST_F(CdcPreprocessingTest, PageModeMarginFollowsTheLastAngle) {
  // A continued page-mode strip whose paper begins at sample row 35 over
  // the whole width; the previous bottom at source line 270 puts the
  // erased line at 270 / 3 - 60 = 30, plus 0.15 inch (15 rows) once the
  // last angle reaches 1 degree.
  const Strip s = Document(900, 900, 0, 105, 900, 900);
  for (const auto &[angle, erased] :
       {std::pair<double, bool>{0.5, false}, {1.5, true}}) {
    set->in.IsPageMode = 1;
    set->in.nIsNewPage = 0;
    set->info.dAngleLast[0] = angle;
    set->info.nLastImageBottomLeftPos[0] = 270;
    set->info.nLastImageBottomPos[0] = 270;
    Run(s);
    ASSERT_NE(set->info.pEdgeOrigin, nullptr);
    EXPECT_EQ(set->info.nIsContinued, 1);
    EXPECT_EQ(EdgePoints(0, 100, 0, 30), 0) << angle;
    if (erased)
      EXPECT_EQ(EdgePoints(0, 100, 30, 42), 0) << angle;
    else
      EXPECT_GT(EdgePoints(0, 100, 30, 42), 0) << angle;
  }
}

// A stuck sensor column through paper with text: found and read from its
// right neighbour unless the detection is off or the background is line
// pairs (whose profile is sampled at the sample's columns instead).
TEST_F(CdcPreprocessingTest, BadColumnsOrTheLinePairsProfile) {
  qtxtest::RawImage paper =
      qtxtest::PaperDocument(3.0, 1.5, kDpi, kDpi, 1, true, 0.25, 3);
  for (int y = 0; y < paper.height; ++y)
    paper.pixels[static_cast<size_t>(y) * paper.width + 450] = 128;
  const Strip s(paper.width, paper.height, 1, [&](int x, int y, int) {
    return paper.pixels[y * paper.width + x];
  });
  std::vector<int32_t> profile(s.width);
  for (int x = 0; x < s.width; ++x)
    profile[x] = x % 2 ? 200 : 60;

  struct Case {
    int disable, linePairs;
    bool found;
  } cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}};
  for (const Case &c : cases) {
    if (c.linePairs) {
      ASSERT_EQ(cdcSetBackgroundInfo(0, 0, 1, 1, profile.data(), s.width,
                                     &set->bg, &set->in, 60, 20, 20, 15, 60, 60,
                                     0, 0, 0, 0),
                CDC_SUCCESS);
    }
    set->info.DisableDetectBadPixels = c.disable;
    Run(s);
    ASSERT_NE(set->in.pBadPixelMap, nullptr);
    EXPECT_EQ(set->in.pBadPixelMap[450],
              c.found ? kCdcColumnBad : kCdcColumnGood)
        << c.disable << c.linePairs;
    EXPECT_EQ(set->in.pBadPixelPos[450], c.found ? 451 : 450)
        << c.disable << c.linePairs;
    EXPECT_EQ(set->in.pBadPixelMap[449], kCdcColumnGood);
    if (c.linePairs) {
      // Sample column j reads source column 3j (its bad-pixel entry).
      ASSERT_NE(set->info.pnSmpLineBg, nullptr);
      for (int j = 0; j < set->info.SampleWidth; ++j) {
        ASSERT_EQ(set->info.pnSmpLineBg[j], (3 * j) % 2 ? 200 : 60) << j;
        ASSERT_EQ(set->info.pnSmpLineComBg[j], set->bg.pBgLineCopy[0][3 * j])
            << j;
      }
    } else {
      EXPECT_EQ(set->info.pnSmpLineBg, nullptr);
    }
  }
}

// Every allocation of the call fails in turn. Those of the bad-column
// detection (or, on a line-pairs background, of the compensation) leave a
// strip that still gives 1; every other one gives -3 with no analysis
// buffer left behind.
TEST_F(CdcPreprocessingTest, EveryFailingAllocation) {
  const Strip grey = Document(900, 900, 150, 150, 750, 750);
  const Strip colour = Document(900, 900, 150, 150, 750, 750, 3);
  std::vector<int32_t> profile(900);
  for (int x = 0; x < 900; ++x)
    profile[x] = x % 2 ? 200 : 60;

  struct Case {
    const char *name;
    const Strip *strip;
    bool linePairs;
  } cases[] = {{"grey", &grey, false},
               {"colour", &colour, false},
               {"line pairs", &grey, true}};
  for (const Case &c : cases) {
    // The requests of the step that may fail, counted alone.
    croptest::ResetEngineRecords();
    set->in.XResolution = set->in.YResolution = kDpi;
    set->bg.DoUseBackgroundChr = 1;
    if (c.linePairs) {
      ASSERT_EQ(cdcSetBackgroundInfo(0, 0, 1, 1, profile.data(), 900, &set->bg,
                                     &set->in, 60, 20, 20, 15, 60, 60, 0, 0, 0,
                                     0),
                CDC_SUCCESS);
    }
    const Strip &s = *c.strip;
    std::vector<uint8_t> flags(900);
    std::vector<uint16_t> map(900);
    std::vector<int32_t> copy(900);
    int before = Allocations();
    if (c.linePairs)
      cdcCompensateLinePairsBg(set->bg.pBgLine[0], copy.data(), s.data(),
                               s.bytes, 8, 900, 900, s.step, kDpi, kDpi, 24,
                               24);
    else
      cdcGetBadPixels_8u(0, 0, 0, s.data(), flags.data(), map.data(), s.bytes,
                         8, 900, 900, s.step, kDpi, kDpi, 12, kDpi);
    const int tolerated = Allocations() - before;

    before = Allocations();
    ASSERT_EQ(Run(s), CDC_SUCCESS) << c.name;
    const int requests = Allocations() - before;
    ASSERT_GT(requests, 3) << c.name;
    for (int n = 1; n <= requests; ++n) {
      cdcDeleteCDCInfo(&set->info);
      cdcReleaseBlock(set->in.pBadPixelBlock);
      const size_t live = LiveBlocks();
      FailAllocation(n);
      const int result = Run(s);
      FailAllocation(0);
      if (n >= 2 && n < 2 + tolerated) {
        EXPECT_EQ(result, CDC_SUCCESS) << c.name << " request " << n;
        continue;
      }
      EXPECT_EQ(result, CDC_NO_MEMORY) << c.name << " request " << n;
      ExpectNoAnalysis();
      // Only the record's bad-pixel block stays (none when it failed).
      const bool badPixelBlock = n != 1;
      EXPECT_EQ(set->in.pBadPixelBlock != nullptr, badPixelBlock)
          << c.name << " " << n;
      EXPECT_EQ(LiveBlocks(), live + badPixelBlock)
          << c.name << " request " << n;
    }
    EXPECT_EQ(Run(s), CDC_SUCCESS) << c.name << " recovers";
  }
}

} // namespace
