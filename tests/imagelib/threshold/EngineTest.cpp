// The engine end to end through lThreshold, and its own rules: page
// statistics, cliff marks, page level and band choice.
#include "threshold/Histogram.h"
#include "threshold/Threshold.h"

#include "frame/PublicDefaults.h"
#include "lumenforge.h"

#include "AllocatorHooks.h"
#include "TestPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Calling GetIPDefaultSetting with null and zero arguments is what lets a zero DyThreshold take
// the default of 20, as ZeroDyThresholdTakesTheProductDefault shows. The setting lives in the
// process rather than in the page record, which is why tests call this first.
void ResetDefaults() { GetIPDefaultSetting(nullptr, nullptr, 0, nullptr); }

// A page as the backend hands it over for line art.
struct EnginePage {
    NIDATA ni{};
    Bytes pixels;
    // pixels holds width * height * bits/8 packed bytes, every one equal to fill.
    EnginePage(uint32_t width, uint32_t height, int bits, uint16_t xRes, uint8_t fill = 255)
        : ni(lftest::MakePageRecord(static_cast<uint8_t>(bits), width, height, xRes)),
          pixels(size_t(width) * height * (bits / 8), fill)
    {
        // Line-art output with DyThreshold 20 and BWThreshold 128. The output row is width / 8
        // bytes, truncated, so the last width % 8 pixels get no bits unless a test widens the row.
        ni.OutImage.OutMode = 1;
        ni.OutImage.BW.Mode = 1;
        ni.OutImage.BW.DyThreshold = 20;
        ni.OutImage.BW.BWThreshold = 128;
        ni.OutImage.BW.BytesPerLine = static_cast<uint16_t>(width / 8);
    }
    void Set(uint32_t x, uint32_t y, uint8_t v)
    {
        // Writes v to every channel, so a 24-bit page is gray held in colour form.
        const int n = ni.InImage.BitsPerPixel / 8;
        for (int i = 0; i < n; ++i)
            pixels[(size_t(y) * ni.InImage.Pixel + x) * n + i] = v;
    }
    void Rect(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint8_t v)
    {
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x)
                Set(x, y, v);
    }
    // Text-like strokes on paper: dark bars of several sizes.
    void Strokes(uint32_t seed)
    {
        // Seeded mt19937, so a given seed always gives the same page: 40 dark bars of 1 to 12
        // pixels each way with values 0..119, cut at the right and bottom edges. Then 0..8 of
        // noise is added to every byte, capped at 255.
        std::mt19937 random(seed);
        const uint32_t w = ni.InImage.Pixel, h = ni.InImage.Line;
        for (int i = 0; i < 40; ++i) {
            const uint32_t x = random() % w, y = random() % h;
            const uint32_t x1 = x + 1 + random() % 12, y1 = y + 1 + random() % 12;
            Rect(x, y, std::min(w, x1), std::min(h, y1), static_cast<uint8_t>(random() % 120));
        }
        for (auto& p : pixels)
            p = static_cast<uint8_t>(std::min<int>(255, p + random() % 9));
    }
};

// One-bit output of a page, white is 1.
struct Binarised {
    LF_MSG msg;
    LF_STATUS status;
    Bytes bits;
};

Binarised Separate(EnginePage page)
{
    // The page is taken by value, so the caller's pixels are never touched. The output starts as
    // 0xA5 and the status as 12345, so a call that writes nothing shows.
    Binarised out{};
    out.bits.assign(size_t(page.ni.InImage.Line) * page.ni.OutImage.BW.BytesPerLine, 0xA5);
    void* des = out.bits.data();
    out.status = 12345;
    out.msg = lThreshold(page.pixels.data(), &des, &page.ni, nullptr, &out.status);
    return out;
}

Binarised InPlace(EnginePage page)
{
    Binarised out{};
    // Source and destination are the same buffer; afterwards its first Line * BytesPerLine bytes
    // are the one-bit page.
    void* des = page.pixels.data();
    out.status = 12345;
    out.msg = lThreshold(page.pixels.data(), &des, &page.ni, nullptr, &out.status);
    out.bits.assign(page.pixels.begin(),
                    page.pixels.begin() + size_t(page.ni.InImage.Line) * page.ni.OutImage.BW.BytesPerLine);
    return out;
}

