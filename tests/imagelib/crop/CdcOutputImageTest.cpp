// The renderer: windows copied and turned exactly at angle 0, flat pages
// staying flat at any angle with the fill colour outside the source, the
// line table's repeated last line, in-place output and its kept block,
// the bad-column map choice and the failure paths.
#include "AllocatorHooks.h"
#include "OutputScene.h"
#include "crop/CdcPipeline.h"
#include "crop/output/CdcOutputImage.h"
#include "crop/records/CdcResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

using croptest::kFill;
using croptest::kUnwritten;
using croptest::Marker;
using croptest::OutputScene;
using croptest::Strip;

// Drives cdcGetOutputImage and its background-switching variant through OutputScene. OutputScene
// builds a strip, a crop window, an output rotation and an optional skew angle, then renders
// either into a separate destination or into the strip itself. Each test builds a fresh scene and
// may extend or spoil its inputs with a bad-column map, carried and request lines, or failing
// allocations. It then checks the output against a direct model: output point (u, v) shows the
// source pixel at the window origin plus (u, v), after the quarter-turn mapping. Pointers to local
// buffers are cleared from the scene before it is destroyed.
constexpr int kOutputDpi = 100;
// Radians per degree, used to rebuild the sampling rotation the renderer applies for a window
// angle.
constexpr double kOutputDegree = 0.01745329;

TEST(CdcOutputImage, UprightWindowIsCopiedAndTurnedExactly)
{
    // One-byte and three-byte pixels at every quarter turn, so each channel count meets each
    // rotation once.
    for (int bytes : {1, 3}) {
        for (int rotation : {0, 90, 180, 270}) {
            SCOPED_TRACE(testing::Message() << bytes << " bytes, rotation " << rotation);
            OutputScene scene(Strip(30, 20, bytes, Marker), kOutputDpi);
            // Preset so the test can see that a successful render clears the front side's reset
            // flag.
            scene.info.nNeedReset[0] = 1;
            scene.Window(5, 25, 3, 15, rotation);
            ASSERT_EQ(scene.Render(), CDC_SUCCESS);
            EXPECT_EQ(scene.info.nNeedReset[0], 0);
            const int W = scene.out.OutWidth, H = scene.out.OutHeight;
            for (int v = 0; v < 12; ++v)
                for (int u = 0; u < 20; ++u) {
                    // where source pixel (5 + u, 3 + v) lands in the output
                    int x = u, y = v;
                    // At 90 the window's first line becomes the output's last column: source (5,
                    // 3), with u = v = 0, lands at (W - 1, 0).
                    if (rotation == 90)
                        x = W - 1 - v, y = u;
                    else if (rotation == 180)
                        x = W - 1 - u, y = H - 1 - v;
                    else if (rotation == 270)
                        x = v, y = H - 1 - u;
                    for (int c = 0; c < bytes; ++c)
                        ASSERT_EQ(scene.Out(x, y)[c], Marker(5 + u, 3 + v, c))
                            << "u " << u << " v " << v << " c " << c;
                }
            // the line padding stays the caller's
            EXPECT_EQ(scene.dst[static_cast<size_t>(W) * bytes], kUnwritten);
        }
    }
}

