// Form-line removal on drawn 1-bit pages: the distances, which lines go and
// which stay (the rest of the page always unchanged), the candidate flags,
// memory failures and the tracked blocks, and the debug bar chart.
#include "background/Background.h"
#include "background/formlines/FLRFormLines.h"

#include "frame/ZTresources.h"
#include "frame/tiff.h"

#include "AllocatorHooks.h"
#include "DebugFixture.h"
#include "JpegOracle.h"
#include "TestPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using lftest::TestPage;

constexpr uint32_t kA4Width = 2480;
constexpr uint32_t kA4Height = 3508;

TestPage WhitePage(uint32_t width = kA4Width, uint32_t height = kA4Height)
{
    return TestPage(1, width, height, 255, 300);
}

// True when a block is recorded under the key in any thread of the process.
bool Tracked(const void* key)
{
    for (MM_Pid_Node* p = g_zt_sp_MM_Pid_Node; p != nullptr; p = p->pNext)
        for (MM_Thread_Node* t = p->pFirstThread; t != nullptr; t = t->pNext)
            for (MM_Func_Node* f = t->pFirstFunc; f != nullptr; f = f->pNext)
                if (f->pKey == key && f->pFirstBlock != nullptr)
                    return true;
    return false;
}

const void* RemovalKey()
{
    return reinterpret_cast<const void*>(&FLRmain);
}

uint32_t RowBytes(uint32_t width)
{
    return (width + 7) / 8;
}

// The page after removal, as packed rows.
std::vector<uint8_t> Removed(const TestPage& page)
{
    const NIDATA_INIMAGE& in = page.ni.InImage;
    void* out = nullptr;
    uint16_t bytesPerLine = 0;
    EXPECT_EQ(
        FLRmain(page.data(), in.Pixel, in.Line, in.BytesPerLine, in.XRes, &out, &bytesPerLine), 0);
    EXPECT_EQ(bytesPerLine, RowBytes(in.Pixel));
    EXPECT_FALSE(Tracked(RemovalKey()));
    if (out == nullptr)
        return {};
    const uint8_t* bytes = static_cast<const uint8_t*>(out);
    std::vector<uint8_t> result(bytes, bytes + uint64_t{RowBytes(in.Pixel)} * in.Line);
    FreeMemory(out);
    return result;
}

// Compares whole pages; a difference is reported by its first pixel row
// and byte column rather than byte by byte.
void ExpectSamePage(const std::vector<uint8_t>& got, const uint8_t* want, uint32_t width,
                    uint32_t height, const char* what)
{
    const uint32_t row = RowBytes(width);
    ASSERT_EQ(got.size(), uint64_t{row} * height) << what;
    uint64_t differing = 0, first = 0;
    for (uint64_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i] && differing++ == 0)
            first = i;
    EXPECT_EQ(differing, 0u) << what << ": first at row " << first / row << ", byte "
                             << first % row;
}

struct LineCase {
    const char* what;
    std::vector<LFRect> removed;  // drawn black, white after the call
    std::vector<LFRect> kept;     // drawn black and still black
    uint32_t height = kA4Height;
};

TEST(FormLineDistances, FromTheResolution)
{
    struct Row {
        int32_t dpi, mm20, mm12, mm4, mm3, mm2;
    };
    for (const Row& r : {Row{300, 236, 141, 47, 35, 23}, Row{200, 157, 94, 31, 23, 15}}) {
        const FLRDistances d = FLRGetDistances(r.dpi);
        EXPECT_EQ(d.mm20, r.mm20) << r.dpi;
        EXPECT_EQ(d.mm12, r.mm12) << r.dpi;
        EXPECT_EQ(d.mm4, r.mm4) << r.dpi;
        EXPECT_EQ(d.mm3, r.mm3) << r.dpi;
        EXPECT_EQ(d.mm2, r.mm2) << r.dpi;
    }
    // The highest resolution whose run widths still fit a byte.
    EXPECT_EQ(FLRGetDistances(1625).mm2, 127);
    EXPECT_EQ(FLRGetDistances(1626).mm2, 128);
}

