// The colour-of-interest detection: the entry's codes and memory
// failures, its steps on built masks and records, and whole drawn pages
// (ink only, and paper included).
#include "background/Background.h"
#include "background/common/BgpColorSpace.h"
#include "background/pipelines/BgpInfoSettings.h"

#include "AllocatorHooks.h"
#include "TestPage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// One call's arguments, the colour-dropout defaults.
struct Call {
    // Colour limit: the Codes cases show 17 refused, and Result's array holds 16 records.
    int32_t maxCount = 5;
    // When false, Detect passes null for the colour array or the count instead of Result's
    // storage.
    bool withColours = true;
    bool withCount = true;
    const void* src = nullptr;
    int32_t bits = 24, width = 0, height = 0, bytesPerLine = 0, xRes = 100, yRes = 100;
    int32_t detectRes = 100, mode = 5, foregroundOnly = 1, performance = 0;
    uint8_t threshold = 128, sensitivity = 10;
    int32_t range = 20, erosion = 0;
    uint8_t* roi = nullptr;
    int32_t roiStride = 0;
    // When false, Detect passes null for the status; Codes expects -4003 then, with the count
    // still written as 0.
    bool withStatus = true;

    // Takes the pixel pointer, bit depth, size, row bytes and both resolutions from the page's
    // InImage header; every other argument keeps the defaults above.
    explicit Call(const lftest::TestPage& page)
        : src(page.data()), bits(page.ni.InImage.BitsPerPixel),
          width(int32_t(page.ni.InImage.Pixel)), height(int32_t(page.ni.InImage.Line)),
          bytesPerLine(int32_t(page.ni.InImage.BytesPerLine)), xRes(page.ni.InImage.XRes),
          yRes(page.ni.InImage.YRes)
    {}
};

struct Result {
    LF_MSG msg;
    LF_STATUS status;
    int32_t count;
    std::array<BGPColorOfInterest, 16> colours;
};

Result Detect(const Call& c)
{
    // Status and count are preset to 12345 and the records zeroed, so a test can tell a value the
    // entry wrote from one it left alone; a zero lLabel in colours[0] means no record was written.
    Result r{};
    r.status = 12345;
    r.count = 12345;
    r.colours.fill(BGPColorOfInterest{});
    // The withCount, withColours and withStatus switches choose between Result's storage and null
    // for the three outputs.
    r.msg = bgpColorDetection(c.withCount ? &r.count : nullptr, c.maxCount,
                              c.withColours ? r.colours.data() : nullptr, c.src, c.bits, c.width,
                              c.height, c.bytesPerLine, c.xRes, c.yRes, c.detectRes, c.mode,
                              c.foregroundOnly, c.performance, c.threshold, c.sensitivity, c.range,
                              c.erosion, c.roi, c.roiStride, c.withStatus ? &r.status : nullptr);
    return r;
}

// A white 24-bit page of black and blue strokes, 100 dpi.
lftest::TestPage StrokedPage(uint32_t width = 160, uint32_t height = 140, uint16_t res = 100,
                             uint8_t bits = 24)
{
    // Arguments as used here: bits, width, height, fill value 255, then resolution.
    lftest::TestPage page(bits, width, height, 255, res);
    // Strokes repeat every 24 rows from y 20 while y + 12 stays above height - 20; at the default
    // 140 rows that gives y = 20, 44, 68 and 92, four pairs of a 3-row coloured band and a 3-row
    // black band 8 rows below, inset 20 pixels from each side.
    for (int32_t y = 20; y + 12 < int32_t(height) - 20; y += 24) {
        // Pages of any other depth get black in place of the blue band, so only a 24-bit page
        // carries colour.
        if (bits == 24)
            page.FillColour({20, y, int32_t(width) - 20, y + 3}, 40, 60, 200);
        else
            page.Fill({20, y, int32_t(width) - 20, y + 3}, 0);
        page.Fill({20, y + 8, int32_t(width) - 20, y + 11}, 0);
    }
    return page;
}

