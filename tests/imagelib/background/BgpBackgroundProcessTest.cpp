// Background processing of whole pages through bgpBackgroundProcess:
// drawn pages of flat paper with black strokes, pale boxes near a neutral
// paper's colour, the entry's codes, who owns the output, the size limits
// and memory failures.
#include "background/Background.h"

#include "AllocatorHooks.h"
#include "BackgroundPages.h"
#include "DebugFixture.h"
#include "TestPage.h"
#include "TextBlock.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using bgptest::Outcome;
using bgptest::Process;
using bgptest::Rgb;
using bgptest::Settings;

constexpr Rgb kCream = {245, 235, 205};
constexpr Rgb kGreyPaper = {235, 235, 235};

// The page's pixel (x, y) in `data` (the page's geometry).
std::vector<uint8_t> PixelAt(const uint8_t* data, const NIDATA& ni, int32_t x, int32_t y)
{
    const size_t bytes = ni.InImage.BitsPerPixel / 8;
    const uint8_t* p = data + size_t(y) * ni.InImage.BytesPerLine + size_t(x) * bytes;
    return std::vector<uint8_t>(p, p + bytes);
}

// A flat cream (or light grey) page of black strokes at 300 dpi through
// the fast threshold (80) with background sensitivity 0. A pixel at least
// 3 pixels (Chebyshev) from every stroke is background on its 150-dpi
// sample too: that sample averages page columns x - 1 .. x + 2 (rows
// alike), and the foreground grows by one pixel before the snap.
//   - removal of every colour into white: those pixels become white;
//   - smoothing: they all take one colour.
TEST(BgpBackgroundProcess, UniformPaperBecomesOneColour)
{
    for (const uint8_t bits : {uint8_t{24}, uint8_t{8}}) {
        const bgptest::StrokedPage drawn =
            bgptest::MakeStrokedPage(bits, 450, 360, 300, bits == 24 ? kCream : kGreyPaper);
        const NIDATA& ni = drawn.page.ni;
        for (const bool removal : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << int{bits} << " bits, " << (removal ? "removal" : "smoothing"));
            Settings s;
            s.mode = removal ? 1 : 0;
            s.removeAll = removal ? 1 : 0;
            void* out = nullptr;
            const Outcome o = Process(drawn.page.data(), ni, &out, s);
            const lftest::LibraryBlock owned(static_cast<uint8_t*>(out));
            ASSERT_EQ(o.msg, 0);
            ASSERT_EQ(o.status, 0);
            std::set<std::vector<uint8_t>> colours;
            int64_t far = 0;
            for (int32_t y = 0; y < int32_t(ni.InImage.Line); ++y)
                for (int32_t x = 0; x < int32_t(ni.InImage.Pixel); ++x)
                    if (drawn.mask.Clear(x, y, 2)) {
                        colours.insert(PixelAt(owned.get(), ni, x, y));
                        ++far;
                    }
            ASSERT_GT(far, 100000);
            ASSERT_EQ(colours.size(), 1u);
            if (removal)
                EXPECT_EQ(*colours.begin(), std::vector<uint8_t>(bits / 8, 255));
            else
                EXPECT_NE(*colours.begin(), PixelAt(drawn.page.data(), ni, 0, 0))
                    << "evened out to the detected colour, brightened";
        }
    }
}

