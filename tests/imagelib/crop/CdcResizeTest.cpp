// The 100-dpi working images: sample sizes, luminance and chrominance
// samples, line-pairs sampling and the two-block source.
#include "CropTestSupport.h"

#include "AllocatorHooks.h"
#include "DebugFixture.h"
#include "ScannerPage.h"
#include "crop/records/CdcResult.h"
#include "crop/strip/CdcEdges.h"
#include "crop/strip/CdcResize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

// A source of `lines` lines, `bytes` bytes a pixel, with a line step
// longer than the row; pixel byte c of (x, y) is value(x, y, c).
struct Source {
    // The line step is five bytes longer than the pixel row, so every line ends in padding that
    // the samplers must skip by `step` rather than by `width * bytes`.
    int width, lines, bytes, step;
    std::vector<uint8_t> pixels;

    // Every byte starts as 0xEE and only the row bytes are then overwritten, so the five padding
    // bytes at the end of each line keep 0xEE and a sampler that strays into them reads a marker
    // value.
    Source(int width_, int lines_, int bytes_, const std::function<uint8_t(int, int, int)>& value)
        : width(width_), lines(lines_), bytes(bytes_), step(width_ * bytes_ + 5),
          pixels(static_cast<size_t>(step) * lines_, 0xEE)
    {
        for (int y = 0; y < lines; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < bytes; ++c)
                    pixels[static_cast<size_t>(y) * step + x * bytes + c] = value(x, y, c);
    }
    // Lines are addressed through `step`, padding included, just as the resize calls are given
    // `page.step`.
    const uint8_t* Line(int y) const { return pixels.data() + static_cast<size_t>(y) * step; }
    int Bits() const { return bytes * 8; }
};

// The weights sum to 1023 rather than 1024, so a grey of 128 gives (1023 * 128) >> 10 = 127 and
// pure red gives (306 * 255) >> 10 = 76; the tests expect exactly these truncated values.
int Luminance(int r, int g, int b)
{
    return (306 * r + 601 * g + 116 * b) >> 10;
}

struct Sizes {
    // Every size starts at -1, so a test can tell whether a call wrote it at all.
    int width = -1, lines = -1, extra = -1;
};

int ResizeInfo(int w, int l, int e, float sx, float sy, Sizes* out)
{
    return cdcGetResizeInfo(w, l, e, &out->width, &out->lines, &out->extra, sx, sy);
}

}  // namespace

// The sample counts are cut so that the right and lower neighbour of the last sample still lies
// inside the source: at scale 1, 100 columns give 99 samples, because a 100th sample would sit on
// column 99 with its neighbour on column 100.
TEST(CdcResizeInfo, SampleSizesKeepTheLastNeighbour)
{
    Sizes s;
    ASSERT_EQ(ResizeInfo(2550, 3300, 40, 3.0f, 3.0f, &s), CDC_SUCCESS);
    EXPECT_EQ(s.width, 850);
    EXPECT_EQ(s.lines, 1100);
    EXPECT_EQ(s.extra, 14) << "13 sample lines reach source line 36, short of 40";
    const CdcResizeStepping whole = cdcResizeStepping(3.0f, 3.0f);
    // With shift 0 and stepX 3, the last sample, 849, starts on column 3 * 849 = 2547, so its
    // neighbour 2548 is inside the 2550 columns.
    EXPECT_EQ((whole.stepX * (s.width - 1)) >> whole.shift, 2547);

    ASSERT_EQ(ResizeInfo(100, 50, 0, 1.0f, 1.0f, &s), CDC_SUCCESS);
    EXPECT_EQ(s.width, 99);
    EXPECT_EQ(s.lines, 49);
    EXPECT_EQ(s.extra, 0);

    // 150 dpi: 1/4096 steps; 1000 / 1.5 = 666, sample 665 on column 997.
    ASSERT_EQ(ResizeInfo(1000, 600, 0, 1.5f, 1.5f, &s), CDC_SUCCESS);
    EXPECT_EQ(s.width, 666);
    EXPECT_EQ(s.lines, 400) << "sample 399 reads line 598, short of the last";
}