// Unturned windows reaching past every edge of the source: each point is
// the source pixel under it (through the bad-column map when it serves),
// or the fill colour.
TEST(CdcOutputImage, UnturnedWindowPastTheSourceIsTheSourceOrTheFill)
{
    // Column 9 is redirected to column 10; every other column maps to itself.
    constexpr int kWidth = 30, kStuck = 9;
    std::vector<uint16_t> map(kWidth + 1);
    for (int x = 0; x < kWidth; ++x)
        map[x] = static_cast<uint16_t>(x == kStuck ? kStuck + 1 : x);
    // The map holds one entry past the last column, here pointing at the last column.
    map[kWidth] = kWidth - 1;
    const struct {
        int lines;  // of the strip
        int yEnd;   // of the window, which starts 3 lines above the strip
        bool mapped;
    } cases[] = {{20, 23, false}, {150, 97, true}};
    for (int bytes : {1, 3}) {
        for (int rotation : {0, 90, 270}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(testing::Message() << bytes << " bytes, rotation " << rotation << ", "
                                                << c.lines << " lines");
                OutputScene scene(Strip(kWidth, c.lines, bytes, Marker), kOutputDpi);
                if (c.mapped) {
                    scene.info.DoFillBadPixels = 1;
                    scene.in.pBadPixelPos = map.data();
                }
                // Columns -4 to 34 and lines -3 to yEnd, giving four fill columns on each side and
                // three fill lines above the strip.
                scene.Window(-4, kWidth + 4, -3, c.yEnd, rotation);
                ASSERT_EQ(scene.Render(), CDC_SUCCESS);
                const int W = scene.out.OutWidth, H = scene.out.OutHeight;
                for (int v = 0; v < c.yEnd + 3; ++v)
                    for (int u = 0; u < kWidth + 8; ++u) {
                        // Source position under window point (u, v): u = v = 0 is source (-4, -3),
                        // outside the strip, so the fill colour is expected there.
                        const int sx = u - 4, sy = v - 3;
                        int x = u, y = v;
                        if (rotation == 90)
                            x = W - 1 - v, y = u;
                        else if (rotation == 270)
                            x = v, y = H - 1 - u;
                        const bool inside = sx >= 0 && sx < kWidth && sy >= 0 && sy < c.lines;
                        for (int k = 0; k < bytes; ++k) {
                            // The map is consulted only for pixels inside the source; with it, sx
                            // = 9 expects Marker(10, sy, k).
                            const int column = c.mapped && inside ? map[sx] : sx;
                            const uint8_t expected = inside ? Marker(column, sy, k) : kFill[k];
                            ASSERT_EQ(scene.Out(x, y)[k], expected)
                                << "u " << u << " v " << v << " k " << k;
                        }
                    }
                // Detaches the map from the scene before the scene is destroyed.
                scene.in.pBadPixelPos = nullptr;
            }
        }
    }
}

TEST(CdcOutputImage, FlatPageStaysFlatAtAnyAngleAndOutsideGetsTheFillColour)
{
    for (int bytes : {1, 3}) {
        for (double angle : {7.0, -12.5}) {
            SCOPED_TRACE(testing::Message() << bytes << " bytes, angle " << angle);
            // Every source pixel is 200 + channel, so any other value away from the edges means a
            // sample was taken from outside the page.
            OutputScene scene(
                Strip(60, 50, bytes, [](int, int, int c) { return static_cast<uint8_t>(200 + c); }),
                kOutputDpi);
            // The window is 10 pixels larger on each side than the 60 x 50 strip, with no quarter
            // turn and only the skew angle.
            scene.Window(-10, 70, -10, 60, 0, angle);
            ASSERT_EQ(scene.Render(), CDC_SUCCESS);
            const uint8_t fill[3] = {10, 20, 30};
            // Cosine and sine of -angle map an output offset (u, v) back into the source as (c u -
            // s v, c v + s u).
            const double c = std::cos(-angle * kOutputDegree), s = std::sin(-angle * kOutputDegree);
            int inside = 0, outside = 0;
            for (int y = 0; y < scene.out.OutHeight; ++y)
                for (int x = 0; x < scene.out.OutWidth; ++x) {
                    const int u = x - 10, v = y - 10;
                    const double sx = c * u - s * v, sy = c * v + s * u;
                    // Pixels within about one pixel of the page edge are checked neither way,
                    // since they may blend page and fill.
                    const bool clearlyIn = sx > 1 && sx < 59 && sy > 1 && sy < 49;
                    const bool clearlyOut = sx < -1 || sx > 61 || sy < -1 || sy > 51;
                    for (int k = 0; k < bytes; ++k) {
                        if (clearlyIn) {
                            ASSERT_EQ(scene.Out(x, y)[k], 200 + k) << x << "," << y;
                        }
                        if (clearlyOut) {
                            ASSERT_EQ(scene.Out(x, y)[k], fill[k]) << x << "," << y;
                        }
                    }
                    inside += clearlyIn;
                    outside += clearlyOut;
                }
            // Minimum counts make sure both assertions actually ran over a fair share of the
            // output.
            EXPECT_GT(inside, 1000);
            EXPECT_GT(outside, 500);
        }
    }
}