// Light neutral paper (246, 246, 246) at 200 dpi with a line of grey
// text (ink 120, light enough to stay background at threshold 80) and
// three small boxes at lightness 222, smoothed with background
// sensitivity 0. The paper is the page's one colour, neutral (C1 and C2
// at 128), whose lightness range stops short of 222, so the boxes stay
// without a label; text and boxes are too small to be colours of their
// own. The paper takes its colour brightened by 5 % (L from 169), capped
// at 255. With chroma high 6, low 2 and middle 4, the boxes' samples:
//   (223, 226, 219): C1 130, C2 130, deviations 1 and 1, hue ratio 100:
//     neutral, taken by the neutral paper within the border tolerance;
//   (226, 222, 218): C1 132, C2 128, deviations 3 and 0, hue ratio 103:
//     weak (a deviation under the middle, one above the low), and the
//     ratio distance 3 is past the low 2 a weak sample needs beside a
//     neutral colour: it keeps its bytes;
//   (231, 222, 213): C1 137, C2 128, deviations 7 and 0, hue ratio 107:
//     chromatic, which a neutral colour takes only inside its own range:
//     it keeps its bytes.
TEST(BgpBackgroundProcess, SamplesNearANeutralPaperTakeItByTheirClass)
{
    constexpr int32_t kWidth = 500, kHeight = 400;
    constexpr Rgb kPaper = {246, 246, 246};
    struct Box {
        int32_t left, top;
        Rgb colour;
        bool snapped;
    };
    const Box boxes[] = {{100, 220, {223, 226, 219}, true},
                         {210, 220, {226, 222, 218}, false},
                         {320, 220, {231, 222, 213}, false}};
    constexpr int32_t kBoxWidth = 80, kBoxHeight = 60;
    qtxtest::RawImage image;
    image.width = kWidth;
    image.height = kHeight;
    image.components = 3;
    image.pixels.resize(size_t(kWidth) * kHeight * 3);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const Rgb* colour = &kPaper;
            for (const Box& b : boxes)
                if (x >= b.left && x < b.left + kBoxWidth && y >= b.top && y < b.top + kBoxHeight)
                    colour = &b.colour;
            std::memcpy(&image.pixels[(size_t(y) * kWidth + size_t(x)) * 3], colour->data(), 3);
        }
    qtxtest::TextBlockSpec text;
    text.dpi = 200;
    text.left = 60;
    text.top = 60;
    text.inkLevel = 120;
    text.lines = qtxtest::PseudoTextLines(1, 30, 5);
    qtxtest::DrawTextBlock(image, text);
    lftest::TestPage page(lftest::MakePageRecord(24, kWidth, kHeight, 200), 0);
    std::memcpy(page.data(), image.pixels.data(), image.pixels.size());

    void* out = nullptr;
    const Outcome o = Process(page.data(), page.ni, &out, Settings{});
    const lftest::LibraryBlock owned(static_cast<uint8_t*>(out));
    ASSERT_EQ(o.msg, 0);
    ASSERT_EQ(o.status, 0);
    const std::vector<uint8_t> white(3, 255);  // 246 x 1.05 = 258
    for (const auto& at : {std::pair{20, 20}, std::pair{250, 170}, std::pair{480, 380}})
        EXPECT_EQ(PixelAt(owned.get(), page.ni, at.first, at.second), white)
            << "paper at " << at.first << ", " << at.second;
    for (const Box& b : boxes) {
        const std::vector<uint8_t> own(b.colour.begin(), b.colour.end());
        // Inside, clear of the edges' mixed samples.
        for (const auto& at : {std::pair{8, 8}, std::pair{kBoxWidth / 2, kBoxHeight / 2},
                               std::pair{kBoxWidth - 9, kBoxHeight - 9}})
            EXPECT_EQ(PixelAt(owned.get(), page.ni, b.left + at.first, b.top + at.second),
                      b.snapped ? white : own)
                << "box (" << int{b.colour[0]} << ", " << int{b.colour[1]} << ", "
                << int{b.colour[2]} << ") at " << at.first << ", " << at.second;
    }
}

