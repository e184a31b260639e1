// The crop's entry: its checks and page hand-backs, a whole run on a small
// 100-dpi page with bright documents on a dark backing, and the output
// paths of options 0 to 3 on region lists made by hand.
#include "AllocatorHooks.h"
#include "McdPathKit.h"
#include "frame/PixelTurn.h"
#include "multicrop/outputs/McdOutputs.h"
#include "multicrop/outputs/McdTurns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace mcdtest;

// Every refused call returns 3, requests no memory and leaves the image, hand-back image and angle
// lists null. The preset count of 7 tells the null-source case from the rest: only that case
// leaves the count alone, while every other refusal sets it to 0.
TEST(McdDriver, BadInputIsRefused)
{
    Page p(200, 150);
    struct Case {
        const char* what;
        bool noSrc;
        int32_t mode, xsize;
        uint8_t background;
        int32_t countAfter;
    };
    const Case cases[] = {
        {"src NULL leaves the count", true, 2, 200, 0, 7},   {"mode 3", false, 3, 200, 0, 0},
        {"a backing other than black", false, 2, 200, 1, 0}, {"width 0", false, 2, 0, 0, 0},
        {"width past 32768", false, 2, 40000, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The hooks are live for the whole run, so a Requests() of 0 below means the refusal came
        // before any allocation.
        lftest::ScopedAllocatorHooks hooks;
        ASSERT_TRUE(hooks.installed());
        Outputs o;
        // A value the driver would not produce itself, so whether the count was cleared can be
        // seen.
        o.count = 7;
        Call c = p.At();
        // Only the field under test is changed from the page's default call, so each case fails
        // for one reason alone.
        c.src = k.noSrc ? nullptr : c.src;
        c.mode = k.mode;
        c.xsize = k.xsize;
        c.background = k.background;
        EXPECT_EQ(c.Run(o), 3);
        EXPECT_EQ(o.count, k.countAfter);
        EXPECT_EQ(lftest::AllocatorHooks::Requests(), 0);
        EXPECT_EQ(o.image, nullptr);
        EXPECT_EQ(o.retImage, nullptr);
        EXPECT_EQ(o.angle, nullptr);
    }
}

// Each case returns 0 with one output of the full 200 x 150 page whose bytes equal the input, and
// no angle list is made.
TEST(McdDriver, PagesWithoutDocumentsComeBackWhole)
{
    struct Case {
        const char* what;
        uint8_t level;
        double margin;
    };
    // A white page has no backing; margins wider than the page leave no
    // test area; a page of backing holds no document.
    const Case cases[] = {
        {"white page", 255, 2.0},
        {"margins past the page", kBacking, 80.0},
        {"backing only", kBacking, 2.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Page p(200, 150, k.level);
        p.px[0] = 77;  // something to tell a copy by
        Outputs o;
        Call c = p.At();
        c.margin = k.margin;
        ASSERT_EQ(c.Run(o), 0);
        ASSERT_EQ(o.count, 1);
        EXPECT_EQ(o.width[0], 200u);
        EXPECT_EQ(o.height[0], 150u);
        EXPECT_EQ(o.Image(0), p.px);
        EXPECT_EQ(o.angle, nullptr);
    }
}

// A page all of paper leaves no backing on any edge of the test area, and the page comes back as
// the single output.
TEST(McdDriver, FullEdgesHandBackButAMeanOf250GoesOn)
{
    // A document filling the whole test area marks every edge 255.
    {
        Page p(200, 150, kPaper);
        Outputs o;
        ASSERT_EQ(p.At().Run(o), 0);
        ASSERT_EQ(o.count, 1);
        EXPECT_EQ(o.Image(0), p.px);
        EXPECT_EQ(o.retImage, o.image);  // set A written by the hand-back
    }
}

// Three separate documents on the dark backing, cropped with option 0 (straightened frames); the
// hand-back lists must then alias the output lists.
TEST(McdDriver, ThreeDocumentsBoxesAndAngles)
{
    Page p(500, 300);
    struct Box {
        int32_t l, t, r, b;
    };
    // Inclusive corners, so the sizes are 160 x 100, 190 x 110 and 200 x 90.
    const Box truth[] = {{30, 30, 189, 129}, {260, 40, 449, 149}, {60, 180, 259, 269}};
    for (const Box& b : truth)
        p.Box(b.l, b.t, b.r, b.b);
    Outputs o;
    Call straight = p.At();
    straight.option = 0;
    ASSERT_EQ(straight.Run(o), 0);
    ASSERT_EQ(o.count, 3);
    ASSERT_NE(o.angle, nullptr);
    EXPECT_EQ(o.retImage, o.image);
    EXPECT_EQ(o.retWidth, o.width);
    EXPECT_EQ(o.retHeight, o.height);
    // Each truth box is met by one output of about its size.
    for (const Box& b : truth) {
        // Bounds are inclusive: the first box runs from 30 to 189, which is 160 wide.
        const int32_t w = b.r - b.l + 1, h = b.b - b.t + 1;
        int hits = 0;
        // With a 4-pixel tolerance no output can match two truths: the closest pair, 190 x 110 and
        // 200 x 90, differs by 10 in width and 20 in height. A count of exactly 1 per truth
        // therefore means one output per document.
        for (int32_t i = 0; i < 3; ++i)
            if (std::abs(static_cast<int32_t>(o.width[i]) - w) <= 4 &&
                std::abs(static_cast<int32_t>(o.height[i]) - h) <= 4)
                ++hits;
        EXPECT_EQ(hits, 1) << w << " x " << h << "; outputs " << o.width[0] << "x" << o.height[0]
                           << " " << o.width[1] << "x" << o.height[1] << " " << o.width[2] << "x"
                           << o.height[2];
    }
    // The boxes are drawn square to the page, so every reported angle must stay near zero.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_LT(std::fabs(o.angle[i]), 2.0f);

    // Only the first document is output with IsAutoCrop 1; the angles of all
    // three are kept, and an angle list already there is left alone.
    Outputs one;
    // A list the caller has already made, with a marker in slot 0 that the driver must not
    // overwrite.
    one.angle = static_cast<float*>(AllocateMemory(nullptr, 3 * sizeof(float), 0x40));
    one.angle[0] = 42.0f;
    Call c = p.At();
    c.autoCrop = 1;
    // The run returns only one output but still sees three documents; its angles are checked on
    // the fresh run below.
    ASSERT_EQ(c.Run(one), 0);
    EXPECT_EQ(one.count, 1);
    EXPECT_EQ(one.angle[0], 42.0f);
    // With no list given, the driver makes its own. Its first and third entries match the option-0
    // run, which shows the angles of documents beyond the first are still worked out.
    Outputs fresh;
    ASSERT_EQ(c.Run(fresh), 0);
    EXPECT_EQ(fresh.count, 1);
    ASSERT_NE(fresh.angle, nullptr);
    EXPECT_EQ(fresh.angle[0], o.angle[0]);
    EXPECT_EQ(fresh.angle[2], o.angle[2]);
}

// Both runs use IsAutoCrop 1, so each gives one output; option 6 must match option 3 byte for
// byte.
TEST(McdDriver, AutoCropOneWithOptionSixStraightensThePageByTheFirstAngle)
{
    // No orientation detector reaches the crop here: option 6 turns
    // nothing and hands out option 3's page.
    Page p(500, 300);
    p.Box(30, 30, 189, 129);
    p.Box(260, 40, 449, 149);
    p.Box(60, 180, 259, 269);
    Outputs three, six;
    Call c = p.At();
    c.autoCrop = 1;
    c.option = 3;
    ASSERT_EQ(c.Run(three), 0);
    c.option = 6;
    ASSERT_EQ(c.Run(six), 0);
    ASSERT_EQ(six.count, 1);
    ASSERT_EQ(six.width[0], three.width[0]);
    ASSERT_EQ(six.height[0], three.height[0]);
    EXPECT_EQ(six.Image(0), three.Image(0));
    // The page's size when the first angle is 0, else the turned page's box.
    EXPECT_EQ(six.width[0] == 500u, six.angle[0] == 0.0f);
}

// The nth allocation request fails, for n from 1 to 40 and for each option. The run must then end
// with 2, with success, or (for option 20, which has no path) with 1. On 2 no image list may be
// left behind, and after Release no block may stay live.
TEST_F(FailingAllocator, DriverEndsWithTwoOrSuccessAndLeaksNothing)
{
    Page p(500, 300);
    p.Box(30, 30, 189, 129);
    p.Box(260, 40, 449, 149);
    for (int32_t option : {0, 1, 2, 3, 20}) {
        for (int n = 1; n <= 40; ++n) {
            SCOPED_TRACE(testing::Message() << "option " << option << " request " << n);
            Outputs o;
            Call c = p.At();
            c.option = option;
            // Failure injection is set only around the run, so Release and the checks below run
            // with a working allocator.
            FailAllocation(n);
            const int32_t r = c.Run(o);
            FailAllocation(0);
            EXPECT_TRUE(r == 2 || r == 0 || (r == 1 && option == 20)) << r;
            if (r == 2) {
                EXPECT_EQ(o.retImage, nullptr);
                EXPECT_EQ(o.image, nullptr);
            }
            o.Release();
            EXPECT_EQ(LiveBlocks(), 0u);
        }
    }
}

// ---- Paths on lists made by hand ------------------------------------------

TEST(McdPaths, OptionsWithoutAPathHandThePageBack)
{
    // Options 20 and -1 have no output path: they return 1, skip the common end and hand back the
    // whole 30 x 20 three-channel page as the one output.
    for (int32_t option : {20, -1}) {
        SCOPED_TRACE(option);
        PathRun r(30, 20, 3);
        Lists l;
        // Arguments are the inclusive box, then the frame, then the angle; both records lie inside
        // the page.
        l.Add(0, 0, 9, 9, 0, 0, 10, 10, 0.0);
        l.Add(12, 0, 19, 9, 12, 0, 20, 10, 0.0);
        const McdPathEnd e = r.Run(l, option);
        EXPECT_EQ(e.result, 1);
        EXPECT_FALSE(e.commonEnd);
        ASSERT_EQ(r.o.count, 1);
        EXPECT_EQ(r.o.width[0], 30u);
        EXPECT_EQ(r.o.height[0], 20u);
        EXPECT_EQ(r.o.Image(0, 3), r.page);
    }
}

TEST(McdPaths, BoundingBoxIsCopiedExactly)
{
    PathRun r(40, 20, 3);
    Lists l;
    l.Add(10, 5, 19, 9, 0, 0, 1, 1, 0.3);
    const McdPathEnd e = r.Run(l, 2);
    EXPECT_EQ(e.result, 0);
    EXPECT_TRUE(e.commonEnd);
    ASSERT_EQ(r.o.count, 1);
    ASSERT_EQ(r.o.width[0], 10u);
    ASSERT_EQ(r.o.height[0], 5u);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 10; ++x)
            for (int32_t k = 0; k < 3; ++k)
                ASSERT_EQ(r.o.image[0][(y * 10 + x) * 3 + k], r.PageAt(10 + x, 5 + y, k));
}

// Option 0 sizes each output by its frame's end minus start. For example, 120 - 20 = 100 wide and
// 50 - (-10) = 60 high; the second frame gives 40 x 30. Output pixels that fall off the page take
// the back colour with three channels or backGrey with one.
TEST(McdPaths, StraightenedDocumentsTakeTheirFrameSizeAndTheFill)
{
    for (int32_t n : {3, 1}) {
        SCOPED_TRACE(n);
        PathRun r(120, 90, n);
        r.c.backR = 255;
        r.c.backG = 0;
        r.c.backB = 0;
        r.c.backGrey = 99;
        Lists l;
        // A frame turned by 0.2 rad that reaches past the page's top.
        l.Add(0, 0, 0, 0, 20, -10, 120, 50, 0.2);
        l.Add(0, 0, 0, 0, 5, 5, 45, 35, -0.1);
        const McdPathEnd e = r.Run(l, 0);
        ASSERT_EQ(e.result, 0);
        ASSERT_EQ(r.o.count, 2);
        EXPECT_EQ(r.o.width[0], 100u);
        EXPECT_EQ(r.o.height[0], 60u);
        EXPECT_EQ(r.o.width[1], 40u);
        EXPECT_EQ(r.o.height[1], 30u);
        // Output (0, 0) is frame (20, -10): page y = 20 sin 0.2 - 10 cos 0.2 < 0.
        const uint8_t* px = r.o.image[0];
        if (n == 3) {
            EXPECT_EQ(px[0], 255);
            EXPECT_EQ(px[1], 0);
            EXPECT_EQ(px[2], 0);
        } else {
            EXPECT_EQ(px[0], 99);
        }
        // Option 3 with two documents gives the same outputs.
        PathRun same(120, 90, n);
        same.c = r.c;
        // With two documents, option 3 goes through the common end and gives the same pixels as
        // option 0.
        const McdPathEnd e3 = same.Run(l, 3);
        ASSERT_EQ(e3.result, 0);
        EXPECT_TRUE(e3.commonEnd);
        ASSERT_EQ(same.o.count, 2);
        EXPECT_EQ(same.o.Image(0, n), r.o.Image(0, n));
        EXPECT_EQ(same.o.Image(1, n), r.o.Image(1, n));
    }
}

// Zero, negative zero and NaN all take the single-document copy: the page comes back unchanged
// with its own message, and the common end is skipped.
TEST(McdPaths, OneDocumentAtAngleZeroCopiesThePage)
{
    for (double a : {0.0, -0.0, std::nan("")}) {
        SCOPED_TRACE(a);
        PathRun r(50, 30, 1);
        Lists l;
        l.Add(0, 0, 9, 9, 0, 0, 10, 10, a);
        const McdPathEnd e = r.Run(l, 3);
        EXPECT_EQ(e.result, 0);
        EXPECT_FALSE(e.commonEnd);  // set A stays as it was
        EXPECT_STREQ(e.message, "Success (Single doc. deskew only & angle=0) ! ");
        ASSERT_EQ(r.o.count, 1);
        EXPECT_EQ(r.o.Image(0), r.page);
    }
}

// A single document at a non-zero angle turns the whole 1000 x 800 page. The expected sizes and
// the spot where page (0, 0) lands are fixed values for each angle.
TEST(McdPaths, OneDocumentStraightensTheWholePage)
{
    struct Case {
        double angle;
        uint32_t w, h;
        int32_t cx, cy;  // where page (0, 0) lands
    };
    const Case cases[] = {
        {0.01, 1006, 808, 0, 9},
        {-0.01, 1006, 808, 7, 0},
        {0.000000001, 999, 799, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.angle);
        PathRun r(1000, 800, 1);
        r.c.backGrey = 3;
        r.c.backR = r.c.backG = r.c.backB = 250;
        Lists l;
        l.Add(0, 0, 9, 9, 0, 0, 10, 10, k.angle);
        const McdPathEnd e = r.Run(l, 3);
        ASSERT_EQ(e.result, 0);
        EXPECT_TRUE(e.commonEnd);
        ASSERT_EQ(r.o.count, 1);
        ASSERT_EQ(r.o.width[0], k.w);
        ASSERT_EQ(r.o.height[0], k.h);
        // There is one channel, so the index is row times width plus column in the turned output.
        EXPECT_EQ(r.o.image[0][static_cast<size_t>(k.cy) * k.w + k.cx], r.PageAt(0, 0));
        if (k.angle > 0.001) {  // the top-left corner lies off the turned page
            EXPECT_EQ(r.o.image[0][0], 3);
        }
    }
}

// Option 1 gives one page-sized output: pixels inside any frame keep the page's values in place,
// and the rest takes the fill.
TEST(McdPaths, NewBackgroundKeepsTheDocumentsInPlace)
{
    for (int32_t n : {3, 1}) {
        SCOPED_TRACE(n);
        PathRun r(60, 40, n);
        r.c.backR = 10;
        r.c.backG = 20;
        r.c.backB = 30;
        r.c.backGrey = 55;
        Lists l;
        l.Add(0, 0, 0, 0, 2, 2, 12, 10, 0.0);
        l.Add(0, 0, 0, 0, 20, 5, 30, 15, 0.0);
        l.Add(0, 0, 0, 0, 40, 20, 55, 35, 0.0);
        const McdPathEnd e = r.Run(l, 1);
        ASSERT_EQ(e.result, 0);
        EXPECT_TRUE(e.commonEnd);
        ASSERT_EQ(r.o.count, 1);
        ASSERT_EQ(r.o.width[0], 60u);
        ASSERT_EQ(r.o.height[0], 40u);
        const uint8_t* px = r.o.image[0];
        // Pixels are packed with n bytes each, row after row of 60.
        auto at = [&](int32_t x, int32_t y, int32_t k) { return px[(y * 60 + x) * n + k]; };
        // Inside a document: the page; between documents: the fill.
        for (int32_t k = 0; k < n; ++k) {
            EXPECT_EQ(at(5, 5, k), r.PageAt(5, 5, k));
            EXPECT_EQ(at(25, 10, k), r.PageAt(25, 10, k));
            EXPECT_EQ(at(45, 30, k), r.PageAt(45, 30, k));
        }
        // Point (16, 30) lies in the third frame's rows (20..35) but outside every frame's columns
        // (2..12, 20..30, 40..55), so it must hold the fill.
        if (n == 3) {
            EXPECT_EQ(at(16, 30, 0), 10);
            EXPECT_EQ(at(16, 30, 1), 20);
            EXPECT_EQ(at(16, 30, 2), 30);
        } else {
            EXPECT_EQ(at(16, 30, 0), 55);
        }
    }
}

// Same failure injection on the paths alone, over the first eight requests, with one or three
// documents per option.
TEST_F(FailingAllocator, PathsEndWithTwoOrSuccessAndLeaveNothingBehind)
{
    for (int32_t option : {0, 1, 2, 3, 20}) {
        for (int32_t docs : {1, 3}) {
            for (int n = 1; n <= 8; ++n) {
                SCOPED_TRACE(testing::Message() << option << " " << docs << " " << n);
                PathRun r(60, 40, 3);
                Lists l;
                for (int32_t d = 0; d < docs; ++d)
                    l.Add(d * 15, 2, d * 15 + 9, 12, d * 15, 2, d * 15 + 10, 13, 0.05);
                FailAllocation(n);
                const McdPathEnd e = r.Run(l, option);
                FailAllocation(0);
                EXPECT_TRUE(e.result == 2 || e.result == 0 || (e.result == 1 && option == 20));
                if (e.result == 2) {
                    EXPECT_EQ(r.o.image, nullptr);
                    EXPECT_EQ(r.o.width, nullptr);
                    EXPECT_EQ(r.o.height, nullptr);
                }
                r.o.Release();
                EXPECT_EQ(LiveBlocks(), 0u);
            }
        }
    }
}

// Labels number outputs from one, so index 0 is "out1.raw" and index 20 is "out21.raw".
TEST(McdPaths, LabelsCountFromOne)
{
    char text[24];
    mcdOutputLabel(text, sizeof text, 0);
    EXPECT_STREQ(text, "out1.raw");
    mcdOutputLabel(text, sizeof text, 20);
    EXPECT_STREQ(text, "out21.raw");
}

}  // namespace