TEST(CdcOutputImage, CarriedAndRequestLinesExtendTheStripAndTheLastLineRepeats)
{
    // carried lines 40, strip 100, request lines 160 with the last at 220:
    // interpolation between lines gives values between those levels, and the
    // last line, whose successor is itself, gives exactly 220
    OutputScene scene(Strip(40, 6, 1, [](int, int, int) { return uint8_t{100}; }), kOutputDpi);
    // Three carried lines at level 40 and four request lines at 160, the last of them 220, each
    // using the strip's line step.
    std::vector<uint8_t> carried(static_cast<size_t>(scene.strip.step) * 3, 40);
    std::vector<uint8_t> request(static_cast<size_t>(scene.strip.step) * 4, 160);
    std::fill(request.end() - scene.strip.step, request.end(), uint8_t{220});
    uint8_t* carriedLines = carried.data();
    uint8_t* requestLines = request.data();
    scene.in.pTopExImage[0] = carriedLines;
    scene.in.nTopExImageLines[0] = 3;
    scene.in.nTopExImageStep[0] = scene.strip.step;
    scene.in.pTopImageNext[0] = requestLines;
    scene.in.nTopImageNextLines[0] = 4;
    scene.in.nTopImageNextStep[0] = scene.strip.step;
    // The end positions 50 and 60 are expected to drop by the 4 request lines, to 46 and 56.
    scene.info.nLastImageBottomPos[0] = 50;
    scene.info.nLastImageBottomLeftPos[0] = 60;
    // A one-degree turn makes output rows straddle source lines, so interpolated levels between 40
    // and 220 appear.
    scene.Window(0, 40, -5, 15, 0, 1.0);
    ASSERT_EQ(scene.Render(), CDC_SUCCESS);
    int lastLine = 0, carriedLine = 0;
    for (int y = 0; y < scene.out.OutHeight; ++y)
        for (int x = 0; x < scene.out.OutWidth; ++x) {
            const uint8_t p = scene.Out(x, y)[0];
            // 10 is the one-byte fill; any other value must lie within the levels of the carried,
            // strip and request lines.
            EXPECT_TRUE(p == 10 || (p >= 40 && p <= 220)) << int(p);
            lastLine += p == 220;
            carriedLine += p == 40;
        }
    EXPECT_GT(lastLine, 0);
    EXPECT_GT(carriedLine, 0);
    // the bottom positions now count from the line after the request lines
    EXPECT_EQ(scene.info.nLastImageBottomPos[0], 46);
    EXPECT_EQ(scene.info.nLastImageBottomLeftPos[0], 56);
    // Detaches the local line buffers before the scene is destroyed.
    scene.in.pTopExImage[0] = nullptr;
    scene.in.pTopImageNext[0] = nullptr;
}

TEST(CdcOutputImage, DestinationMayBeTheStripItself)
{
    const struct {
        int rotation;
        bool switching;  // rectangle switching around a document in the window
    } cases[] = {{0, false}, {90, false}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rotation << (c.switching ? ", switching" : ""));
        OutputScene scene(Strip(40, 40, 3, Marker), kOutputDpi);
        scene.switchBackground = c.switching;
        // A document placed inside the window, used by the switching case.
        scene.doc = {25, 20, 3.5, 8, 6};
        scene.Window(2, 38, 1, 37, c.rotation, 3.5);
        // The separate destination uses the strip's line step, so separate and in-place results
        // compare byte for byte.
        scene.dstStep = scene.strip.step;
        scene.dst.assign(static_cast<size_t>(scene.dstStep) * scene.out.OutHeight, 0);
        ASSERT_EQ(scene.Render(), CDC_SUCCESS);
        // Reference copies: the separate render's output and the strip as it was before the
        // in-place render.
        const std::vector<uint8_t> separate = scene.dst;
        const std::vector<uint8_t> strip = scene.strip.pixels;
        ASSERT_EQ(scene.Render(scene.strip.pixels.data()), CDC_SUCCESS);
        const size_t row = static_cast<size_t>(scene.out.OutWidth) * 3;
        for (size_t y = 0; y < static_cast<size_t>(scene.strip.lines); ++y) {
            const size_t at = y * scene.strip.step;
            // Lines within OutHeight must match the separate render; the strip's lines below the
            // output must be unchanged.
            const auto& expected = y < static_cast<size_t>(scene.out.OutHeight) ? separate : strip;
            // pixels as the separate output, padding and the strip's tail kept
            ASSERT_TRUE(std::equal(expected.begin() + at, expected.begin() + at + row,
                                   scene.strip.pixels.begin() + at))
                << "line " << y;
            // In every line, the bytes after the output row up to the line step keep the strip's
            // original values.
            ASSERT_TRUE(std::equal(strip.begin() + at + row, strip.begin() + at + scene.strip.step,
                                   scene.strip.pixels.begin() + at + row))
                << "line " << y;
        }
    }
}

