// Despeckle: the window count against a direct count of every clipped
// window, the cases worked by hand (dots, a plus, a line's shortened
// ends), the bit sense, pad bits, output placement, tiny pages with wide
// windows, and the exported call's checks and mappings.
#include "AllocatorHooks.h"
#include "TestPage.h"

#include "blankpage/BlankPage.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// A page held as one flag a pixel: true for black.
struct Grid {
    // Pixels are stored row by row; at and set index y * width + x and do not check bounds, so
    // callers keep x below width and y below height.
    uint32_t width = 0, height = 0;
    std::vector<bool> black;
    Grid(uint32_t w, uint32_t h) : width(w), height(h), black(size_t{w} * h, false) {}
    bool at(uint32_t x, uint32_t y) const { return black[size_t{y} * width + x]; }
    void set(uint32_t x, uint32_t y) { black[size_t{y} * width + x] = true; }
    size_t count() const
    {
        size_t n = 0;
        for (bool b : black)
            n += b;
        return n;
    }
};

// Each packed row is rounded up to whole bytes: width 13 gives 2 bytes with 3 pad bits, and width
// 1001 gives 126.
uint32_t RowBytes(uint32_t width)
{
    return (width + 7) / 8;
}

// Packed rows; zeroIsBlack chooses the bit of a black pixel; pad bits
// `pad`.
std::vector<uint8_t> Pack(const Grid& g, bool zeroIsBlack, bool pad = false)
{
    // Bits are packed most significant first (0x80 >> x % 8). A black pixel packs to bit 0 when
    // zeroIsBlack is true and to bit 1 otherwise. Every bit past the width takes the `pad` value.
    const uint32_t rb = RowBytes(g.width);
    std::vector<uint8_t> bytes(size_t{rb} * g.height, 0);
    for (uint32_t y = 0; y < g.height; ++y)
        for (uint32_t x = 0; x < rb * 8; ++x) {
            const bool bit = x < g.width ? (g.at(x, y) != zeroIsBlack) : pad;
            if (bit)
                bytes[size_t{y} * rb + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    return bytes;
}

// The output read back (0 for black), with its pad bits checked clear.
Grid Unpack(const uint8_t* bytes, uint32_t width, uint32_t height)
{
    Grid g(width, height);
    const uint32_t rb = RowBytes(width);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < rb * 8; ++x) {
            // The output is read most significant bit first. A clear bit is taken as black
            // whatever sense the source was packed in, and any set bit past the width fails the
            // test.
            const bool bit = (bytes[size_t{y} * rb + x / 8] >> (7 - x % 8)) & 1;
            if (x >= width)
                EXPECT_FALSE(bit) << "pad bit at " << x << ", row " << y;
            else if (!bit)
                g.set(x, y);
        }
    return g;
}

// Every clipped window counted directly.
Grid Reference(const Grid& in, int r, int dots)
{
    // The window is clipped to the page and counts the centre pixel itself. A black pixel whose
    // window holds at most `dots` black pixels turns white, and white pixels never change. For
    // example, a lone pixel with r 1 and dots 1 counts 1 and is cleared.
    Grid out = in;
    const int w = static_cast<int>(in.width), h = static_cast<int>(in.height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int t = 0;
            for (int yy = std::max(0, y - r); yy <= std::min(h - 1, y + r); ++yy)
                for (int xx = std::max(0, x - r); xx <= std::min(w - 1, x + r); ++xx)
                    t += in.at(static_cast<uint32_t>(xx), static_cast<uint32_t>(yy));
            if (t <= dots)
                out.black[static_cast<size_t>(y) * in.width + static_cast<size_t>(x)] = false;
        }
    return out;
}

// noiseRemoval into a new block; the result read back.
Grid Despeckle(const Grid& in, uint8_t r, uint8_t dots, bool zeroIsBlack = true)
{
    // The packed copy of the source is kept so the check below can confirm that noiseRemoval
    // leaves its input bytes unchanged.
    std::vector<uint8_t> src = Pack(in, zeroIsBlack);
    const std::vector<uint8_t> before = src;
    void* out = nullptr;
    EXPECT_EQ(noiseRemoval(src.data(), &out, in.width, in.height, r, dots, 'b', zeroIsBlack), 0);
    EXPECT_EQ(src, before) << "the source is read only";
    // A null output block gives an empty grid, so the comparisons in the calling test fail instead
    // of reading through a null pointer.
    Grid g = out == nullptr ? Grid(0, 0) : Unpack(static_cast<uint8_t*>(out), in.width, in.height);
    FreeMemory(out);
    return g;
}

Grid RandomSpecks(uint32_t w, uint32_t h, unsigned seed, int percent)
{
    Grid g(w, h);
    // The fixed seed makes every page repeatable. Each pixel is black with roughly `percent` in
    // 100 odds.
    std::mt19937 gen(seed);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            if (static_cast<int>(gen() % 100) < percent)
                g.set(x, y);
    return g;
}

TEST(NoiseRemoval, MatchesADirectCountOfEveryWindow)
{
    struct Case {
        uint32_t w, h;
        uint8_t r, dots;
        int percent;
    };
    // Windows inside the page, as wide as it, and wider than it.
    const Case cases[] = {{37, 23, 1, 2, 10}, {64, 40, 2, 4, 15}, {29, 31, 3, 8, 30},
                          {13, 9, 4, 20, 50}, {7, 5, 7, 10, 40},  {3, 2, 255, 2, 50},
                          {50, 3, 2, 5, 35},  {1, 40, 3, 1, 20},  {40, 1, 0, 0, 50}};
    for (const Case& c : cases) {
        // The seed is derived from the page size, so each case draws a different but repeatable
        // page.
        const Grid in = RandomSpecks(c.w, c.h, c.w * 31 + c.h, c.percent);
        const Grid out = Despeckle(in, c.r, c.dots);
        EXPECT_EQ(out.black, Reference(in, c.r, c.dots).black)
            << c.w << " x " << c.h << " r " << int{c.r} << " d " << int{c.dots};
    }
}

TEST(NoiseRemoval, DotsPlusAndLineWorkedByHand)
{
    Grid in(80, 40);
    // A 2 x 2 dot, a plus of five pixels, a line of 50 pixels, far apart.
    for (uint32_t y = 5; y < 7; ++y)
        for (uint32_t x = 5; x < 7; ++x)
            in.set(x, y);
    in.set(30, 6);
    in.set(29, 6);
    in.set(31, 6);
    in.set(30, 5);
    in.set(30, 7);
    for (uint32_t x = 10; x < 60; ++x)
        in.set(x, 30);

    // With r 2 the windows are 5 x 5. The 2 x 2 dot's windows hold 4 black pixels, which is not
    // above 4, so the dot is cleared. Every plus pixel's window holds all five, so the plus stays.
    // On the line, x 10 sees 10..12 (3 pixels) and x 11 sees 10..13 (4), so both go. x 12 sees
    // 10..14 (5) and stays, and the right end works out the same way.
    const Grid out = Despeckle(in, 2, 4);
    EXPECT_FALSE(out.at(5, 5) || out.at(6, 5) || out.at(5, 6) || out.at(6, 6));
    for (auto [x, y] : {std::pair{30, 6}, {29, 6}, {31, 6}, {30, 5}, {30, 7}})
        EXPECT_TRUE(out.at(x, y)) << x << "," << y;
    // Windows of 3 and 4 pixels at each end of the line.
    for (uint32_t x = 10; x < 60; ++x)
        EXPECT_EQ(out.at(x, 30), x >= 12 && x < 58) << x;
    EXPECT_EQ(out.count(), 5u + 46u);
}

TEST(NoiseRemoval, NoDotsChangesNothingAndRatioZeroClearsEveryBlackPixel)
{
    const Grid in = RandomSpecks(45, 17, 7, 40);
    // A black pixel always counts itself, so its total is at least 1 and never reaches dots 0.
    // Nothing can change.
    EXPECT_EQ(Despeckle(in, 3, 0).black, in.black);
    // With r 0 the window is the pixel alone. Its count of 1 is never above 1, so every black
    // pixel turns white.
    EXPECT_EQ(Despeckle(in, 0, 1).count(), 0u);
}

TEST(NoiseRemoval, SetBitsAsBlackComeBackWithZeroForBlack)
{
    Grid in(13, 4);  // rows of two bytes, three pad bits
    for (uint32_t x = 0; x < 13; ++x)
        in.set(x, 1);
    in.set(12, 3);
    // A set bit is black in the source: the line stays, the lone pixel
    // goes, and the output's black is a clear bit.
    const Grid out = Despeckle(in, 1, 1, false);
    Grid expected(13, 4);
    for (uint32_t x = 0; x < 13; ++x)
        expected.set(x, 1);
    EXPECT_EQ(out.black, expected.black);
}

TEST(NoiseRemoval, PadBitsOfTheSourceAreNotPixels)
{
    const Grid in = RandomSpecks(13, 6, 3, 30);
    // The three pad bits of every row are set. The output must still match the reference, which
    // counts only the 13 real columns.
    std::vector<uint8_t> src = Pack(in, true, true);  // pad bits set
    void* out = nullptr;
    ASSERT_EQ(noiseRemoval(src.data(), &out, 13, 6, 1, 2, 'b', 1), 0);
    EXPECT_EQ(Unpack(static_cast<uint8_t*>(out), 13, 6).black, Reference(in, 1, 2).black);
    FreeMemory(out);
}

class NoiseRemovalBlocks : public FailingAllocator {};

TEST_F(NoiseRemovalBlocks, InPlaceEqualsANewBlockAndAShortBlockIsGrown)
{
    const Grid in = RandomSpecks(21, 11, 5, 25);
    const std::vector<uint8_t> expected = Pack(Reference(in, 1, 3), true);

    std::vector<uint8_t> page = Pack(in, true);
    // When the output pointer already holds the source block, the result is written back into
    // `page` and the pointer stays where it was.
    void* out = page.data();
    ASSERT_EQ(noiseRemoval(page.data(), &out, 21, 11, 1, 3, 'b', 1), 0);
    EXPECT_EQ(out, page.data());
    EXPECT_EQ(page, expected);

    page = Pack(in, true);
    // A 4-byte block is far short of the 33 bytes that 11 rows of 3 bytes need, so noiseRemoval
    // must grow it.
    void* small = AllocateMemory(nullptr, 4, 0);
    out = small;
    ASSERT_EQ(noiseRemoval(page.data(), &out, 21, 11, 1, 3, 'b', 1), 0);
    EXPECT_NE(out, small);  // the hooks move every growth
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(out),
                                   static_cast<uint8_t*>(out) + expected.size()),
              expected);
    FreeMemory(out);
    EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(NoiseRemovalBlocks, OtherModesAndFailedBlocks)
{
    std::vector<uint8_t> page(2 * 5, 0xFF);
    void* out = nullptr;
    // An unknown mode returns -4 before any block is requested and leaves the output pointer null.
    EXPECT_EQ(noiseRemoval(page.data(), &out, 16, 5, 1, 1, 'a', 1), -4);
    EXPECT_EQ(Allocations(), 0);
    EXPECT_EQ(out, nullptr);

    // U, R, the column counts, then the output block.
    for (int n = 1; n <= 4; ++n) {
        // Whichever request fails, the call returns -2, leaves the pointer null and frees every
        // block it had already taken.
        FailAllocation(n);
        void* keep = nullptr;
        EXPECT_EQ(noiseRemoval(page.data(), &keep, 16, 5, 1, 1, 'b', 1), -2) << n;
        EXPECT_EQ(keep, nullptr);
        EXPECT_EQ(LiveBlocks(), 0u);
    }
}

