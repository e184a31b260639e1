// Sensor packing stages: the CIS segment and section maps, the Tovin YCC
// 4:2:2 conversions and the colour-plane packs.
#include "StageTestSupport.h"

#include "pipeline/PixelFormatStages.h"
#include "pipeline/SensorPackingStages.h"

#include <functional>

namespace {

// Byte i holds i modulo 256, so in short inputs each output byte names the input position it came
// from. Longer ramps wrap after 255.
Bytes Ramp(size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(i);
    return b;
}

// This builds a one-stage chain from a stage id and the parameter record that id expects, then
// runs the input through it as a single block.
template <typename Record>
Bytes RunOne(uint32_t id, const Record& record, const Bytes& in)
{
    CImageProcess chain;
    BuildSingle(chain, id, record);
    return RunBlock(chain, in);
}

TEST(SensorPackingStages, TovinSegmentsComeOutInPageOrder)
{
    // 300 dpi: three segments of 860 pixels interleaved pixel by pixel.
    const Bytes raw = Ramp(2580);
    // The fields are as the cases below use them: resolution, bytes per pixel, first pixel, pixel
    // count, reverse flag. Output pixel g * 860 + j takes raw pixel 3j + g, so out[0..3] is raw 0,
    // 3, 6, 9 and out[860] is raw 1.
    const Bytes out = RunOne(kStageTovinCisPack, CImageProcess_Parameter_TovinCisPack{300, 1, 0, 2580, 0}, raw);
    ASSERT_EQ(out.size(), 2580u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{0, 3, 6, 9}));         // segment 0
    EXPECT_EQ(Bytes(out.begin() + 860, out.begin() + 863), (Bytes{1, 4, 7}));    // segment 1
    EXPECT_EQ(Bytes(out.begin() + 1720, out.begin() + 1723), (Bytes{2, 5, 8}));  // segment 2
    // The ASSERT stops at the first wrong pixel instead of reporting up to 2580 failures.
    for (size_t g = 0; g < 3; ++g)
        for (size_t j = 0; j < 860; ++j)
            ASSERT_EQ(out[g * 860 + j], raw[3 * j + g]) << g << "/" << j;

    // Only the reverse flag differs, and the result is exactly the forward line mirrored.
    const Bytes reversed =
        RunOne(kStageTovinCisPack, CImageProcess_Parameter_TovinCisPack{300, 1, 0, 2580, 1}, raw);
    EXPECT_EQ(reversed, Bytes(out.rbegin(), out.rend()));

    // A window of the line: pixels 10 to 14.
    const Bytes window = RunOne(kStageTovinCisPack, CImageProcess_Parameter_TovinCisPack{300, 1, 10, 5, 0}, raw);
    // The window of pixels 10 to 14 is cut from the reordered line, not from the raw one.
    EXPECT_EQ(window, Bytes(out.begin() + 10, out.begin() + 15));

    // Two-byte pixels keep their bytes together and in order, also reversed.
    Bytes raw2(2 * 2580);
    // Pixel k is stored low byte first, so the two output bytes of a pixel show both its index and
    // that the byte order survives.
    for (size_t k = 0; k < 2580; ++k) {
        raw2[2 * k] = static_cast<uint8_t>(k);
        raw2[2 * k + 1] = static_cast<uint8_t>(k >> 8);
    }
    // Two forward pixels are raw pixels 0 and 3, segment 0 positions 0 and 1, giving {0, 0} and
    // {3, 0}.
    const Bytes two = RunOne(kStageTovinCisPack, CImageProcess_Parameter_TovinCisPack{300, 2, 0, 2, 0}, raw2);
    EXPECT_EQ(two, (Bytes{0, 0, 3, 0}));
    const Bytes twoReversed =
        RunOne(kStageTovinCisPack, CImageProcess_Parameter_TovinCisPack{300, 2, 0, 1, 1}, raw2);
    // The last pixel of the reordered line is raw pixel 3 * 859 + 2 = 2579.
    EXPECT_EQ(twoReversed, (Bytes{2579 & 0xFF, 2579 >> 8}));
}