TEST(CdcOutputImage, BadColumnMapServesOnlyTurnedPagesOrPartialStrips)
{
    // paper 200 with a stuck column 9 at 0, mapped to column 10
    constexpr int kWidth = 30, kStuck = 9;
    std::vector<uint16_t> map(kWidth + 1);
    for (int x = 0; x < kWidth; ++x)
        map[x] = static_cast<uint16_t>(x);
    map[kStuck] = kStuck + 1;
    map[kWidth] = kWidth - 1;
    // Skews of 0.3 and -0.49 degrees are expected to skip the map, and 0.5 and -0.6 to use it. An
    // upright window over 100 of 150 lines is expected to use it too.
    const struct {
        double angle;
        int lines;
        bool mapped;
    } cases[] = {{0.3, 100, false},
                 {-0.49, 100, false},
                 {0.5, 100, true},
                 {-0.6, 100, true},
                 {0.0, 150, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " deg, " << c.lines << " lines");
        OutputScene scene(
            Strip(kWidth, c.lines, 1,
                  [](int x, int, int) { return static_cast<uint8_t>(x == kStuck ? 0 : 200); }),
            kOutputDpi);
        scene.info.DoFillBadPixels = 1;
        scene.in.pBadPixelPos = map.data();
        // the output is 100 lines: a whole page within half an inch
        scene.Window(0, kWidth, 0, 100, 0, c.angle);
        ASSERT_EQ(scene.Render(), CDC_SUCCESS);
        int stuckSeen = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < kWidth; ++x)
                stuckSeen += scene.Out(x, y)[0] != 200 && scene.Out(x, y)[0] != 10;
        if (c.mapped)
            EXPECT_EQ(stuckSeen, 0);
        else
            EXPECT_GT(stuckSeen, 0);
        // Detaches the map from the scene before the scene is destroyed.
        scene.in.pBadPixelPos = nullptr;
    }
}

// Fixture whose allocator hooks count allocations and live blocks and can be made to fail an
// allocation.
class CdcOutputImageFailure : public FailingAllocator {};

