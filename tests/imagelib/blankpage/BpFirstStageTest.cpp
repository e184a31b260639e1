// Whole pages through the entry and the first stage: the routes, the
// backing fill, the bottom trim, sizes, memory, dumps and log lines.
#include "blankpage/firststage/BpFirstStage.h"

#include "blankpage/entry/BpEntry.h"
#include "blankpage/firststage/BpBorderBlocks.h"

#include "AllocatorHooks.h"
#include "BlankPageTestPages.h"
#include "DebugFixture.h"
#include "FixtureRandom.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using bptest::SourcePage;

constexpr uint8_t kDarkBacking = 0;
constexpr uint8_t kLightBacking = 200;

std::vector<uint8_t> WorkingPage(const BpCall& call)
{
    return std::vector<uint8_t>(call.G, call.G + static_cast<size_t>(call.w) * call.h);
}

// A 1-bit page at 300 dpi, a set bit white: 80 % of the pixels white,
// seeded, and the column that classes the rows white throughout.
qtxtest::Bitmap SpeckledBits(int width, int height)
{
    qtxtest::Bitmap b;
    b.width = width;
    b.height = height;
    b.bytesPerLine = (width + 7) / 8;
    b.bits.assign(static_cast<size_t>(b.bytesPerLine) * height, 0);
    qtxtest::FixtureRandom rng(95);
    const int whiteColumn = ((width / 8 * 8) / 6 / 2 + 10) * 6;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (x == whiteColumn || rng.Uniform(0, 9) < 8)
                b.bits[static_cast<size_t>(y) * b.bytesPerLine + x / 8] |=
                    static_cast<uint8_t>(0x80 >> (x % 8));
    return b;
}

bool BitSet(const qtxtest::Bitmap& b, int x, int y)
{
    return (b.bits[static_cast<size_t>(y) * b.bytesPerLine + x / 8] & (0x80 >> (x % 8))) != 0;
}

TEST(BpFirstStage, AOneBitPageIsExtremeAndReadWithASetBitWhite)
{
    const qtxtest::Bitmap bits = SpeckledBits(300, 180);
    const SourcePage page = bptest::FromBitmap(bits, 300);
    // Start-aligned at scale 6 over the width cut to 296: 49 x 30.
    std::vector<uint8_t> expected(49 * 30);
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 49; ++c)
            expected[static_cast<size_t>(r) * 49 + c] = BitSet(bits, c * 6, r * 6) ? 255 : 0;

    for (const uint8_t backing : {kDarkBacking, kLightBacking}) {
        SCOPED_TRACE(static_cast<int>(backing));
        BpCall call;
        ASSERT_EQ(bptest::RunFirstStage(page, backing, &call), 0);
        EXPECT_EQ(call.w, 49);
        EXPECT_EQ(call.h, 30);
        EXPECT_TRUE(call.bExtreme);
        EXPECT_EQ(call.route, BpRoute::CentreProfile);
        EXPECT_EQ(call.levels.NumOfPeak, 2);
        EXPECT_EQ(call.levels.ValleyLevel, backing == kDarkBacking ? 20 : 250);
        // Most rows light: paper white, backing black.
        EXPECT_EQ(call.levels.PaperLevel, 255);
        EXPECT_EQ(call.levels.BackLevel, 0);
        EXPECT_EQ(call.EdgeMargin, kBpEdgeMargin);
        if (backing == kLightBacking) {
            // A black backing level against a light backing: no fill.
            EXPECT_FALSE(call.bBackingFilled);
            EXPECT_EQ(call.levels.nMaxHistIndex, 0);
            EXPECT_EQ(WorkingPage(call), expected);
        } else {
            EXPECT_TRUE(call.bBackingFilled);
            EXPECT_EQ(call.levels.nMaxHistIndex, 255);
        }
    }
}

// Paper at 225 on a backing at 25, both with noise of sigma 3, 200 dpi,
// 5 x 6 inches with half an inch of backing on every side: the paper is
// source columns 100..899 and rows 100..1099; working page 250 x 300.
SourcePage PaperOnDarkBacking(int components)
{
    const qtxtest::ScannerPage sp =
        bptest::PaperOnBacking(5.0, 6.0, 200.0, components, 225, 25, 3.0, {0.5, 0.5, 0.5, 0.5});
    return bptest::FromRaw(sp.image, 200);
}
constexpr int32_t kPaperFirst = 100, kPaperLastX = 899, kPaperLastY = 1099;

