// Automatic resolution: the threshold walk on histograms worked by hand,
// the choice by length, the output formats, the analysis on white, text
// and noise pages, a grid whose last blocks fall outside a narrow page,
// the exported call's checks, status and sizes, and running out of memory.
#include "AllocatorHooks.h"
#include "DebugFixture.h"
#include "JpegOracle.h"
#include "TestPage.h"

#include "blankpage/BlankPage.h"
#include "blankpage/resolution/BpAutoResolution.h"
#include "frame/Scaling.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The bit that Record sets in OutImage.Option to ask ARMain for the page analysis.
constexpr uint16_t kAnalysis = 0x8000;
// The OutMode values this file passes to ask for black-and-white, grey or colour output.
constexpr uint16_t kBW = 1, kGrey = 2, kColour = 4;

// ---- the threshold walk ----------------------------------------------------

struct WalkCase {
    const char* what;
    std::vector<std::pair<int, int>> bins;  // level, count
    // After the total, each case gives a dark level with its count and then a light level with its
    // count, and these match the case's bins.
    BpArLevels levels;                      // total filled from the bins
    int32_t T;
    // In every case except "low T on a light page", S equals the summed count of the levels at or
    // below T. For example, in "81 below the paper" the levels 110 to 128 sum to 3610. The
    // light-page case expects 0 instead.
    int64_t S;
};

TEST(AutoResolutionThreshold, WalksAndCorrectionsWorkedByHand)
{
    std::vector<WalkCase> cases;
    // Paper walk down from 150: 146 and 144 fall below the reference, 145
    // does not but is above J = 3; 143 is 0, and 142 ends the walk.
    cases.push_back(
        {"paper walk",
         {{150, 800}, {149, 100}, {148, 60}, {147, 50}, {146, 2}, {145, 5}, {144, 1}, {20, 100}},
         {0, 20, 100, 150, 800},
         143,
         100});
    // Ink below 60 walks upward; 33 rises but stays above J.
    cases.push_back({"upward ink walk",
                     {{30, 600}, {31, 200}, {32, 100}, {33, 150}, {34, 20}, {200, 300}},
                     {0, 30, 600, 200, 300},
                     35,
                     1070});
    // Ink at 100 walks downward.
    cases.push_back(
        {"downward ink walk", {{100, 500}, {99, 300}, {200, 100}}, {0, 100, 500, 200, 100}, 98, 0});
    WalkCase far{"more than 80 above the ink", {}, {0, 30, 600, 200, 100}, 128, 34125};
    // Levels 30 to 120 with counts falling from 600 to 150 in steps of 5; they sum to 34125, which
    // is the expected S.
    for (int i = 0; i <= 90; ++i)
        far.bins.push_back({30 + i, 600 - 5 * i});
    far.bins.push_back({200, 100});
    cases.push_back(far);
    WalkCase deep{"81 below the paper", {}, {0, 128, 280, 200, 1000}, 128, 3610};
    // Levels 200 down to 110 with counts falling from 1000 to 100.
    for (int k = 0; k <= 90; ++k)
        deep.bins.push_back({200 - k, 1000 - 10 * k});
    cases.push_back(deep);
    WalkCase low{"low T on a light page", {}, {0, 70, 500, 200, 100}, 128, 0};
    low.bins = {{70, 500}, {200, 100}};
    // Levels 69 down to 25 with counts 98 down to 10, below the peak of 500 at 70.
    for (int k = 1; k <= 45; ++k)
        low.bins.push_back({70 - k, 100 - 2 * k});
    cases.push_back(low);
    // A light walk that stops above 160.
    cases.push_back(
        {"above 160", {{250, 900}, {249, 40}, {10, 50}}, {0, 10, 50, 250, 900}, 128, 50});

    for (WalkCase& c : cases) {
        // A fresh 256-level histogram for each case; levels that are not listed stay 0.
        int32_t H[256] = {};
        for (auto [level, count] : c.bins)
            H[level] = count;
        // The total is summed from the histogram before the call, because every case lists it as
        // 0.
        for (int32_t h : H)
            c.levels.total += h;
        const BpArThreshold t = bpArThreshold(H, c.levels);
        EXPECT_EQ(t.T, c.T) << c.what;
        EXPECT_EQ(t.S, c.S) << c.what;
    }
}

