// The second punch-hole method end to end on pages drawn by the test:
// paper with holes showing a black backing. Expectations come from the
// drawing (where the holes are, the paper's level) and from the mapping
// of map boxes to the page, never from the method's own output.
#include "punchhole/PunchHole.h"

#include "frame/debug.h"

#include "AllocatorHooks.h"
#include "DebugFixture.h"
#include "FphrKit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using fphrtest::Colour;
using fphrtest::FixedNoise;
using fphrtest::HoleRun;
using fphrtest::kBacking;
using fphrtest::kPaper;
using fphrtest::Page;
using fphrtest::PaintableArea;
using fphrtest::Recorded;
using fphrtest::RemoveHoles;

// At 300 dpi the method's scale is u = 300 x 1024 / 100 = 3072, so map coordinate c covers page
// pixels 3c..3c+2 and a page pixel lies in map pixel page / 3.
constexpr int32_t kDpi = 300;
// A hole 6 mm across at 300 dpi.
constexpr double kHoleRadius = 6.0 / 25.4 * kDpi / 2;
// About 11.81 page pixels a millimetre, so 10 * kMm puts a hole centre near page x 118, map x 39.
// The radius above works out to about 35.4 page pixels.
constexpr double kMm = kDpi / 25.4;

struct Hole {
    double x, y;  // page pixels
};

// Draws a 600 x 900 page with each hole as a disc of the backing colour. Channels is 1 or 3, which
// RemoveHoles sends as scan mode 2 or 4.
Page HolePage(int32_t channels, Colour paper, const std::vector<Hole>& holes)
{
    Page page(600, 900, channels, paper);
    for (const Hole& h : holes)
        page.Disc(h.x, h.y, kHoleRadius, kBacking);
    return page;
}

// Every hole found, every pixel of it painted near the paper colour with
// one noise value per pixel, and nothing outside the paintable area changed.
void ExpectHolesPainted(const Page& page, Colour paper, const std::vector<Hole>& holes)
{
    // Held for the whole call so the repair's noise is fixed while the run paints; its destructor
    // turns fixing off again.
    const FixedNoise noise(2024);
    const HoleRun run = RemoveHoles(page, kDpi);
    ASSERT_EQ(run.result, 0);
    ASSERT_NE(run.data(), nullptr);
    // Every drawn centre must fall in some record's box, found by dividing its page position by 3
    // as set by the 300-dpi mapping. For example, (118.1, 450) becomes map pixel (39, 150).
    for (const Hole& h : holes)
        EXPECT_TRUE(Recorded(run, int32_t(h.x) / 3, int32_t(h.y) / 3)) << h.x << "," << h.y;

    // The output shares the input's layout, so the offset of pixel (x, y) is the same in both
    // buffers.
    const std::vector<uint8_t> area = PaintableArea(run, page, kDpi);
    const uint8_t paperBytes[3] = {paper.r, paper.g, paper.b};
    int32_t painted = 0;
    for (int32_t y = 0; y < page.h; ++y) {
        for (int32_t x = 0; x < page.w; ++x) {
            const uint8_t* in = page.At(x, y);
            const uint8_t* out = run.data() + (size_t(y) * page.w + x) * page.channels;
            // Paper levels in these tests never equal the backing's 20, so the first byte alone
            // marks a drawn hole pixel.
            const bool hole = in[0] == kBacking.r;
            // Outside the paintable area the output must equal the input byte for byte. No hole
            // pixel may lie there either, so every drawn pixel of every hole falls inside some
            // widened record.
            if (area[size_t(y) * page.w + x] == 0) {
                ASSERT_FALSE(hole) << "hole pixel left at " << x << "," << y;
                ASSERT_EQ(std::memcmp(in, out, page.channels), 0) << "changed at " << x << "," << y;
                continue;
            }
            ++painted;
            // Inside the area, n is the offset from the paper level. Unpainted paper gives 0, and
            // painted pixels stay within -5..+5.
            const int n = out[0] - paperBytes[0];
            ASSERT_GE(n, -5) << x << "," << y;
            ASSERT_LE(n, 5) << x << "," << y;
            // On a colour page the green and blue channels must carry the same offset as red: one
            // noise value a pixel, not one a channel.
            for (int32_t ch = 1; ch < page.channels; ++ch)
                ASSERT_EQ(out[ch] - paperBytes[ch], n) << x << "," << y;
        }
    }
    // Guards against an empty area, which would make the loop check nothing.
    EXPECT_GT(painted, 0);
}