TEST(BpFirstStage, PaperOnADarkBackingTakesTheCentreProfileAndPaintsTheBacking)
{
    const SourcePage page = PaperOnDarkBacking(1);
    const std::vector<uint8_t> plain = bptest::EndAlignedSamples(page, 4);
    BpCall call;
    ASSERT_EQ(bptest::RunFirstStage(page, kDarkBacking, &call), 0);
    ASSERT_EQ(call.w, 250);
    ASSERT_EQ(call.h, 300);
    EXPECT_FALSE(call.bExtreme);
    EXPECT_EQ(call.route, BpRoute::CentreProfile);
    EXPECT_EQ(call.levels.NumOfPeak, 2);
    EXPECT_NEAR(call.levels.PaperLevel, 225, 1);
    EXPECT_NEAR(call.levels.BackLevel, 25, 1);
    EXPECT_EQ(call.levels.PaperLevel, call.levels.SecondPeakLevel);
    // The valley follows the backing's peak, well below the midpoint.
    EXPECT_GT(call.levels.ValleyLevel, call.levels.BackLevel);
    EXPECT_LT(call.levels.ValleyLevel, (call.levels.PaperLevel + call.levels.BackLevel) / 2);
    EXPECT_EQ(call.levels.nMaxHistIndex, call.levels.PaperLevel);
    EXPECT_EQ(call.EdgeMargin, kBpEdgeMargin);
    ASSERT_TRUE(call.bBackingFilled);

    // The working columns and rows the paper covers, as the reduction
    // samples them.
    int32_t firstX = -1, lastX = -1, firstY = -1, lastY = -1;
    for (int32_t c = 0; c < call.w; ++c) {
        const int32_t sx = bptest::EndAlignedSource(c, call.w, page.width, 4);
        if (sx >= kPaperFirst && sx <= kPaperLastX) {
            firstX = firstX < 0 ? c : firstX;
            lastX = c;
        }
    }
    for (int32_t r = 0; r < call.h; ++r) {
        const int32_t sy = bptest::EndAlignedSource(r, call.h, page.height, 4);
        if (sy >= kPaperFirst && sy <= kPaperLastY) {
            firstY = firstY < 0 ? r : firstY;
            lastY = r;
        }
    }
    int outsideLeft = 0, innerChanged = 0;
    for (int32_t r = 0; r < call.h; ++r) {
        for (int32_t c = 0; c < call.w; ++c) {
            const size_t i = static_cast<size_t>(r) * call.w + c;
            const bool outside = c < firstX || c > lastX || r < firstY || r > lastY;
            const bool inner = c > firstX + 3 && c < lastX - 3 && r > firstY + 3 && r < lastY - 3;
            if (outside && call.G[i] != 255)
                ++outsideLeft;
            if (inner && call.G[i] != plain[i])
                ++innerChanged;
        }
    }
    EXPECT_EQ(outsideLeft, 0);
    EXPECT_EQ(innerChanged, 0);
}

TEST(BpFirstStage, ALightBackingSettingLeavesADarkBackingAlone)
{
    const SourcePage page = PaperOnDarkBacking(1);
    BpCall call;
    ASSERT_EQ(bptest::RunFirstStage(page, kLightBacking, &call), 0);
    EXPECT_EQ(call.route, BpRoute::CentreProfile);
    EXPECT_NEAR(call.levels.BackLevel, 25, 1);
    EXPECT_FALSE(call.bBackingFilled);
    EXPECT_EQ(WorkingPage(call), bptest::EndAlignedSamples(page, 4));
}

TEST(BpFirstStage, AColourPageGivesTheRecordOfItsLuma)
{
    const SourcePage colour = PaperOnDarkBacking(3);
    const SourcePage luma = bptest::LumaOf(colour);
    BpCall fromColour, fromLuma;
    ASSERT_EQ(bptest::RunFirstStage(colour, kDarkBacking, &fromColour), 0);
    ASSERT_EQ(bptest::RunFirstStage(luma, kDarkBacking, &fromLuma), 0);
    EXPECT_EQ(fromColour.w, fromLuma.w);
    EXPECT_EQ(fromColour.h, fromLuma.h);
    EXPECT_EQ(fromColour.bExtreme, fromLuma.bExtreme);
    EXPECT_EQ(fromColour.route, fromLuma.route);
    EXPECT_EQ(fromColour.bBackingFilled, fromLuma.bBackingFilled);
    EXPECT_EQ(fromColour.EdgeMargin, fromLuma.EdgeMargin);
    const BpLevels& a = fromColour.levels;
    const BpLevels& b = fromLuma.levels;
    EXPECT_EQ(a.NumberOfExtreme, b.NumberOfExtreme);
    EXPECT_EQ(a.NumOfPeak, b.NumOfPeak);
    EXPECT_EQ(a.FirstPeakLevel, b.FirstPeakLevel);
    EXPECT_EQ(a.FirstPeakNum, b.FirstPeakNum);
    EXPECT_EQ(a.SecondPeakLevel, b.SecondPeakLevel);
    EXPECT_EQ(a.SecondPeakNum, b.SecondPeakNum);
    EXPECT_EQ(a.ValleyLevel, b.ValleyLevel);
    EXPECT_EQ(a.SpikeLevel, b.SpikeLevel);
    EXPECT_EQ(a.nMaxHistValue, b.nMaxHistValue);
    EXPECT_EQ(a.nMaxHistIndex, b.nMaxHistIndex);
    EXPECT_EQ(a.PaperLevel, b.PaperLevel);
    EXPECT_EQ(a.BackLevel, b.BackLevel);
    EXPECT_EQ(WorkingPage(fromColour), WorkingPage(fromLuma));
    EXPECT_NEAR(a.PaperLevel, 225, 1);
}