// Vertical lines on an A4 page at 300 dpi (20 mm 236, 12 mm 141, 4 mm 47,
// 3 mm 35, 2 mm 23 pixels), and a crossing with a horizontal one.
TEST(FormLineRemoval, WhichLinesGo)
{
    const LFRect bar{985, 2000, 1015, 2100};  // 30 wide: thick, and 100 more in column 1000
    const LineCase cases[] = {
        {"a 25 mm rule", {{1000, 500, 1001, 795}}, {}},
        {"exactly 12 mm in a candidate column", {}, {{1000, 500, 1001, 641}, bar}},
        {"one row more than 12 mm", {{1000, 500, 1001, 642}}, {bar}},
        {"a lone 15 mm rule: no candidate", {}, {{1000, 500, 1001, 677}}},
        {"a lone 15 mm rule on a page of 1200 rows", {{1000, 500, 1001, 677}}, {}, 1200},
        {"a crossing of 47 rows is bridged",
         {{1000, 500, 1001, 800}, {1000, 847, 1001, 947}},
         {{985, 800, 1015, 847}}},
        {"a crossing of 48 rows splits the line",
         {{1000, 500, 1001, 800}},
         {{985, 800, 1015, 848}, {1000, 848, 1001, 948}}},
        {"a bar 24 wide is thick", {}, {{1000, 500, 1024, 800}}},
        {"a bar 23 wide is thin", {{1000, 500, 1023, 800}}, {}},
        {"a bar 25 wide: the column past 2 mm is thick by its neighbour",
         {},
         {{1000, 500, 1025, 800}}},
        {"a bulge of the typical width + 2 goes",
         {{1000, 500, 1002, 650}, {999, 650, 1003, 651}, {1000, 651, 1002, 800}},
         {}},
        {"a bulge wider than the typical width + 2 stays",
         {{1000, 500, 1002, 650}, {1000, 651, 1002, 800}},
         {{999, 650, 1004, 651}}},
        {"crossing rules, the crossing included",
         {{1000, 1000, 1001, 1400}, {800, 1200, 1200, 1201}},
         {}},
    };
    for (const LineCase& c : cases) {
        TestPage page = WhitePage(kA4Width, c.height);
        TestPage expected = WhitePage(kA4Width, c.height);
        for (const LFRect& r : c.removed)
            page.Fill(r, 0);
        for (const LFRect& r : c.kept) {
            page.Fill(r, 0);
            expected.Fill(r, 0);
        }
        ExpectSamePage(Removed(page), expected.data(), kA4Width, c.height, c.what);
    }
}