bool White(const Binarised& b, const EnginePage& p, uint32_t x, uint32_t y)
{
    const size_t bpl = p.ni.OutImage.BW.BytesPerLine;
    // Bits are most significant first: pixel x is bit 7 - x % 8 of byte x / 8 in row y.
    return (b.bits[y * bpl + x / 8] >> (7 - x % 8)) & 1;
}

TEST(lThreshold, RefusesWhatItCannotConvert)
{
    ResetDefaults();
    struct Case {
        const char* name;
        void (*spoil)(EnginePage&, void*&, NIDATA*&, void*&);
        LF_MSG msg;
        LF_STATUS status;
    };
    // Each case spoils one input. The checks after the call require that no byte of the output, or
    // of the 16 x 8 page of 40, has changed.
    const Case cases[] = {
        {"NoSource", [](EnginePage&, void*&, NIDATA*&, void*& src) { src = nullptr; },
         ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER},
        {"NoDestination", [](EnginePage&, void*& des, NIDATA*&, void*&) { des = nullptr; },
         ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER},
        {"NoRecord", [](EnginePage&, void*&, NIDATA*& ni, void*&) { ni = nullptr; }, ERR_BADVALUE,
         SS_BADNIDATA},
        {"BlackAndWhite", [](EnginePage& p, void*&, NIDATA*&, void*&) { p.ni.InImage.ScanMode = 1; },
         ERR_BADVALUE, SS_BADSCANMODE},
        {"NoMode", [](EnginePage& p, void*&, NIDATA*&, void*&) { p.ni.InImage.ScanMode = 0x80; },
         ERR_BADVALUE, SS_BADSCANMODE},
        {"SixteenBits", [](EnginePage& p, void*&, NIDATA*&, void*&) { p.ni.InImage.BitsPerPixel = 16; },
         ERR_BADVALUE, SS_BITSUNSUPPORTED},
        {"NoWidth", [](EnginePage& p, void*&, NIDATA*&, void*&) { p.ni.InImage.Pixel = 0; },
         ERR_BADVALUE, SS_ILLEGALDATA},
        {"NoHeight", [](EnginePage& p, void*&, NIDATA*&, void*&) { p.ni.InImage.Line = 0; },
         ERR_BADVALUE, SS_ILLEGALDATA},
    };
    for (const Case& c : cases) {
        EnginePage page(16, 8, 8, 300, 40);
        Bytes out(16, 0x5A);
        void* des = out.data();
        void* src = page.pixels.data();
        NIDATA* ni = &page.ni;
        c.spoil(page, des, ni, src);
        LF_STATUS status = 1;
        void* desCopy = des;
        // A null destination is passed as a null pointer-to-pointer; otherwise the call gets a
        // copy of des, so it cannot move des itself.
        EXPECT_EQ(lThreshold(src, des ? &desCopy : nullptr, ni, nullptr, &status), c.msg) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(out, Bytes(16, 0x5A)) << c.name;
        EXPECT_EQ(page.pixels, Bytes(128, 40)) << c.name;
    }
}

TEST(lThreshold, WhitePageGivesWhiteBits)
{
    ResetDefaults();
    for (int bits : {8, 24})
        for (uint16_t xRes : {100, 200, 300, 600, 1200}) {
            // 64 x 48 gives 8 bytes a row, so 384 bytes, all of them white, in every resolution
            // band.
            EnginePage page(64, 48, bits, xRes);
            const Binarised out = InPlace(page);
            EXPECT_EQ(out.msg, ERR_SUCCESS);
            EXPECT_EQ(out.status, SS_SUCCESS);
            EXPECT_EQ(out.bits, Bytes(48 * 8, 0xFF)) << bits << " bits, " << xRes << " dpi";
        }
}

