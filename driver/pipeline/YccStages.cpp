// YccStages.cpp - RGB to and from the scanner's packed R2 YCC layout
// (C24ToR2YCC, R2YCCToC24) and the arithmetic the YCC stages share.
//
// RGB to YCC runs per pixel in extended precision (RGBtoYCrCb). YCC to RGB
// is integer only: the coefficients are scaled by 2000 and truncated once,
// from extended precision, so they match what the scanner's own conversion
// expects (cB for Kb = 0.114 is 3543, where double arithmetic gives 3544).
#include "pipeline/PixelFormatStages.h"
#include "pipeline/StageSupport.h"

#include <algorithm>
#include <cstring>

namespace {

// Two lines of Pixel pixels form one row of R2 YCC blocks.
constexpr uint32_t kYccBlockBytes = 6;

struct R2YCCToC24State : CImageProcess_StagePrivate {
    YccToRgbCoefficients c{};
};

uint8_t ClampSample(int64_t v)
{
    return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
}

}  // namespace

YccToRgbCoefficients ComputeYccToRgbCoefficients(double kr, double kg, double kb)
{
    const long double r = kr;
    const long double g = kg;
    const long double b = kb;
    YccToRgbCoefficients c;
    c.cR = TruncateToInt32((2 - 2 * r) * kYccScale);
    c.cGr = TruncateToInt32(-2 * r * (1 - r) / g * kYccScale);
    c.cGb = TruncateToInt32(-2 * b * (1 - b) / g * kYccScale);
    c.cB = TruncateToInt32((2 - 2 * b) * kYccScale);
    return c;
}

YccPixel YccToRgb(const YccToRgbCoefficients& c, int32_t y, int32_t cr, int32_t cb)
{
    const int64_t base = int64_t{kYccScale} * y;
    YccPixel px;
    px.r = (base + int64_t{c.cR} * cr) / kYccScale;
    px.g = (base + int64_t{c.cGr} * cr + int64_t{c.cGb} * cb) / kYccScale;
    px.b = (base + int64_t{c.cB} * cb) / kYccScale;
    return px;
}

void RGBtoYCrCb(const CImageProcess_Parameter_C24ToR2YCC* pParameter, int32_t* pR, int32_t* pG,
                int32_t* pB)
{
    const long double kr = pParameter->fYCCRPart;
    const long double kg = pParameter->fYCCGPart;
    const long double kb = pParameter->fYCCBPart;
    const long double r = *pR;
    const long double g = *pG;
    const long double b = *pB;
    const long double y = kr * r + kg * g + kb * b;
    *pR = TruncateToInt32(std::clamp<long double>(y, 0, 255));
    *pG = TruncateToInt32((r - y) / (2 - 2 * kr) - 128);
    *pB = TruncateToInt32((b - y) / (2 - 2 * kb) - 128);
}

void InitC24ToR2YCC(CImageProcess_StageInformation* pStage)
{
    RequireStageValue(pStage, pStage->Param<CImageProcess_Parameter_C24ToR2YCC>().Pixel != 0);
}

void DoC24ToR2YCC(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_C24ToR2YCC>();
    const uint64_t lineBytes = 3 * uint64_t{p.Pixel};
    const uint32_t outSize = pStage->dwInputSize / 2;
    if (!PrepareStageOutput(pStage, outSize))
        return;
    // A trailing odd line (and an odd last column) stays unconverted; its
    // share of the output is zero rather than stale bytes.
    std::memset(pStage->pOutput, 0, outSize);
    const uint64_t pairs = pStage->dwInputSize / (2 * lineBytes);
    for (uint64_t q = 0; q < pairs; ++q) {
        const uint8_t* a = pStage->pInput + q * 2 * lineBytes;
        const uint8_t* b = a + lineBytes;
        uint8_t* out = pStage->pOutput + q * lineBytes;
        for (uint32_t x = 0; x + 1 < p.Pixel; x += 2) {
            const uint8_t* px[4] = {a + 3 * x, b + 3 * x, a + 3 * (x + 1), b + 3 * (x + 1)};
            int32_t sumCr = 0;
            int32_t sumCb = 0;
            for (int i = 0; i < 4; ++i) {
                int32_t r = px[i][0];
                int32_t g = px[i][1];
                int32_t bl = px[i][2];
                RGBtoYCrCb(&p, &r, &g, &bl);
                out[i] = static_cast<uint8_t>(r);
                sumCr += g;
                sumCb += bl;
            }
            out[4] = static_cast<uint8_t>(sumCr / 4);
            out[5] = static_cast<uint8_t>(sumCb / 4);
            out += kYccBlockBytes;
        }
    }
}

void InitR2YCCToC24(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_R2YCCToC24>();
    // Every block covers two columns: an odd width has no block layout.
    if (!RequireStageValue(pStage, p.Pixel != 0 && p.Pixel % 2 == 0))
        return;
    R2YCCToC24State* s = CreateStagePrivate<R2YCCToC24State>(pStage, kStageInitTableFailed);
    if (!s)
        return;
    s->c = ComputeYccToRgbCoefficients(p.fYCCRPart, p.fYCCGPart, p.fYCCBPart);
}

void DoR2YCCToC24(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_R2YCCToC24>();
    const YccToRgbCoefficients& c = pStage->Private<R2YCCToC24State>()->c;
    const uint64_t lineBytes = 3 * uint64_t{p.Pixel};  // one RGB line; also one row of blocks
    const uint64_t outSize = 2 * uint64_t{pStage->dwInputSize};
    if (!PrepareStageOutput(pStage, outSize))
        return;
    std::memset(pStage->pOutput, 0, outSize);  // a partial row of blocks stays zero
    const uint64_t rows = pStage->dwInputSize / lineBytes;
    for (uint64_t q = 0; q < rows; ++q) {
        const uint8_t* block = pStage->pInput + q * lineBytes;
        uint8_t* upper = pStage->pOutput + q * 2 * lineBytes;
        uint8_t* lower = upper + lineBytes;
        for (uint32_t x = 0; x < p.Pixel; x += 2, block += kYccBlockBytes) {
            const int32_t cr = block[4] - 128;
            const int32_t cb = block[5] - 128;
            uint8_t* dest[4] = {upper + 3 * x, lower + 3 * x, upper + 3 * (x + 1),
                                lower + 3 * (x + 1)};
            for (int i = 0; i < 4; ++i) {
                const YccPixel px = YccToRgb(c, block[i], cr, cb);
                uint8_t rgb[3] = {ClampSample(px.r), ClampSample(px.g), ClampSample(px.b)};
                if (p.blApplyGamma)
                    for (int ch = 0; ch < 3; ++ch)
                        rgb[ch] = p.bGammaTable[1 + ch][rgb[ch]];
                std::memcpy(dest[i], rgb, 3);
            }
        }
    }
}