TEST(BpFirstStage, AFlatBandAtTheBottomIsTheBackingAndIsTrimmed)
{
    // A4 at 300 dpi, paper 225 with noise, the last 360 rows a flat 128.
    qtxtest::ScannerPageSpec spec;
    spec.xDpi = spec.yDpi = 300.0;
    spec.pageWidthInch = 210.0 / 25.4;
    spec.pageHeightInch = 297.0 / 25.4;
    spec.content = false;
    spec.paperLevel = 225;
    spec.noiseSigma = 3.0;
    spec.bottomBandRows = 360;
    spec.bottomBandLevel = 128;
    qtxtest::PlaceDocumentInside(spec, {});
    const qtxtest::ScannerPage sp = qtxtest::MakeScannerPage(spec);
    ASSERT_EQ(sp.image.width, 2480);
    ASSERT_EQ(sp.image.height, 3508);
    const SourcePage page = bptest::FromRaw(sp.image, 300);

    BpCall call;
    ASSERT_EQ(bptest::RunFirstStage(page, kDarkBacking, &call), 0);
    EXPECT_EQ(call.levels.SpikeLevel, 128);
    EXPECT_EQ(call.route, BpRoute::SpikeSplit);
    EXPECT_EQ(call.levels.NumOfPeak, 1);
    EXPECT_EQ(call.levels.BackLevel, 128);
    EXPECT_EQ(call.levels.ValleyLevel, 129);
    EXPECT_EQ(call.levels.FirstPeakLevel, 128);
    EXPECT_NEAR(call.levels.PaperLevel, 225, 1);
    EXPECT_EQ(call.levels.SecondPeakLevel, call.levels.PaperLevel);
    // Working rows 524..583 sample the band (source rows 3148..3507); the
    // two rows above it go too.
    EXPECT_EQ(call.w, 413);
    EXPECT_EQ(call.h, 522);
    // A light backing level against a dark backing: no fill; then all four
    // border blocks are paper, far from the first peak at 128.
    EXPECT_FALSE(call.bBackingFilled);
    EXPECT_EQ(call.EdgeMargin, kBpWideEdgeMargin);
}

TEST(BpFirstStage, ATrimThatWouldLeaveFewerThan23RowsIsSkipped)
{
    // A4 at 300 dpi, all 128 but source rows 0..63 at 225: the end-aligned
    // reduction samples source rows 9 + 6k, so working rows 0..9 are paper.
    // The trim would set h to 8.
    SourcePage page;
    page.width = 2480;
    page.height = 3508;
    page.bytesPerLine = 2480;
    page.bytes.assign(static_cast<size_t>(2480) * 3508, 128);
    std::fill_n(page.bytes.begin(), 2480 * 64, uint8_t{225});
    BpCall call;
    ASSERT_EQ(bptest::RunFirstStage(page, kDarkBacking, &call), 0);
    EXPECT_EQ(call.levels.SpikeLevel, 128);
    EXPECT_EQ(call.route, BpRoute::SpikeSplit);
    EXPECT_EQ(call.w, 413);
    EXPECT_EQ(call.h, 584);
    EXPECT_EQ(call.derived.W_dif8, 25);
    EXPECT_EQ(call.derived.H_dif8, 36);
    // Only the top block is paper.
    EXPECT_EQ(call.EdgeMargin, kBpEdgeMargin);
}

// Backing at 1 with paper at 250 on working columns 4..36 and rows 3..19
// of a 41 x 23 working page, reduced by scale: extreme levels, as the
// smallest page cannot hold two histogram peaks of more than 100.
qtxtest::RawImage FramedPaper(int width, int height, int scale)
{
    qtxtest::RawImage page{width, height, 1,
                           std::vector<uint8_t>(static_cast<size_t>(width) * height, 1)};
    for (int y = 3 * scale; y < 20 * scale; ++y)
        for (int x = 4 * scale; x < 37 * scale; ++x)
            page.pixels[static_cast<size_t>(y) * width + x] = 250;
    return page;
}