// ---- pages -----------------------------------------------------------------

NIDATA Record(uint8_t bits, uint32_t width, uint32_t height, uint16_t outMode, bool analysis)
{
    NIDATA ni = lftest::MakePageRecord(bits, width, height, 300);
    ni.OutImage.OutMode = outMode;
    ni.OutImage.Option = analysis ? kAnalysis : 0;
    return ni;
}

// Owns the output block and frees it when the Result is destroyed. The -1 defaults let a test see
// that ARMain left the width, height or resolution unset.
struct Result {
    int32_t code = 0;
    int32_t width = -1, height = -1, dpi = -1;
    void* out = nullptr;
    ~Result() { FreeMemory(out); }
};

// ARMain on a page held by the test.
void Choose(const uint8_t* page, NIDATA& ni, Result& r)
{
    // ARMain always receives the page with a 300 dpi input resolution, together with the record's
    // size, depth and output mode.
    r.code = ARMain(page, static_cast<int32_t>(ni.InImage.Pixel),
                    static_cast<int32_t>(ni.InImage.Line), 300, ni.InImage.BitsPerPixel, 1, &r.out,
                    &r.width, &r.height, ni.OutImage.OutMode, &ni, &r.dpi);
}

std::vector<uint8_t> Flat(uint32_t width, uint32_t height, uint32_t channels, uint8_t level)
{
    return std::vector<uint8_t>(size_t{width} * height * channels, level);
}

// Levels uniform over 0..255 in 6 x 6 cells, seeded.
std::vector<uint8_t> NoiseCells(uint32_t width, uint32_t height)
{
    // A fixed seed makes every noise page the same from run to run.
    std::mt19937 gen(97);
    // Partial cells are rounded up, so a width of 50 gives 9 columns of cells, the last one only 2
    // pixels wide.
    const uint32_t cols = (width + 5) / 6;
    std::vector<uint8_t> cells(size_t{cols} * ((height + 5) / 6));
    for (uint8_t& c : cells)
        c = static_cast<uint8_t>(gen() & 0xFF);
    std::vector<uint8_t> page(size_t{width} * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            page[size_t{y} * width + x] = cells[size_t{y / 6} * cols + x / 6];
    return page;
}

TEST(AutoResolutionByLength, From157MillimetresOnTheLowerResolution)
{
    struct Case {
        uint32_t rows;
        uint16_t outMode;
        int32_t dpi;
    };
    // At 300 dpi, 1854 rows measure about 156.97 mm and stay at 300 dpi, while 1855 rows measure
    // about 157.06 mm and drop to 200 dpi, in both grey and black-and-white.
    const Case cases[] = {
        {1854, kGrey, 300}, {1855, kGrey, 200}, {1854, kBW, 300}, {1855, kBW, 200}};
    for (const Case& c : cases) {
        NIDATA ni = Record(8, 60, c.rows, c.outMode, false);
        const std::vector<uint8_t> page = Flat(60, c.rows, 1, 200);
        Result r;
        Choose(page.data(), ni, r);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.dpi, c.dpi) << c.rows;
        EXPECT_EQ(r.width, c.dpi * 60 / 300);
        // The height uses integer division, so 1855 rows at 200 dpi give 371000 / 300 = 1236.
        EXPECT_EQ(r.height, static_cast<int32_t>(c.rows) * c.dpi / 300);
    }
}