TEST(BgpColorDetection, Codes)
{
    const lftest::TestPage page = StrokedPage();
    // One ROI byte per pixel, zero-filled, in rows of exactly the page width; base() hands every
    // case this mask with stride equal to width.
    Bytes roi(size_t(page.ni.InImage.Pixel) * page.ni.InImage.Line);
    const auto base = [&] {
        Call c(page);
        c.roi = roi.data();
        c.roiStride = c.width;
        return c;
    };

    // No colour asked for: nothing else is looked at.
    {
        // A limit of 0 with no page, no colour array, width -1 and row bytes 0 still answers 0
        // with status and count 0, so this check comes before every argument check below.
        Call c = base();
        c.maxCount = 0;
        c.src = nullptr;
        c.withColours = false;
        c.width = -1;
        c.bytesPerLine = 0;
        const Result r = Detect(c);
        EXPECT_EQ(r.msg, 0);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.count, 0);
    }
    // No status: refused, nothing written.
    {
        // The count reads 0 rather than the preset 12345, so the entry writes the count even when
        // it refuses.
        Call c = base();
        c.withStatus = false;
        const Result r = Detect(c);
        EXPECT_EQ(r.msg, -4003);
        EXPECT_EQ(r.count, 0);
    }

    // Each row starts from base(), makes one change and names the message and status expected, so
    // a row tests only its own argument.
    const struct {
        const char* what;
        void (*change)(Call&);
        LF_MSG msg;
        LF_STATUS status;
    } cases[] = {
        {"no colours", [](Call& c) { c.withColours = false; }, -4003, -1013},
        {"no page", [](Call& c) { c.src = nullptr; }, -4003, -1013},
        {"16 bits", [](Call& c) { c.bits = 16; }, -4002, -1006},
        {"17 colours", [](Call& c) { c.maxCount = 17; }, -4003, -1007},
        {"erosion -1", [](Call& c) { c.erosion = -1; }, -4003, -1007},
        {"mode 6", [](Call& c) { c.mode = 6; }, -4003, -1007},
        {"mode -1", [](Call& c) { c.mode = -1; }, -4003, -1007},
        {"sensitivity 21", [](Call& c) { c.sensitivity = 21; }, -4003, -1007},
        {"performance 3", [](Call& c) { c.performance = 3; }, -4003, -1007},
        {"detection at 49 dpi", [](Call& c) { c.detectRes = 49; }, -4003, -1007},
        {"300 x 600 dpi",
         [](Call& c) {
             c.xRes = 300;
             c.yRes = 600;
         },
         -4003, -1007},
        {"ROI stride 0 with a mask", [](Call& c) { c.roiStride = 0; }, -4003, -1007},
        {"ROI stride = width, no mask", [](Call& c) { c.roi = nullptr; }, -4003, -1007},
        {"rows too short", [](Call& c) { c.bytesPerLine = 3 * c.width - 1; }, -4003, -1007},
        {"40 dpi", [](Call& c) { c.xRes = c.yRes = 40; }, -4002, -1014},
        {"narrower than an inch", [](Call& c) { c.xRes = c.yRes = 200; }, 0, -1024},
        {"fine", [](Call&) {}, 0, 0},
    };
    // The page is 160 pixels wide, so at 200 dpi it spans 0.8 inch: that row keeps message 0 but
    // carries status -1024; the rows-too-short row passes 479 row bytes for 160 24-bit pixels.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Call c = base();
        k.change(c);
        const Result r = Detect(c);
        EXPECT_EQ(r.msg, k.msg);
        EXPECT_EQ(r.status, k.status);
        // Any nonzero message or status, the status-only case included, must come with a count of
        // 0 rather than the preset.
        if (k.msg != 0 || k.status != 0) {
            EXPECT_EQ(r.count, 0);
        }
    }
}

// Fixture supplying FailAllocation and LiveBlocks for the loop below.
class BgpColorDetectionMemory : public FailingAllocator {};