// Whole scales step in whole pixels with shift 0. Any fractional scale steps in 1/4096 pixels with
// shift 12 and a step truncated from scale * 4096: 2.4 gives 9830.4, kept as 9830.
TEST(CdcResizeInfo, SteppingFollowsTheScale)
{
    struct Case {
        float scale;
        int shift;
        int64_t step;
    };
    for (const Case& c : {Case{1.5f, 12, 6144}, Case{2.0f, 0, 2}, Case{3.0f, 0, 3},
                          Case{1.0f, 0, 1}, Case{2.4f, 12, 9830}}) {
        SCOPED_TRACE(c.scale);
        const CdcResizeStepping s = cdcResizeStepping(c.scale, c.scale);
        EXPECT_EQ(s.shift, c.shift);
        EXPECT_EQ(s.stepX, c.step);
        EXPECT_EQ(s.stepY, c.step);
    }
    // One fractional axis switches both.
    EXPECT_EQ(cdcResizeStepping(2.0f, 1.5f).shift, 12);
    // Once either axis is fractional, both axes use 4096ths, so a scale of 2.0 becomes 2 * 4096 =
    // 8192.
    EXPECT_EQ(cdcResizeStepping(2.0f, 1.5f).stepX, 8192);
}

TEST(CdcResizeInfo, RefusesTinyScalesAndEmptyOutputs)
{
    Sizes s;
    // A scale of 0.005 on either axis is refused before anything is computed.
    EXPECT_EQ(ResizeInfo(100, 100, 0, 0.005f, 1.0f, &s), CDC_BAD_PARAMETER);
    EXPECT_EQ(ResizeInfo(100, 100, 0, 1.0f, 0.005f, &s), CDC_BAD_PARAMETER);
    EXPECT_EQ(s.width, -1) << "a refused scale writes nothing";

    // One column at scale 1 leaves no sample that has a right neighbour, so the width is 0. The
    // call still reports the sizes it found, together with CDC_NO_OUTPUT_SIZE.
    EXPECT_EQ(ResizeInfo(1, 100, 0, 1.0f, 1.0f, &s), CDC_NO_OUTPUT_SIZE);
    EXPECT_EQ(s.width, 0) << "the sizes are written all the same";
    EXPECT_EQ(s.lines, 99);
    // Two lines at scale 3 give no sample line, while 300 columns still give 300 / 3 = 100
    // samples.
    EXPECT_EQ(ResizeInfo(300, 2, 0, 3.0f, 3.0f, &s), CDC_NO_OUTPUT_SIZE);
    EXPECT_EQ(s.width, 100);
    EXPECT_EQ(s.lines, 0);
}