TEST(NoiseRemoval, TinyPagesWithWideWindows)
{
    Grid one(1, 1);
    one.set(0, 0);
    // The single pixel's window counts 1 however wide r is. It is kept for dots 0 and cleared for
    // dots 1.
    EXPECT_EQ(Despeckle(one, 7, 0).count(), 1u);
    EXPECT_EQ(Despeckle(one, 7, 1).count(), 0u);
    Grid six(3, 2);
    for (uint32_t x = 0; x < 3; ++x)
        six.set(x, x % 2);
    EXPECT_EQ(Despeckle(six, 255, 2).count(), 3u);  // every window sees all three
    EXPECT_EQ(Despeckle(six, 255, 3).count(), 0u);
}

// The exported call.
struct DespeckleCall {
    LF_MSG msg = 0;
    // The status starts at a value no call returns, so each test can see that it was written.
    LF_STATUS status = 12345;
};

NIDATA BWRecord(uint32_t width, uint32_t height)
{
    NIDATA ni = lftest::MakePageRecord(1, width, height, 300);
    // Ratio 1 and one dot match the Reference(in, 1, 1) used below.
    ni.OutImage.Noise.ratio = 1;
    ni.OutImage.Noise.dotsNumber = 1;
    ni.OutImage.Noise.isZeroBlack = 1;
    return ni;
}

