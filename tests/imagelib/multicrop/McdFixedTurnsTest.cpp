// The output paths whose turn the option fixes: every document straightened
// or copied and then turned, and the single-document page paths, on region
// lists made by hand and through the crop's entry.
#include "AllocatorHooks.h"
#include "DebugFixture.h"
#include "McdPathKit.h"
#include "multicrop/outputs/McdOutputs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace mcdtest;

// Three documents on a 120 x 90 page; the second reaches past the top.
Lists ThreeDocuments()
{
    Lists l;
    l.Add(5, 4, 34, 23, 5, 4, 35, 24, 0.05);
    l.Add(40, 0, 79, 29, 40, -6, 81, 25, -0.12);
    l.Add(10, 40, 109, 84, 12, 42, 108, 83, 0.0);
    return l;
}

TEST(McdFixedTurns, EveryDocumentIsTheUnturnedOutputTurned)
{
    struct Case {
        int32_t option, unturned;  // the option without a turn that gives the same documents
        Turn turn;
    };
    const Case cases[] = {
        {8, 0, Turn::Ccw},   {9, 2, Turn::Ccw},   {12, 0, Turn::Cw},   {13, 2, Turn::Cw},
        {16, 0, Turn::Half}, {17, 2, Turn::Half}, {10, 0, Turn::Ccw},  {11, 2, Turn::Ccw},
        {14, 0, Turn::Cw},   {15, 2, Turn::Cw},   {18, 0, Turn::Half}, {19, 2, Turn::Half},
    };
    const Lists l = ThreeDocuments();
    for (int32_t n : {1, 3}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << "option " << k.option << " channels " << n);
            PathRun plain(120, 90, n);
            plain.Fill(200, 100, 50, 77);
            ASSERT_EQ(plain.Run(l, k.unturned).result, 0);
            PathRun r(120, 90, n);
            r.c = plain.c;
            const McdPathEnd e = r.Run(l, k.option);
            ASSERT_EQ(e.result, 0);
            EXPECT_TRUE(e.commonEnd);
            ASSERT_EQ(r.o.count, 3);
            for (int32_t i = 0; i < 3; ++i) {
                SCOPED_TRACE(i);
                const Picture before = Output(plain.o, i, n);
                const Picture expect = Turned(before, n, k.turn);
                const Picture got = Output(r.o, i, n);
                EXPECT_EQ(got.w, expect.w);
                EXPECT_EQ(got.h, expect.h);
                EXPECT_TRUE(got.px == expect.px);
                if (k.turn == Turn::Half) {  // a second half turn gives the document back
                    EXPECT_TRUE(Turned(got, n, Turn::Half).px == before.px);
                }
            }
        }
    }
}

TEST(McdFixedTurns, ShapesAndCornersOfOneDocument)
{
    // Option 9 on the box 10..109 x 20..69: 50 x 100, the top-right corner
    // first.
    PathRun crop(130, 80, 3);
    Lists box;
    box.Add(10, 20, 109, 69, 0, 0, 1, 1, 0.0);
    ASSERT_EQ(crop.Run(box, 9).result, 0);
    ASSERT_EQ(crop.o.count, 1);
    ASSERT_EQ(crop.o.width[0], 50u);
    ASSERT_EQ(crop.o.height[0], 100u);
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(crop.o.image[0][k], crop.PageAt(109, 20, k));
        EXPECT_EQ(crop.o.image[0][(99 * 50 + 49) * 3 + k], crop.PageAt(10, 69, k));
    }

    // A straightened box of 300 x 200: options 8 and 12 hand out 200 x 300,
    // option 12 starting with the straightened document's bottom-left pixel;
    // option 13 on a 300 x 200 bounding box gives 200 x 300 as well.
    Lists big;
    big.Add(0, 0, 299, 199, 10, 5, 310, 205, 0.02);
    PathRun straight(330, 220, 1);
    ASSERT_EQ(straight.Run(big, 0).result, 0);
    for (int32_t option : {8, 12, 13}) {
        SCOPED_TRACE(option);
        PathRun r(330, 220, 1);
        ASSERT_EQ(r.Run(big, option).result, 0);
        ASSERT_EQ(r.o.count, 1);
        EXPECT_EQ(r.o.width[0], 200u);
        EXPECT_EQ(r.o.height[0], 300u);
        if (option == 12) {
            EXPECT_EQ(r.o.image[0][0], straight.o.image[0][199 * 300]);
        }
    }
}

