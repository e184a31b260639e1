// The outputs turned by the orientation hook (options 4 to 7) and the
// one-document page outputs with a turn (6, 7, 10, 11), on region lists
// made by hand. Every test installs a detector of its own in the output
// context (or none): a fake that answers from a list and records what it
// was shown, so nothing depends on the real orientation engine.
#include "AllocatorHooks.h"
#include "DebugFixture.h"
#include "McdPathKit.h"
#include "multicrop/outputs/McdHookTurns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace mcdtest;

namespace {

// ---- The fake detector ------------------------------------------------------

struct Shown {
    // Records what the fake detector was handed: bits a pixel, image size, bytes a line,
    // resolution, type, mode and the four box arguments; nullResults is true only when both result
    // pointers were null, and image keeps bytesPerLine x h bytes copied from the buffer.
    int32_t bits, w, h, bytesPerLine, xres, type, mode, l, t, r, b;
    bool nullResults;
    std::vector<uint8_t> image;
};
// One entry per detector call, in call order, including the calls that fail; Answer empties it, so
// its size is the call count since the last Answer.
std::vector<Shown> g_shown;
// An empty list makes every call fail. With {11520, 23040, 34560}, calls one to three get those
// codes and any later call gets 34560 again.
std::vector<int32_t> g_answers;  // one a call, the last one repeated

// Has the shape of the context's detectAngle hook. It records the call first and then answers, so
// a failing call still shows up in g_shown.
int32_t RecordingDetector(void* image, int32_t* angle, int32_t bits, int32_t w, int32_t h,
                          int32_t bpl, int32_t xres, int32_t* rw, int32_t* rh, int32_t type,
                          uint32_t mode, int32_t l, int32_t t, int32_t r, int32_t b)
{
    // Copies bpl x h bytes straight from the caller's buffer, so every test expects the caller to
    // pass rows of exactly bytesPerLine bytes.
    const auto* px = static_cast<const uint8_t*>(image);
    g_shown.push_back({bits, w, h, bpl, xres, type, static_cast<int32_t>(mode), l, t, r, b,
                       rw == nullptr && rh == nullptr,
                       std::vector<uint8_t>(px, px + static_cast<size_t>(bpl) * h)});
    if (g_answers.empty())
        return -4001;  // a failing detector writes nothing
    // k is the index of the record just pushed, so the answer is picked by the call's position
    // since the last Answer.
    const size_t k = g_shown.size() - 1;
    *angle = g_answers[k < g_answers.size() ? k : g_answers.size() - 1];
    return 0;
}

// Call it before each run that is checked, so both the record and the answer index start from
// zero.
void Answer(std::vector<int32_t> answers)
{
    g_shown.clear();
    g_answers = std::move(answers);
}

class HookTurns : public ::testing::Test {
protected:
    // Each test starts with a failing detector and an empty record unless it calls Answer itself.
    void SetUp() override { Answer({}); }
};

// ---- Independent references -------------------------------------------------

// Output 0 is the W x H image s (n bytes a pixel) after the turn.
testing::AssertionResult IsTurned(const Outputs& o, int32_t n, const std::vector<uint8_t>& s,
                                  uint32_t W, uint32_t H, Turn t)
{
    // The expected picture comes from Turned applied to the source bytes, so the reference never
    // goes through the code under test.
    const Picture want = Turned(Picture{W, H, s}, n, t);
    const Picture got = Output(o, 0, n);
    // Sizes are checked before pixels, so a wrong quarter turn reports swapped dimensions rather
    // than a bare pixel mismatch.
    if (got.w != want.w || got.h != want.h)
        return testing::AssertionFailure()
               << got.w << " x " << got.h << ", not " << want.w << " x " << want.h;
    if (got.px != want.px)
        return testing::AssertionFailure() << "the pixels differ";
    return testing::AssertionSuccess();
}

// The bounding box (l, t)-(r, b), inclusive, cut from the page.
std::vector<uint8_t> Box(const PathRun& r, int32_t l, int32_t t, int32_t rr, int32_t b)
{
    // Rows run top to bottom with channels interleaved, and both bounds are inclusive. For
    // example, 50..349 by 40..239 with one channel gives 300 x 200 = 60000 bytes.
    std::vector<uint8_t> out;
    for (int32_t y = t; y <= b; ++y)
        for (int32_t x = l; x <= rr; ++x)
            for (int32_t k = 0; k < r.channels; ++k)
                out.push_back(r.PageAt(x, y, k));
    return out;
}

// Three documents on a 200 x 150 page, boxes 80 x 50, 40 x 60, 30 x 20;
// straightened frames 60 x 40, 30 x 50, 20 x 10.
Lists ThreeHookDocuments()
{
    // Arguments are box min x, min y, max x, max y (inclusive), then the frame's start x, start y,
    // end x, end y (end exclusive), then the angle. Here 10..89 by 10..59 is 80 x 50, and the
    // frame 15..75 by 12..52 is 60 x 40.
    Lists l;
    l.Add(10, 10, 89, 59, 15, 12, 75, 52, 0.05);
    // Box 100..139 by 20..79 is 40 x 60; frame 104..134 by 25..75 is 30 x 50; skew -0.1.
    l.Add(100, 20, 139, 79, 104, 25, 134, 75, -0.1);
    // Box 150..179 by 100..119 is 30 x 20; frame 152..172 by 104..114 is 20 x 10; no skew.
    l.Add(150, 100, 179, 119, 152, 104, 172, 114, 0.0);
    return l;
}

// ---- Several documents ------------------------------------------------------

TEST_F(HookTurns, BoundingBoxCopiesTurnByTheCode)
{
    struct Case {
        int32_t code;
        Turn kind;
    };
    // The codes are degrees times 128, which is the scale the slot tests below work in: 11520 is
    // 90 and 34560 is 270. 11600 lies between 90 and 91 and still turns a quarter, while 11648,
    // exactly 91, gives no turn.
    const Case cases[] = {{11520, Turn::Ccw}, {34560, Turn::Cw},  {23040, Turn::Half},
                          {0, Turn::None},    {11600, Turn::Ccw}, {11648, Turn::None}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        Answer({k.code});
        PathRun r(400, 300, 1);
        r.c.detectAngle = RecordingDetector;
        Lists l;
        // Only the inclusive box matters for this copy; the 0..1 frame and the 0.3 skew must not
        // change it.
        l.Add(50, 40, 349, 239, 0, 0, 1, 1, 0.3);  // a 300 x 200 box
        const McdPathEnd e = r.Run(l, 5);
        ASSERT_EQ(e.result, 0);
        EXPECT_TRUE(e.commonEnd);
        ASSERT_EQ(r.o.count, 1);
        ASSERT_TRUE(IsTurned(r.o, 1, Box(r, 50, 40, 349, 239), 300, 200, k.kind));
        const std::vector<uint8_t> out = r.o.Image(0);
        // Only quarter turns get the row check; after such a turn the 300 x 200 copy is 200 wide,
        // so its top row holds 200 pixels.
        for (int32_t x = 0; x < 200 && (k.kind == Turn::Ccw || k.kind == Turn::Cw); ++x) {
            // Top row: the copy's rightmost column from the top (a quarter
            // counter-clockwise) or its leftmost from the bottom (clockwise).
            const uint8_t expect =
                k.kind == Turn::Ccw ? r.PageAt(349, 40 + x) : r.PageAt(50, 239 - x);
            ASSERT_EQ(out[x], expect) << x;
        }
    }
}

TEST_F(HookTurns, DetectorIsShownEachBoundingBoxCopy)
{
    struct Case {
        int32_t option, documents, angleType;
    };
    // Options 4 and 6 should show the detector type 1 and options 5 and 7 type 0; the last case
    // runs option 4 with three documents.
    const Case cases[] = {{4, 1, 1}, {5, 1, 0}, {6, 3, 1}, {7, 3, 0}, {4, 3, 1}};
    for (const Case& k : cases)
        for (int32_t n : {1, 3}) {
            SCOPED_TRACE(testing::Message() << "option " << k.option << " channels " << n);
            // A code of 0 is enough here, because this test checks only what the detector was
            // shown, not how the outputs turn.
            Answer({0});
            PathRun r(200, 150, n);
            r.c.detectAngle = RecordingDetector;
            r.c.resolutionX = 300;
            const Lists all = ThreeHookDocuments();
            Lists l;
            // Takes the first k.documents entries of the three-document list, in order.
            for (int32_t d = 0; d < k.documents; ++d)
                l.Add(all.min_x[d], all.min_y[d], all.max_x[d], all.max_y[d], all.str_x[d],
                      all.str_y[d], all.end_x[d], all.end_y[d], all.angle[d]);
            ASSERT_EQ(r.Run(l, k.option).result, 0);
            ASSERT_EQ(g_shown.size(), static_cast<size_t>(k.documents));
            for (int32_t d = 0; d < k.documents; ++d) {
                const Shown& s = g_shown[d];
                // The first document's box is 80 x 50. With three channels its unpadded line is 80
                // x 3 = 240 bytes.
                const int32_t w = l.max_x[d] + 1 - l.min_x[d], h = l.max_y[d] + 1 - l.min_y[d];
                EXPECT_EQ(s.bits, n == 3 ? 24 : 8);
                EXPECT_EQ(s.w, w);
                EXPECT_EQ(s.h, h);
                EXPECT_EQ(s.bytesPerLine, w * n);
                EXPECT_EQ(s.xres, 300);
                EXPECT_EQ(s.type, k.angleType);
                EXPECT_EQ(s.mode, 0);
                // All four box arguments must be zero; OR-ing them checks them in one comparison.
                EXPECT_EQ(s.l | s.t | s.r | s.b, 0);
                EXPECT_TRUE(s.nullResults);
                EXPECT_EQ(s.image, Box(r, l.min_x[d], l.min_y[d], l.max_x[d], l.max_y[d]));
            }
        }
}

TEST(HookTurnAngles, DetectedAngleLessTheSkewInWholeDegrees)
{
    struct Case {
        int32_t slot;
        double skew;
        int32_t turn;
        McdTurn kind;
    };
    // Whole degrees are slot / 128 less the skew in degrees, truncated. 0.05 rad is 2.86 degrees,
    // so 90 - 2.86 = 87.14 gives 87, and -0.81 rad gives 0 + 46.41, which is 46. These cases put
    // 46, 87 and 134 inside the quarter counter-clockwise window and 45 and 135 outside it.
    const Case cases[] = {
        {11520, 0.05, 87, McdTurn::QuarterCounterClockwise},  // 90 - 2.86
        {23040, 0.8, 134, McdTurn::QuarterCounterClockwise},  // 180 - 45.84
        {23040, 0.7767, 135, McdTurn::None},                  // 180 - 44.50
        {0, -0.81, 46, McdTurn::QuarterCounterClockwise},     // no hook: minus the skew
        {0, -0.8, 45, McdTurn::None},
        {34560, 0.0, 270, McdTurn::QuarterClockwise},
        {23040, 0.0, 180, McdTurn::Half},
        {23040 + 127, -0.01, 180, McdTurn::Half},  // the slot truncates to 180
        {28800, 0.0, 225, McdTurn::None},          // 225 lies on both windows' bound
        {40320, 0.0, 315, McdTurn::None},
        {-11520, 0.0, -90, McdTurn::None},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.slot << " " << k.skew);
        // Both functions are checked separately: first the degree figure, then the turn it maps
        // to.
        EXPECT_EQ(mcdDocumentTurn(k.slot, k.skew), k.turn);
        EXPECT_EQ(mcdTurnOfDegrees(k.turn), k.kind);
    }
}