// Each allocation failing in turn: ERR_LOWMEMORY / SS_LOWMEMORY with no
// record and count 0, nothing left behind; in performance mode 0 a
// failure inside the binarisation answers ERR_UNKNOWN / SS_ILLEGALDATA.
TEST_F(BgpColorDetectionMemory, EachAllocationFailingInTurn)
{
    const lftest::TestPage page = StrokedPage();
    Bytes roi(size_t(page.ni.InImage.Pixel) * page.ni.InImage.Line);
    for (const int32_t performance : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "performance " << performance);
        Call c(page);
        c.performance = performance;
        c.mode = 0;
        c.roi = roi.data();
        c.roiStride = c.width;
        // Blocks alive before the runs; every failing run must come back to this count.
        const size_t live = LiveBlocks();
        int failures = 0, binarisation = 0;
        // n climbs until a run succeeds, which ends the loop once n passes the allocations one
        // detection makes; ASSERT_LT caps the search at 500 runs.
        for (int n = 1;; ++n) {
            FailAllocation(n);
            const Result r = Detect(c);
            // Failure is switched off straight after the call, so only the entry's own allocations
            // are affected.
            FailAllocation(0);
            EXPECT_EQ(LiveBlocks(), live) << "failure " << n;
            if (r.msg == 0) {
                EXPECT_GT(r.count, 0);
                break;
            }
            ++failures;
            EXPECT_EQ(r.count, 0) << "failure " << n;
            // Detect zeroed the records, so a zero lLabel shows no record was written before the
            // failure.
            EXPECT_EQ(r.colours[0].lLabel, 0) << "failure " << n;
            // Only performance mode 0 may answer -4000 with status -1007; every other failure must
            // be -4001 with -1012.
            if (performance == 0 && r.msg == -4000) {
                EXPECT_EQ(r.status, -1007);
                ++binarisation;
            } else {
                EXPECT_EQ(r.msg, -4001) << "failure " << n;
                EXPECT_EQ(r.status, -1012) << "failure " << n;
            }
            ASSERT_LT(n, 500);
        }
        // More than five allocations must be tried per mode, and the -4000 branch must occur in
        // mode 0 and in no other.
        EXPECT_GT(failures, 5);
        EXPECT_EQ(binarisation > 0, performance == 0);
    }
}

// A w x h mask of 0 with 255 in the given rectangles.
Bytes MaskWith(int32_t w, int32_t h, std::initializer_list<std::array<int32_t, 4>> rects)
{
    // Row-major with stride w; each rectangle is {left, top, right, bottom}, right and bottom
    // exclusive.
    Bytes m(size_t(w) * size_t(h), 0);
    for (const auto& r : rects)
        for (int32_t y = r[1]; y < r[3]; ++y)
            for (int32_t x = r[0]; x < r[2]; ++x)
                m[size_t(y) * w + x] = 255;
    return m;
}

TEST(BgpPatternErosion, ThinStrokesGoThickOnesThin)
{
    const int32_t w = 20, h = 16;
    // A vertical and a horizontal stroke one pixel wide, and a stroke three
    // pixels high.
    const Bytes src = MaskWith(w, h, {{{3, 1, 4, 14}}, {{5, 3, 18, 4}}, {{5, 8, 18, 11}}});
    // Filled with 7 so bytes the call leaves unwritten would differ from the expected mask.
    Bytes out(src.size(), 7);
    // One pass: the 1-pixel strokes at x 3 and y 3 vanish, and the 13 x 3 block at x 5..17, y
    // 8..10 loses a pixel on every side, leaving row 9 at x 6..16.
    ASSERT_EQ(bgpPatternErosion(src.data(), out.data(), w, h, w, w, 0, 255, 1), 1);
    const Bytes expected = MaskWith(w, h, {{{6, 9, 17, 10}}});
    EXPECT_EQ(out, expected);

    Bytes copy(src.size(), 7);
    // Zero passes copy the source unchanged into the destination.
    ASSERT_EQ(bgpPatternErosion(src.data(), copy.data(), w, h, w, w, 0, 255, 0), 1);
    EXPECT_EQ(copy, src);

    // In place, two passes: the 3-pixel stroke is gone too.
    Bytes twice = src;
    // Source and destination may be one buffer; the second pass removes the single row the first
    // left.
    ASSERT_EQ(bgpPatternErosion(twice.data(), twice.data(), w, h, w, w, 0, 255, 2), 1);
    EXPECT_EQ(twice, Bytes(src.size(), 0));
    EXPECT_EQ(bgpPatternErosion(nullptr, out.data(), w, h, w, w, 0, 255, 1), -2);
    // A fifth argument of w - 1, below the width, is refused with -2 just as a null source is.
    EXPECT_EQ(bgpPatternErosion(src.data(), out.data(), w, h, w - 1, w, 0, 255, 1), -2);
}