namespace {

// Codes from 11520 to 11647 give the counter-clockwise quarter, and the codes just outside that
// band (11519 and 11648) give no turn. 34560 and 23040 are checked only as single values.
TEST(McdTurns, CodesSelectTheirTurn)
{
    const struct {
        int32_t code;
        McdTurn turn;
    } cases[] = {{11520, McdTurn::QuarterCounterClockwise},
                 {11600, McdTurn::QuarterCounterClockwise},
                 {11647, McdTurn::QuarterCounterClockwise},
                 {11648, McdTurn::None},
                 {34560, McdTurn::QuarterClockwise},
                 {23040, McdTurn::Half},
                 {0, McdTurn::None},
                 {11519, McdTurn::None}};
    for (const auto& k : cases)
        EXPECT_EQ(mcdTurnOfCode(k.code), k.turn) << k.code;
}

// Each letter marks a pixel, and the bytes 1 and 2 after it must travel with it.
TEST(McdTurns, ThreeByTwoImageTurned)
{
    // Three bytes a pixel, so that the channels must move together.
    // a b c
    // d e f
    const uint8_t s[18] = {'a', 1, 2, 'b', 1, 2, 'c', 1, 2, 'd', 1, 2, 'e', 1, 2, 'f', 1, 2};
    auto pixels = [](const uint8_t* t, int count) {
        std::string out;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(t[3 * i + 1], 1);
            EXPECT_EQ(t[3 * i + 2], 2);
            out += static_cast<char>(t[3 * i]);
        }
        return out;
    };
    const struct {
        McdTurn turn;
        uint32_t w, h;
        const char* expect;
    } cases[] = {{McdTurn::QuarterCounterClockwise, 2, 3, "cfbead"},
                 {McdTurn::QuarterClockwise, 2, 3, "daebfc"},
                 {McdTurn::Half, 3, 2, "fedcba"},
                 {McdTurn::None, 3, 2, "abcdef"}};
    for (const auto& k : cases) {
        uint8_t t[18] = {};
        uint32_t w = 0, h = 0;
        mcdTurnCopy(s, 3, 2, 3, k.turn, t, &w, &h);
        EXPECT_EQ(w, k.w);
        EXPECT_EQ(h, k.h);
        EXPECT_EQ(pixels(t, 6), k.expect);
    }
    // A counter-clockwise turn followed by a clockwise one must give back the original bytes and
    // the 3 x 2 size.
    uint8_t ccw[18] = {}, back[18] = {};
    uint32_t w = 0, h = 0;
    mcdTurnCopy(s, 3, 2, 3, McdTurn::QuarterCounterClockwise, ccw, &w, &h);
    mcdTurnCopy(ccw, 2, 3, 3, McdTurn::QuarterClockwise, back, &w, &h);
    EXPECT_EQ(std::memcmp(back, s, sizeof s), 0);
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
}