TEST(CdcResize, FlatColoursGiveTheirLuminanceAndChromaMagnitude)
{
    struct Rgb {
        int r, g, b;
    };
    for (const Rgb& c : {Rgb{255, 0, 0}, Rgb{0, 0, 255}, Rgb{10, 200, 30}, Rgb{128, 128, 128},
                         Rgb{255, 255, 0}, Rgb{0, 255, 255}}) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        // Every pixel has the same colour, so every sample must equal that colour's luminance and
        // chroma magnitude, whatever neighbours it averages.
        const Source page(90, 60, 3, [&](int, int, int ch) {
            return static_cast<uint8_t>(ch == 0 ? c.r : ch == 1 ? c.g : c.b);
        });
        const int luminance = Luminance(c.r, c.g, c.b);
        const int magnitude = croptest::ChromaMagnitude(c.r, c.g, c.b);
        // outStep 32 is wider than outW 29, so the last three bytes of each output line must keep
        // 0xA5, which shows that the samplers write no padding.
        const int outW = 29, outL = 19, outStep = 32;
        std::vector<uint8_t> lum(outStep * outL, 0xA5), chr(outStep * outL, 0xA5);
        std::vector<uint8_t> lum2(outStep * outL, 0xA5), chr2(outStep * outL, 0xA5);

        ASSERT_EQ(cdcResize(page.pixels.data(), nullptr, lum.data(), 24, page.width, page.lines,
                            page.step, outW, outL, outStep, 100, 3.0f, 3.0f),
                  CDC_SUCCESS);
        ASSERT_EQ(cdcResizeChrominance(page.pixels.data(), nullptr, chr.data(), 24, page.width,
                                       page.lines, page.step, outW, outL, outStep, 100, 3.0f, 3.0f),
                  CDC_SUCCESS);
        // The colour flag 1, with no carried block and 0 carried lines, makes one call fill
        // luminance and chrominance together, and both must match the two separate calls byte for
        // byte.
        ASSERT_EQ(cdcResizeFromTwoInputs(1, nullptr, page.pixels.data(), nullptr, lum2.data(),
                                         chr2.data(), 0, nullptr, nullptr, nullptr, nullptr, 24,
                                         page.width, 0, page.lines, page.step, outW, outL, outStep,
                                         100, 3.0f, 3.0f),
                  CDC_SUCCESS);
        for (int y = 0; y < outL; ++y)
            for (int x = 0; x < outStep; ++x) {
                const size_t i = static_cast<size_t>(y) * outStep + x;
                const bool inside = x < outW;
                EXPECT_EQ(lum[i], inside ? luminance : 0xA5) << x << "," << y;
                EXPECT_EQ(chr[i], inside ? magnitude : 0xA5) << x << "," << y;
                EXPECT_EQ(lum2[i], lum[i]);
                EXPECT_EQ(chr2[i], chr[i]);
            }
    }
}

// At scale 1.5, sample (j, i) starts on column (j * 6144) >> 12 and line (i * 6144) >> 12, and it
// averages that pixel with its right, lower and diagonal neighbours.
TEST(CdcResize, GreySamplesAverageFourNeighboursAtFractionalSteps)
{
    const Source page(31, 23, 1, [](int x, int y, int) {
        return static_cast<uint8_t>((x * 37 + y * 11 + x * y) % 256);
    });
    const int outW = 20, outL = 15;
    std::vector<uint8_t> out(outW * outL, 0);
    ASSERT_EQ(cdcResize(page.pixels.data(), nullptr, out.data(), 8, page.width, page.lines,
                        page.step, outW, outL, outW, 100, 1.5f, 1.5f),
              CDC_SUCCESS);
    const auto at = [&](int x, int y) { return page.Line(y)[x]; };
    for (int i = 0; i < outL; ++i)
        for (int j = 0; j < outW; ++j) {
            // 1.5 source pixels a sample: 6144 / 4096.
            int c = (j * 6144) >> 12, c1 = c + 1, l = (i * 6144) >> 12, l1 = l + 1;
            if (c1 >= page.width)
                c = c1 = page.width - 1;
            if (l1 >= page.lines)
                l = l1 = page.lines - 1;
            // The four-pixel sum is truncated by >> 2, not rounded.
            const int expected = (at(c, l) + at(c1, l) + at(c, l1) + at(c1, l1)) >> 2;
            EXPECT_EQ(out[static_cast<size_t>(i) * outW + j], expected) << j << "," << i;
        }
}

// An 8-bit source has no chrominance, so the call reports success and leaves every output byte as
// it was.
TEST(CdcResize, ChrominanceOfAGreyImageWritesNothing)
{
    const Source page(30, 30, 1, [](int x, int, int) { return static_cast<uint8_t>(x); });
    std::vector<uint8_t> out(100, 0xA5);
    EXPECT_EQ(cdcResizeChrominance(page.pixels.data(), nullptr, out.data(), 8, page.width,
                                   page.lines, page.step, 10, 10, 10, 100, 3.0f, 3.0f),
              CDC_SUCCESS);
    EXPECT_EQ(out, std::vector<uint8_t>(100, 0xA5));
}