TEST_F(HookTurns, StraightenedDocumentsTurnByDetectedAngleLessSkew)
{
    struct Case {
        bool hook;
        int32_t slot;
        double skew;
        Turn kind;
    };
    const Case cases[] = {{true, 11520, 0.05, Turn::Ccw},    {true, 23040, 0.8, Turn::Ccw},
                          {true, 23040, 0.7767, Turn::None}, {true, 34560, 0.02, Turn::Cw},
                          {true, 23040, -0.02, Turn::Half},  {false, 0, -0.81, Turn::Ccw},
                          {false, 0, -0.8, Turn::None}};
    for (const Case& k : cases)
        for (int32_t n : {1, 3}) {
            SCOPED_TRACE(testing::Message() << k.slot << " " << k.skew << " channels " << n);
            Answer({k.slot});
            Lists l;
            // This document straightens from frame 22..82 by 32..72.
            l.Add(20, 30, 99, 79, 22, 32, 82, 72, k.skew);  // straightened: 60 x 40
            // Option 0 gives the straightened document to turn.
            PathRun plain(200, 150, n);
            // Option 0 with no detector hands out the plain straightened document, which is the
            // reference the turned output is compared against.
            ASSERT_EQ(plain.Run(l, 0).result, 0);
            const std::vector<uint8_t> straight = plain.o.Image(0, n);

            PathRun r(200, 150, n);
            // With no hook the slot stays 0, so only the skew decides the turn: -0.81 rad gives 46
            // degrees and a quarter counter-clockwise turn.
            r.c.detectAngle = k.hook ? RecordingDetector : nullptr;
            const McdPathEnd e = r.Run(l, 4);
            ASSERT_EQ(e.result, 0);
            EXPECT_TRUE(e.commonEnd);
            ASSERT_EQ(r.o.count, 1);
            EXPECT_TRUE(IsTurned(r.o, n, straight, 60, 40, k.kind));
            // A bound hook is asked exactly once for the single document; an unbound one is never
            // asked.
            EXPECT_EQ(g_shown.size(), k.hook ? 1u : 0u);
        }
}

