// The two-value canvas of a block: which page pixels are sampled, which
// samples are ink for 1-, 8- and 24-bit pages, the ink counts that drop a
// block, the inverted pass, and depths the canvas does not read. Expected
// canvases are built sample by sample from the page here.
#include "CanvasKit.h"

#include "FixtureRandom.h"
#include "TestPage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using aotest::Canvas;
using aotest::kInk;
using lftest::MakePageRecord;
using lftest::TestPage;

// Inclusive page-pixel corners of a block, passed unchanged; the cases below also use corners
// beyond the page, negative ones, and an x1 smaller than x0.
struct Block {
    int32_t x0, y0, x1, y1;
};

// Passes the page's width, height, depth and bytes per line from its record, plus the address of a
// pointer to the canvas bytes. It returns the function's result: 0 when the block is kept,
// AOP_BLOCK_DROPPED otherwise. The ink range bounds are exclusive, as the gray and colour cases
// below show.
int32_t TwoValue(const TestPage& page, int32_t step, const Block& b, Canvas& canvas, int32_t inkLow,
                 int32_t inkHigh, int32_t pass = AOP_NORMAL_PASS)
{
    // The function takes the canvas pointer by address, so a local copy is handed over; results
    // are read back from canvas.bytes.
    uint8_t* pointer = canvas.bytes.data();
    return AOP_LetBlockBeTwoValue(page.data(), int32_t(page.ni.InImage.Pixel),
                                  int32_t(page.ni.InImage.Line), page.ni.InImage.BitsPerPixel,
                                  int32_t(page.ni.InImage.BytesPerLine), step, b.x0, b.y0, b.x1,
                                  b.y1, &pointer, inkLow, inkHigh, pass);
}

// Counts over the whole canvas, not only the sampled part, so it also sees samples that a call
// should have cleared.
int64_t CountValue(const Canvas& canvas, uint8_t value)
{
    int64_t n = 0;
    for (const uint8_t v : canvas.bytes)
        n += v == value;
    return n;
}

// The canvas whose sample (c, r), for c < columns and r < rows, is ink
// exactly when isInk(page x, page y) holds; background elsewhere.
template <typename IsInk>
Canvas Expected(int32_t x0, int32_t y0, int32_t step, int32_t columns, int32_t rows,
                uint8_t background, IsInk isInk)
{
    // The whole canvas starts as background, so samples past columns and rows keep it; a
    // background of 255 models the inverted pass, where ink is written as 0.
    Canvas canvas;
    canvas.Fill(0, 0, AO_CANVAS_SIZE - 1, AO_CANVAS_SIZE - 1, background);
    // Sample (c, r) reads page (x0 + c * step, y0 + r * step); at step 3 from x0 650, column 2
    // reads page x 656.
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
            if (isInk(x0 + c * step, y0 + r * step))
                canvas.at(c, r) = background == 0 ? kInk : 0;
    return canvas;
}

TEST(AOPLetBlockBeTwoValue, InkCountsOfAFullBlock)
{
    // 600 x 600 samples; a block is dropped below 10 ink samples and from
    // 95 % (342,000) on.
    struct Count {
        int32_t ink;
        int32_t result;
    };
    // An 8-bit, 600 x 600 white page; at step 1 the block fills the canvas exactly, 360,000
    // samples.
    TestPage page(8, 600, 600, 255);
    for (const Count c :
         {Count{0, AOP_BLOCK_DROPPED}, Count{9, AOP_BLOCK_DROPPED}, Count{10, 0}, Count{341999, 0},
          Count{342000, AOP_BLOCK_DROPPED}, Count{360000, AOP_BLOCK_DROPPED}}) {
        SCOPED_TRACE(c.ink);
        // The page is reused, so each case first restores the white paper.
        std::fill(page.data(), page.data() + page.size(), uint8_t{255});
        // Gray 30 lies inside the range -1..128 and white 255 does not, so exactly c.ink samples
        // come out as ink.
        std::fill(page.data(), page.data() + c.ink, uint8_t{30});
        Canvas canvas;
        EXPECT_EQ(TwoValue(page, 1, {0, 0, 599, 599}, canvas, -1, 128), c.result);
        // The canvas holds the ink even when the block is dropped, as the 0, 9 and 342,000 cases
        // show.
        EXPECT_EQ(CountValue(canvas, kInk), c.ink);
    }
}