// The block an in-place output is drawn into stays for the next page (one
// allocation fewer), grows for a larger one, and goes with the engine's
// reset; when the heap cannot give it the call fails with the strip as
// it was.
TEST_F(CdcOutputImageFailure, InPlaceOutputKeepsItsBlockUntilTheReset)
{
    // Starts with no kept block, so the first in-place render's count includes creating it.
    cdcReleaseOutputAside();
    // Renders a scene to a separate destination with the strip's line step and saves that output
    // as the reference for the in-place render.
    const auto inPlace = [](int lines, std::vector<uint8_t>* separate) {
        OutputScene scene(Strip(40, lines, 3, Marker), kDpi);
        scene.Window(2, 38, 1, lines - 3, 0, 3.5);
        scene.dstStep = scene.strip.step;
        scene.dst.assign(static_cast<size_t>(scene.dstStep) * scene.out.OutHeight, 0);
        EXPECT_EQ(scene.Render(), CDC_SUCCESS);
        separate->assign(scene.dst.begin(), scene.dst.end());
        return scene;
    };
    // The in-place pixels as the separate output's, line by line.
    const auto samePixels = [](const OutputScene& scene, const std::vector<uint8_t>& separate) {
        const size_t row = static_cast<size_t>(scene.out.OutWidth) * 3;
        for (size_t y = 0; y < static_cast<size_t>(scene.out.OutHeight); ++y) {
            const size_t at = y * scene.dstStep;
            if (!std::equal(separate.begin() + at, separate.begin() + at + row,
                            scene.strip.pixels.begin() + at))
                return false;
        }
        return true;
    };
    std::vector<uint8_t> separate;
    OutputScene first = inPlace(40, &separate);
    int before = Allocations();
    ASSERT_EQ(first.Render(first.strip.pixels.data()), CDC_SUCCESS);
    // The number of allocations made by an in-place render that has to create its block.
    const int firstAllocations = Allocations() - before;
    EXPECT_TRUE(samePixels(first, separate));
    EXPECT_EQ(LiveBlocks(), 1u);

    OutputScene again = inPlace(40, &separate);
    before = Allocations();
    ASSERT_EQ(again.Render(again.strip.pixels.data()), CDC_SUCCESS);
    // A page of the same size reuses the kept block, so it makes exactly one allocation fewer.
    EXPECT_EQ(Allocations() - before, firstAllocations - 1);
    EXPECT_TRUE(samePixels(again, separate));
    EXPECT_EQ(LiveBlocks(), 1u);

    OutputScene larger = inPlace(60, &separate);
    before = Allocations();
    ASSERT_EQ(larger.Render(larger.strip.pixels.data()), CDC_SUCCESS);
    // A 60-line page needs a larger block, so the count returns to the first render's.
    EXPECT_EQ(Allocations() - before, firstAllocations);
    EXPECT_TRUE(samePixels(larger, separate));
    EXPECT_EQ(LiveBlocks(), 1u);

    // The engine reset releases the kept block.
    EXPECT_EQ(LFResetCDC(), CDC_SUCCESS);
    EXPECT_EQ(LiveBlocks(), 0u);

    OutputScene failing = inPlace(40, &separate);
    const std::vector<uint8_t> strip = failing.strip.pixels;
    // With allocation failing, the in-place render must report no memory and leave the strip as it
    // was.
    FailAllocation(1);
    EXPECT_EQ(failing.Render(failing.strip.pixels.data()), CDC_NO_MEMORY);
    FailAllocation(0);
    EXPECT_EQ(failing.strip.pixels, strip);
    EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(CdcOutputImageFailure, EveryFailureMarksTheSideAndLeavesTheDestination)
{
    // A rear-side scene, so every failure must set nNeedReset[1] and leave nNeedReset[0] at 0.
    const auto scene = [] {
        OutputScene s(Strip(20, 10, 1, Marker), kOutputDpi);
        s.in.IsRearSide = 1;
        s.out.dOutAngle[1] = 0;
        s.Window(0, 20, 0, 10, 0);
        return s;
    };
    struct Case {
        const char* what;
        int result;
        std::function<void(OutputScene&)> spoil;
        // Sample bit depth passed to Render; the 16-bit case is expected to be refused.
        int bits;
    };
    const Case cases[] = {
        {"no output", CDC_NO_OUTPUT_IMAGE, [](OutputScene& s) { s.info.IsNoOutput = 1; }, 0},
        {"width 0", CDC_BAD_PARAMETER, [](OutputScene& s) { s.strip.width = 0; }, 0},
        {"no output size", CDC_NO_OUTPUT_SIZE, [](OutputScene& s) { s.out.OutHeight = 0; }, 0},
        {"no line step", CDC_BAD_PARAMETER, [](OutputScene& s) { s.dstStep = 0; }, 0},
        {"no memory", CDC_NO_MEMORY, [this](OutputScene&) { FailAllocation(1); }, 0},
        {"16 bits", CDC_NOT_SUPPORTED, [](OutputScene&) {}, 16},
    };
    // both renderers share the checks and the exit
    for (bool switchBackground : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (switchBackground ? ", switching" : ""));
            OutputScene s = scene();
            s.switchBackground = switchBackground;
            c.spoil(s);
            const std::vector<uint8_t> before = s.dst;
            EXPECT_EQ(s.Render(nullptr, c.bits), c.result);
            EXPECT_EQ(s.info.nNeedReset[1], 1);
            EXPECT_EQ(s.info.nNeedReset[0], 0);
            EXPECT_EQ(s.dst, before);
            EXPECT_EQ(LiveBlocks(), 0u);
            // Turns allocation failure off before the next case, whichever case turned it on.
            FailAllocation(0);
        }
    }
    // Direct calls with a null destination must also fail with a bad parameter and mark the rear
    // side.
    OutputScene s = scene();
    EXPECT_EQ(cdcGetOutputImage(&s.bg, &s.in, &s.info, &s.out, s.strip.data(), nullptr, 8, 20, 10,
                                s.strip.step, 20),
              CDC_BAD_PARAMETER);
    EXPECT_EQ(s.info.nNeedReset[1], 1);
    // Cleared so that the second call's marking is seen on its own.
    s.info.nNeedReset[1] = 0;
    EXPECT_EQ(cdcGetOutputImageWithBgSwitch(&s.bg, &s.in, &s.info, &s.doc, &s.out, s.strip.data(),
                                            nullptr, 8, 20, 10, s.strip.step, 20),
              CDC_BAD_PARAMETER);
    EXPECT_EQ(s.info.nNeedReset[1], 1);
}

}  // namespace