TEST(AutoResolutionByLength, A4GreyAndItsBlackAndWhitePacking)
{
    // A horizontal ramp with vertical bands: resampled levels cross 128
    // along every row.
    const uint32_t w = 2480, h = 3508;
    std::vector<uint8_t> page(size_t{w} * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            page[size_t{y} * w + x] = static_cast<uint8_t>((x * 7 + (y / 50) * 13) & 0xFF);

    NIDATA ni = Record(8, w, h, kGrey, false);
    Result grey;
    Choose(page.data(), ni, grey);
    ASSERT_EQ(grey.code, 0);
    EXPECT_EQ(grey.dpi, 200);
    // A4 at 300 dpi is 2480 x 3508; at 200 dpi that becomes 2480 x 2 / 3 = 1653 and 3508 x 2 / 3 =
    // 2338, both truncated.
    EXPECT_EQ(grey.width, 1653);
    EXPECT_EQ(grey.height, 2338);
    // The resampler alone gives the same grey page.
    void* scaled = nullptr;
    // Bilinear scaling to the same 1653 x 2338 size; the grey output must match it byte for byte.
    ASSERT_EQ(LFScaling(page.data(), w, h, w, &scaled, 1653, 2338, 1653, 8, LF_SCALE_BILINEAR), 0);
    const auto* levels = static_cast<const uint8_t*>(scaled);
    EXPECT_EQ(std::memcmp(grey.out, scaled, size_t{1653} * 2338), 0);

    ni = Record(8, w, h, kBW, false);
    Result bw;
    Choose(page.data(), ni, bw);
    ASSERT_EQ(bw.code, 0);
    EXPECT_EQ(bw.dpi, 200);
    // 1653 bits take 206.6 bytes, so each packed row needs 207.
    EXPECT_EQ(+ni.OutImage.BW.BytesPerLine, 207);
    const auto* bits = static_cast<const uint8_t*>(bw.out);
    size_t wrong = 0;
    for (uint32_t y = 0; y < 2338; ++y)
        for (uint32_t x = 0; x < 1653; ++x) {
            // Bits are packed most significant first. A set bit must appear exactly where the
            // resampled grey level is 128 or above.
            const bool white = (bits[size_t{y} * 207 + x / 8] >> (7 - x % 8)) & 1;
            wrong += white != (levels[size_t{y} * 1653 + x] >= 128);
        }
    EXPECT_EQ(wrong, 0u);
    // The scaled block is freed only after the loop, because levels points into it.
    FreeMemory(scaled);
}

TEST(AutoResolutionByLength, ColourPagesToColourAndGrey)
{
    // 2000 rows at 300 dpi measure about 169 mm, so the page goes to 200 dpi: 90 becomes 60 wide
    // and 2000 becomes 1333 high.
    const uint32_t w = 90, h = 2000;  // 200 dpi
    std::vector<uint8_t> page(size_t{w} * h * 3);
    for (size_t i = 0; i < page.size(); i += 3) {
        page[i] = 10;
        page[i + 1] = 20;
        page[i + 2] = 30;
    }
    NIDATA ni = Record(24, w, h, kColour, false);
    Result colour;
    Choose(page.data(), ni, colour);
    ASSERT_EQ(colour.code, 0);
    EXPECT_EQ(colour.dpi, 200);
    ASSERT_EQ(colour.width, 60);
    const auto* c = static_cast<const uint8_t*>(colour.out);
    for (size_t i = 0; i < size_t{60} * 1333 * 3; i += 3)
        ASSERT_TRUE(c[i] == 10 && c[i + 1] == 20 && c[i + 2] == 30) << i;

    // Weighted (3 R + 6 G + B) / 10, then green and blue alone.
    const std::pair<uint8_t, uint8_t> filters[] = {{0, 18}, {2, 20}, {3, 30}, {1, 10}};
    for (auto [filter, level] : filters) {
        ni = Record(24, w, h, kGrey, false);
        ni.OutImage.Gray.ColorFilter = filter;
        Result grey;
        Choose(page.data(), ni, grey);
        ASSERT_EQ(grey.code, 0);
        EXPECT_EQ(grey.width, 60);
        EXPECT_EQ(grey.height, 1333);
        const auto* g = static_cast<const uint8_t*>(grey.out);
        EXPECT_EQ(std::count(g, g + 60 * 1333, level), 60 * 1333) << int{filter};
    }
}

TEST(AutoResolutionByLength, AGreyPageAskedForColourIsCopied)
{
    const std::vector<uint8_t> page = NoiseCells(50, 2000);
    NIDATA ni = Record(8, 50, 2000, kColour, false);
    Result r;
    Choose(page.data(), ni, r);
    // A grey source asked for colour output reports ERR_NOTSUPPORT but still returns an unchanged
    // copy at 300 dpi.
    EXPECT_EQ(r.code, ERR_NOTSUPPORT);
    EXPECT_EQ(r.dpi, 300);
    EXPECT_EQ(r.width, 50);
    EXPECT_EQ(r.height, 2000);
    ASSERT_NE(r.out, nullptr);
    EXPECT_EQ(std::memcmp(r.out, page.data(), page.size()), 0);
}

// ---- the analysis ------------------------------------------------------------

TEST(AutoResolutionAnalysis, WhitePagesKeepTheHigherResolution)
{
    struct Case {
        uint32_t width, height;
        uint8_t bits;
        uint16_t outMode;
        int32_t dpi;
    };
    // 288 pixels reduce to 48 columns: the grid's last column of blocks
    // lies past the page.
    const Case cases[] = {{288, 2400, 8, kBW, 600},
                          {288, 2400, 8, kGrey, 300},
                          {300, 2400, 24, kColour, 300},
                          {294, 2000, 8, kGrey, 300}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> page = Flat(c.width, c.height, c.bits / 8, 255);
        NIDATA ni = Record(c.bits, c.width, c.height, c.outMode, true);
        Result r;
        Choose(page.data(), ni, r);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.dpi, c.dpi) << c.width << " " << c.outMode;
        EXPECT_EQ(r.width, c.dpi * static_cast<int32_t>(c.width) / 300);
    }
}