TEST(FphrMain, RoundHoleOnGrayPage)
{
    const std::vector<Hole> holes{{10 * kMm, 450}};
    ExpectHolesPainted(HolePage(1, kPaper, holes), kPaper, holes);
}

TEST(FphrMain, RoundHoleOnColourPage)
{
    const Colour paper{230, 225, 215};
    const std::vector<Hole> holes{{10 * kMm, 450}};
    ExpectHolesPainted(HolePage(3, paper, holes), paper, holes);
}

TEST(FphrMain, FourHolesAlongTheLeftAndTopEdges)
{
    // Two holes about 10 mm in from the left edge and two about 10 and 12 mm down from the top, so
    // both edge bands are tried in one run.
    const std::vector<Hole> holes{
        {10 * kMm, 300}, {10 * kMm, 700}, {250, 10 * kMm}, {450, 12 * kMm}};
    ExpectHolesPainted(HolePage(1, kPaper, holes), kPaper, holes);
}

// At 100 dpi the map is the page itself.
HoleRun RunAt100(const Page& page)
{
    // Here u = 100 x 1024 / 100 = 1024, so map coordinate c is page coordinate c and boxes can be
    // checked in page pixels.
    HoleRun run = RemoveHoles(page, 100);
    EXPECT_EQ(run.result, 0);
    return run;
}

bool Unchanged(const HoleRun& run, const Page& page)
{
    // A missing output counts as changed rather than equal.
    return run.data() != nullptr && std::memcmp(run.data(), page.px.data(), page.Bytes()) == 0;
}

TEST(FphrMain, WhatIsNoHoleStaysAsItIs)
{
    struct Case {
        const char* name;
        Page page;
    };
    const Case cases[] = {
        // 88 map pixels from every edge: never a candidate.
        {"blob in the middle", Page(200, 200, 1, kPaper).Disc(100, 100, 12, kBacking)},
        // Its pixels that pass the cross lie in columns 71..81, past the band.
        {"blob just beyond the band", Page(200, 200, 1, kPaper).Rect(66, 86, 86, 106, kBacking)},
        {"dark strip reaching the left edge",
         Page(200, 200, 1, kPaper).Rect(0, 40, 20, 60, kBacking)},
        {"backing along the bottom edge",
         Page(200, 200, 1, kPaper).Rect(0, 180, 199, 199, kBacking)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HoleRun run = RunAt100(c.page);
        // No list of any kind may hold a record, and the output must be a byte-exact copy.
        EXPECT_EQ(run.Total(), 0);
        EXPECT_TRUE(Unchanged(run, c.page));
    }
}

TEST(FphrMain, BlobInsideTheBandIsFound)
{
    // The counterpart of "blob just beyond the band", one column closer:
    // column 70 now passes the cross.
    const HoleRun run = RunAt100(Page(200, 200, 1, kPaper).Rect(65, 86, 85, 106, kBacking));
    // The recorded box is the drawn rectangle widened by one pixel on each side: columns 65..85
    // give 64..86.
    ASSERT_EQ(run.found.general.count, 1);
    EXPECT_EQ(run.found.general.holes[0].left, 64);
    EXPECT_EQ(run.found.general.holes[0].right, 86);
}

TEST(FphrMain, DarkRectangleIsAGeneralHoleWhateverItsProportions)
{
    const HoleRun run = RunAt100(Page(200, 200, 1, kPaper).Rect(30, 40, 49, 69, kBacking));
    ASSERT_EQ(run.found.general.count, 1);
    const FPHRHole& h = run.found.general.holes[0];
    // Drawn 30..49 by 40..69, the rectangle's box widens to 29..50 by 39..70. Width and height are
    // inclusive: 50 - 29 + 1 = 22 and 70 - 39 + 1 = 32.
    EXPECT_EQ((std::vector<int32_t>{h.left, h.top, h.right, h.bottom, h.width, h.height}),
              (std::vector<int32_t>{29, 39, 50, 70, 22, 32}));
    EXPECT_DOUBLE_EQ(h.fillRatio, 1.0);
    EXPECT_EQ(run.found.small.count, 0);
    EXPECT_EQ(run.found.large.count, 0);
}

TEST(FphrMain, NoiseFollowsTheSeed)
{
    const Page page = HolePage(1, kPaper, {{10 * kMm, 450}});
    // Each run resets the seed after itself, so one run's setting never carries into the next.
    const auto painted = [&page](bool fixed, uint32_t seed) {
        FphrSetNoiseSeed(fixed, seed);
        HoleRun run = RemoveHoles(page, kDpi);
        FphrSetNoiseSeed(false);
        EXPECT_EQ(run.result, 0);
        return std::vector<uint8_t>(run.data(), run.data() + page.Bytes());
    };
    const std::vector<uint8_t> a = painted(true, 5);
    // The repair must change something, or the comparisons between seeds would prove nothing.
    EXPECT_NE(a, page.px);
    EXPECT_EQ(painted(true, 5), a);
    EXPECT_NE(painted(true, 6), a);
    // With fixing off, two runs back to back must still give different noise.
    EXPECT_NE(painted(false, 0), painted(false, 0));
}

TEST(FphrMain, OneBitPageIsCopiedUnchanged)
{
    // 21 pixels a row: 3 bytes each; a dark square that would be a hole
    // on a gray page.
    const int32_t width = 21, height = 150, stride = 3;
    std::vector<uint8_t> page(size_t(stride) * height, 0xAA);
    uint8_t* out = nullptr;
    // Scan mode 1 here; 21 one-bit pixels take 3 bytes a row. The 0xAA fill makes the rows
    // alternating bits.
    ASSERT_EQ(FPHRMain(page.data(), width, height, 100, 100, 1, 0, &out), 0);
    lftest::LibraryBlock hold(out);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(out, out + page.size()), page);
}