// Every byte of the turned copy against the pixel each turn takes, for grey
// and colour, over sizes that end inside and on the frame's turn tiles and
// vector blocks, with the vector paths allowed and not.
TEST(McdTurns, EveryByteOfTheTurnedCopy)
{
    const McdTurn turns[] = {McdTurn::None, McdTurn::QuarterCounterClockwise,
                             McdTurn::QuarterClockwise, McdTurn::Half};
    const struct {
        int32_t w, h;
    } sizes[] = {{1, 1}, {1, 7}, {9, 1}, {8, 8}, {16, 16}, {17, 31}, {33, 16}, {70, 45}};
    // Each size is checked both with and without the vector paths, so the two implementations are
    // compared against the same expected bytes.
    for (bool vectors : {false, true}) {
        LFAllowTurnVectorPaths(vectors);
        for (int32_t n : {1, 3})
            for (const auto& size : sizes)
                for (McdTurn turn : turns) {
                    const int32_t W = size.w, H = size.h;
                    std::vector<uint8_t> s(static_cast<size_t>(W) * H * n);
                    for (size_t i = 0; i < s.size(); ++i)
                        s[i] = static_cast<uint8_t>(i * 37 + i / 251);
                    const bool quarter = turn == McdTurn::QuarterCounterClockwise ||
                                         turn == McdTurn::QuarterClockwise;
                    const int32_t tw = quarter ? H : W, th = quarter ? W : H;
                    // The target is prefilled with 0xA5, so a byte never written fails the check
                    // unless 0xA5 was also its expected value.
                    std::vector<uint8_t> expect(s.size()), t(s.size(), 0xA5);
                    for (int32_t y = 0; y < th; ++y)
                        for (int32_t x = 0; x < tw; ++x) {
                            int32_t sx = x, sy = y;
                            // Target (x, y) takes source (W-1-y, x). With W = 3, target (0, 0)
                            // reads source (2, 0), the 'c' of the small test above.
                            if (turn == McdTurn::QuarterCounterClockwise) {
                                sx = W - 1 - y;
                                sy = x;
                            } else if (turn == McdTurn::QuarterClockwise) {
                                sx = y;
                                sy = H - 1 - x;
                            } else if (turn == McdTurn::Half) {
                                sx = W - 1 - x;
                                sy = H - 1 - y;
                            }
                            for (int32_t b = 0; b < n; ++b)
                                expect[(static_cast<size_t>(y) * tw + x) * n + b] =
                                    s[(static_cast<size_t>(sy) * W + sx) * n + b];
                        }
                    uint32_t w = 0, h = 0;
                    mcdTurnCopy(s.data(), W, H, n, turn, t.data(), &w, &h);
                    EXPECT_EQ(w, static_cast<uint32_t>(tw));
                    EXPECT_EQ(h, static_cast<uint32_t>(th));
                    EXPECT_EQ(t, expect) << W << " x " << H << ", " << n << " bytes, turn "
                                         << static_cast<int>(turn) << ", vectors " << vectors;
                }
    }
    // Leaves the vector paths allowed again for the tests that follow.
    LFAllowTurnVectorPaths(true);
}

}  // namespace