TEST(AOPLetBlockBeTwoValue, BlocksWithoutSamples)
{
    // Every pixel is 0, which is ink under -1..128, so any sample written would show as nonzero.
    TestPage page(8, 600, 600, 0);
    struct Empty {
        const char* what;
        int32_t step;
        Block block;
        int32_t bits;
    };
    // Sample rows are the clipped height over the step, truncated, so two rows at step 3 give 2 /
    // 3 = 0 rows.
    const Empty cases[] = {
        {"block below the page: clipped rows 0", 1, {0, 600, 599, 1199}, 8},
        {"two rows at step 3", 3, {0, 10, 599, 11}, 8},
        {"block right of the page", 1, {600, 0, 1199, 599}, 8},
        {"ends before it starts", 1, {50, 50, 40, 60}, 8},
    };
    for (const Empty& e : cases) {
        SCOPED_TRACE(e.what);
        Canvas canvas;
        // The pre-filled corner makes the all-zero count below show that a block without samples
        // still clears the canvas.
        canvas.Fill(0, 0, 5, 5);
        EXPECT_EQ(TwoValue(page, e.step, e.block, canvas, -1, 128), AOP_BLOCK_DROPPED);
        EXPECT_EQ(CountValue(canvas, 0), AOP_CANVAS_BYTES);
    }
}

TEST(AOPLetBlockBeTwoValue, GrayBlocksSampledEveryStep)
{
    // Rows are the page width apart even when bytes per line says more.
    TestPage page(MakePageRecord(8, 700, 650, 300, 712), 255);
    // A fixed seed gives the same random page on every run.
    qtxtest::FixtureRandom random(1190);
    for (uint64_t i = 0; i < page.size(); ++i)
        page.data()[i] = uint8_t(random.Uniform(0, 255));
    auto value = [&](int32_t x, int32_t y) { return page.data()[int64_t(y) * 700 + x]; };
    struct Sampled {
        const char* what;
        int32_t step;
        Block block;
        int32_t left, top, columns, rows;  // after clipping
    };
    // Sample counts are the clipped extent over the step, truncated and capped at the canvas. Step
    // 2 clips -7..300 to 0..300, giving 301 / 2 = 150 columns and 201 / 2 = 100 rows. Step 3 clips
    // 650..2449 to 650..699, giving 50 / 3 = 16. Step 1 over the whole 700 x 650 page keeps 600 x
    // 600.
    const Sampled cases[] = {
        {"step 1, inside", 1, {20, 30, 219, 129}, 20, 30, 200, 100},
        {"step 2, negative origin raised to 0", 2, {-7, -3, 300, 200}, 0, 0, 150, 100},
        {"step 3, clipped at the right and bottom", 3, {650, 600, 2449, 2399}, 650, 600, 16, 16},
        {"step 1, larger than the canvas", 1, {0, 0, 699, 649}, 0, 0, 600, 600},
    };
    for (const Sampled& s : cases) {
        SCOPED_TRACE(s.what);
        Canvas canvas;
        // Random gray values put well over 10 and under 95 % of the samples inside 40..100, so
        // every case is kept.
        EXPECT_EQ(TwoValue(page, s.step, s.block, canvas, 40, 100), 0);
        const Canvas expected =
            Expected(s.left, s.top, s.step, s.columns, s.rows, 0,
                     [&](int32_t x, int32_t y) { return 40 < value(x, y) && value(x, y) < 100; });
        EXPECT_TRUE(canvas.bytes == expected.bytes);
    }
}