TEST(CdcResize, RefusedArgumentsWriteNothing)
{
    const Source page(30, 30, 1, [](int x, int, int) { return static_cast<uint8_t>(x); });
    std::vector<uint8_t> out(100, 0xA5);
    const uint8_t* src = page.pixels.data();
    // An output width of 0, a zero in the argument given 100 elsewhere, an output step of 0, a
    // null output and a negative scale are each refused with CDC_BAD_PARAMETER.
    EXPECT_EQ(cdcResize(src, nullptr, out.data(), 8, 30, 30, page.step, 0, 10, 10, 100, 3, 3),
              CDC_BAD_PARAMETER);
    EXPECT_EQ(cdcResize(src, nullptr, out.data(), 8, 30, 30, page.step, 10, 10, 10, 0, 3, 3),
              CDC_BAD_PARAMETER);
    EXPECT_EQ(cdcResize(src, nullptr, out.data(), 8, 30, 30, page.step, 10, 10, 0, 100, 3, 3),
              CDC_BAD_PARAMETER);
    EXPECT_EQ(cdcResize(src, nullptr, nullptr, 8, 30, 30, page.step, 10, 10, 10, 100, 3, 3),
              CDC_BAD_PARAMETER);
    EXPECT_EQ(cdcResizeChrominance(src, nullptr, nullptr, 24, 30, 30, 90, 10, 10, 10, 100, 3, 3),
              CDC_BAD_PARAMETER);
    EXPECT_EQ(cdcResize(src, nullptr, out.data(), 8, 30, 30, page.step, 10, 10, 10, 100, -3, 3),
              CDC_BAD_PARAMETER);
    // Two inputs with no luminance output are refused, and so is a colour request that has a
    // luminance output but a null chrominance output.
    EXPECT_EQ(cdcResizeFromTwoInputs(0, nullptr, src, nullptr, nullptr, nullptr, 0, nullptr,
                                     nullptr, nullptr, nullptr, 8, 30, 0, 30, page.step, 10, 10, 10,
                                     100, 3, 3),
              CDC_BAD_PARAMETER);
    EXPECT_EQ(cdcResizeFromTwoInputs(1, nullptr, src, nullptr, out.data(), nullptr, 0, nullptr,
                                     nullptr, nullptr, nullptr, 24, 10, 0, 30, page.step, 10, 10,
                                     10, 100, 1, 1),
              CDC_BAD_PARAMETER)
        << "chrominance asked for without its output";
    // None of the refused calls touched `out`.
    EXPECT_EQ(out, std::vector<uint8_t>(100, 0xA5));
    // A depth the samplers do not read: success, nothing written.
    EXPECT_EQ(cdcResize(src, nullptr, out.data(), 16, 15, 30, page.step, 5, 10, 10, 100, 3, 3),
              CDC_SUCCESS);
    EXPECT_EQ(out, std::vector<uint8_t>(100, 0xA5));
}

TEST(CdcResize, LinePairsAverageTwoLinesOfOneColumnAndSampleTheProfiles)
{
    const Source page(40, 30, 1, [](int x, int y, int) {
        // Odd columns sit near 200 and even ones near 60, so a sample read from the wrong column
        // differs by about 140.
        return static_cast<uint8_t>((x % 2 ? 200 : 60) + (y * 3 + x) % 17);
    });
    // Column 6 is read from column 7; guard entries repeat the last column.
    std::vector<uint16_t> map(page.width + 8, static_cast<uint16_t>(page.width - 1));
    for (int x = 0; x < page.width; ++x)
        map[x] = static_cast<uint16_t>(x);
    map[6] = 7;
    // The profile values encode their column, 1000 + x and 2000 + x, so each sampled profile shows
    // which column it was read from.
    std::vector<int32_t> profileA(page.width), profileB(page.width);
    for (int x = 0; x < page.width; ++x) {
        profileA[x] = 1000 + x;
        profileB[x] = 2000 + x;
    }
    const int outW = 20, outL = 14;
    std::vector<uint8_t> out(outW * outL, 0);
    std::vector<int32_t> sampledA(outW, -1), sampledB(outW, -1);
    ASSERT_EQ(cdcResizeFromTwoInputs(0, nullptr, page.pixels.data(), map.data(), out.data(),
                                     nullptr, 1, profileA.data(), sampledA.data(), profileB.data(),
                                     sampledB.data(), 8, page.width, 0, page.lines, page.step, outW,
                                     outL, outW, 100, 2.0f, 2.0f),
              CDC_SUCCESS);
    for (int j = 0; j < outW; ++j) {
        // At scale 2, sample j reads column map[2j]. Sample 3 reads map[6] = 7, which is why
        // sampledA[3] must be 1007.
        const int column = map[std::min(2 * j, page.width - 1)];
        EXPECT_EQ(sampledA[j], 1000 + column) << j;
        EXPECT_EQ(sampledB[j], 2000 + column) << j;
        for (int i = 0; i < outL; ++i) {
            const int expected = (page.Line(2 * i)[column] + page.Line(2 * i + 1)[column]) >> 1;
            EXPECT_EQ(out[static_cast<size_t>(i) * outW + j], expected) << j << "," << i;
        }
    }
    EXPECT_EQ(sampledA[3], 1007) << "the profiles follow the column map";
}