TEST(McdFixedTurns, FillPastThePageIsTurnedWithTheDocument)
{
    for (int32_t n : {1, 3}) {
        SCOPED_TRACE(n);
        PathRun r(60, 40, n);
        r.Fill(255, 10, 20, 99);
        Lists l;
        l.Add(0, 0, 0, 0, 5, -8, 35, 20, 0.0);  // eight rows above the page
        ASSERT_EQ(r.Run(l, 16).result, 0);
        ASSERT_EQ(r.o.width[0], 30u);
        ASSERT_EQ(r.o.height[0], 28u);
        // The straightened document's top rows are fill; turned, they are the
        // bottom rows, and its last row (page row 19) becomes the first.
        const uint8_t* px = r.o.image[0];
        const size_t last = (static_cast<size_t>(28) * 30 - 1) * n;
        if (n == 3) {
            EXPECT_EQ(px[last], 255);
            EXPECT_EQ(px[last + 1], 10);
            EXPECT_EQ(px[last + 2], 20);
        } else {
            EXPECT_EQ(px[last], 99);
        }
        for (int32_t k = 0; k < n; ++k)
            EXPECT_EQ(px[k], r.PageAt(34, 19, k));
    }
}

// ---- One document: the whole page ----------------------------------------

TEST(McdPageTurns, StraightenedPageTurned)
{
    struct Case {
        int32_t option;
        double angle;
        uint32_t w, h;
        uint32_t x, y;              // where page (0, 0) lands
        uint32_t cornerX, cornerY;  // where the canvas's top-left corner lands
    };
    // Canvas 1073 x 894 for both angles; page (0, 0) at canvas (0, 99) for
    // 0.1 and at (79, 0) for -0.1.
    const Case cases[] = {
        {14, 0.1, 894, 1073, 794, 0, 893, 0},
        {18, 0.1, 1073, 894, 1072, 794, 1072, 893},
        {14, -0.1, 894, 1073, 893, 79, 893, 0},
        {18, -0.1, 1073, 894, 993, 893, 1072, 893},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.option << " " << k.angle);
        PathRun r(1000, 800, 1);
        r.Fill(250, 250, 250, 3);  // a grey page takes back_gray_out
        Lists l;
        l.Add(0, 0, 9, 9, 0, 0, 10, 10, k.angle);
        const McdPathEnd e = r.Run(l, k.option);
        ASSERT_EQ(e.result, 0);
        EXPECT_TRUE(e.commonEnd);
        ASSERT_EQ(r.o.count, 1);
        ASSERT_EQ(r.o.width[0], k.w);
        ASSERT_EQ(r.o.height[0], k.h);
        const uint8_t* px = r.o.image[0];
        EXPECT_EQ(px[static_cast<size_t>(k.y) * k.w + k.x], r.PageAt(0, 0));
        EXPECT_EQ(px[static_cast<size_t>(k.cornerY) * k.w + k.cornerX], 3);
    }
}

TEST(McdPageTurns, AngleZeroHandsThePageBackUnturned)
{
    for (int32_t option : {14, 18}) {
        for (double a : {0.0, -0.0, std::nan("")}) {
            SCOPED_TRACE(testing::Message() << option << " " << a);
            PathRun r(50, 30, 3);
            Lists l;
            l.Add(0, 0, 9, 9, 0, 0, 10, 10, a);
            const McdPathEnd e = r.Run(l, option);
            EXPECT_EQ(e.result, 0);
            EXPECT_FALSE(e.commonEnd);  // no "Success!", set A left alone
            EXPECT_STREQ(e.message, "Success (Single doc. deskew only & angle=0) ! ");
            ASSERT_EQ(r.o.count, 1);
            EXPECT_EQ(r.o.width[0], 50u);
            EXPECT_EQ(r.o.height[0], 30u);
            EXPECT_EQ(r.o.Image(0, 3), r.page);
        }
    }
}