TEST(lThreshold, BlackRectangleAt300Dpi)
{
    ResetDefaults();
    for (int bits : {8, 24}) {
        // A 180-pixel square of 20 on paper of 235. Only every third pixel is checked, and the
        // pixels at 54..63 and 236..245 are checked neither way.
        EnginePage page(300, 300, bits, 300, 235);
        page.Rect(60, 60, 240, 240, 20);
        const Binarised out = InPlace(page);
        ASSERT_EQ(out.msg, ERR_SUCCESS);
        for (uint32_t y = 0; y < 300; y += 3)
            for (uint32_t x = 0; x < 296; x += 3) {
                const bool inside = x >= 64 && x < 236 && y >= 64 && y < 236;
                const bool outside = x < 54 || x >= 246 || y < 54 || y >= 246;
                if (inside) {
                    ASSERT_FALSE(White(out, page, x, y)) << x << "," << y;
                }
                if (outside) {
                    ASSERT_TRUE(White(out, page, x, y)) << x << "," << y;
                }
            }
    }
}

TEST(lThreshold, InPlaceEqualsSeparateBuffers)
{
    ResetDefaults();
    uint32_t seed = 1;
    for (int bits : {8, 24})
        for (uint16_t xRes : {150, 300, 600, 1200})
            for (auto [w, h] : {std::pair{64u, 64u}, std::pair{101u, 77u}, std::pair{200u, 160u}}) {
                EnginePage page(w, h, bits, xRes, 230);
                page.Strokes(seed++);
                // Each helper gets its own copy, so the in-place run starts from the same pixels.
                const Binarised separate = Separate(page);
                const Binarised inPlace = InPlace(page);
                ASSERT_EQ(separate.msg, ERR_SUCCESS);
                EXPECT_EQ(separate.bits, inPlace.bits) << bits << " bits " << xRes << " dpi " << w;
                // Guards against the two runs agreeing only because the strokes were lost.
                EXPECT_NE(separate.bits, Bytes(separate.bits.size(), 0xFF)) << "strokes show";
            }
}

TEST(lThreshold, FourthArgumentHasNoEffect)
{
    ResetDefaults();
    EnginePage page(80, 80, 8, 300, 230);
    page.Strokes(5);
    const Binarised plain = Separate(page);
    Bytes out(plain.bits.size());
    void* des = out.data();
    // A non-null fourth argument of -7 must give the same bits as nullptr.
    int32_t junk = -7;
    LF_STATUS status = 0;
    EXPECT_EQ(lThreshold(page.pixels.data(), &des, &page.ni, &junk, &status), ERR_SUCCESS);
    EXPECT_EQ(out, plain.bits);
}

TEST(lThreshold, FillsInBytesPerLineAndGeometry)
{
    ResetDefaults();
    // With width 1001 and BytesPerLine 0, the test expects 1001 / 8 = 125 bytes a row to be filled
    // in, and an output width of 125 * 8 = 1000.
    EnginePage page(1001, 20, 8, 200);
    page.ni.OutImage.BW.BytesPerLine = 0;
    Bytes out(125 * 20);
    void* des = out.data();
    LF_STATUS status = 0;
    ASSERT_EQ(lThreshold(page.pixels.data(), &des, &page.ni, nullptr, &status), ERR_SUCCESS);
    EXPECT_EQ(uint16_t{page.ni.OutImage.BW.BytesPerLine}, 125);
    EXPECT_EQ(uint32_t{page.ni.OutImage.ImageWidth}, 1000u);
    EXPECT_EQ(uint32_t{page.ni.OutImage.ImageHeight}, 20u);
    EXPECT_EQ(page.ni.OutImage.BW.DyThreshold, 20) << "a given threshold is kept";
}

TEST(lThreshold, ZeroDyThresholdTakesTheProductDefault)
{
    // The DyThreshold found after the call becomes the exit code, because the default it takes
    // lives in process state that only a fresh process can show.
    auto run = [] {
        int threshold = -1;
        {
            EnginePage page(32, 32, 8, 200);
            page.ni.OutImage.BW.DyThreshold = 0;
            Bytes out(4 * 32);
            void* des = out.data();
            LF_STATUS status = 0;
            lThreshold(page.pixels.data(), &des, &page.ni, nullptr, &status);
            threshold = page.ni.OutImage.BW.DyThreshold;
        }
        std::exit(threshold);
    };
    // The threadsafe style re-runs the test binary in the child, so no ResetDefaults from earlier
    // tests reaches it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process each
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "") << "no reset yet: still 0";
    EXPECT_EXIT((ResetDefaults(), run()), ::testing::ExitedWithCode(20), "");
}