TEST(CdcResize, CarriedLinesAndStripMatchOneJoinedBlock)
{
    const qtxtest::RawImage paper =
        qtxtest::PaperDocument(1.2, 340.0 / 300, 300, 300, 3, true, 0.1, 7);
    ASSERT_GE(paper.height, 340);
    const int width = paper.width, step = width * 3;
    const uint8_t* joined = paper.pixels.data();
    for (float scale : {3.0f, 1.5f}) {
        SCOPED_TRACE(scale);
        Sizes s;
        ASSERT_EQ(ResizeInfo(width, 340, 40, scale, scale, &s), CDC_SUCCESS);
        const size_t size = static_cast<size_t>(s.width) * s.lines;
        // The two-block outputs start at 1 while the one-block outputs start at 0, so equal
        // results can't come from a call that wrote nothing.
        std::vector<uint8_t> lumOne(size), chrOne(size), lumTwo(size, 1), chrTwo(size, 1);
        ASSERT_EQ(cdcResizeFromTwoInputs(1, nullptr, joined, nullptr, lumOne.data(), chrOne.data(),
                                         0, nullptr, nullptr, nullptr, nullptr, 24, width, 0, 340,
                                         step, s.width, s.lines, s.width, 100, scale, scale),
                  CDC_SUCCESS);
        ASSERT_EQ(cdcResizeFromTwoInputs(1, joined, joined + 40 * step, nullptr, lumTwo.data(),
                                         chrTwo.data(), 0, nullptr, nullptr, nullptr, nullptr, 24,
                                         width, 40, 300, step, s.width, s.lines, s.width, 100,
                                         scale, scale),
                  CDC_SUCCESS);
        EXPECT_EQ(lumTwo, lumOne);
        EXPECT_EQ(chrTwo, chrOne);
    }
}

class CdcResizeMemory : public FailingAllocator {};