TEST_F(HookTurns, SeveralDocumentsOfSixAndSevenAreThoseOfFourAndFive)
{
    for (int32_t pair : {4, 5})
        for (int32_t n : {1, 3}) {
            SCOPED_TRACE(testing::Message() << "option " << pair << " channels " << n);
            // Each pair gets three codes, one per document. Answer is called again before the
            // second run so both runs see the same codes from the first call on.
            const std::vector<int32_t> answers = pair == 4
                                                     ? std::vector<int32_t>{11520, 23040, 34560}
                                                     : std::vector<int32_t>{34560, 0, 23040};
            PathRun first(200, 150, n), second(200, 150, n);
            first.c.detectAngle = second.c.detectAngle = RecordingDetector;
            Answer(answers);
            ASSERT_EQ(first.Run(ThreeHookDocuments(), pair).result, 0);
            Answer(answers);
            ASSERT_EQ(second.Run(ThreeHookDocuments(), pair + 2).result, 0);
            ASSERT_EQ(first.o.count, 3);
            ASSERT_EQ(second.o.count, 3);
            for (int32_t d = 0; d < 3; ++d) {
                EXPECT_EQ(second.o.width[d], first.o.width[d]);
                EXPECT_EQ(second.o.height[d], first.o.height[d]);
                EXPECT_EQ(second.o.Image(d, n), first.o.Image(d, n));
            }
            // Every document turned: the first quarter counter-clockwise.
            if (pair == 4) {
                // Option 4 turns the straightened frame, so the first document's 60 x 40 frame
                // becomes 40 x 60.
                EXPECT_EQ(first.o.width[0], 40u);
                EXPECT_EQ(first.o.height[0], 60u);
            } else {
                // Option 5 turns the bounding box instead, so the first document's 80 x 50 box
                // becomes 50 x 80.
                EXPECT_EQ(first.o.width[0], 50u);
                EXPECT_EQ(first.o.height[0], 80u);
            }
        }
}