TEST(AOPLetBlockBeTwoValue, ColourSampleIsItsLuminance)
{
    struct Colour {
        uint8_t r, g, b;
        int32_t luminance;
    };
    for (const Colour c : {Colour{255, 0, 0, 79}, Colour{0, 255, 0, 151}, Colour{0, 0, 255, 23}}) {
        SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
        struct Range {
            int32_t low, high;
            bool ink;
            uint8_t paper;  // white under a dark range, black under a light one
        };
        const int32_t l = c.luminance;
        // Bounds are exclusive: -1..l+1 takes luminance l as ink, while -1..l does not; l-1..256
        // takes it, while l..256 does not. The paper lies outside each range, so only the patch
        // can be ink.
        for (const Range range : {Range{-1, l + 1, true, 255}, Range{-1, l, false, 255},
                                  Range{l - 1, 256, true, 0}, Range{l, 256, false, 0}}) {
            TestPage page(24, 20, 20, range.paper);
            // Columns 2..5 and rows 3..6 make a 4 x 4 patch of 16 samples, at least the 10 a block
            // needs. An ink range therefore keeps the block, and a non-ink one drops it with no
            // ink.
            page.FillColour(LFRect::FromInclusive(2, 3, 5, 6), c.r, c.g, c.b);
            Canvas canvas;
            const int32_t result = TwoValue(page, 1, {0, 0, 19, 19}, canvas, range.low, range.high);
            EXPECT_EQ(result, range.ink ? 0 : AOP_BLOCK_DROPPED) << range.low << ".." << range.high;
            EXPECT_EQ(canvas.at(2, 3), range.ink ? kInk : 0);
            EXPECT_EQ(canvas.at(5, 6), range.ink ? kInk : 0);
            EXPECT_EQ(CountValue(canvas, kInk), range.ink ? 16 : 0);
        }
    }
}

TEST(AOPLetBlockBeTwoValue, BitBlocksAnyStep)
{
    // Rows padded beyond the packed width; a clear bit is ink.
    constexpr int32_t kWidth = 700, kHeight = 300, kBytesPerLine = (kWidth + 7) / 8 + 3;
    TestPage page(MakePageRecord(1, kWidth, kHeight, 300, kBytesPerLine), 0);
    qtxtest::FixtureRandom random(119);
    for (uint64_t i = 0; i < page.size(); ++i)
        page.data()[i] = uint8_t(random.Uniform(0, 255));
    // Bits are read most significant first: page x 13 is byte 1, bit 0x80 >> 5 = 0x04.
    auto clear = [&](int32_t x, int32_t y) {
        return (page.data()[int64_t(y) * kBytesPerLine + (x >> 3)] & (0x80 >> (x & 7))) == 0;
    };
    const int32_t x0 = 13, y0 = 5;
    for (const int32_t step : {1, 2, 9}) {
        SCOPED_TRACE(step);
        // Columns are 687, 343 and 76 for steps 1, 2 and 9, the first capped at 600; rows are 295,
        // 147 and 32.
        const int32_t columns = std::min((kWidth - x0) / step, AO_CANVAS_SIZE);
        const int32_t rows = (kHeight - y0) / step;
        // The block spans a full canvas at each step, so only the page edge limits the samples.
        const Block block = {x0, y0, x0 + AO_CANVAS_SIZE * step - 1,
                             y0 + AO_CANVAS_SIZE * step - 1};
        for (const int32_t pass : {AOP_NORMAL_PASS, AOP_INVERTED_PASS}) {
            Canvas canvas;
            // With exclusive bounds, 0..0 admits no value, yet clear bits come out as ink: on a
            // 1-bit page the range does not decide.
            EXPECT_EQ(TwoValue(page, step, block, canvas, 0, 0, pass), 0);
            const Canvas expected =
                Expected(x0, y0, step, columns, rows, pass == AOP_NORMAL_PASS ? 0 : 255, clear);
            EXPECT_TRUE(canvas.bytes == expected.bytes) << "pass " << pass;
        }
    }

    // A block without ink, or without samples, is still kept.
    std::fill(page.data(), page.data() + page.size(), uint8_t{0xFF});
    // Byte 4 holds page x 32..39; 0xFB clears bit 0x04, which is x & 7 == 5, so x 37.
    page.data()[int64_t(y0) * kBytesPerLine + 4] = 0xFB;  // one clear bit, page x 37
    Canvas canvas;
    // One ink sample keeps a 1-bit block, whereas an 8-bit block needs 10.
    EXPECT_EQ(TwoValue(page, 1, {x0, y0, 612, 604}, canvas, 0, 0), 0);
    EXPECT_EQ(CountValue(canvas, kInk), 1);
    EXPECT_EQ(canvas.at(37 - x0, 0), kInk);
    // Rows from the page height on hold no samples. The block is still kept, and the canvas,
    // reused from the call above, is cleared of its one ink sample.
    EXPECT_EQ(TwoValue(page, 1, {x0, kHeight, 612, kHeight + 10}, canvas, 0, 0), 0);
    EXPECT_EQ(CountValue(canvas, kInk), 0);
}