TEST_F(CdcResizeMemory, EveryFailedAllocationLeavesNothingBehind)
{
    const Source rgb(60, 40, 3, [](int x, int y, int c) {
        return static_cast<uint8_t>(x * 5 + y * 3 + c * 40);
    });
    std::vector<int32_t> profile(60, 5);
    const std::vector<std::function<int(uint8_t*, uint8_t*, int32_t*)>> calls = {
        [&](uint8_t* lum, uint8_t*, int32_t*) {
            return cdcResize(rgb.pixels.data(), nullptr, lum, 24, 60, 40, rgb.step, 20, 13, 20, 100,
                             3, 3);
        },
        [&](uint8_t* lum, uint8_t*, int32_t*) {
            return cdcResizeChrominance(rgb.pixels.data(), nullptr, lum, 24, 60, 40, rgb.step, 20,
                                        13, 20, 100, 3, 3);
        },
        [&](uint8_t* lum, uint8_t* chr, int32_t* sampled) {
            return cdcResizeFromTwoInputs(1, rgb.pixels.data(), rgb.Line(10), nullptr, lum, chr, 1,
                                          profile.data(), sampled, profile.data(), sampled, 24, 60,
                                          10, 30, rgb.step, 20, 13, 20, 100, 3, 3);
        },
    };
    // For each call, allocation n is made to fail for n = 1, 2, … until the call stops returning
    // CDC_NO_MEMORY, or until n reaches 10.
    for (size_t k = 0; k < calls.size(); ++k) {
        int result = CDC_NO_MEMORY;
        int failures = 0;
        for (int n = 1; result == CDC_NO_MEMORY && n < 10; ++n) {
            SCOPED_TRACE(testing::Message() << "call " << k << ", request " << n);
            std::vector<uint8_t> lum(20 * 13, 0xA5), chr(20 * 13, 0xA5);
            std::vector<int32_t> sampled(20, -7);
            FailAllocation(n);
            result = calls[k](lum.data(), chr.data(), sampled.data());
            FailAllocation(0);
            // Whether the call failed or succeeded, it must leave no live blocks behind.
            EXPECT_EQ(LiveBlocks(), 0u);
            if (result == CDC_NO_MEMORY) {
                ++failures;
                // A call that ran out of memory must not have written any output or any sampled
                // profile.
                EXPECT_EQ(lum, std::vector<uint8_t>(20 * 13, 0xA5));
                EXPECT_EQ(chr, std::vector<uint8_t>(20 * 13, 0xA5));
                EXPECT_EQ(sampled, std::vector<int32_t>(20, -7));
            }
        }
        EXPECT_EQ(result, CDC_SUCCESS);
        // At least two different requests must fail in turn before the call succeeds.
        EXPECT_GE(failures, 2) << "map and table or line table fail in turn";
    }
}

class CdcResizeLog : public DebugFolderTest {};

// Helpers log on behalf of the function the caller called.
TEST_F(CdcResizeLog, LinesNameTheCalledFunction)
{
    // The debug level is set before the calls so that their lines reach DebugLog.Log.
    nDebugLevel = 6;
    const Source page(30, 30, 1, [](int x, int, int) { return static_cast<uint8_t>(x); });
    std::vector<uint8_t> out(100, 0);
    EXPECT_EQ(cdcResize(page.pixels.data(), nullptr, out.data(), 8, 30, 30, page.step, 0, 10, 10,
                        100, 3, 3),
              CDC_BAD_PARAMETER);
    // Chrominance with a null output fails the null-pointer check and must log under its own name.
    EXPECT_EQ(cdcResizeChrominance(page.pixels.data(), nullptr, nullptr, 24, 10, 30, page.step, 10,
                                   10, 10, 100, 3, 3),
              CDC_BAD_PARAMETER);
    std::vector<uint8_t> edge(30 * 30, 0);
    // This edge call is included so that its "Top side" and "Bottom side" lines show up in the log
    // under cdcGetDocEdges.
    EXPECT_EQ(cdcGetDocEdges(1, 0, 1, 0, page.pixels.data(), 30, 30, page.step, edge.data(), 30, 30,
                             30, 1, 100, 20, 20, 100, 100, 0, nullptr, nullptr),
              CDC_SUCCESS);
    const std::string log = Text("DebugLog.Log");
    // Each line is matched from its closing bracket onward, so whatever prefix precedes it is
    // ignored. The codes printed after MSGOut are the returned values: -2 for the refusals and 1
    // for the edge call.
    for (const char* line :
         {"] cdcResize In\n", "] cdcResize Error!! Wrong parameters.\n", "] cdcResize MSGOut: -2\n",
          "] cdcResizeChrominance Error!! Wrong parameters - Null pointers.\n",
          "] cdcResizeChrominance MSGOut: -2\n", "] cdcGetDocEdges Top side\n",
          "] cdcGetDocEdges Bottom side\n", "] cdcGetDocEdges MSGOut: 1\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // The resize and edge lines are written under separate bracketed section names.
    EXPECT_NE(log.find("[CDCResizeImage:"), std::string::npos);
    EXPECT_NE(log.find("[CDCEdgeProcessing:"), std::string::npos);
}