TEST_F(HookTurns, WithoutDetectorBoundingBoxesComeUnturned)
{
    // A detector that fails writes nothing, which keeps the slot at 0.
    for (bool bound : {false, true}) {
        SCOPED_TRACE(bound);
        PathRun r(200, 150, 3);
        // A bound detector here still fails, because SetUp left the answer list empty.
        r.c.detectAngle = bound ? RecordingDetector : nullptr;
        const Lists l = ThreeHookDocuments();
        ASSERT_EQ(r.Run(l, 7).result, 0);
        ASSERT_EQ(r.o.count, 3);
        for (int32_t d = 0; d < 3; ++d)
            EXPECT_EQ(r.o.Image(d, 3), Box(r, l.min_x[d], l.min_y[d], l.max_x[d], l.max_y[d]));
        // The failing detector is still asked once per document, and all three calls are recorded.
        EXPECT_EQ(g_shown.size(), bound ? 3u : 0u);
    }
}

// ---- One document: the whole page -------------------------------------------

constexpr int32_t kHookPageW = 1000, kHookPageH = 800;

// The page straightened by 0.1 rad, as option 3 hands it out (1073 x 894).
std::vector<uint8_t> StraightenedPage(int32_t n, const McdOutputContext& fills)
{
    PathRun r(kHookPageW, kHookPageH, n);
    // Copies the caller's whole context, fills included, so the canvas corners match those of the
    // run being compared.
    r.c = fills;
    Lists l;
    // Only the angle matters for option 3; the tiny box and frame stand for a one-document page.
    l.Add(0, 0, 9, 9, 0, 0, 10, 10, 0.1);
    EXPECT_EQ(r.Run(l, 3).result, 0);
    EXPECT_EQ(r.o.width[0], 1073u);
    EXPECT_EQ(r.o.height[0], 894u);
    return r.o.Image(0, n);
}