TEST(lThreshold, AllocationFailureLeavesTheDestination)
{
    using lftest::AllocatorHooks;
    ResetDefaults();
    // A colour page and a bright gray page, each tried first with separate buffers and then in
    // place.
    EnginePage colour(120, 90, 24, 300, 200);
    colour.Strokes(9);
    EnginePage gray(120, 90, 8, 300, 230);  // a bright page: its own gray image
    gray.Strokes(10);
    lftest::ScopedAllocatorHooks hooks;
    ASSERT_TRUE(hooks.installed());
    for (EnginePage* page : {&colour, &gray}) {
        // With FailRequest(1) set before each call, the test expects ERR_LOWMEMORY, an untouched
        // destination and no block left live.
        AllocatorHooks::FailRequest(1);
        const Binarised out = Separate(*page);
        EXPECT_EQ(out.msg, ERR_LOWMEMORY);
        EXPECT_EQ(out.status, SS_LOWMEMORY);
        EXPECT_EQ(out.bits, Bytes(out.bits.size(), 0xA5));
        AllocatorHooks::FailRequest(1);
        const Binarised inPlace = InPlace(*page);
        EXPECT_EQ(inPlace.msg, ERR_LOWMEMORY);
        // page->pixels is still the original because InPlace works on a copy, so equality means
        // the failed call wrote nothing over its own source.
        EXPECT_TRUE(std::equal(inPlace.bits.begin(), inPlace.bits.end(), page->pixels.begin()));
        EXPECT_EQ(AllocatorHooks::LiveBlocks(), 0u);

        // After FailRequest(0) both calls succeed, and a difference of 2 requests means each
        // successful call makes exactly one.
        AllocatorHooks::FailRequest(0);
        const int before = AllocatorHooks::Requests();
        EXPECT_EQ(Separate(*page).msg, ERR_SUCCESS);
        EXPECT_EQ(InPlace(*page).msg, ERR_SUCCESS);
        EXPECT_EQ(AllocatorHooks::Requests() - before, 2) << "one working block a call";
        EXPECT_EQ(AllocatorHooks::LiveBlocks(), 0u) << "every block released";
    }
}

// Small pages in every band and depth, with exact-size buffers: nothing
// read or written outside them (ASan), white bits where the page is white.
TEST(lThreshold, SmallPagesStayInsideTheirBuffers)
{
    ResetDefaults();
    std::mt19937 random(3);
    for (int bits : {8, 24})
        for (uint16_t xRes : {200, 300, 600, 900})
            for (uint32_t w = 1; w <= 24; ++w)
                for (uint32_t h : {1u, 2u, 3u, 5u, 9u, 17u, 40u}) {
                    EnginePage page(w, h, bits, xRes, 230);
                    for (auto& p : page.pixels)
                        p = random() % 4 ? 230 : static_cast<uint8_t>(random() % 60);
                    // Rounded up here, unlike the EnginePage default, so every pixel has a bit and
                    // the exact-size output holds (w + 7) / 8 * h bytes.
                    page.ni.OutImage.BW.BytesPerLine = static_cast<uint16_t>((w + 7) / 8);
                    const Binarised out = Separate(page);
                    ASSERT_EQ(out.msg, ERR_SUCCESS) << w << "x" << h;
                    // The page is its own output block when it holds enough bytes.
                    if (page.pixels.size() >= out.bits.size()) {
                        EXPECT_EQ(InPlace(page).bits, out.bits) << w << "x" << h;
                    }
                }
}

TEST(Engine, NarrowTallPageWithMarks)
{
    // 4 x 40 at 200 dpi: two blocks a row, cliff marks in every row.
    ResetDefaults();
    EnginePage page(4, 40, 8, 200, 230);
    // One dark pixel a row, stepping across the four columns.
    for (uint32_t y = 0; y < 40; ++y)
        page.Set(y % 4, y, 10);
    // One output byte a row: the four pixels are its high nibble and the low nibble is padding.
    page.ni.OutImage.BW.BytesPerLine = 1;
    const Binarised out = Separate(page);
    ASSERT_EQ(out.msg, ERR_SUCCESS);
    // Every row is compared with an all-white high nibble whose low nibble is taken from row 0, so
    // the padding bits do not by themselves decide the check.
    EXPECT_NE(out.bits, Bytes(40, 0xF0 | out.bits[0])) << "the strokes show";
    EXPECT_EQ(InPlace(page).bits, out.bits);
}