TEST(FphrMain, TinyPagesAreCopied)
{
    struct Case {
        const char* name;
        int32_t width, height;
        bool dark;
    };
    const Case cases[] = {
        {"1 x 1", 1, 1, true},
        {"2 x 300 (no map column)", 2, 300, true},
        {"300 x 2 (no map row)", 300, 2, true},
        {"30 x 300 (10 map columns)", 30, 300, true},
        {"0 x 10", 0, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page(c.width, c.height, 1, c.dark ? kBacking : kPaper);
        // The top-left quarter is paper on a dark page, so the page has content the method could
        // act on. At 300 dpi a width of 2 has no map column (2 / 3 = 0), and 30 gives 10.
        page.Rect(0, 0, c.width / 2, c.height / 2, kPaper);
        uint8_t* out = nullptr;
        const uint8_t none = 0;  // an empty page still comes at an address
        // An empty page has no data pointer to pass, so a local byte gives the call a non-null
        // source.
        const uint8_t* src = page.Bytes() > 0 ? page.px.data() : &none;
        ASSERT_EQ(FPHRMain(src, c.width, c.height, kDpi, kDpi, 2, 0, &out), 0);
        lftest::LibraryBlock hold(out);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(out, out + page.Bytes()), page.px);
    }
}

TEST(FphrMain, CallersBufferAndInPlace)
{
    const Page page = Page(200, 200, 1, kPaper).Rect(30, 40, 49, 69, kBacking);
    // The reference runs under its own seed-3 fixing, which ends before the second FixedNoise
    // starts, so both runs draw the same noise.
    const HoleRun expected = [&] {
        const FixedNoise noise(3);
        return RunAt100(page);
    }();
    const FixedNoise noise(3);
    // Filled with 7, so any byte the call fails to write shows up in the comparison.
    std::vector<uint8_t> buffer(page.Bytes(), 7);
    uint8_t* out = buffer.data();
    ASSERT_EQ(FPHRMain(page.px.data(), page.w, page.h, 100, 100, 2, 0, &out), 0);
    EXPECT_EQ(out, buffer.data());
    EXPECT_EQ(0, std::memcmp(buffer.data(), expected.data(), buffer.size()));

    // Passing the input buffer as the output makes the call repair the page in place, and it must
    // give the same bytes.
    Page inPlace = page;
    out = inPlace.px.data();
    ASSERT_EQ(FPHRMain(inPlace.px.data(), page.w, page.h, 100, 100, 2, 0, &out), 0);
    EXPECT_EQ(0, std::memcmp(inPlace.px.data(), expected.data(), buffer.size()));
}

class FphrMainArguments : public DebugFolderTest {};