TEST(DoDespeckleCall, WritesTheRowLengthAndSizeAndDespeckles)
{
    NIDATA ni = BWRecord(1001, 3);
    ni.InImage.BytesPerLine = 0;  // packed rows of (Pixel + 7) / 8 bytes
    Grid in(1001, 3);
    in.set(500, 1);
    for (uint32_t x = 0; x < 1001; ++x)
        in.set(x, 2);
    std::vector<uint8_t> page = Pack(in, true);
    void* out = nullptr;
    DespeckleCall c;
    c.msg = DoDespeckle(page.data(), &out, &ni, nullptr, &c.status);
    EXPECT_EQ(c.msg, ERR_SUCCESS);
    EXPECT_EQ(c.status, SS_SUCCESS);
    // The output row length comes from the width: (1001 + 7) / 8 = 126.
    EXPECT_EQ(+ni.OutImage.BW.BytesPerLine, 126);
    EXPECT_EQ(+ni.OutImage.ImageWidth, 1001u);
    EXPECT_EQ(+ni.OutImage.ImageHeight, 3u);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(Unpack(static_cast<uint8_t*>(out), 1001, 3).black, Reference(in, 1, 1).black);
    FreeMemory(out);
}

TEST(DoDespeckleCall, RefusedArguments)
{
    std::vector<uint8_t> page(2 * 4, 0xFF);
    struct Case {
        const char* what;
        bool source, destination, record;
        uint8_t scanMode;
        LF_MSG msg;
        LF_STATUS status;
    };
    const Case cases[] = {
        {"grey mode", true, true, true, 2, ERR_BADVALUE, SS_BITSUNSUPPORTED},
        {"black and white with a high bit", true, true, true, 0x81, ERR_BADVALUE,
         SS_BITSUNSUPPORTED},
        {"no source", false, true, true, 1, ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER},
        {"no output pointer", true, false, true, 1, ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER},
        {"no record", true, true, false, 1, ERR_BADVALUE, SS_BADNIDATA},
    };
    for (const Case& c : cases) {
        NIDATA ni = BWRecord(16, 4);
        ni.InImage.ScanMode = c.scanMode;
        // The width is preset to 77 so each refused call can be seen to leave the output record
        // untouched.
        ni.OutImage.ImageWidth = 77;
        void* out = nullptr;
        LF_STATUS status = 12345;
        EXPECT_EQ(DoDespeckle(c.source ? page.data() : nullptr, c.destination ? &out : nullptr,
                              c.record ? &ni : nullptr, nullptr, &status),
                  c.msg)
            << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
        EXPECT_EQ(+ni.OutImage.ImageWidth, 77u) << c.what;
    }
    // Mode 0 is black and white too; no status pointer is accepted.
    NIDATA ni = BWRecord(16, 4);
    ni.InImage.ScanMode = 0;
    void* out = nullptr;
    // Passing a null status pointer still succeeds, and the block it returns is freed.
    EXPECT_EQ(DoDespeckle(page.data(), &out, &ni, nullptr, nullptr), ERR_SUCCESS);
    FreeMemory(out);
}

class DoDespeckleMemory : public FailingAllocator {};

TEST_F(DoDespeckleMemory, AFailedBlockIsLowMemory)
{
    std::vector<uint8_t> page(2 * 4, 0xF0);
    for (int n = 1; n <= 3; ++n) {
        NIDATA ni = BWRecord(16, 4);
        FailAllocation(n);
        void* out = nullptr;
        LF_STATUS status = 0;
        // Any of the first three failed requests maps to ERR_LOWMEMORY with SS_LOWMEMORY. The
        // output pointer stays null and no block is left live.
        EXPECT_EQ(DoDespeckle(page.data(), &out, &ni, nullptr, &status), ERR_LOWMEMORY) << n;
        EXPECT_EQ(status, SS_LOWMEMORY);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(+ni.OutImage.BW.BytesPerLine, 2);  // set whatever the module returned
        EXPECT_EQ(LiveBlocks(), 0u);
    }
}

}  // namespace