// The page's pixels in rows `stride` bytes apart, the padding black: a
// reader that steps by the packed row takes it for pixels.
Bytes Padded(const EnginePage& page, uint32_t stride)
{
    // row is the packed row in bytes. Each row is copied to y * stride, and the stride - row bytes
    // after it stay 0, which is black.
    const size_t row = size_t(page.ni.InImage.Pixel) * (page.ni.InImage.BitsPerPixel / 8);
    Bytes padded(size_t(stride) * page.ni.InImage.Line, 0);
    for (size_t y = 0; y < page.ni.InImage.Line; ++y)
        std::copy_n(page.pixels.begin() + y * row, row, padded.begin() + y * stride);
    return padded;
}

// Rows BytesPerLine apart give the packed page's bits, in every band, on
// a bright gray page (read in place of its gray image) and a darker one
// (toned); a BytesPerLine of 0 means packed rows, one short of the pixels
// is refused.
TEST(Engine, StepsByBytesPerLine)
{
    ResetDefaults();
    for (int bits : {8, 24})
        for (uint16_t xRes : {200, 300, 600, 900})
            for (uint8_t paper : {230, 150}) {
                EnginePage page(101, 77, bits, xRes, paper);
                page.Strokes(xRes + bits + paper);
                const Binarised packed = Separate(page);
                ASSERT_EQ(packed.msg, ERR_SUCCESS);
                // The packed row in bytes: 101 for gray and 303 for colour.
                const uint32_t row = 101 * uint32_t(bits / 8);
                EnginePage loose = page;
                loose.ni.InImage.BytesPerLine = 0;
                EXPECT_EQ(Separate(loose).bits, packed.bits)
                    << bits << " bits, " << xRes << " dpi, BytesPerLine 0";
                EnginePage tight = page;
                tight.ni.InImage.BytesPerLine = row - 1;
                const Binarised refused = Separate(tight);
                EXPECT_EQ(refused.msg, ERR_BADVALUE) << bits << " bits, " << xRes << " dpi";
                EXPECT_EQ(refused.status, SS_ILLEGALDATA) << bits << " bits, " << xRes << " dpi";
                EnginePage padded = page;
                padded.ni.InImage.BytesPerLine = row + 5;
                // The pixels are replaced too, so the buffer really holds Line rows of row + 5
                // bytes for both helpers to step over.
                padded.pixels = Padded(page, row + 5);
                EXPECT_EQ(Separate(padded).bits, packed.bits)
                    << bits << " bits, " << xRes << " dpi";
                EXPECT_EQ(InPlace(padded).bits, packed.bits) << bits << " bits, " << xRes << " dpi";
            }
}

TEST(GetMean, SumsInSixtyFourBits)
{
    // 17 million white bytes: their sum passes 2^32.
    const Bytes page(4250u * 4000u, 255);
    uint8_t mean = 0, light = 0;
    // 4250 * 4000 * 255 = 4,335,000,000, above 2^32 = 4,294,967,296, so a 32-bit sum would wrap
    // and spoil the mean.
    GetMean(page.data(), 4250, 4000, 4250, &mean, &light);
    EXPECT_EQ(mean, 255);
    EXPECT_EQ(light, 1);
}