// The entry's checks, in their order, each with its codes; nothing is
// allocated for a refused call, and a caller's page is left as it was.
TEST(BgpBackgroundProcess, RefusesWithItsCodes)
{
    struct Case {
        const char* what;
        LF_MSG msg;
        LF_STATUS status;
        bool noSource = false, noOutput = false;
        int32_t bits = 8, width = 64, height = 64, bytesPerLine = 64, xRes = 50;
        Settings s = {};
    };
    std::vector<Case> cases;
    const auto add = [&](const char* what, LF_MSG msg, LF_STATUS status, auto change) {
        Case c{what, msg, status};
        change(c);
        cases.push_back(c);
    };
    add("no source", -4003, -1013, [](Case& c) { c.noSource = true; });
    add("no output pointer", -4003, -1013, [](Case& c) { c.noOutput = true; });
    add("16 bits", -4002, -1006, [](Case& c) { c.bits = 16, c.bytesPerLine = 128; });
    add("width 0", -4003, -1007, [](Case& c) { c.width = 0; });
    add("height 0", -4003, -1007, [](Case& c) { c.height = 0; });
    add("rows one byte short", -4003, -1007, [](Case& c) { c.bytesPerLine = 63; });
    add("colour rows one byte short", -4003, -1007,
        [](Case& c) { c.bits = 24, c.bytesPerLine = 191; });
    add("background sensitivity 21", -4003, -1007, [](Case& c) { c.s.background = 21; });
    add("foreground sensitivity 21", -4003, -1007, [](Case& c) { c.s.foreground = 21; });
    add("region 49 in removal", -4003, -1007, [](Case& c) { c.s.mode = 1, c.s.region = 49; });
    add("mode 2", -4003, -1007, [](Case& c) { c.s.mode = 2; });
    add("performance mode 3", -4003, -1007, [](Case& c) { c.s.performance = 3; });
    add("performance mode -1", -4003, -1007, [](Case& c) { c.s.performance = -1; });
    add("X resolution 40", -4002, -1014, [](Case& c) { c.xRes = 40; });

    for (const Case& c : cases) {
        for (const bool callersPage : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (callersPage ? ", caller's page" : ""));
            lftest::TestPage page(lftest::MakePageRecord(8, 64, 64, 50, 256), 200);
            std::vector<uint8_t> callers(page.size(), 7);
            void* out = callersPage ? callers.data() : nullptr;
            LF_STATUS status = 1;
            const LF_MSG msg = bgpBackgroundProcess(
                c.noSource ? nullptr : page.data(), c.noOutput ? nullptr : &out, c.bits, c.width,
                c.height, c.bytesPerLine, c.xRes, 50, c.s.mode, 0, 0, 0, c.s.performance,
                c.s.threshold, c.s.region, c.s.foreground, c.s.background, 255, 255, 255, &status);
            EXPECT_EQ(msg, c.msg);
            EXPECT_EQ(status, c.status);
            EXPECT_EQ(out, callersPage ? callers.data() : nullptr);
            EXPECT_EQ(callers, std::vector<uint8_t>(page.size(), 7));
        }
    }

    // Without a status pointer: ERR_BADVALUE, nothing written.
    lftest::TestPage page(lftest::MakePageRecord(8, 64, 64, 50), 200);
    void* out = nullptr;
    EXPECT_EQ(bgpBackgroundProcess(page.data(), &out, 8, 64, 64, 64, 50, 50, 0, 0, 0, 0, 1, 80, 100,
                                   10, 0, 255, 255, 255, nullptr),
              -4003);
    EXPECT_EQ(out, nullptr);
}

// Sizes past the allocator's 32 bits are answered as no memory, before
// anything is read: a new page of 2^31 - 1 bytes a row times 3 rows, and
// the packed copy of an in-place page of 65535 x 65535 colour pixels.
TEST(BgpBackgroundProcess, SizesPastThirtyTwoBitsAreNoMemory)
{
    std::vector<uint8_t> small(64, 200);
    void* out = nullptr;
    LF_STATUS status = 1;
    EXPECT_EQ(bgpBackgroundProcess(small.data(), &out, 8, 64, 3, INT32_MAX, 300, 300, 0, 0, 0, 0, 1,
                                   80, 100, 10, 0, 255, 255, 255, &status),
              -4001);
    EXPECT_EQ(status, -1012);
    EXPECT_EQ(out, nullptr);

    void* same = small.data();
    status = 1;
    EXPECT_EQ(bgpBackgroundProcess(small.data(), &same, 24, 65535, 65535, 3 * 65535, 300, 300, 0, 0,
                                   0, 0, 1, 80, 100, 10, 0, 255, 255, 255, &status),
              -4001);
    EXPECT_EQ(status, -1012);
    EXPECT_EQ(same, small.data());
    EXPECT_EQ(small, std::vector<uint8_t>(64, 200));
}