TEST(McdPageTurns, PageCopyTurned)
{
    struct Case {
        int32_t w, h, n;
    };
    const Case pages[] = {{1000, 800, 1}, {40, 30, 3}};
    for (const Case& p : pages) {
        for (int32_t option : {15, 19}) {
            SCOPED_TRACE(testing::Message() << option << " " << p.w << " x " << p.h);
            PathRun r(p.w, p.h, p.n);
            Lists l;
            l.Add(0, 0, 9, 9, 0, 0, 10, 10, 0.3);  // the angle plays no part
            const McdPathEnd e = r.Run(l, option);
            ASSERT_EQ(e.result, 0);
            EXPECT_TRUE(e.commonEnd);
            ASSERT_EQ(r.o.count, 1);
            const Picture got = Output(r.o, 0, p.n);
            if (option == 15) {
                ASSERT_EQ(got.w, static_cast<uint32_t>(p.h));
                ASSERT_EQ(got.h, static_cast<uint32_t>(p.w));
                // The top row is the page's left column read from the bottom up.
                for (int32_t x = 0; x < p.h; ++x)
                    for (int32_t k = 0; k < p.n; ++k)
                        ASSERT_EQ(got.px[x * p.n + k], r.PageAt(0, p.h - 1 - x, k));
            } else {
                ASSERT_EQ(got.w, static_cast<uint32_t>(p.w));
                ASSERT_EQ(got.h, static_cast<uint32_t>(p.h));
                // Pixel j is page pixel w h - 1 - j, its bytes in their order.
                const size_t pixels = static_cast<size_t>(p.w) * p.h;
                for (size_t j = 0; j < pixels; ++j)
                    for (int32_t k = 0; k < p.n; ++k)
                        ASSERT_EQ(got.px[j * p.n + k], r.page[(pixels - 1 - j) * p.n + k]);
            }
            EXPECT_TRUE(got.px == Turned(Picture{static_cast<uint32_t>(p.w),
                                                 static_cast<uint32_t>(p.h), r.page},
                                         p.n, option == 15 ? Turn::Cw : Turn::Half)
                                      .px);
        }
    }
}

TEST(McdPageTurns, PairedOptionsWithoutADocumentHandThePageBack)
{
    for (int32_t option : {10, 11, 14, 15, 18, 19}) {
        SCOPED_TRACE(option);
        PathRun r(30, 20, 1);
        Lists none;
        const McdPathEnd e = r.Run(none, option);
        EXPECT_EQ(e.result, 1);
        EXPECT_STREQ(e.message, "Return original image(option value error)! ");
        ASSERT_EQ(r.o.count, 1);
        EXPECT_EQ(r.o.Image(0), r.page);
    }
}

// ---- Logs and dumps ---------------------------------------------------------

class McdTurnLog : public DebugFolderTest {};

TEST_F(McdTurnLog, SizesBeforeTheTurnAndNoDumps)
{
    struct Case {
        int32_t option;
        double angle;
        const char* size;  // the size log of output 0; NULL: none
    };
    // Option 14 at 0.02 rad: the canvas is 359 cos + 259 sin = 364.1 wide
    // and 258 cos + 359 sin = 266.1 high (turned afterwards).
    const Case cases[] = {
        {8, 0.02, "out1.raw width: 300 \nout1.raw height: 200 \n"},
        {13, 0.02, "out1.raw width: 300 \nout1.raw height: 200 \n"},
        {9, 0.02, "out1.raw width: 300 \nout1.raw height: 200 \n"},
        {14, 0.02, "out1.raw width: 364 \nout1.raw height: 266 \n"},
        {15, 0.02, nullptr},
        {14, 0.0, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.option << " " << k.angle);
        nDebugLevel = 1 | 0x40000000;
        std::remove(folder.file("DebugLog.Log").c_str());
        PathRun r(360, 260, 1);
        Lists l;
        l.Add(0, 0, 299, 199, 10, 5, 310, 205, k.angle);
        const McdPathEnd e = r.Run(l, k.option);
        nDebugLevel = 0;
        ASSERT_EQ(e.result, 0);
        const std::string log = Text("DebugLog.Log");
        if (k.size != nullptr) {
            EXPECT_NE(log.find(k.size), std::string::npos) << log;
        } else {
            EXPECT_EQ(log.find("width:"), std::string::npos) << log;
        }
        // Only the angle-0 page copy dumps its output.
        EXPECT_EQ(Exists("MCD_out_0.tif"), k.angle == 0.0);
        std::remove(folder.file("MCD_out_0.tif").c_str());
    }
}