// Without candidates the pixels come back as they were, with the bits after
// the last pixel of each row set; rows are read packed whatever the bytes
// per line, and a page the call allocates has that many bytes a row.
TEST(FormLineRemoval, NoCandidatesKeepsThePixelsAndSetsThePadding)
{
    constexpr uint32_t kWidth = 13, kHeight = 20;  // thresholds: 2 a column, 1 a row
    std::vector<uint8_t> page(2 * kHeight), expected(2 * kHeight);
    for (uint32_t y = 0; y < kHeight; ++y) {
        const uint32_t x = y * 5 % kWidth;  // one black pixel a row, at most two a column
        uint16_t bits = static_cast<uint16_t>(0xFFF8 & ~(0x8000u >> x));
        page[2 * y] = static_cast<uint8_t>(bits >> 8);
        page[2 * y + 1] = static_cast<uint8_t>(bits);  // the padding bits clear
        bits |= 7;
        expected[2 * y] = static_cast<uint8_t>(bits >> 8);
        expected[2 * y + 1] = static_cast<uint8_t>(bits);
    }
    void* out = nullptr;
    uint16_t bytesPerLine = 0;
    ASSERT_EQ(FLRmain(page.data(), kWidth, kHeight, 4, 300, &out, &bytesPerLine), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(bytesPerLine, 2);
    std::vector<uint8_t> got(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + 4 * kHeight);
    FreeMemory(out);
    ExpectSamePage({got.begin(), got.begin() + 2 * kHeight}, expected.data(), kWidth, kHeight,
                   "packed output");
    EXPECT_EQ(std::vector<uint8_t>(got.begin() + 2 * kHeight, got.end()),
              std::vector<uint8_t>(2 * kHeight, 0))
        << "the rest of the allocated page stays zero";
}

// Text: strokes about 36 px high with letters apart; no thin vertical
// stretch reaches 12 mm and no horizontal piece 3 mm.
TEST(FormLineRemoval, TextPageUnchanged)
{
    const qtxtest::RawImage grey = qtxtest::DocumentPattern(kA4Width, kA4Height, 1);
    TestPage page = WhitePage();
    for (uint32_t y = 0; y < kA4Height; ++y)
        for (uint32_t x = 0; x < kA4Width; ++x)
            if (grey.pixels[uint64_t{y} * kA4Width + x] < 128)
                page.data()[uint64_t{y} * RowBytes(kA4Width) + x / 8] &=
                    static_cast<uint8_t>(~(0x80u >> (x % 8)));
    ExpectSamePage(Removed(page), page.data(), kA4Width, kA4Height, "text page");
}

TEST(FormLineRemoval, Refusals)
{
    TestPage page = WhitePage(64, 64);
    void* out = nullptr;
    uint16_t bytesPerLine = 7;
    EXPECT_EQ(FLRmain(nullptr, 64, 64, 8, 300, &out, &bytesPerLine), FLR_BAD_ARGUMENT);
    EXPECT_EQ(FLRmain(page.data(), 64, 64, 8, 300, nullptr, &bytesPerLine), FLR_BAD_ARGUMENT);
    EXPECT_EQ(FLRmain(page.data(), 0, 64, 8, 300, &out, &bytesPerLine), FLR_BAD_ARGUMENT);
    EXPECT_EQ(FLRmain(page.data(), 64, 0, 8, 300, &out, &bytesPerLine), FLR_BAD_ARGUMENT);
    EXPECT_EQ(FLRmain(page.data(), 64, 64, -1, 300, &out, &bytesPerLine), FLR_BAD_ARGUMENT);
    // Above 1625 dpi a run width no longer fits its byte.
    EXPECT_EQ(FLRmain(page.data(), 64, 64, 8, 1626, &out, &bytesPerLine), FLR_BAD_ARGUMENT);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(bytesPerLine, 7);
    EXPECT_EQ(FLRmain(page.data(), 64, 64, 8, 1625, &out, &bytesPerLine), FLR_OK);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::memcmp(out, page.data(), page.size()), 0);
    FreeMemory(out);
    EXPECT_FALSE(Tracked(RemovalKey()));
}

TEST(FormLineCandidates, AllocatedUnderTheKey)
{
    static const int keyOwner = 0;
    const void* key = &keyOwner;
    const int32_t counts[] = {5, 6, 7, 0, 100, 6};
    uint8_t* flags = nullptr;
    int32_t length = 0;
    ASSERT_EQ(
        FLRGetCandidateLineViaThresholdOfNumber(counts, 5, &flags, &length, FLR_ALLOCATE, 6, key),
        FLR_OK);
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(std::vector<uint8_t>(flags, flags + 5), (std::vector<uint8_t>{0, 0, 1, 0, 1}));
    EXPECT_TRUE(Tracked(key));
    // Grown for a longer line, still recorded.
    ASSERT_EQ(
        FLRGetCandidateLineViaThresholdOfNumber(counts, 6, &flags, &length, FLR_ALLOCATE, 5, key),
        FLR_OK);
    EXPECT_EQ(length, 6);
    EXPECT_EQ(std::vector<uint8_t>(flags, flags + 6), (std::vector<uint8_t>{0, 1, 1, 0, 1, 1}));
    ZTFreeMemoryAllocatedInASpecifiedFunction(key);
    EXPECT_FALSE(Tracked(key));

    uint8_t* plain = nullptr;
    ASSERT_EQ(FLRGetCandidateLineViaThresholdOfNumber(counts, 6, &plain, &length, FLR_ALLOCATE, 6,
                                                      ZT_KEY_UNTRACKED),
              FLR_OK);
    EXPECT_FALSE(Tracked(ZT_KEY_UNTRACKED));
    FreeMemory(plain);
}

