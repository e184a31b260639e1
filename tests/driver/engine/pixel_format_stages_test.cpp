// Pixel-format stages: depth changes, grey, the three 1-bit conversions,
// the R2 YCC conversions and the software gamma.
#include "StageTestSupport.h"

#include "pipeline/PixelFormatStages.h"

#include <functional>

namespace {

constexpr double kRed = 0.212671;
constexpr double kGreen = 0.71516;
constexpr double kBlue = 0.072169;
constexpr double kKr = 0.299;
constexpr double kKg = 0.587;
constexpr double kKb = 0.114;

struct StageCase {
    const char* name;
    std::function<void(CImageProcess&)> build;
    Bytes input;
    Bytes output;
};

template <typename Record>
std::function<void(CImageProcess&)> Single(uint32_t id, Record record)
{
    return [id, record](CImageProcess& chain) { BuildSingle(chain, id, record); };
}

CImageProcess_Parameter_R2YCCToC24 YccToColour(uint32_t pixel)
{
    CImageProcess_Parameter_R2YCCToC24 p{};
    p.Pixel = pixel;
    p.fYCCRPart = kKr;
    p.fYCCGPart = kKg;
    p.fYCCBPart = kKb;
    return p;
}

TEST(PixelFormatStages, CasesFromTheirRules)
{
    const Bytes flat128(8, 128);
    // Matrix 0, rows 0 and 1, judged against 128: light (0) where 128 is
    // above the threshold.
    //   row 0: 127 201 174 147 120 46 73 100   -> 0 1 1 1 0 0 0 0
    //   row 1: 103 83 56 110 137 157 184 130   -> 0 0 0 0 1 1 1 1
    const std::vector<StageCase> cases = {
        {"C24ToC48 doubles every byte", Single(kStageC24ToC48, CImageProcess_Parameter_Pixel{1}),
         {1, 2, 250}, {1, 1, 2, 2, 250, 250}},
        {"G8ToG16 doubles every byte", Single(kStageG8ToG16, CImageProcess_Parameter_Pixel{2}), {0x12, 0xFF},
         {0x12, 0x12, 0xFF, 0xFF}},
        // Weights 2126, 7151, 721 (x 10000, truncated): white sums to 9998.
        {"C24ToG8 weighted", Single(kStageC24ToG8, CImageProcess_Parameter_ColorToGray{2, kRed, kGreen, kBlue, 0}),
         {255, 255, 255, 100, 50, 200}, {254, 71}},
        {"C24ToG8 single channel",
         Single(kStageC24ToG8, CImageProcess_Parameter_ColorToGray{2, kRed, kGreen, kBlue, kColorFilterBlue}),
         {1, 2, 3, 4, 5, 6}, {3, 6}},
        {"C24ToG16 writes grey twice",
         Single(kStageC24ToG16, CImageProcess_Parameter_ColorToGray{1, kRed, kGreen, kBlue, 0}), {255, 255, 255},
         {254, 254}},
        // Pixels above the threshold are light (0); the second line starts
        // in the middle of the second byte.
        {"12-px line art over 2 lines gives 3 bytes",
         Single(kStageG8ToLineart, CImageProcess_Parameter_G8ToLineart{12, 128}),
         {0, 255, 0, 255, 128, 129, 0, 0, 255, 255, 255, 255,
          0, 0, 0, 0, 255, 255, 255, 255, 0, 255, 0, 255},
         {0b10101011, 0b00001111, 0b00001010}},
        {"halftone matrix 0 on a flat field",
         Single(kStageG8ToHalftone, CImageProcess_Parameter_G8ToHalftone{8, 0, 0, {}}), Bytes(16, 128),
         {0x70, 0x0F}},
        // The column is the bit position in the output byte and runs on
        // across the line end: line 2 starts at column 4.
        {"halftone columns run across line ends",
         Single(kStageG8ToHalftone, CImageProcess_Parameter_G8ToHalftone{12, 0, 0, {}}), Bytes(24, 128),
         {0x70, 0x7F, 0x0F}},
        {"halftone index 16 selects matrix 0",
         Single(kStageG8ToHalftone, CImageProcess_Parameter_G8ToHalftone{8, 0, 16, {}}), Bytes(16, 128),
         {0x70, 0x0F}},
        {"halftone index 12 is matrix 0",
         Single(kStageG8ToHalftone, CImageProcess_Parameter_G8ToHalftone{8, 0, 12, {}}), Bytes(16, 128),
         {0x70, 0x0F}},
        {"custom halftone matrix",
         Single(kStageG8ToHalftone,
                CImageProcess_Parameter_G8ToHalftone{
                    8, 1, 0, {0, 255, 0, 255, 0, 255, 0, 255, 255, 0, 255, 0, 255, 0, 255, 0}}),
         Bytes(16, 128), {0x55, 0xAA}},
        // Every slot starts at -1: e = (-7 - 1 - 5 - 3) / 16 = -1, d = 126:
        // cleared, 126 stored. Pixel 1 then takes e = (7*126 - 9) / 16 = 54,
        // d = 181: set, -74 stored; and so on, alternating.
        {"error diffusion first pixels on a flat field",
         Single(kStageG8ToErrorDiffusion, CImageProcess_Parameter_Pixel{8}), flat128, {0x55}},
        // A strong edge (127 next to 0) stops the diffusion: d = 128 stays dark.
        {"error diffusion stops at an edge", Single(kStageG8ToErrorDiffusion, CImageProcess_Parameter_Pixel{8}),
         {127, 0, 0, 0, 0, 0, 0, 0}, {0xFF}},
        {"error diffusion clamps beyond the range",
         Single(kStageG8ToErrorDiffusion, CImageProcess_Parameter_Pixel{8}), Bytes(8, 255), {0x00}},
        // Green 2x2: Y = 149.685 -> 149; Cr = -149.685/1.402 - 128 -> -234
        // (low byte 22); Cb = -149.685/1.772 - 128 -> -212 (44).
        {"C24ToR2YCC green square",
         Single(kStageC24ToR2YCC, CImageProcess_Parameter_C24ToR2YCC{2, kKr, kKg, kKb}),
         {0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0}, {149, 149, 149, 149, 22, 44}},
        {"C24ToR2YCC black square",
         Single(kStageC24ToR2YCC, CImageProcess_Parameter_C24ToR2YCC{2, kKr, kKg, kKb}), Bytes(12, 0),
         {0, 0, 0, 0, 0x80, 0x80}},
        {"C24ToR2YCC leaves an odd trailing line unconverted",
         Single(kStageC24ToR2YCC, CImageProcess_Parameter_C24ToR2YCC{2, kKr, kKg, kKb}),
         {0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 9, 9, 9, 9, 9, 9}, {149, 149, 149, 149, 22, 44, 0, 0, 0}},
        // cR 2804, cGr -1428, cGb -688, cB 3543.
        // Y 255, Cr 255, Cb 128: R = 433 -> 255, G = 164, B = 255.
        {"R2YCCToC24 clamps red", Single(kStageR2YCCToC24, YccToColour(2)), {255, 255, 255, 255, 255, 128},
         {255, 164, 255, 255, 164, 255, 255, 164, 255, 255, 164, 255}},
        // Y 0 everywhere, Cr 128: B = 3543 * 127 / 2000 = 224 (3544 would give 225).
        // A-left / A-right make the upper line, B-left / B-right the lower.
        {"R2YCCToC24 lays out the square and pins cB", Single(kStageR2YCCToC24, YccToColour(2)),
         {0, 10, 20, 30, 128, 255},
         {0, 0, 224, 20, 0, 244, 10, 0, 234, 30, 0, 254}},
        {"SWGamma maps each sample position through its table",
         Single(kStageSWGamma,
                [] {
                    CImageProcess_Parameter_SWGamma p{3, 2, {}};
                    for (int i = 0; i < 256; ++i) {
                        p.bGammaTable[0][i] = static_cast<uint8_t>(255 - i);
                        p.bGammaTable[1][i] = static_cast<uint8_t>(i / 2);
                        p.bGammaTable[2][i] = static_cast<uint8_t>(i);
                    }
                    return p;
                }()),
         {0, 100, 7, 255, 50, 9}, {255, 50, 7, 0, 25, 9}},
    };
    for (const StageCase& c : cases) {
        SCOPED_TRACE(c.name);
        CImageProcess chain;
        c.build(chain);
        EXPECT_EQ(RunBlock(chain, c.input), c.output);
    }
}

TEST(PixelFormatStages, YccCoefficientsTruncateFromExtendedPrecision)
{
    const YccToRgbCoefficients c = ComputeYccToRgbCoefficients(kKr, kKg, kKb);
    EXPECT_EQ(c.cR, 2804);
    EXPECT_EQ(c.cGr, -1428);
    EXPECT_EQ(c.cGb, -688);
    EXPECT_EQ(c.cB, 3543);
    volatile double kb = kKb;  // the same product in double precision gives 3544
    EXPECT_EQ(static_cast<int>((2 - 2 * kb) * 2000), 3544);
}

TEST(PixelFormatStages, RefusedParameters)
{
    struct Refusal {
        const char* name;
        std::function<bool(CImageProcess&)> build;
    };
    auto build = [](uint32_t id, const auto& record) {
        return [id, record](CImageProcess& chain) {
            const CImageProcess_InitializeParameter request{id, &record};
            return chain.Initialize(1, &request);
        };
    };
    const std::vector<Refusal> refusals = {
        {"SWGamma with four samples per pixel", build(kStageSWGamma, CImageProcess_Parameter_SWGamma{4, 1, {}})},
        {"SWGamma with no samples", build(kStageSWGamma, CImageProcess_Parameter_SWGamma{0, 1, {}})},
        {"error diffusion without a width", build(kStageG8ToErrorDiffusion, CImageProcess_Parameter_Pixel{0})},
        {"R2YCCToC24 with an odd width", build(kStageR2YCCToC24, YccToColour(3))},
        {"C24ToR2YCC without a width",
         build(kStageC24ToR2YCC, CImageProcess_Parameter_C24ToR2YCC{0, kKr, kKg, kKb})},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        CImageProcess chain;
        EXPECT_FALSE(r.build(chain));
        EXPECT_EQ(chain.GetLastError(), -2005);
    }
}

// Halftone rows and diffusion errors follow the page: a page run twice with
// a Reset between gives the same bytes, without one it does not.
TEST(PixelFormatStages, ResetRestartsThePage)
{
    // A smooth field, so that the diffusion is not switched off by edges.
    Bytes page;
    for (int i = 0; i < 5 * 12; ++i)
        page.push_back(static_cast<uint8_t>(110 + (i * 5) % 11));
    const std::vector<std::function<void(CImageProcess&)>> builds = {
        Single(kStageG8ToHalftone, CImageProcess_Parameter_G8ToHalftone{12, 0, 7, {}}),
        Single(kStageG8ToErrorDiffusion, CImageProcess_Parameter_Pixel{12}),
    };
    for (size_t i = 0; i < builds.size(); ++i) {
        SCOPED_TRACE(i);
        CImageProcess chain;
        builds[i](chain);
        ASSERT_TRUE(chain.Reset());
        const Bytes first = RunPage(chain, page, 12, {2});
        const Bytes carriedOn = RunPage(chain, page, 12, {2});
        ASSERT_TRUE(chain.Reset());
        const Bytes again = RunPage(chain, page, 12, {2});
        EXPECT_EQ(first, again);
        EXPECT_NE(first, carriedOn);
    }
}

// The halftone row follows the page line, not the block: any split into
// whole-line blocks gives the same page.
TEST(PixelFormatStages, HalftoneIsIndependentOfTheBlockSplit)
{
    Bytes page;
    for (int i = 0; i < 11 * 16; ++i)
        page.push_back(static_cast<uint8_t>((i * 53) % 256));
    CImageProcess chain;
    BuildSingle(chain, kStageG8ToHalftone, CImageProcess_Parameter_G8ToHalftone{16, 0, 14, {}});
    const Bytes whole = RunPage(chain, page, 16, {11});
    for (const std::vector<size_t>& split : {std::vector<size_t>{1}, {3}, {2, 5}}) {
        chain.Reset();
        EXPECT_EQ(RunPage(chain, page, 16, split), whole);
    }
}

}  // namespace