TEST(BgpCheckImageCOI, ColourFamilies)
{
    // For modes 4 to 6 the kept and dropped samples differ in one channel by 35; modes 7 and 8
    // shift several channels.
    const struct {
        int32_t mode;
        std::array<uint8_t, 3> kept, dropped;
    } colour[] = {{4, {200, 150, 150}, {200, 185, 150}},
                  {5, {150, 200, 150}, {150, 200, 185}},
                  {6, {150, 150, 200}, {185, 150, 200}},
                  {7, {100, 100, 121}, {100, 110, 120}},
                  {8, {21, 0, 0}, {20, 20, 20}}};
    for (const auto& c : colour) {
        SCOPED_TRACE(testing::Message() << "lMode " << c.mode);
        // Two 3-byte samples on one row, kept first and dropped second, under a mask of two 255
        // entries.
        const Bytes page = {c.kept[0],    c.kept[1],    c.kept[2],
                            c.dropped[0], c.dropped[1], c.dropped[2]};
        Bytes mask = {255, 255};
        ASSERT_EQ(
            bgpCheckImageCOI(page.data(), mask.data(), 8, 3, 2, 1, 6, 2, 1, 2, c.mode, 0, 255, 20),
            1);
        EXPECT_EQ(mask, (Bytes{255, 0}));
        Bytes all = {255, 255};
        // lMode 3 keeps both samples of every pair.
        ASSERT_EQ(bgpCheckImageCOI(page.data(), all.data(), 8, 3, 2, 1, 6, 2, 1, 2, 3, 0, 255, 20),
                  1);
        EXPECT_EQ(all, (Bytes{255, 255}));
    }
    // A grey page: near-black below the range dropped; families 4 to 7
    // keep nothing (a grey sample has no colour). The page is exactly two
    // samples long, so a read past it shows under ASan.
    for (int32_t mode = 4; mode <= 8; ++mode) {
        SCOPED_TRACE(testing::Message() << "grey, lMode " << mode);
        const std::vector<uint8_t> grey = {21, 20};
        Bytes mask = {255, 255};
        ASSERT_EQ(
            bgpCheckImageCOI(grey.data(), mask.data(), 8, 1, 2, 1, 2, 2, 1, 2, mode, 0, 255, 20),
            1);
        // Only lMode 8 keeps the sample 21, one above the last argument, 20.
        EXPECT_EQ(mask, mode == 8 ? (Bytes{255, 0}) : (Bytes{0, 0}));
    }
    // Samples already clear stay so; no mask works on a temporary one.
    const Bytes red = {200, 150, 150};
    Bytes clear = {0};
    // A mask entry already 0 is never set back, though lMode 4 keeps this red sample under a 255.
    ASSERT_EQ(bgpCheckImageCOI(red.data(), clear.data(), 8, 3, 1, 1, 3, 1, 1, 1, 4, 0, 255, 20), 1);
    EXPECT_EQ(clear[0], 0);
    // With a null mask and zero mask arguments the call still answers 1.
    EXPECT_EQ(bgpCheckImageCOI(red.data(), nullptr, 8, 3, 1, 1, 3, 0, 0, 0, 4, 0, 255, 20), 1);
    // lMode 9 and a last argument of 256 both answer -2.
    EXPECT_EQ(bgpCheckImageCOI(red.data(), clear.data(), 8, 3, 1, 1, 3, 1, 1, 1, 9, 0, 255, 20),
              -2);
    EXPECT_EQ(bgpCheckImageCOI(red.data(), clear.data(), 8, 3, 1, 1, 3, 1, 1, 1, 4, 0, 255, 256),
              -2);
}