TEST(AutoResolutionAnalysis, NoisePagesTakeTheLowerResolution)
{
    const std::vector<uint8_t> page = NoiseCells(288, 2400);
    // The same noise page takes the lower choice in each mode: 400 dpi for black-and-white and 200
    // for grey.
    for (auto [mode, dpi] : {std::pair{kBW, 400}, {kGrey, 200}}) {
        NIDATA ni = Record(8, 288, 2400, mode, true);
        Result r;
        Choose(page.data(), ni, r);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.dpi, dpi);
    }
}

TEST(AutoResolutionAnalysis, A4TextAndNoisePages)
{
    const qtxtest::RawImage text = qtxtest::DocumentPattern(2480, 3508, 1, 5);
    // bpArAnalyse returns 0 for the text page and 1 for noise, at 300 dpi and 8 bits.
    EXPECT_EQ(bpArAnalyse(text.pixels.data(), 2480, 3508, 300, 8), 0) << "text is document-like";
    const std::vector<uint8_t> noise = NoiseCells(2480, 3508);
    EXPECT_EQ(bpArAnalyse(noise.data(), 2480, 3508, 300, 8), 1) << "noise is not";
}

TEST(AutoResolutionAnalysis, ATextPageInColourToGrey)
{
    const qtxtest::RawImage text = qtxtest::DocumentPattern(900, 2400, 3, 6);
    NIDATA ni = Record(24, 900, 2400, kGrey, true);
    Result r;
    Choose(text.pixels.data(), ni, r);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.dpi, 300);
}

class AutoResolutionLog : public DebugFolderTest {};

TEST_F(AutoResolutionLog, AnUnreadableDepthIsRefusedWithItsLine)
{
    nDebugLevel = LF_DEBUG_DUMPS | 1;
    // The hooks count allocation requests; an unsupported depth must be refused before any
    // allocation.
    ASSERT_TRUE(lftest::AllocatorHooks::Install());
    const std::vector<uint8_t> page = Flat(60, 100, 2, 255);
    NIDATA ni = Record(8, 60, 100, kGrey, true);
    ni.InImage.BitsPerPixel = 16;
    Result r;
    Choose(page.data(), ni, r);
    EXPECT_EQ(r.code, ERR_NOTSUPPORT);
    // The refusal leaves the resolution unset at its -1 default.
    EXPECT_EQ(r.dpi, -1);
    EXPECT_EQ(lftest::AllocatorHooks::Requests(), 0);
    lftest::AllocatorHooks::Remove();
    EXPECT_NE(Text("AutoResolution_Debug_Log.txt")
                  .find("\n<=Out ARMain <ARMain>(Input mode is not support!)\n[ARMain:"),
              std::string::npos);
}