TEST(BpFirstStage, TheFillReadsNothingOutsideTheSmallestWorkingPage)
{
    // 41 x 23 working pixels, backing in every frame cell: a grey page at
    // 50 dpi (scale 1) and a 1-bit page at 400 dpi (328 pixels cut to
    // whole bytes, / 8 = 41; 184 / 8 = 23).
    const SourcePage grey = bptest::FromRaw(FramedPaper(41, 23, 1), 50);
    const SourcePage bits =
        bptest::FromBitmap(qtxtest::Binarise(FramedPaper(330, 184, 8), 128), 400);
    for (const SourcePage* page : {&grey, &bits}) {
        SCOPED_TRACE(static_cast<int>(page->bits));
        BpCall call;
        ASSERT_EQ(bptest::RunFirstStage(*page, kDarkBacking, &call), 0);
        ASSERT_EQ(call.w, 41);
        ASSERT_EQ(call.h, 23);
        EXPECT_TRUE(call.bExtreme);
        EXPECT_TRUE(call.bBackingFilled);
        // Every backing cell and the frame painted, the paper's middle left.
        int unpainted = 0;
        for (int y = 0; y < 23; ++y) {
            for (int x = 0; x < 41; ++x) {
                const bool backing = x < 4 || x > 36 || y < 3 || y > 19;
                const bool frame = y == 0 || y == 22 || x < 2 || x > 38;
                if ((backing || frame) && call.G[y * 41 + x] != 255)
                    ++unpainted;
            }
        }
        EXPECT_EQ(unpainted, 0);
        EXPECT_EQ(call.G[11 * 41 + 20], page->bits == 1 ? 255 : 250);
    }
}

class BpFirstStageMemory : public FailingAllocator {};

TEST_F(BpFirstStageMemory, EachAllocationFailingInTurnReleasesEverything)
{
    // A 1-bit page with a dark backing setting: the tables, the reduction,
    // the profile column, the mask and its scratch image.
    const SourcePage page = bptest::FromBitmap(SpeckledBits(300, 180), 300);
    int requests = 0;
    {
        BpCall call;
        ASSERT_EQ(bptest::RunFirstStage(page, kDarkBacking, &call), 0);
        ASSERT_TRUE(call.bBackingFilled);
        requests = Allocations();
    }
    EXPECT_EQ(requests, 6);
    for (int n = 1; n <= requests; ++n) {
        SCOPED_TRACE(n);
        BpCall call;
        FailAllocation(n);
        EXPECT_EQ(bptest::RunFirstStage(page, kDarkBacking, &call), ERR_LOWMEMORY);
        EXPECT_EQ(LiveBlocks(), 0u);
        EXPECT_EQ(call.G, nullptr);
        EXPECT_EQ(call.BPInfoData, nullptr);
    }
}

class BpFirstStageDumps : public DebugFolderTest {
protected:
    std::vector<std::string> InputDumps() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("BPInput_", 0) == 0)
                names.push_back(name);
        }
        return names;
    }
};

TEST_F(BpFirstStageDumps, DumpsEachStepAndLogsTheLevels)
{
    nDebugLevel = LF_DEBUG_DUMPS | 1;
    const SourcePage page = PaperOnDarkBacking(1);
    {
        BpCall call;
        ASSERT_EQ(bptest::RunFirstStage(page, kDarkBacking, &call), 0);
    }
    for (const char* name :
         {"blank_scale.tif", "blank_BW_by_back.tif", "blank_fill.tif", "blank_fill2.tif"})
        EXPECT_TRUE(Exists(name)) << name;
    const std::vector<std::string> first = InputDumps();
    ASSERT_EQ(first.size(), 1u);
    const int number = std::atoi(first[0].c_str() + 8);
    EXPECT_EQ(first[0], "BPInput_" + std::to_string(number) + ".tif");

    const std::string log = Text("DebugLog.Log");
    EXPECT_NE(log.find("[BPblankmain:"), std::string::npos);
    EXPECT_NE(log.find("] in , FirstPeakLevel= "), std::string::npos);
    EXPECT_NE(log.find("] in , PaperLevel= "), std::string::npos);
    EXPECT_NE(log.find("Peak = 2\t\n"), std::string::npos);

    // The next call, even a refused one, takes the next number.
    BpCall call;
    SourcePage refused = page;
    refused.xRes = 49;
    EXPECT_EQ(bptest::RunFirstStage(refused, kDarkBacking, &call), ERR_ILLEGALINPUTBUFFER);
    EXPECT_TRUE(Exists("BPInput_" + std::to_string(number + 1) + ".tif"));
}

}  // namespace