TEST(FormLineCandidates, CallersArray)
{
    const int32_t counts[] = {5, 6, 7, 0, 100};
    for (int32_t mode : {FLR_CALLER_BUFFER, FLR_CALLER_BUFFER_ALT}) {
        uint8_t flags[7];
        std::memset(flags, 0xAA, sizeof flags);
        int32_t length = 7;
        ASSERT_EQ(
            FLRGetCandidateLineViaThresholdOfNumber(counts, 5, flags, &length, mode, 6, nullptr),
            FLR_OK)
            << mode;
        EXPECT_EQ(std::vector<uint8_t>(flags, flags + 7),
                  (std::vector<uint8_t>{0, 0, 1, 0, 1, 0, 0}))
            << mode;
        EXPECT_EQ(length, 7);

        std::memset(flags, 0xAA, sizeof flags);
        length = 4;  // one byte short
        EXPECT_EQ(
            FLRGetCandidateLineViaThresholdOfNumber(counts, 5, flags, &length, mode, 6, nullptr),
            FLR_BUFFER_TOO_SMALL)
            << mode;
        EXPECT_EQ(flags[0], 0xAA) << "nothing written";
    }
    uint8_t flags[5];
    int32_t length = 5;
    EXPECT_EQ(FLRGetCandidateLineViaThresholdOfNumber(nullptr, 5, flags, &length, 2, 6, nullptr),
              FLR_BAD_ARGUMENT);
    EXPECT_EQ(FLRGetCandidateLineViaThresholdOfNumber(counts, 5, nullptr, &length, 2, 6, nullptr),
              FLR_BAD_ARGUMENT);
    EXPECT_EQ(FLRGetCandidateLineViaThresholdOfNumber(counts, 5, flags, nullptr, 2, 6, nullptr),
              FLR_BAD_ARGUMENT);
    EXPECT_EQ(FLRGetCandidateLineViaThresholdOfNumber(counts, 5, flags, &length, 3, 6, nullptr),
              FLR_BAD_ARGUMENT);
}

// A page of 300 x 500 pixels with a vertical and a horizontal rule, so both
// passes run, their flag arrays and work records grow, and the output too.
class FormLineMemory : public FailingAllocator {
protected:
    TestPage RuledPage()
    {
        TestPage page = WhitePage(300, 500);
        page.Fill({100, 100, 101, 400}, 0);
        page.Fill({20, 300, 280, 301}, 0);
        return page;
    }
};

TEST_F(FormLineMemory, EachAllocationFailingInTurn)
{
    const TestPage page = RuledPage();
    const TestPage blank = WhitePage(300, 500);
    const size_t pageBlocks = LiveBlocks();
    for (const bool callersBlock : {false, true}) {
        int failed = 0;
        for (int n = 1; n < 40; ++n) {
            // A caller's block too small for the page, which the call grows.
            void* out = callersBlock ? AllocateMemory(nullptr, 16, 0) : nullptr;
            void* const given = out;
            FailAllocation(n);
            uint16_t bytesPerLine = 0;
            const int32_t result = FLRmain(page.data(), 300, 500, 38, 300, &out, &bytesPerLine);
            FailAllocation(0);
            EXPECT_FALSE(Tracked(RemovalKey())) << n;
            if (result == FLR_OK) {
                ASSERT_NE(out, nullptr);
                ExpectSamePage(std::vector<uint8_t>(static_cast<uint8_t*>(out),
                                                    static_cast<uint8_t*>(out) + blank.size()),
                               blank.data(), 300, 500, "after the failures");
                FreeMemory(out);
                break;
            }
            ++failed;
            EXPECT_EQ(result, FLR_NO_MEMORY) << n;
            EXPECT_EQ(out, given) << n
                                  << (callersBlock ? ": the caller's block stays"
                                                   : ": no page handed out");
            if (out != nullptr)
                FreeMemory(out);
            EXPECT_EQ(LiveBlocks(), pageBlocks) << n;
        }
        // Output, map, two profiles, flags, work record, their growths, the output's growth.
        EXPECT_GE(failed, 6) << callersBlock;
        EXPECT_EQ(LiveBlocks(), pageBlocks);
    }
}