TEST_F(HookTurns, OnePageTurnedAsTheOptionSays)
{
    struct Case {
        int32_t option;
        double angle;
        bool hook;
        int32_t code;
        bool straightened;
        Turn kind;
        int32_t shown;  // detector calls
    };
    // Options 6 and 7 follow the detector's code, on the straightened canvas and on the page copy
    // respectively. Options 10 and 11 turn a quarter counter-clockwise whatever the code, and
    // never call the detector, even when it is bound.
    const Case cases[] = {
        {6, 0.1, true, 34560, true, Turn::Cw, 1},    {6, 0.1, false, 0, true, Turn::None, 0},
        {7, 0.1, true, 23040, false, Turn::Half, 1}, {7, 0.0, true, 11648, false, Turn::None, 1},
        {7, 0.0, false, 0, false, Turn::None, 0},    {10, 0.1, true, 23040, true, Turn::Ccw, 0},
        {11, 0.1, true, 23040, false, Turn::Ccw, 0}, {11, 0.0, false, 0, false, Turn::Ccw, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << "option " << k.option << " angle " << k.angle << " code " << k.code);
        Answer({k.code});
        PathRun r(kHookPageW, kHookPageH, 1);
        // A non-default grey fill, so StraightenedPage, which copies r.c, must reproduce the same
        // canvas corners.
        r.c.backGrey = 77;
        r.c.detectAngle = k.hook ? RecordingDetector : nullptr;
        Lists l;
        l.Add(0, 0, 9, 9, 0, 0, 10, 10, k.angle);
        const McdPathEnd e = r.Run(l, k.option);
        ASSERT_EQ(e.result, 0);
        EXPECT_TRUE(e.commonEnd);
        ASSERT_EQ(r.o.count, 1);
        // The reference is the option 3 canvas for the straightening options and the untouched
        // page otherwise.
        const std::vector<uint8_t> before = k.straightened ? StraightenedPage(1, r.c) : r.page;
        const int32_t W = k.straightened ? 1073 : kHookPageW, H = k.straightened ? 894 : kHookPageH;
        EXPECT_TRUE(
            IsTurned(r.o, 1, before, static_cast<uint32_t>(W), static_cast<uint32_t>(H), k.kind));
        ASSERT_EQ(g_shown.size(), static_cast<size_t>(k.shown));
        if (k.shown == 1) {  // the straightened canvas or the page copy, as quantised codes
            EXPECT_EQ(g_shown[0].type, 0);
            EXPECT_EQ(g_shown[0].w, W);
            EXPECT_EQ(g_shown[0].h, H);
            EXPECT_EQ(g_shown[0].image, before);
        }
    }
    // Option 11: a 1000 x 800 page comes back 800 x 1000, pixel (0, 0)
    // being page pixel (999, 0).
    PathRun r(kHookPageW, kHookPageH, 3);
    Lists l;
    l.Add(0, 0, 9, 9, 0, 0, 10, 10, 0.3);
    ASSERT_EQ(r.Run(l, 11).result, 0);
    EXPECT_EQ(r.o.width[0], 800u);
    EXPECT_EQ(r.o.height[0], 1000u);
    // A quarter counter-clockwise turn brings the page's top-right pixel, at column 999, to output
    // (0, 0), in every channel.
    for (int32_t c = 0; c < 3; ++c)
        EXPECT_EQ(r.o.image[0][c], r.PageAt(999, 0, c));
}