// ---- Failed allocations -----------------------------------------------------

TEST_F(FailingAllocator, FixedTurnPathsFailWithTwoAndLeaveNothingBehind)
{
    struct Case {
        int32_t option, docs;
        double angle;
    };
    std::vector<Case> cases;
    for (int32_t option : {8, 9, 12, 13, 16, 17})
        for (int32_t docs : {1, 3})
            cases.push_back({option, docs, 0.05});
    for (int32_t option : {14, 15, 18, 19})
        cases.push_back({option, 1, 0.05});
    cases.push_back({14, 1, 0.0});
    cases.push_back({18, 1, 0.0});
    for (const Case& k : cases) {
        for (int n = 1;; ++n) {
            SCOPED_TRACE(testing::Message()
                         << k.option << " " << k.docs << " " << k.angle << " request " << n);
            PathRun r(60, 40, 3);
            Lists l;
            for (int32_t d = 0; d < k.docs; ++d)
                l.Add(d * 15, 2, d * 15 + 9, 12, d * 15, 2, d * 15 + 10, 13, k.angle);
            const int before = Allocations();
            FailAllocation(n);
            const McdPathEnd e = r.Run(l, k.option);
            FailAllocation(0);
            const bool failed = Allocations() - before >= n;
            if (!failed) {
                EXPECT_EQ(e.result, 0);
                break;
            }
            ASSERT_EQ(e.result, 2);
            EXPECT_FALSE(e.commonEnd);
            if (k.angle == 0.0 && (k.option == 14 || k.option == 18)) {
                EXPECT_EQ(std::string(e.message).rfind("Memory allocate fail (", 0), 0u);
            } else {
                EXPECT_STREQ(e.message, "Memory allocate fail");
            }
            EXPECT_EQ(r.o.count, k.docs);
            // Set B is dropped on every failure but a failed copy of a
            // copy-then-turn path, which keeps the new lists.
            const bool copyThenTurn = k.option == 9 || k.option == 13 || k.option == 17;
            if (!copyThenTurn || r.o.image == nullptr) {
                EXPECT_EQ(r.o.image, nullptr);
                EXPECT_EQ(r.o.width, nullptr);
                EXPECT_EQ(r.o.height, nullptr);
            } else {
                EXPECT_NE(r.o.width, nullptr);
                EXPECT_NE(r.o.height, nullptr);
            }
            r.o.Release();
            EXPECT_EQ(LiveBlocks(), 0u);
        }
    }
}

TEST_F(FailingAllocator, FailedCopyKeepsTheDocumentsTurnedSoFar)
{
    // Requests: three work lists, three output lists, then a copy and its
    // turned image a document: the third copy is request 11.
    for (int32_t option : {9, 13, 17}) {
        SCOPED_TRACE(option);
        PathRun r(60, 40, 1);
        Lists l;
        for (int32_t d = 0; d < 3; ++d)
            l.Add(d * 15, 2, d * 15 + 9, 12, 0, 0, 1, 1, 0.0);
        FailAllocation(11);
        const McdPathEnd e = r.Run(l, option);
        FailAllocation(0);
        ASSERT_EQ(e.result, 2);
        EXPECT_STREQ(e.message, "Memory allocate fail");
        ASSERT_EQ(r.o.count, 3);
        ASSERT_NE(r.o.image, nullptr);
        ASSERT_NE(r.o.width, nullptr);
        EXPECT_NE(r.o.image[0], nullptr);
        EXPECT_NE(r.o.image[1], nullptr);
        EXPECT_EQ(r.o.image[2], nullptr);
        const uint32_t w = option == 17 ? 10u : 11u, h = option == 17 ? 11u : 10u;
        EXPECT_EQ(r.o.width[1], w);
        EXPECT_EQ(r.o.height[1], h);
        EXPECT_EQ(r.o.width[2], 0u);
        r.o.Release();
        EXPECT_EQ(LiveBlocks(), 0u);
    }
}