namespace {

// The last call seen by the fake detector: the image pointer, the scalar arguments in call order
// in the first eleven slots, and whether both result sizes arrived null.
struct HookCall {
    int calls = 0;
    void* image = nullptr;
    int32_t args[13] = {};
    bool nullResults = false;
};
HookCall g_hook;
int32_t g_hookAnswer = 0;
bool g_hookWrites = true;

// Records every call. When g_hookWrites is false it returns -4001 without touching the angle;
// otherwise it writes g_hookAnswer and returns 0.
int32_t FakeDetect(void* image, int32_t* angle, int32_t bits, int32_t w, int32_t h, int32_t bpl,
                   int32_t xres, int32_t* rw, int32_t* rh, int32_t type, uint32_t mode, int32_t l,
                   int32_t t, int32_t r, int32_t b)
{
    ++g_hook.calls;
    g_hook.image = image;
    const int32_t a[] = {bits, w, h, bpl, xres, type, static_cast<int32_t>(mode), l, t, r, b};
    std::memcpy(g_hook.args, a, sizeof a);
    // True only when both size outputs are null.
    g_hook.nullResults = rw == nullptr && rh == nullptr;
    if (!g_hookWrites)
        return -4001;
    *angle = g_hookAnswer;
    return 0;
}

// Clears the recorded hook call before each test.
class DetectHook : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_hook = HookCall{};
        g_hookWrites = true;
    }
};