TEST_F(HookTurns, UnskewedPageOfSixAndTenComesBackAsItIs)
{
    for (int32_t option : {6, 10})
        for (double angle : {0.0, -0.0}) {
            SCOPED_TRACE(testing::Message() << option << " " << angle);
            Answer({23040});
            PathRun r(kHookPageW, kHookPageH, 1);
            r.c.detectAngle = RecordingDetector;
            Lists l;
            l.Add(0, 0, 9, 9, 0, 0, 10, 10, angle);
            const McdPathEnd e = r.Run(l, option);
            EXPECT_EQ(e.result, 0);
            EXPECT_FALSE(e.commonEnd);  // no "Success!", set A untouched
            EXPECT_STREQ(e.message, "Success (Single doc. deskew only & angle=0) ! ");
            ASSERT_EQ(r.o.count, 1);
            EXPECT_EQ(r.o.width[0], static_cast<uint32_t>(kHookPageW));
            EXPECT_EQ(r.o.height[0], static_cast<uint32_t>(kHookPageH));
            EXPECT_EQ(r.o.Image(0), r.page);
            // No call is made even though the detector is bound and would answer a half turn.
            EXPECT_TRUE(g_shown.empty());
        }
}

TEST_F(HookTurns, CanvasCornersTakeThePageKindsFill)
{
    for (int32_t n : {1, 3}) {
        SCOPED_TRACE(n);
        PathRun r(kHookPageW, kHookPageH, n);
        r.c.backR = r.c.backG = r.c.backB = 255;
        r.c.backGrey = 0;
        Lists l;
        l.Add(0, 0, 9, 9, 0, 0, 10, 10, 0.1);
        ASSERT_EQ(r.Run(l, 10).result, 0);
        const uint32_t w = r.o.width[0], h = r.o.height[0];
        // Option 10's straightened 1073 x 894 canvas comes back turned a quarter, so 894 wide and
        // 1073 high.
        ASSERT_EQ(w, 894u);
        ASSERT_EQ(h, 1073u);
        // Colour pages take the RGB fill (255) and grey pages take backGrey (0); the two differ so
        // the test can tell which fill was used.
        const uint8_t fill = n == 3 ? 255 : 0;
        for (const auto& [x, y] :
             {std::pair<uint32_t, uint32_t>{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
            for (int32_t c = 0; c < n; ++c)
                EXPECT_EQ(r.o.image[0][(static_cast<size_t>(y) * w + x) * n + c], fill)
                    << x << "," << y;
    }
}

TEST_F(HookTurns, OneCountedDocumentOfThreeStraightensByTheFirstAngle)
{
    // As after the set-up with IsAutoCrop 1: three documents, a count of 1.
    Lists l = ThreeHookDocuments();
    l.angle = {0.1, -0.3, 0.2};
    PathRun r(kHookPageW, kHookPageH, 1);
    r.c.detectAngle = nullptr;
    // The third argument is the document count, 1 here, so only the first angle, 0.1, is used and
    // the output matches the option 3 canvas.
    ASSERT_EQ(r.Run(l, 6, 1).result, 0);
    ASSERT_EQ(r.o.count, 1);
    EXPECT_EQ(r.o.width[0], 1073u);
    EXPECT_EQ(r.o.height[0], 894u);
    EXPECT_EQ(r.o.Image(0), StraightenedPage(1, r.c));
}

TEST_F(HookTurns, MemoryCountTakesFourBytesAnEntryAndEveryImage)
{
    // Lists count 4 bytes an entry (16 for the four work lists of a
    // document), images their bytes; nothing is taken off again.
    // Three documents, grey: boxes 4000 + 2400 + 600 bytes, straightened
    // frames 2400 + 1500 + 200. One document on a 300 x 200 page: the page
    // 60000 bytes, straightened by 0.1 a 317 x 227 canvas.
    struct Case {
        int32_t option, documents;
        uint32_t bytes;
    };
    // Option 4 counts 48 for three documents' work lists, 7000 for the boxes, another 48, and the
    // frames' 4100 twice. Option 10 counts the 317 x 227 = 71959-byte canvas twice.
    const Case cases[] = {
        {4, 3, 48 + 7000 + 48 + 2 * 4100}, {5, 3, 48 + 7000 + 36 + 7000},
        {7, 1, 12 + 60000 + 16 + 60000},   {11, 1, 12 + 60000 + 16 + 60000},
        {10, 1, 12 + 71959 + 12 + 71959},  {6, 1, 12 + 71959 + 16 + 71959},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.option);
        Answer({11520});
        // The one-document cases use a 300 x 200 page so its canvas is 317 x 227; the
        // three-document cases use 200 x 150.
        PathRun r(k.documents == 1 ? 300 : 200, k.documents == 1 ? 200 : 150, 1);
        r.c.detectAngle = RecordingDetector;
        // Both counters start at 1000 so the growth can be read off. The peak ends equal to the
        // count because nothing is subtracted.
        r.c.memorySize = r.c.maxMemorySize = 1000;
        Lists l = ThreeHookDocuments();
        // Only the first angle matters for the one-document options; 0.1 gives the canvas size
        // used above.
        l.angle[0] = 0.1;
        ASSERT_EQ(r.Run(l, k.option, k.documents).result, 0);
        EXPECT_EQ(r.c.memorySize, 1000 + k.bytes);
        EXPECT_EQ(r.c.maxMemorySize, 1000 + k.bytes);
    }
}

// ---- Logs and dumps -----------------------------------------------------------

class HookTurnLogs : public DebugFolderTest {
protected:
    void SetUp() override
    {
        DebugFolderTest::SetUp();
        // Every detector call in these tests answers a quarter turn.
        Answer({11520});
    }
    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        // The search resumes one character past each hit, so overlapping occurrences are counted
        // too.
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
};

TEST_F(HookTurnLogs, MissingDetectorWarnsOncePerDocument)
{
    for (int32_t option : {4, 5}) {
        SCOPED_TRACE(option);
        // The log is removed first so the count covers only this option's run.
        std::remove(folder.file("DebugLog.Log").c_str());
        nDebugLevel = 1;
        PathRun r(200, 150, 1);
        ASSERT_EQ(r.Run(ThreeHookDocuments(), option).result, 0);
        // The level goes back to 0 before checking, so later runs write no log.
        nDebugLevel = 0;
        // One warning per document of the three, for both options.
        EXPECT_EQ(Count(Text("DebugLog.Log"),
                        "\n => Warning! Not found DetectAngle(). Not support AutoOrientation.\n"),
                  3u);
    }
}

TEST_F(HookTurnLogs, CropOnlyDumpOnlyWhileTheDetectorIsBound)
{
    for (bool bound : {false, true}) {
        SCOPED_TRACE(bound);
        nDebugLevel = 0x40000001;
        PathRun r(200, 150, 1);
        r.c.detectAngle = bound ? RecordingDetector : nullptr;
        ASSERT_EQ(r.Run(ThreeHookDocuments(), 4).result, 0);
        nDebugLevel = 0;
        // The crop dump appears only when the detector is bound; option 4 writes no MCD_out_0.tif
        // at this level.
        EXPECT_EQ(Exists("CropOnly.tif"), bound);
        EXPECT_FALSE(Exists("MCD_out_0.tif"));
    }
}

TEST_F(HookTurnLogs, OnlyTheStraightenedPageHasASizeLog)
{
    struct Case {
        int32_t option;
        bool logged;
    };
    for (const Case& k : {Case{6, true}, Case{10, true}, Case{7, false}, Case{11, false}}) {
        SCOPED_TRACE(k.option);
        std::remove(folder.file("DebugLog.Log").c_str());
        nDebugLevel = 0x40000001;
        PathRun r(300, 200, 1);
        r.c.detectAngle = RecordingDetector;
        Lists l;
        l.Add(0, 0, 9, 9, 0, 0, 10, 10, 0.1);
        ASSERT_EQ(r.Run(l, k.option).result, 0);
        nDebugLevel = 0;
        const std::string log = Text("DebugLog.Log");
        // Only options 6 and 10, which straighten the page, log its size.
        EXPECT_EQ(log.find("out1.raw width: ") != std::string::npos, k.logged) << log;
        EXPECT_FALSE(Exists("MCD_out_0.tif"));
    }
}

// ---- Failures -----------------------------------------------------------------

TEST_F(FailingAllocator, HookTurnsFailWithOneMessageAndLeaveNothing)
{
    // Set directly rather than through Answer; g_shown is never cleared under this fixture, so
    // once it holds three or more calls every call gets 34560.
    g_answers = {11520, 23040, 34560};
    for (int32_t option : {4, 5, 6, 7, 10, 11})
        for (int32_t docs : {1, 3}) {
            // Several documents are run only for options 4 to 7.
            if (docs > 1 && option >= 10)
                continue;  // the fixed turns of several documents are not these paths
            // A clean run gives the number of requests to walk through.
            int requests = 0;
            {
                PathRun r(60, 40, 3);
                r.c.detectAngle = RecordingDetector;
                Lists l;
                for (int32_t d = 0; d < docs; ++d)
                    l.Add(d * 15, 2, d * 15 + 9, 12, d * 15, 2, d * 15 + 10, 13, 0.05);
                const int before = Allocations();
                ASSERT_EQ(r.Run(l, option).result, 0);
                // The clean run's allocation count bounds the failing runs below, so each request
                // is failed exactly once.
                requests = Allocations() - before;
            }
            for (int n = 1; n <= requests; ++n) {
                SCOPED_TRACE(testing::Message() << option << " " << docs << " " << n);
                PathRun r(60, 40, 3);
                r.c.detectAngle = RecordingDetector;
                Lists l;
                for (int32_t d = 0; d < docs; ++d)
                    l.Add(d * 15, 2, d * 15 + 9, 12, d * 15, 2, d * 15 + 10, 13, 0.05);
                FailAllocation(n);
                const McdPathEnd e = r.Run(l, option);
                // Failing is switched off before the checks and the release, so cleanup allocates
                // normally.
                FailAllocation(0);
                EXPECT_EQ(e.result, 2);
                EXPECT_FALSE(e.commonEnd);
                EXPECT_STREQ(e.message, "Memory allocate fail");
                // A failed run must leave the output arrays unset.
                EXPECT_EQ(r.o.image, nullptr);
                EXPECT_EQ(r.o.width, nullptr);
                EXPECT_EQ(r.o.height, nullptr);
                r.o.Release();
                // After Release no block may still be live, so any block the failed run allocated
                // must have been freed.
                EXPECT_EQ(LiveBlocks(), 0u);
            }
        }
}

}  // namespace