BGPCOIRecord Record(int32_t label, int32_t area, int32_t l, int32_t c1, int32_t c2)
{
    // lGroup equals the label so each record leads its own group; the RGB fields stay zero, and
    // bgpSetColor fills them.
    BGPCOIRecord r{};
    r.lValid = 1;
    r.lLabel = label;
    r.lGroup = label;
    r.lAreaPercent = area;
    r.lL = l;
    r.lC1 = c1;
    r.lC2 = c2;
    return r;
}

TEST(BgpSetColor, LargestFirstAtMostTheLimit)
{
    // Positions 1 to 6 are used and position 0 stays empty, matching the count of 6 passed below.
    BGPCOIRecord records[kBgpRecordArraySize] = {};
    // Areas 10, 30, 10, -1, 40, 5 at positions 1..6.
    const int32_t areas[] = {10, 30, 10, -1, 40, 5};
    for (int32_t i = 1; i <= 6; ++i)
        records[i] = Record(i, areas[i - 1], 100, 128, 128);
    // out[0].lR is expected 0 although the conversion gives -1.
    records[5] = Record(5, 40, 85, 0, 64);  // converts to (-1, 0, 255)
    BGPCOIRecord out[16] = {};
    int32_t count = -1;
    // Sorted by area 40, 30, 10, 10, 5: the tie at 10 keeps position 1 ahead of 3, and the record
    // with area -1 is skipped.
    ASSERT_EQ(bgpSetColor(6, 16, &count, records, out), 1);
    ASSERT_EQ(count, 5) << "the negative area is never taken";
    const int32_t order[] = {5, 2, 1, 3, 6};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(out[i].lLabel, order[i]) << i;
    EXPECT_EQ(out[0].lR, 0);
    EXPECT_EQ(out[0].lG, 0);
    EXPECT_EQ(out[0].lB, 255);
    // A zero-chroma record (100, 128, 128) converts back to grey 100.
    EXPECT_EQ(out[1].lR, 100);

    // Six usable colours and a limit of five: the five largest.
    records[4].lAreaPercent = 1;
    BGPCOIRecord limited[16] = {};
    ASSERT_EQ(bgpSetColor(6, 5, &count, records, limited), 1);
    ASSERT_EQ(count, 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(limited[i].lLabel, order[i]) << i;

    // A null record array answers -2 and resets count to 0 from its earlier 5.
    EXPECT_EQ(bgpSetColor(6, 5, &count, nullptr, limited), -2);
    EXPECT_EQ(count, 0);
}

TEST(BgpMarkROIColor, LabelsAtTheMappedPosition)
{
    // A 4 x 2 label mask at 50 dpi for an 8 x 4 page at 100 dpi: page
    // pixel x reads label column (2048 + x x 2048) >> 12 = (x + 1) / 2.
    const Bytes label = {1, 2, 255, 0, 3, 0, 2, 1};
    // Prefilled 255, with pixel (0, 0) set to 0 before the call.
    Bytes roi(32, 255);
    roi[0] = 0;
    ASSERT_EQ(bgpMarkROIColor(3, label.data(), 4, 2, 4, 50, roi.data(), 8, 4, 8, 100), 1);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            // Rows map like columns and both clamp to the label mask; x = 3 reads label column 2,
            // the 255 in row 0.
            const int32_t lx = std::min((x + 1) / 2, 3), ly = std::min((y + 1) / 2, 1);
            const uint8_t l = label[size_t(ly) * 4 + lx];
            // A pixel already 0 stays 0, label 0 leaves the ROI's 255, and any other label, 255
            // included, is written.
            const uint8_t expected = (x == 0 && y == 0) ? 0 : (l == 0 ? 255 : l);
            EXPECT_EQ(roi[size_t(y) * 8 + x], expected) << x << "," << y;
        }
    Bytes untouched(32, 255);
    // With 0 as first argument and no labels, the call answers 1 and leaves the ROI as it was.
    EXPECT_EQ(bgpMarkROIColor(0, nullptr, 4, 2, 4, 50, untouched.data(), 8, 4, 8, 100), 1);
    EXPECT_EQ(untouched, Bytes(32, 255));
}