TEST_F(AutoResolutionLog, TheCallLogsDumpsAndTheAnalysisRecordsItsVerdict)
{
    nDebugLevel = LF_DEBUG_DUMPS | 1;
    const std::vector<uint8_t> page = NoiseCells(288, 2400);
    NIDATA ni = Record(8, 288, 2400, kBW, true);
    void* out = nullptr;
    LF_STATUS status = 0;
    // Through the exported call, the chosen resolution comes back as the status, here 400 dpi for
    // black-and-white noise.
    EXPECT_EQ(AutoResolution(const_cast<uint8_t*>(page.data()), &out, &ni, nullptr, &status),
              ERR_SUCCESS);
    EXPECT_EQ(status, 400);
    FreeMemory(out);
    for (const char* name : {"AutoResolution_in.tif", "AutoResolution_out.tif",
                             "AR_SubtractImage.tif", "AR_OutImage.tif"})
        EXPECT_TRUE(Exists(name)) << name;
    const std::string log = Text("DebugLog.Log");
    EXPECT_NE(log.find("] AutoResolution AutoResolution in\n"), std::string::npos);
    EXPECT_NE(log.find("] AutoResolution AutoResolution out(Success: 400 dpi)\n"),
              std::string::npos);
    EXPECT_EQ(log.find("AutoResolution In\n"), std::string::npos) << "not the frame's lines";
    const std::string arLog = Text("AutoResolution_Debug_Log.txt");
    EXPECT_NE(arLog.find("\n 1\t"), std::string::npos) << arLog;  // the lower resolution
    EXPECT_EQ(arLog.back(), '\t');                                // black-and-white output
}

// ---- the exported call -----------------------------------------------------------

TEST(AutoResolutionCall, ChecksStatusAndSizes)
{
    const std::vector<uint8_t> page = Flat(60, 2000, 1, 180);
    struct Case {
        const char* what;
        uint16_t xRes;
        bool source, destination, record, status;
        uint16_t outMode;
        LF_MSG msg;
        LF_STATUS st;
        uint32_t width, height;
        bool output;
    };
    // Each refusal sets its status but leaves the output size at the 7 x 9 sentinel. Without a
    // status pointer, the status stays 12345. Mode 3 sets status 0. Grey output at 200 dpi is 40 x
    // 1333, and a colour request gives the 300 dpi copy at 60 x 2000.
    const Case cases[] = {
        {"200 dpi", 200, true, true, true, true, kGrey, ERR_NOTSUPPORT, SS_FUNCTIONUNSPPORTED, 7, 9,
         false},
        {"no source", 300, false, true, true, true, kGrey, ERR_ILLEGALINPUTBUFFER,
         SS_ILLEGALINPUTBUFFER, 7, 9, false},
        {"no output pointer", 300, true, false, true, true, kGrey, ERR_ILLEGALINPUTBUFFER,
         SS_ILLEGALINPUTBUFFER, 7, 9, false},
        {"no record", 300, true, true, false, true, kGrey, ERR_BADVALUE, SS_BADNIDATA, 7, 9, false},
        {"mode 3", 300, true, true, true, true, 3, ERR_NOTSUPPORT, 0, 7, 9, false},
        {"grey", 300, true, true, true, true, kGrey, ERR_SUCCESS, 200, 40, 1333, true},
        {"grey without status", 300, true, true, true, false, kGrey, ERR_SUCCESS, 12345, 40, 1333,
         true},
        {"grey asked for colour", 300, true, true, true, true, kColour, ERR_NOTSUPPORT, 300, 60,
         2000, true},
    };
    for (const Case& c : cases) {
        NIDATA ni = Record(8, 60, 2000, c.outMode, false);
        ni.InImage.XRes = c.xRes;
        // Sentinel sizes that show which cases write the output size and which leave it untouched.
        ni.OutImage.ImageWidth = 7;
        ni.OutImage.ImageHeight = 9;
        void* out = nullptr;
        LF_STATUS status = 12345;
        EXPECT_EQ(AutoResolution(c.source ? const_cast<uint8_t*>(page.data()) : nullptr,
                                 c.destination ? &out : nullptr, c.record ? &ni : nullptr, nullptr,
                                 c.status ? &status : nullptr),
                  c.msg)
            << c.what;
        EXPECT_EQ(status, c.st) << c.what;
        EXPECT_EQ(+ni.OutImage.ImageWidth, c.width) << c.what;
        EXPECT_EQ(+ni.OutImage.ImageHeight, c.height) << c.what;
        EXPECT_EQ(out != nullptr, c.output) << c.what;
        // A grey page asked for colour comes back as an exact copy of the source.
        if (c.outMode == kColour && out != nullptr) {
            EXPECT_EQ(std::memcmp(out, page.data(), page.size()), 0);
        }
        FreeMemory(out);
    }
}