class FormLineChart : public DebugFolderTest {};

TEST_F(FormLineChart, BarsFromTheBottomOrFromTheLeft)
{
    nDebugLevel = LF_DEBUG_DUMPS | 1;
    struct Chart {
        int32_t type;
        std::vector<int32_t> values;
        int32_t width, height;
        std::vector<uint8_t> image;  // 0 black, 1 white
    };
    const Chart charts[] = {
        {1, {0, 2, 4, 9}, 4, 3, {1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
        {2, {1, 3, 0, -2}, 3, 4, {0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1}},
    };
    for (const Chart& c : charts) {
        ASSERT_EQ(
            FLRGetHistoGraphIntAD(c.values.data(), c.width, c.height, 150, c.type, "chart.tif"),
            FLR_OK);
        NIDATA ni{};
        void* image = nullptr;
        ASSERT_EQ(OpenTiff(folder.file("chart.tif").c_str(), &ni, &image), 0) << c.type;
        EXPECT_EQ(ni.InImage.Pixel, static_cast<uint32_t>(c.width));
        EXPECT_EQ(ni.InImage.Line, static_cast<uint32_t>(c.height));
        EXPECT_EQ(ni.InImage.BitsPerPixel, 8);
        std::vector<uint8_t> got(static_cast<uint8_t*>(image),
                                 static_cast<uint8_t*>(image) + c.width * c.height);
        FreeMemory(image);
        std::vector<uint8_t> want;
        for (uint8_t v : c.image)
            want.push_back(v != 0 ? 255 : 0);
        EXPECT_EQ(got, want) << c.type;
    }
    const int32_t values[] = {1, 2};
    EXPECT_EQ(FLRGetHistoGraphIntAD(values, 2, 2, 150, 3, "other.tif"), FLR_BAD_ARGUMENT);
    EXPECT_FALSE(Exists("other.tif"));
}

// The horizontal pass measured the plain way: every candidate pixel walks
// its vertical run afresh, row after row, and each row's segments are
// analysed by the call that takes a work record.
void PlainHorizontalPass(std::vector<uint8_t>& map, int32_t width, int32_t height, int32_t mm2,
                         const std::vector<uint8_t>& flags, int32_t mm12, int32_t mm4)
{
    constexpr uint8_t kVertical = kFlrVerThick | kFlrVerThin;
    std::vector<uint8_t> record(2 * size_t(width), 0);
    uint8_t* labels = record.data();
    uint8_t* widths = labels + width;
    for (int32_t y = 0; y < height; ++y) {
        if (flags[size_t(y)] == 0)
            continue;
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = &map[size_t(y * width + x)];
            if (*p == kFlrWhite) {
                labels[x] = kFlrLineWhite;
                widths[x] = 0;
                continue;
            }
            if (*p == kFlrBlack)
                *p = kFlrHorRun;
            else if (*p & kVertical)
                *p |= kFlrHorRun;
            else
                continue;
            int32_t run = 1;
            const int32_t reach[2] = {std::min(mm2, y), std::min(mm2, height - 1 - y)};
            for (int32_t side = 0; side < 2; ++side) {
                const int32_t step = side == 0 ? -width : width;
                for (int32_t k = 1; k <= reach[side]; ++k) {
                    uint8_t& v = p[k * step];
                    if (v == kFlrBlack) {
                        v = kFlrHorRun;
                    } else if (v & kFlrHorThick) {
                        run = mm2 + 1;
                        break;
                    } else if (v & kVertical) {
                        v |= kFlrHorRun;
                    } else {
                        break;
                    }
                    ++run;
                }
            }
            const bool thick = run > mm2;
            const uint8_t drop = thick ? kFlrHorThin : kFlrHorThick;
            const uint8_t keepWhile = thick ? kFlrHorRun : kFlrHorThin;
            *p &= static_cast<uint8_t>(~drop);
            for (int32_t side = 0; side < 2; ++side) {
                const int32_t step = side == 0 ? -width : width;
                for (int32_t k = 1; k <= reach[side] && (p[k * step] & keepWhile) == keepWhile; ++k)
                    p[k * step] &= static_cast<uint8_t>(~drop);
            }
            labels[x] = thick ? kFlrLineThick : kFlrLineThin;
            widths[x] = static_cast<uint8_t>(run);
        }
        ASSERT_EQ(FLRremoveHorLineAccordingGrayMap(map.data(), width, height, mm2, y, record.data(),
                                                   width, mm12, mm4, mm12 / 4),
                  FLR_OK);
    }
}

// The pass walks a thin run of vertically labelled pixels once and lets
// its other rows keep the record: on maps of short vertical runs (black
// mixed with pixels labelled thin or thick by the vertical pass, between
// white or removed pixels), mostly aligned from column to column so that
// rows hold long thin segments that are removed, and with runs longer
// than the reach as well, the map comes out as the plain pass leaves it.
TEST(FLRFormLines, HorizontalPassMatchesThePlainWalk)
{
    std::mt19937 random(163);
    const uint8_t inRun[] = {kFlrBlack, kFlrVerThin, kFlrVerThin, kFlrVerThin, kFlrVerThick};
    const uint8_t between[] = {kFlrWhite, kFlrWhite, kFlrRemovedVer};
    const int32_t width = 160, height = 64, dpi = 150;
    const FLRDistances d = FLRGetDistances(dpi);
    for (int round = 0; round < 300; ++round) {
        // Rows inside a run (1) or between runs (0), shared by most columns.
        std::vector<uint8_t> rows(static_cast<size_t>(height));
        for (int32_t y = 0; y < height;) {
            const bool run = y == 0 || rows[size_t(y - 1)] == 0;
            const int32_t length =
                run ? 1 + int32_t(random() % (round % 3 == 0 ? 8 : 4)) : 1 + int32_t(random() % 2);
            for (int32_t n = 0; n < length && y < height; ++n, ++y)
                rows[size_t(y)] = run;
        }
        std::vector<uint8_t> map(size_t(width * height));
        for (int32_t x = 0; x < width; ++x) {
            const bool own = random() % 8 == 0;
            for (int32_t y = 0; y < height; ++y) {
                const bool run = own ? random() % 3 != 0 : rows[size_t(y)] != 0;
                map[size_t(y * width + x)] = run ? inRun[random() % 5] : between[random() % 3];
            }
        }
        std::vector<uint8_t> flags(static_cast<size_t>(height));
        for (auto& f : flags)
            f = random() % 6 != 0;
        std::vector<uint8_t> expected = map;
        PlainHorizontalPass(expected, width, height, d.mm2, flags, d.mm12, d.mm4);
        std::vector<uint8_t> work(2 * size_t(width));
        int32_t workLength = int32_t(work.size());
        ASSERT_EQ(FLRremoveHorLinesMain(map.data(), width, height, dpi, d.mm2, flags.data(), height,
                                        work.data(), &workLength, FLR_CALLER_BUFFER, d.mm12,
                                        nullptr),
                  FLR_OK);
        ASSERT_EQ(map, expected) << "round " << round;
    }
}

// The vertical pass measured the plain way: every candidate column walked
// down the whole page, reading each of its pixels from the map.
void PlainVerticalPass(std::vector<uint8_t>& map, int32_t width, int32_t height, int32_t mm2,
                       const std::vector<uint8_t>& flags, int32_t mm12, int32_t mm4)
{
    std::vector<uint8_t> record(2 * size_t(height), 0);
    uint8_t* labels = record.data();
    uint8_t* widths = labels + height;
    for (int32_t x = 0; x < width; ++x) {
        if (flags[size_t(x)] == 0)
            continue;
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* p = &map[size_t(y * width + x)];
            if (*p == kFlrWhite) {
                labels[y] = kFlrLineWhite;
                widths[y] = 0;
                continue;
            }
            if (*p != kFlrBlack)
                continue;
            *p = kFlrVerRun;
            int32_t run = 1;
            const int32_t reach[2] = {std::min(mm2, x), std::min(mm2, width - 1 - x)};
            for (int32_t side = 0; side < 2; ++side) {
                const int32_t step = side == 0 ? -1 : 1;
                for (int32_t k = 1; k <= reach[side]; ++k) {
                    uint8_t& v = p[k * step];
                    if (v != kFlrBlack) {
                        if (v & kFlrVerThick)
                            run = mm2 + 1;
                        break;
                    }
                    v = kFlrVerRun;
                    ++run;
                }
            }
            const bool thick = run > mm2;
            const uint8_t drop = thick ? kFlrVerThin : kFlrVerThick;
            *p &= static_cast<uint8_t>(~drop);
            for (int32_t side = 0; side < 2; ++side) {
                const int32_t step = side == 0 ? -1 : 1;
                for (int32_t k = 1; k <= reach[side] && (p[k * step] & kFlrVerRun) == kFlrVerRun;
                     ++k)
                    p[k * step] &= static_cast<uint8_t>(~drop);
            }
            labels[y] = thick ? kFlrLineThick : kFlrLineThin;
            widths[y] = static_cast<uint8_t>(run);
        }
        ASSERT_EQ(FLRremoveVerLineAccordingGrayMap(map.data(), width, height, mm2, x, record.data(),
                                                   height, mm12, mm4, mm12 / 4),
                  FLR_OK);
    }
}