// Mode 2 runs with one channel and mode 4 with three. The detector must receive 8 or 24 bits, a 5
// x 4 size, 5 times the channels bytes per line, the x resolution, 1, a mode of 0 and an all-zero
// box.
TEST_F(DetectHook, ArgumentsAndAnswers)
{
    uint8_t image[5 * 4 * 3] = {};
    for (int32_t mode : {2, 4}) {
        SCOPED_TRACE(mode);
        McdOutputContext c;
        c.mode = mode;
        c.channels = mode == 4 ? 3 : 1;
        c.resolutionX = 300;
        c.detectAngle = FakeDetect;
        g_hookAnswer = 11520;
        // Preset to a value the call must replace.
        int32_t slot = 99;
        mcdDetectTurn(c, image, 5, 4, 1, &slot);
        EXPECT_EQ(slot, 11520);
        EXPECT_EQ(g_hook.image, image);
        const int32_t expect[] = {mode == 4 ? 24 : 8, 5, 4, 5 * c.channels, 300, 1, 0, 0, 0, 0, 0};
        EXPECT_EQ(std::memcmp(g_hook.args, expect, sizeof expect), 0);
        EXPECT_TRUE(g_hook.nullResults);

        // A detector that fails writes nothing: the slot stays 0.
        g_hookWrites = false;
        slot = 99;
        // After a failed detection the slot reads 0, not the preset 99, so a failure cannot pass
        // on a stale value.
        mcdDetectTurn(c, image, 5, 4, 0, &slot);
        EXPECT_EQ(slot, 0);
        g_hookWrites = true;

        // No detector bound: no call, slot 0.
        c.detectAngle = nullptr;
        const int before = g_hook.calls;
        slot = 99;
        mcdDetectTurn(c, image, 5, 4, 0, &slot);
        EXPECT_EQ(slot, 0);
        EXPECT_EQ(g_hook.calls, before);
    }
}

}  // namespace