TEST(SensorPackingStages, CorletSectionsCutsAndFill)
{
    // S = 4 pixels per section, B = 2 byte planes of 16 bytes: byte
    // 4x + s + 16b of the raw line is byte b of pixel x of section s.
    CImageProcess_Parameter_CorletRgbCisPack p{};
    p.dwPixelsPerSection = 4;
    p.dwBytesPerPixel = 2;
    p.dwLeft = 0;
    p.dwPixels = 16;
    p.blNotReorderSection = 1;
    p.bCutSection0Left = 1;  // 15 pixels in use: the last one is filled
    // Byte values equal raw offsets. Section 1's pixel 0 is therefore raw 1 and 17, its two byte
    // planes placed side by side in the output.
    const Bytes raw = Ramp(32);
    EXPECT_EQ(RunOne(kStageCorletRgbCisPack, p, raw),
              (Bytes{4, 20, 8, 24, 12, 28,                       // section 0, pixels 1 to 3
                     1, 17, 5, 21, 9, 25, 13, 29,                // section 1
                     2, 18, 6, 22, 10, 26, 14, 30,               // section 2
                     3, 19, 7, 23, 11, 27, 15, 31, 255, 255}));  // section 3, fill

    // Section order 3, 2, 1, 0, every pixel, reversed, a window of 3.
    p.blNotReorderSection = 0;
    // Keeping unused pixels brings back section 0's pixel 0 even though bCutSection0Left is still
    // 1. The reversed line starts with section 0's pixels 3, 2, 1, 0 (12/28, 8/24, 4/20, 0/16).
    // The window from 1 of 3 then takes pixels 2, 1, 0, and each pixel's bytes stay in plane
    // order.
    p.blNotCutUnUsedPixels = 1;
    p.bSectionOrder[0] = 3;
    p.bSectionOrder[1] = 2;
    p.bSectionOrder[2] = 1;
    p.bSectionOrder[3] = 0;
    p.blReverse = 1;
    p.dwLeft = 1;
    p.dwPixels = 3;
    // Forward order would be section 3 first; reversed it ends with
    // section 3, so it starts with section 0 from its last pixel.
    EXPECT_EQ(RunOne(kStageCorletRgbCisPack, p, raw), (Bytes{8, 24, 4, 20, 0, 16}));
}