// Near-black ink only (every channel at most 20), performance mode 1 at
// threshold 128: the mask holds exactly the ink, and lMode 5 drops it all.
TEST(BgpColorDetection, NearBlackInkOnlyFindsNoColour)
{
    lftest::TestPage page(24, 240, 200, 255, 100);
    for (int32_t y = 20; y < 180; y += 12) {
        // Both inks stay at or below 20 in every channel; the second stroke moves right by half
        // its row number.
        page.FillColour({20, y, 220, y + 3}, 20, 10, 0);
        page.FillColour({20 + y / 2, y + 5, 30 + y / 2, y + 7}, 5, 20, 15);
    }
    const int32_t w = 240, h = 200;
    // Prefilled 9 so any byte the entry fails to write fails the check.
    Bytes roi(size_t(w) * h, 9);
    Call c(page);
    c.performance = 1;
    c.roi = roi.data();
    c.roiStride = w;
    const Result r = Detect(c);
    EXPECT_EQ(r.msg, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.count, 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = page.data() + size_t(y) * page.ni.InImage.BytesPerLine + 3 * x;
            // Every ink pixel, found by a first byte other than 255, must read 255, and every
            // paper pixel 0.
            ASSERT_EQ(roi[size_t(y) * w + x], p[0] == 255 ? 0 : 255) << x << "," << y;
        }
}

// One erosion pass removes strokes one pixel wide: blue hairlines alone
// give no colour, the same lines three pixels wide give blue.
TEST(BgpColorDetection, ErosionRemovesHairlines)
{
    for (const int32_t thickness : {1, 3}) {
        SCOPED_TRACE(testing::Message() << "lines " << thickness << " px");
        lftest::TestPage page(24, 240, 200, 255, 100);
        // Lines every 6 rows from y 10, 220 pixels long, leaving 5 or 3 paper rows between them.
        for (int32_t y = 10; y < 190; y += 6)
            page.FillColour({10, y, 230, y + thickness}, 40, 60, 200);
        Call c(page);
        c.performance = 1;
        c.erosion = 1;
        c.mode = 0;
        // No ROI: roi stays null and the stride is 0, the pairing Codes does not refuse.
        c.roiStride = 0;
        const Result r = Detect(c);
        ASSERT_EQ(r.msg, 0);
        if (thickness == 1) {
            EXPECT_EQ(r.count, 0);
        } else {
            ASSERT_GE(r.count, 1);
            // The drawn blue has 200 against red 40, so blue must lead red by more than 60.
            EXPECT_GT(r.colours[0].byB, r.colours[0].byR + 60);
        }
    }
}