TEST(GetMean, LightPageFlagAndColourBytes)
{
    Bytes page(100, 200);
    page[3] = 95;  // one dark byte of 100: still light
    uint8_t mean = 0, light = 0;
    GetMean(page.data(), 10, 10, 10, &mean, &light);
    EXPECT_EQ(light, 1);
    // A second dark byte, 0, clears the light flag; the mean is the truncated (98 * 200 + 95 + 0)
    // / 100 = 196.
    page[4] = 0;
    GetMean(page.data(), 10, 10, 10, &mean, &light);
    EXPECT_EQ(light, 0);
    EXPECT_EQ(mean, (98 * 200 + 95) / 100);
    // A colour page is read as its first width x height bytes.
    Bytes colour(2 * 2 * 3, 0);
    colour[0] = 40, colour[3] = 40;
    // The mean 20 is (40 + 0 + 0 + 40) / 4 over bytes 0..3; rows stepped by the stride of 6 would
    // read bytes 0, 1, 6 and 7 and give 10.
    GetMean(colour.data(), 2, 2, 6, &mean, &light);
    EXPECT_EQ(mean, 20);
}

TEST(Engine, PageLevel)
{
    const struct {
        uint8_t mean, level;
        int q;
    } cases[] = {{200, 60, 128}, {90, 120, 90}, {100, 50, 75}, {255, 0, 127}, {140, 140, 128}};
    for (const auto& c : cases)
        EXPECT_EQ(thrPageLevel(c.mean, c.level), c.q) << int{c.mean} << "/" << int{c.level};
}

struct EdgeCase {
    const char* name;
    Bytes row;          // the reduced row under test (three rows of it above)
    int B;
    Bytes horizontal;   // expected high nibbles of the last row
};

class CliffMarks : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(CliffMarks, HorizontalAndVertical)
{
    const EdgeCase& c = GetParam();
    // W is the row length. The reduced plane is the row three times plus one row of zeros, and
    // marks is W * 4 bytes to match.
    const size_t W = c.row.size();
    // Horizontal: rows 0..2 equal, so no vertical step.
    Bytes reduced, marks(W * 4, 0);
    for (int r = 0; r < 3; ++r)
        reduced.insert(reduced.end(), c.row.begin(), c.row.end());
    reduced.insert(reduced.end(), W, 0);
    // As in ByHand, the planes hold one row more than the height passed, and the marks checked are
    // those of row 2.
    thrMarkCliffs(reduced.data(), marks.data(), W, 3, c.B);
    Bytes last(marks.begin() + 2 * W, marks.begin() + 3 * W);
    EXPECT_EQ(last, c.horizontal);

    // The same profile turned on its side lands in the low nibble.
    Bytes column(W * 3 * 3, 0), columnMarks(W * 3 * 3 + 3, 0);
    for (size_t r = 0; r < W; ++r)
        for (int x = 0; x < 3; ++x)
            column[r * 3 + x] = c.row[r];
    thrMarkCliffs(column.data(), columnMarks.data(), 3, W, c.B);
    // Rows 0 and 1 are skipped. From row 2 on, the middle column's mark must equal the horizontal
    // high nibble shifted down four bits.
    for (size_t r = 2; r < W; ++r)
        EXPECT_EQ(columnMarks[r * 3 + 1], c.horizontal[r] >> 4) << "row " << r;
}

// In every case the mark lands on the darker side of the change: index 3 or 4 when the row falls,
// index 2 when it rises. 0xE0, 0xC0, 0xA0 and 0x80 tell strong from weak and step from ramp. A
// drop of 25 from 200 is not marked, while the same drop from 180 is.
INSTANTIATE_TEST_SUITE_P(
    Steps, CliffMarks,
    ::testing::Values(
        EdgeCase{"StrongStep", {200, 200, 200, 150, 150}, 20, {0, 0, 0, 0xE0, 0}},
        EdgeCase{"StrongRamp", {200, 200, 200, 170, 150}, 20, {0, 0, 0, 0, 0xC0}},
        EdgeCase{"WeakStepBelowPaper", {180, 180, 180, 155, 155}, 20, {0, 0, 0, 0xA0, 0}},
        EdgeCase{"WeakStepOnPaper", {200, 200, 200, 175, 175}, 20, {0, 0, 0, 0, 0}},
        EdgeCase{"WeakRamp", {180, 180, 180, 168, 158}, 20, {0, 0, 0, 0, 0x80}},
        EdgeCase{"BrighterStrongMarksTheLeft", {100, 100, 100, 150, 150}, 20, {0, 0, 0xE0, 0, 0}},
        EdgeCase{"BrighterWeakMarksTheLeft", {100, 100, 100, 125, 125}, 20, {0, 0, 0xA0, 0, 0}},
        EdgeCase{"BrighterRampMarksTwoLeft", {100, 100, 100, 112, 125}, 20,
                 {0, 0, 0x80, 0, 0}},
        EdgeCase{"Flat", {90, 90, 90, 90, 90}, 20, {0, 0, 0, 0, 0}}),
    [](const auto& info) { return info.param.name; });