TEST(SensorPackingStages, ConversionCases)
{
    struct Case {
        const char* name;
        std::function<Bytes(const Bytes&)> run;
        Bytes input;
        Bytes output;
    };
    // The weights are the BT.601 luma coefficients. Table 1 inverts and tables 2 and 3 are the
    // identity, so turning gamma on changes only red: 255 becomes 0 and 178 becomes 77.
    auto tovinColour = [](bool gamma) {
        CImageProcess_Parameter_R2YCCToC24 p{};
        p.Pixel = 1;
        p.fYCCRPart = 0.299;
        p.fYCCGPart = 0.587;
        p.fYCCBPart = 0.114;
        p.blApplyGamma = gamma;
        for (int i = 0; i < 256; ++i) {
            p.bGammaTable[0][i] = 0;  // unused by the colour stages
            p.bGammaTable[1][i] = static_cast<uint8_t>(255 - i);
            p.bGammaTable[2][i] = static_cast<uint8_t>(i);
            p.bGammaTable[3][i] = static_cast<uint8_t>(i);
        }
        return [p](const Bytes& in) { return RunOne(kStageTovinYCC422ToC24, p, in); };
    };
    // The table adds 10 to each value. With Pixel 2 the eight input bytes give four grey bytes.
    auto trueGray = [](bool gamma) {
        CImageProcess_Parameter_TovinYCC422ToTrueGray p{};
        p.Pixel = 2;
        p.blApplyGamma = gamma;
        for (int i = 0; i < 256; ++i)
            p.bGammaTable[i] = static_cast<uint8_t>(i + 10);
        return [p](const Bytes& in) { return RunOne(kStageTovinYCC422ToTrueGray, p, in); };
    };
    // With Pixel 2, planes {1, 2}, {3, 4}, {5, 6} become the pixels {1, 3, 5} and {2, 4, 6}. The
    // unpack stage does the reverse.
    auto plane = [](uint32_t id) {
        return [id](const Bytes& in) { return RunOne(id, CImageProcess_Parameter_Pixel{2}, in); };
    };
    const std::vector<Case> cases = {
        // Group Y(A) 255, Y(B) 0, Cb 128, Cr 255: line A red clamps to 255
        // (R = 433), G = 164; line B R = 178, G = -90 -> 0.
        {"Tovin YCC to colour clamps red", tovinColour(false), {255, 0, 128, 255}, {255, 164, 255, 178, 0, 0}},
        {"Tovin YCC to colour through the red gamma table", tovinColour(true), {255, 0, 128, 255},
         {0, 164, 255, 77, 0, 0}},
        {"Tovin YCC to grey keeps both Y lines", trueGray(false), {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4}},
        {"Tovin YCC to grey through the table", trueGray(true), {1, 2, 3, 4, 5, 6, 7, 8}, {11, 12, 13, 14}},
        {"planes to RGB", plane(kStageMirrelColorPack), {1, 2, 3, 4, 5, 6}, {1, 3, 5, 2, 4, 6}},
        {"RGB to planes", plane(kStageBackgroundColorUnpack), {1, 3, 5, 2, 4, 6}, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run(c.input), c.output);
    }
}

TEST(SensorPackingStages, PackThenUnpackIsTheIdentity)
{
    // Pixel 5 over three planes is 15 bytes a line, so Ramp(15 * 4) is four lines. Either order of
    // the two stages must give the page back.
    const CImageProcess_Parameter_Pixel pixel{5};
    const CImageProcess_InitializeParameter there[] = {Stage(kStageMirrelColorPack, pixel),
                                                       Stage(kStageBackgroundColorUnpack, pixel)};
    const CImageProcess_InitializeParameter back[] = {Stage(kStageBackgroundColorUnpack, pixel),
                                                      Stage(kStageMirrelColorPack, pixel)};
    const Bytes page = Ramp(15 * 4);
    for (const auto* stages : {there, back}) {
        CImageProcess chain;
        // Initialize takes the stage count and the array, so both arrays build a two-stage chain.
        ASSERT_TRUE(chain.Initialize(2, stages));
        EXPECT_EQ(RunBlock(chain, page), page);
    }
}