TEST(AOPLetBlockBeTwoValue, InvertedPassKeepsForegroundBeyondThePage)
{
    TestPage page(8, 20, 20, 255);
    // Columns 3..5 and rows 4..7.
    page.Fill(LFRect::FromInclusive(3, 4, 5, 7), 10);  // 12 ink pixels
    Canvas canvas;
    // The block is 30 x 600 pixels on a 20 x 20 page, so only 20 x 20 samples exist.
    EXPECT_EQ(TwoValue(page, 1, {0, 0, 29, 599}, canvas, -1, 128, AOP_INVERTED_PASS), 0);
    const Canvas expected = Expected(0, 0, 1, 20, 20, 255, [](int32_t x, int32_t y) {
        return x >= 3 && x <= 5 && y >= 4 && y <= 7;
    });
    EXPECT_TRUE(canvas.bytes == expected.bytes);
    // Samples beyond the page, to its right and below it, hold the inverted background 255, not 0.
    EXPECT_EQ(canvas.at(25, 5), 255);
    EXPECT_EQ(canvas.at(5, 25), 255);
    // Only the 12 ink samples are 0 on the whole canvas.
    EXPECT_EQ(CountValue(canvas, 0), 12);
}

TEST(AOPLetBlockBeTwoValue, OtherDepthsReadNoPixel)
{
    // A 16-bit page of exactly width x height x 2 bytes: the 24-bit reading
    // would run past it.
    constexpr int32_t kWidth = 64, kHeight = 48;
    // Depths 16, 0, 2 and 32 are all dropped and leave the canvas cleared.
    for (const int32_t bits : {16, 0, 2, 32}) {
        SCOPED_TRACE(bits);
        std::vector<uint8_t> page(size_t(kWidth) * kHeight * 2, 0);
        Canvas canvas;
        // The pre-filled corner makes the zero count below show that the canvas is cleared.
        canvas.Fill(0, 0, 9, 9);
        uint8_t* pointer = canvas.bytes.data();
        // The range -1..256 would take any 8-bit value as ink.
        EXPECT_EQ(AOP_LetBlockBeTwoValue(page.data(), kWidth, kHeight, bits, kWidth * 2, 1, 0, 0,
                                         kWidth - 1, kHeight - 1, &pointer, -1, 256,
                                         AOP_NORMAL_PASS),
                  AOP_BLOCK_DROPPED);
        EXPECT_EQ(CountValue(canvas, 0), AOP_CANVAS_BYTES);
    }
}

TEST(AOPLetBlockBeTwoValue, RefusesBadArguments)
{
    TestPage page(8, 20, 20, 0);
    Canvas canvas;
    // The 4 x 4 corner, 16 samples, is left as kInk by every refused call, as the final count
    // checks.
    canvas.Fill(0, 0, 3, 3);
    uint8_t* pointer = canvas.bytes.data();
    uint8_t* none = nullptr;
    // A null page, a null pointer address, a null canvas pointer, and steps 0 and -1 are each
    // refused with AOP_BLOCK_DROPPED.
    EXPECT_EQ(AOP_LetBlockBeTwoValue(nullptr, 20, 20, 8, 20, 1, 0, 0, 19, 19, &pointer, -1, 256, 0),
              AOP_BLOCK_DROPPED);
    EXPECT_EQ(
        AOP_LetBlockBeTwoValue(page.data(), 20, 20, 8, 20, 1, 0, 0, 19, 19, nullptr, -1, 256, 0),
        AOP_BLOCK_DROPPED);
    EXPECT_EQ(
        AOP_LetBlockBeTwoValue(page.data(), 20, 20, 8, 20, 1, 0, 0, 19, 19, &none, -1, 256, 0),
        AOP_BLOCK_DROPPED);
    for (const int32_t step : {0, -1})
        EXPECT_EQ(AOP_LetBlockBeTwoValue(page.data(), 20, 20, 8, 20, step, 0, 0, 19, 19, &pointer,
                                         -1, 256, 0),
                  AOP_BLOCK_DROPPED);
    EXPECT_EQ(CountValue(canvas, kInk), 16);
}

}  // namespace