// Paper included: a white 300-dpi page with solid red, green and blue
// blocks over 20, 10 and 5 % of it.
TEST(BgpColorDetection, PaperIncludedFindsPaperAndBlocks)
{
    // 900 x 1200 is 1080000 pixels; 20, 10 and 5 % of it are the block areas 216000, 108000 and
    // 54000.
    const int32_t w = 900, h = 1200;  // 3 x 4 inches
    lftest::TestPage page(24, w, h, 255, 300);
    struct Block {
        std::array<uint8_t, 3> rgb;
        LFRect rect;
    };
    // 20 %: 216000 px, 10 %: 108000, 5 %: 54000.
    const Block blocks[] = {{{200, 40, 40}, {60, 60, 60 + 480, 60 + 450}},
                            {{40, 160, 60}, {60, 600, 60 + 360, 600 + 300}},
                            {{40, 60, 200}, {540, 600, 540 + 270, 600 + 200}}};
    for (const Block& b : blocks)
        page.FillColour(b.rect, b.rgb[0], b.rgb[1], b.rgb[2]);
    Call c(page);
    // foregroundOnly 0 lets the paper count as a colour.
    c.foregroundOnly = 0;
    c.mode = 0;
    c.roiStride = 0;
    const Result r = Detect(c);
    ASSERT_EQ(r.msg, 0);
    ASSERT_EQ(r.status, 0);
    // Paper plus three blocks gives at least four records.
    ASSERT_GE(r.count, 4);

    // The share of each colour's interior samples at 100 dpi (sample x
    // reads page column 3x; 3 x 3
    // neighbourhood of one colour) among all samples.
    const int32_t wd = w / 3, hd = h / 3;
    std::vector<int32_t> owner(size_t(wd) * hd, -1);  // -1 paper
    // The red block covers 3x in [60, 540) and 3y in [60, 510): samples x 20..179 and y 20..169,
    // 24000 of them, 20 % of 120000.
    for (int32_t i = 0; i < 3; ++i) {
        const LFRect& q = blocks[i].rect;
        for (int32_t y = 0; y < hd; ++y)
            for (int32_t x = 0; x < wd; ++x)
                if (3 * x >= q.left && 3 * x < q.right && 3 * y >= q.top && 3 * y < q.bottom)
                    owner[size_t(y) * wd + x] = i;
    }
    std::array<int64_t, 4> interior{};
    for (int32_t y = 0; y < hd; ++y)
        for (int32_t x = 0; x < wd; ++x) {
            const int32_t o = owner[size_t(y) * wd + x];
            // A sample is interior only if its 3 x 3 neighbourhood, clamped at the borders, has
            // one owner; red keeps 158 x 148 = 23384, about 19.5 %.
            bool alone = true;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const int32_t yy = std::clamp(y + dy, 0, hd - 1);
                    const int32_t xx = std::clamp(x + dx, 0, wd - 1);
                    alone = alone && owner[size_t(yy) * wd + xx] == o;
                }
            if (alone)
                ++interior[size_t(o + 1)];
        }
    // Expected record order: paper first, then red, green, blue by falling area.
    const std::array<std::array<uint8_t, 3>, 4> drawn = {
        {{255, 255, 255}, blocks[0].rgb, blocks[1].rgb, blocks[2].rgb}};
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "record " << i);
        const BGPColorOfInterest& k = r.colours[size_t(i)];
        int32_t l, c1, c2;
        bgpConvertRGBToLCC_INT(drawn[i][0], drawn[i][1], drawn[i][2], &l, &c1, &c2);
        // Each record's LCC must lie within 1 of the drawn colour's LCC.
        EXPECT_LE(std::abs(k.lL - l), 1);
        EXPECT_LE(std::abs(k.lC1 - c1), 1);
        EXPECT_LE(std::abs(k.lC2 - c2), 1);
        const double share = 100.0 * double(interior[size_t(i)]) / double(wd * hd);
        EXPECT_NEAR(k.lAreaPercent, share, 2.0);
        // Only the paper record carries lType 2.
        if (i == 0) {
            EXPECT_EQ(k.lType, 2);
        } else {
            EXPECT_NE(k.lType, 2);
        }
    }
    // Records past the first four must each be under 3 %.
    for (int32_t i = 4; i < r.count; ++i)
        EXPECT_LT(r.colours[size_t(i)].lAreaPercent, 3) << i;
}

}  // namespace