// The pass reads which rows of a column are white once for a group of
// columns: on two-level maps of vertical rules 1 to 9 pixels wide, broken
// by gaps, beside scattered black and thick blocks, in pages whose widths
// end inside a group and inside a word, the map comes out as the plain
// column walk leaves it.
TEST(FLRFormLines, VerticalPassMatchesThePlainWalk)
{
    std::mt19937 random(16301);
    const int32_t dpi = 150;
    const FLRDistances d = FLRGetDistances(dpi);
    for (const int32_t width : {7, 45, 101}) {
        // Pages short enough for a column's lines to stay cached walk every
        // column alone; the group reading begins at 4097 rows.
        for (const auto& [height, rounds] : {std::pair{150, 20}, std::pair{4100, 20}}) {
            for (int round = 0; round < rounds; ++round) {
                std::vector<uint8_t> map(size_t(width * height), kFlrWhite);
                int32_t firstRule = 0;
                for (int rule = 0; rule < 4; ++rule) {
                    const int32_t x0 = int32_t(random() % uint32_t(width));
                    const int32_t thick = 1 + int32_t(random() % 9);
                    firstRule = rule == 0 ? x0 : firstRule;
                    for (int32_t y = 0; y < height; ++y) {
                        if (random() % 12 == 0)
                            y += int32_t(random() % 8);  // a gap in the rule
                        for (int32_t x = x0; x < std::min(width, x0 + thick) && y < height; ++x)
                            map[size_t(y * width + x)] = kFlrBlack;
                    }
                }
                for (auto& v : map)
                    if (random() % 10 == 0)
                        v = kFlrBlack;
                // Most columns candidates; or one a group, the first through a
                // rule and the others mostly white where it is black.
                std::vector<uint8_t> flags(static_cast<size_t>(width));
                for (int32_t x = 0; x < width; ++x)
                    flags[size_t(x)] =
                        round % 2 == 0 ? random() % 4 != 0 : x % 32 == firstRule % 32;
                std::vector<uint8_t> expected = map;
                PlainVerticalPass(expected, width, height, d.mm2, flags, d.mm12, d.mm4);
                std::vector<uint8_t> work(2 * size_t(height));
                int32_t workLength = int32_t(work.size());
                ASSERT_EQ(FLRremoveVerLinesMain(map.data(), width, height, dpi, d.mm2, flags.data(),
                                                width, work.data(), &workLength, FLR_CALLER_BUFFER,
                                                d.mm12, nullptr),
                          FLR_OK);
                ASSERT_EQ(map, expected)
                    << "width " << width << " height " << height << " round " << round;
            }
        }
    }
}

}  // namespace