// The engine's band choice against the band's pieces put together by hand.
Bytes ByHand(EnginePage page, int k, LF_REDUCE_FUNC* reduce, LF_RESULT_FUNC* result)
{
    // Rebuilds the band's steps by hand: the page mean, a reduction by block size k (the Ndpi form
    // when no function is given), cliff marks with B = 20 (the DyThreshold EnginePage sets), the
    // noise mode, the result pass, and Gray2BW at 127.
    const uint32_t w = page.ni.InImage.Pixel, h = page.ni.InImage.Line;
    // W and H truncate, and the reduced and mark planes hold one row more than H.
    const uint32_t W = w / k, H = h / k;
    Bytes gray(size_t(w) * h), res(size_t(w) * h, 255), reduced(size_t(W) * (H + 1)),
        marks(size_t(W) * (H + 1));
    uint8_t mean = 0, light = 0;
    GetMean(page.pixels.data(), w, h, w, &mean, &light);
    // level starts at the mean, and the reduce step may change it through the pointer before
    // thrPageLevel combines the two.
    uint8_t level = mean;
    if (reduce != nullptr)
        reduce(gray.data(), page.pixels.data(), reduced.data(), &page.ni, &level, 100, 0);
    else
        ConvertNdpiGamma(gray.data(), page.pixels.data(), reduced.data(), &page.ni, &level, 100, k,
                         0);
    thrMarkCliffs(reduced.data(), marks.data(), W, H, 20);
    const int noise = thrNoiseModeOfMarks(marks.data(), W, H);
    if (result != nullptr)
        result(reduced.data(), marks.data(), res.data(), gray.data(), int(W), int(H), &page.ni,
               thrPageLevel(mean, level), noise, 30);
    else
        ProcessNdpiResult(reduced.data(), marks.data(), res.data(), gray.data(), int(W), int(H),
                          &page.ni, thrPageLevel(mean, level), noise, 30, k);
    // Output rows are w / 8 bytes, matching the BytesPerLine that EnginePage sets.
    Bytes bits(size_t(h) * (w / 8));
    Gray2BW(bits.data(), res.data(), h, int32_t(w), w / 8, 127, 0);
    return bits;
}

TEST(Engine, BandByHorizontalResolution)
{
    ResetDefaults();
    const struct {
        uint16_t xRes;
        int k;
        LF_REDUCE_FUNC* reduce;
        LF_RESULT_FUNC* result;
    } bands[] = {{100, 2, Convert200dpiGamma, Process200dpiResult},
                 {249, 2, Convert200dpiGamma, Process200dpiResult},
                 {250, 3, Convert300dpiGamma, Process300dpiResult},
                 {499, 3, Convert300dpiGamma, Process300dpiResult},
                 {500, 4, Convert600dpiGamma, Process600dpiResult},
                 {899, 4, Convert600dpiGamma, Process600dpiResult},
                 {900, 8, nullptr, nullptr}};
    for (const auto& band : bands) {
        // 240 x 192 divides evenly by 2, 3, 4 and 8.
        EnginePage page(240, 192, 8, band.xRes, 225);
        page.Strokes(band.xRes);
        const Bytes expected = ByHand(page, band.k, band.reduce, band.result);
        EXPECT_EQ(Separate(page).bits, expected) << band.xRes << " dpi";
        // The neighbouring band gives another page, so the match means something.
        const int other = band.k == 8 ? 4 : band.k + 1;
        EXPECT_NE(ByHand(page, other,
                         other == 3 ? Convert300dpiGamma : other == 4 ? Convert600dpiGamma : nullptr,
                         other == 3 ? Process300dpiResult : other == 4 ? Process600dpiResult : nullptr),
                  expected)
            << band.xRes << " dpi";
    }
}

}  // namespace