TEST(SensorPackingStages, PageOutputIsIndependentOfTheBlockSplit)
{
    CImageProcess_Parameter_CorletRgbCisPack corlet{};
    corlet.dwPixelsPerSection = 6;
    corlet.dwBytesPerPixel = 1;
    corlet.dwLeft = 2;
    corlet.dwPixels = 20;
    corlet.bSectionOrder[0] = 1;
    corlet.bSectionOrder[1] = 0;
    corlet.bSectionOrder[2] = 3;
    corlet.bSectionOrder[3] = 2;
    corlet.bCutSection2Right = 2;
    struct Subject {
        const char* name;
        CImageProcess_InitializeParameter request;
        size_t lineBytes;
    };
    // This runs at 300 dpi with one byte a pixel, a window of 2000 pixels from 100, reversed. Its
    // input line is the full 2580-byte raw line.
    const CImageProcess_Parameter_TovinCisPack tovin{300, 1, 100, 2000, 1};
    const CImageProcess_Parameter_Pixel planes{8};
    // The line widths follow from the parameters: the Tovin raw line is 2580 pixels of one byte,
    // Corlet has four sections of 6 one-byte pixels, and the planes are 8 pixels times three.
    const std::vector<Subject> subjects = {
        {"Tovin pack", Stage(kStageTovinCisPack, tovin), 2580},
        {"Corlet pack", Stage(kStageCorletRgbCisPack, corlet), 24},
        {"plane pack", Stage(kStageMirrelColorPack, planes), 24},
        {"plane unpack", Stage(kStageBackgroundColorUnpack, planes), 24},
    };
    for (const Subject& s : subjects) {
        SCOPED_TRACE(s.name);
        Bytes page(9 * s.lineBytes);
        for (size_t i = 0; i < page.size(); ++i)
            page[i] = static_cast<uint8_t>(i * 7 + i / 251);
        CImageProcess chain;
        ASSERT_TRUE(chain.Initialize(1, &s.request));
        // The {9} run is the reference that every other split must reproduce.
        const Bytes whole = RunPage(chain, page, s.lineBytes, {9});
        // An empty reference would make every comparison pass trivially.
        ASSERT_FALSE(whole.empty());
        for (const std::vector<size_t>& split : {std::vector<size_t>{1}, {2, 3}, {4}}) {
            // Reset between runs keeps state from the previous page out of the next one.
            chain.Reset();
            EXPECT_EQ(RunPage(chain, page, s.lineBytes, split), whole);
        }
    }
}

TEST(SensorPackingStages, ParametersOutsideTheMapAreRefused)
{
    CImageProcess_Parameter_CorletRgbCisPack badOrder{};
    badOrder.dwPixelsPerSection = 4;
    badOrder.dwBytesPerPixel = 1;
    // Section order values run 0 to 3 in the other tests, so 4 lies outside the map.
    badOrder.bSectionOrder[2] = 4;
    CImageProcess_Parameter_CorletRgbCisPack tooWide{};
    tooWide.dwPixelsPerSection = 8192;
    // Each section has 8192 pixels of 3 bytes, 24576 bytes a section, which the map cannot index
    // in 16 bits.
    tooWide.dwBytesPerPixel = 3;
    tooWide.blNotReorderSection = 1;
    // 2000 + 581 = 2581 pixels is one past the 2580-pixel line at 300 dpi.
    const CImageProcess_Parameter_TovinCisPack pastTheLine{300, 1, 2000, 581, 0};
    const CImageProcess_Parameter_TovinCisPack noPixelSize{300, 0, 0, 10, 0};
    // Only 10 pixels are requested, yet 13 bytes a pixel at 600 dpi is refused. 5160 × 12 = 61920
    // fits in 16 bits and is accepted below, while 5160 × 13 = 67080 does not fit.
    const CImageProcess_Parameter_TovinCisPack beyond16Bits{600, 13, 0, 10, 0};
    const CImageProcess_Parameter_TovinCisPack largestFitting{600, 12, 0, 5160, 0};
    const std::vector<std::pair<const char*, CImageProcess_InitializeParameter>> refused = {
        {"Tovin window past the line", Stage(kStageTovinCisPack, pastTheLine)},
        {"Tovin without a pixel size", Stage(kStageTovinCisPack, noPixelSize)},
        {"Tovin map beyond 16 bits", Stage(kStageTovinCisPack, beyond16Bits)},
        {"Corlet section 4", Stage(kStageCorletRgbCisPack, badOrder)},
        {"Corlet map beyond 16 bits", Stage(kStageCorletRgbCisPack, tooWide)},
    };
    for (const auto& [name, request] : refused) {
        SCOPED_TRACE(name);
        CImageProcess chain;
        EXPECT_FALSE(chain.Initialize(1, &request));
        // Every refusal reports the same error code through GetLastError after Initialize fails.
        EXPECT_EQ(chain.GetLastError(), -2005);
    }
    CImageProcess chain;
    const CImageProcess_InitializeParameter fits = Stage(kStageTovinCisPack, largestFitting);
    EXPECT_TRUE(chain.Initialize(1, &fits));
}

}  // namespace