// A page 1 pixel wide and 2000 lines (169 mm) long goes to 200 dpi, 0
// pixels wide: the resampler refuses that size. A page 0 pixels wide the
// module refuses itself. Either way the call answers with a message code
// and the refusal's status.
TEST(AutoResolutionCall, ARefusedSizeIsAStatusBesideAMessage)
{
    // One byte per row is enough for both widths, since the 0-wide record reads nothing.
    const std::vector<uint8_t> page = Flat(1, 2000, 1, 180);
    for (const uint32_t width : {1u, 0u}) {
        for (const uint16_t mode : {kBW, kGrey}) {
            NIDATA ni = Record(8, width, 2000, mode, false);
            void* out = nullptr;
            LF_STATUS status = 12345;
            EXPECT_EQ(AutoResolution(const_cast<uint8_t*>(page.data()), &out, &ni, nullptr, &status),
                      ERR_ILLEGALDATA)
                << width << " wide, mode " << mode;
            EXPECT_EQ(status, SS_ILLEGALDATA) << width << " wide, mode " << mode;
            EXPECT_EQ(out, nullptr);
        }
    }
}

class AutoResolutionMemory : public FailingAllocator {};

TEST_F(AutoResolutionMemory, EachAllocationFailingInTurn)
{
    const qtxtest::RawImage colour = qtxtest::DocumentPattern(300, 1200, 3, 2);
    for (uint16_t mode : {kBW, kGrey, kColour}) {
        int failures = 0;
        // The n-th allocation fails, counting up from 1, until a run succeeds. Every failing run
        // must report ERR_LOWMEMORY, return no output and leave no live blocks; the cap of 40
        // stops a run that never succeeds.
        for (int n = 1;; ++n) {
            NIDATA ni = Record(24, 300, 1200, mode, true);
            FailAllocation(n);
            void* out = nullptr;
            LF_STATUS status = 0;
            const LF_MSG msg = AutoResolution(const_cast<uint8_t*>(colour.pixels.data()), &out, &ni,
                                              nullptr, &status);
            FailAllocation(0);
            if (msg == ERR_SUCCESS) {
                // A 300 x 1200 page measures about 102 mm, under 157 mm, and the success status
                // keeps the higher resolution: 600 dpi for black-and-white and 300 otherwise.
                EXPECT_EQ(status, mode == kBW ? 600 : 300);
                FreeMemory(out);
                EXPECT_EQ(LiveBlocks(), 0u);
                break;
            }
            ++failures;
            EXPECT_EQ(msg, ERR_LOWMEMORY) << mode << " " << n;
            EXPECT_EQ(out, nullptr) << n;
            EXPECT_EQ(LiveBlocks(), 0u) << mode << " " << n;
            ASSERT_LT(n, 40);
        }
        // Each mode must make at least 5 allocations that a failure can hit.
        EXPECT_GE(failures, 5) << mode;
    }
}

}  // namespace