TEST_F(FphrMainArguments, BadArgumentsLeaveTheOutputAlone)
{
    nDebugLevel = 0x80000001;
    struct Case {
        const char* name;
        int32_t width, height, xRes, yRes;
    };
    const Case cases[] = {
        {"XRes 0", 100, 100, 0, 300},           {"YRes 0", 100, 100, 300, 0},
        {"XRes negative", 100, 100, -300, 300}, {"width negative", -100, 100, 300, 300},
        {"height negative", 100, -1, 300, 300},
    };
    const Page page(100, 100, 1, kPaper);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t* out = nullptr;
        // Each bad size or resolution returns -1, and no output block is handed back.
        EXPECT_EQ(FPHRMain(page.px.data(), c.width, c.height, c.xRes, c.yRes, 2, 0, &out), -1);
        EXPECT_EQ(out, nullptr);
    }
    // A null output pointer is refused the same way.
    EXPECT_EQ(FPHRMain(page.px.data(), 100, 100, 300, 300, 2, 0, nullptr), -1);
    EXPECT_NE(Text("DebugLog.Log").find("[FPHRMain:"), std::string::npos);
}

TEST_F(FphrMainArguments, LogsAndDumps)
{
    nDebugLevel = 0x40000003;
    const Page page = Page(200, 200, 1, kPaper).Rect(30, 40, 49, 69, kBacking);
    uint8_t* out = nullptr;
    // 77 is the background argument; the log echoes it as BGColor=77, as the expectations below
    // check.
    ASSERT_EQ(FPHRMain(page.px.data(), page.w, page.h, 100, 100, 2, 77, &out), 0);
    lftest::LibraryBlock hold(out);
    const std::string log = Text("DebugLog.Log");
    for (const char* line :
         {"FPHRMain FPHR Start.\n", "FPHRMain ImageWidth=200\n", "FPHRMain ImageHeight=200\n",
          "FPHRMain XRes=100, YRes=100\n", "FPHRMain ScanMode=2\n", "FPHRMain BGColor=77\n",
          "FPHRMain FPHR End.\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_TRUE(Exists("FPHRInputImg.tif"));
    EXPECT_TRUE(Exists("FPHROutputImg.tif"));
}

class FphrMainMemory : public FailingAllocator {};

TEST_F(FphrMainMemory, EachAllocationFailingInTurn)
{
    const Page page = Page(200, 200, 1, kPaper).Rect(30, 40, 49, 69, kBacking);
    bool succeeded = false;
    // Fails the first, second, and so on, allocation of a run, up to the 19th. It stops at the
    // first run that gets through, which shows there are no more allocations to fail.
    for (int n = 1; n < 20 && !succeeded; ++n) {
        SCOPED_TRACE(n);
        FailAllocation(n);
        uint8_t* out = nullptr;
        const int32_t result = FPHRMain(page.px.data(), page.w, page.h, 100, 100, 2, 0, &out);
        FailAllocation(0);
        if (result == 0) {
            succeeded = true;
            // A successful run leaves exactly one block: the output.
            EXPECT_EQ(LiveBlocks(), 1u);
        } else {
            EXPECT_EQ(result, -1);
            // Only an output allocated before the failure is left, holding the copy.
            EXPECT_EQ(LiveBlocks(), out != nullptr ? 1u : 0u);
            if (out != nullptr) {
                EXPECT_EQ(std::vector<uint8_t>(out, out + page.Bytes()), page.px);
            }
        }
        // Frees the output here, so every pass must end with no live blocks.
        FreeMemory(out);
        EXPECT_EQ(LiveBlocks(), 0u);
    }
    EXPECT_TRUE(succeeded);
}

TEST_F(FphrMainMemory, MapBeyondThe32BitAllocatorIsAMemoryFailure)
{
    // 1 dpi makes the map 100 times the page each way: 7 000 000 x 700.
    const Page page(70000, 7, 1, kPaper);
    uint8_t* out = nullptr;
    // At 1 dpi u = 1 x 1024 / 100 = 10, so a map pixel is about a tenth of a page pixel. The 7 000
    // 000 x 700 map is 4.9 billion bytes, more than 2^32, and the call must fail without leaving
    // an output.
    EXPECT_EQ(FPHRMain(page.px.data(), page.w, page.h, 1, 1, 2, 0, &out), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(LiveBlocks(), 0u);
}

}  // namespace