// One inch at the X and Y resolution is the smallest page; a smaller one,
// or one past 65535 pixels, comes back as an exact copy with SS_WARNING.
// A resolution of 0 counts as 200.
TEST(BgpBackgroundProcess, PagesSmallerThanAnInchAreCopied)
{
    const struct {
        uint32_t width, height;
        uint16_t resolution;
        LF_STATUS status;
    } cases[] = {
        {200, 200, 200, 0},       {199, 200, 200, -1024}, {150, 200, 200, -1024},
        {200, 199, 200, -1024},   {200, 200, 0, 0},       {199, 200, 0, -1024},
        {65536, 200, 200, -1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.resolution);
        bgptest::StrokedPage drawn =
            bgptest::MakeStrokedPage(8, c.width, c.height, 200, kGreyPaper);
        drawn.page.ni.InImage.XRes = drawn.page.ni.InImage.YRes = c.resolution;
        Settings s;
        s.mode = s.removeAll = 1;
        void* out = nullptr;
        const Outcome o = Process(drawn.page.data(), drawn.page.ni, &out, s);
        const lftest::LibraryBlock owned(static_cast<uint8_t*>(out));
        EXPECT_EQ(o.msg, 0);
        EXPECT_EQ(o.status, c.status);
        ASSERT_NE(out, nullptr);
        const bool copied = std::memcmp(out, drawn.page.data(), drawn.page.size()) == 0;
        EXPECT_EQ(copied, c.status != 0);
        if (c.status == 0) {
            EXPECT_EQ(PixelAt(owned.get(), drawn.page.ni, 2, 2), std::vector<uint8_t>{255})
                << "the paper removed into white";
        }
    }
}

// In place, into a new page and into the caller's page give the same
// pixels; a colour page whose rows carry 4 spare bytes gives the packed
// page's pixels (the binarisation steps by the rows' length too).
TEST(BgpBackgroundProcess, EveryOutputGivesThePixelsOfThePackedPage)
{
    const uint32_t width = 330, height = 310, padded = 3 * width + 4;
    const bgptest::StrokedPage packed = bgptest::MakeStrokedPage(24, width, height, 300, kCream);
    const bgptest::StrokedPage spaced =
        bgptest::MakeStrokedPage(24, width, height, 300, kCream, padded);
    for (const int32_t performance : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "performance mode " << performance);
        Settings s;
        s.performance = performance;
        void* fresh = nullptr;
        ASSERT_EQ(Process(packed.page.data(), packed.page.ni, &fresh, s).status, 0);
        const lftest::LibraryBlock expected(static_cast<uint8_t*>(fresh));
        ASSERT_NE(std::memcmp(fresh, packed.page.data(), packed.page.size()), 0)
            << "the paper was evened out";

        lftest::TestPage inPlace(packed.page.ni, 0);
        std::memcpy(inPlace.data(), packed.page.data(), packed.page.size());
        void* same = inPlace.data();
        ASSERT_EQ(Process(inPlace.data(), inPlace.ni, &same, s).status, 0);
        EXPECT_EQ(same, inPlace.data());
        EXPECT_EQ(std::memcmp(inPlace.data(), fresh, packed.page.size()), 0) << "in place";

        std::vector<uint8_t> callers(packed.page.size(), 7);
        void* theirs = callers.data();
        ASSERT_EQ(Process(packed.page.data(), packed.page.ni, &theirs, s).status, 0);
        EXPECT_EQ(theirs, callers.data());
        EXPECT_EQ(std::memcmp(callers.data(), fresh, packed.page.size()), 0) << "caller's page";

        void* wide = nullptr;
        ASSERT_EQ(Process(spaced.page.data(), spaced.page.ni, &wide, s).status, 0);
        const lftest::LibraryBlock wideOwned(static_cast<uint8_t*>(wide));
        for (uint32_t y = 0; y < height; ++y)
            ASSERT_EQ(std::memcmp(wideOwned.get() + size_t(y) * padded,
                                  expected.get() + size_t(y) * 3 * width, 3 * width),
                      0)
                << "row " << y;
    }
}

// On a page whose Y resolution is half its X resolution every stroke and
// dot keeps its bytes, in the lower half of the page too: the page mask
// holds a row for each page row's place at the X resolution.
TEST(BgpBackgroundProcess, StrokesKeptWhenTheResolutionsDiffer)
{
    bgptest::StrokedPage drawn = bgptest::MakeStrokedPage(8, 450, 200, 300, kGreyPaper);
    drawn.page.ni.InImage.YRes = 150;
    Settings s;
    s.mode = s.removeAll = 1;
    void* out = nullptr;
    const Outcome o = Process(drawn.page.data(), drawn.page.ni, &out, s);
    const lftest::LibraryBlock owned(static_cast<uint8_t*>(out));
    ASSERT_EQ(o.status, 0);
    int64_t ink = 0;
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 450; ++x)
            if (drawn.mask.At(x, y)) {
                ++ink;
                ASSERT_EQ(owned.get()[y * 450 + x], 0) << x << ", " << y;
            }
    EXPECT_GT(ink, 1000);
    EXPECT_EQ(owned.get()[2], 255) << "the paper removed";
}