// ---- Through the crop's entry -------------------------------------------------

TEST(McdFixedTurnsEntry, OneDocumentOfThreeTakesThePagePaths)
{
    Page p(500, 300);
    p.Box(30, 30, 189, 129);
    p.Box(260, 40, 449, 149);
    p.Box(60, 180, 259, 269);
    const Picture page{500, 300, p.px};
    // Option 3 gives the straightened page (or the page itself at angle 0)
    // that options 14 and 18 turn.
    Outputs straight;
    Call c3 = p.At();
    c3.autoCrop = 1;
    c3.option = 3;
    ASSERT_EQ(c3.Run(straight), 0);
    ASSERT_EQ(straight.count, 1);
    const Picture canvas = Output(straight, 0, 1);
    const bool atZero = straight.angle[0] == 0.0f;
    struct Case {
        int32_t option;
        Picture expect;
    };
    const Case cases[] = {
        {14, atZero ? page : Turned(canvas, 1, Turn::Cw)},
        {18, atZero ? page : Turned(canvas, 1, Turn::Half)},
        {15, Turned(page, 1, Turn::Cw)},
        {19, Turned(page, 1, Turn::Half)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.option);
        Outputs o;
        Call c = p.At();
        c.autoCrop = 1;
        c.option = k.option;
        ASSERT_EQ(c.Run(o), 0);
        ASSERT_EQ(o.count, 1);
        const Picture got = Output(o, 0, 1);
        EXPECT_EQ(got.w, k.expect.w);
        EXPECT_EQ(got.h, k.expect.h);
        EXPECT_TRUE(got.px == k.expect.px);
        if (!atZero || k.option == 15 || k.option == 19) {
            EXPECT_EQ(o.retImage, o.image);  // the common end wrote set A
        }
    }
}

TEST_F(FailingAllocator, EntryWithFixedTurnsEndsWithTwoOrSuccessAndLeaksNothing)
{
    Page p(500, 300);
    p.Box(30, 30, 189, 129);
    p.Box(260, 40, 449, 149);
    // One of each shape: copy then turn, straighten then turn, and with
    // IsAutoCrop 1 the straightened page and the page copy.
    struct Case {
        int32_t option, autoCrop;
    };
    const Case cases[] = {{9, 0}, {16, 0}, {14, 1}, {15, 1}};
    // The set-up's own failures are tried by the entry's tests; here every
    // request after it fails once. The set-up's requests: those of a run of
    // an option without a path less its page copy's four (three lists, the
    // image).
    int setUp = 0;
    {
        Outputs o;
        Call c = p.At();
        c.option = 20;
        const int before = Allocations();
        ASSERT_EQ(c.Run(o), 1);
        setUp = Allocations() - before - 4;
    }
    ASSERT_GT(setUp, 0);
    for (const Case& k : cases) {
        for (int n = setUp + 1;; ++n) {
            SCOPED_TRACE(testing::Message() << "option " << k.option << " request " << n);
            Outputs o;
            Call c = p.At();
            c.option = k.option;
            c.autoCrop = k.autoCrop;
            const int before = Allocations();
            FailAllocation(n);
            const int32_t r = c.Run(o);
            FailAllocation(0);
            if (Allocations() - before < n) {
                EXPECT_EQ(r, 0);
                break;
            }
            EXPECT_EQ(r, 2);
            EXPECT_EQ(o.retImage, nullptr);
            o.Release();
            EXPECT_EQ(LiveBlocks(), 0u);
        }
    }
}

}  // namespace