class BgpBackgroundProcessLog : public DebugFolderTest {};

// A refused call logs its arguments, the failure, the output pointer, the
// status and the message.
TEST_F(BgpBackgroundProcessLog, RefusedCallLines)
{
    nDebugLevel = 2;
    lftest::TestPage page(lftest::MakePageRecord(8, 64, 64, 50), 200);
    void* out = nullptr;
    LF_STATUS status = 1;
    EXPECT_EQ(bgpBackgroundProcess(page.data(), &out, 8, 64, 64, 64, 50, 50, 2, 0, 0, 0, 1, 80, 100,
                                   10, 0, 255, 255, 255, &status),
              -4003);
    const std::string log = Text("DebugLog.Log");
    for (const char* line :
         {"bgpBackgroundProcess In\n", "bgpBackgroundProcess In: lWidth=64\n",
          "bgpBackgroundProcess In: byThreshold=80\n", "bgpBackgroundProcess In: lMode=2\n",
          "bgpBackgroundProcess Error!! Wrong parameters.\n",
          "bgpBackgroundProcess Out: *pDst=(nil)\n", "bgpBackgroundProcess Out: *pStatus=-1007\n",
          "bgpBackgroundProcess MSGOut: -4003\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

class BgpBackgroundProcessMemory : public FailingAllocator {};

// Every allocation failing in turn: ERR_LOWMEMORY / SS_LOWMEMORY, the
// call's own page released (pointer NULL again), a caller's page or the
// page worked in place kept, nothing left behind. With the binarisation
// (performance mode 0) a failure inside it comes back as ERR_UNKNOWN /
// SS_ILLEGALDATA.
TEST_F(BgpBackgroundProcessMemory, EachAllocationFailingInTurn)
{
    enum class Output { New, Callers, InPlace };
    const struct {
        uint8_t bits;
        int32_t performance;
    } cases[] = {{8, 1}, {24, 2}, {8, 0}};
    for (const auto& c : cases)
        for (const Output target : {Output::New, Output::Callers, Output::InPlace}) {
            SCOPED_TRACE(testing::Message() << int{c.bits} << " bits, performance " << c.performance
                                            << ", output " << int(target));
            const bgptest::StrokedPage drawn =
                bgptest::MakeStrokedPage(c.bits, 120, 110, 100, kCream);
            std::vector<uint8_t> callers(drawn.page.size(), 7);
            void* const given = target == Output::Callers   ? callers.data()
                                : target == Output::InPlace ? drawn.page.data()
                                                            : nullptr;
            Settings s;
            s.performance = c.performance;
            const size_t live = LiveBlocks();
            int failures = 0, binarisation = 0;
            for (int n = 1;; ++n) {
                void* out = given;
                FailAllocation(n);
                const Outcome o = Process(drawn.page.data(), drawn.page.ni, &out, s);
                FailAllocation(0);
                if (o.msg == 0) {
                    EXPECT_EQ(o.status, 0);
                    if (target == Output::New)
                        FreeMemory(out);
                    break;
                }
                ++failures;
                if (c.performance == 0 && o.msg == -4000) {
                    EXPECT_EQ(o.status, -1007) << "failure " << n;
                    ++binarisation;
                } else {
                    EXPECT_EQ(o.msg, -4001) << "failure " << n;
                    EXPECT_EQ(o.status, -1012) << "failure " << n;
                }
                EXPECT_EQ(out, given) << "failure " << n;
                EXPECT_EQ(LiveBlocks(), live) << "failure " << n;
                ASSERT_LT(n, 500);
            }
            EXPECT_GT(failures, 10);
            EXPECT_EQ(binarisation > 0, c.performance == 0);
        }
}

}  // namespace
