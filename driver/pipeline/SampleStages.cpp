// SampleStages.cpp - stages that change the samples of a pixel one by one:
// 8 to 16 bits (C24ToC48, G8ToG16), colour to grey (C24ToG8, C24ToG16) and
// the software gamma (SWGamma).
//
// Grey is a weighted sum with the weights scaled by 10000 once at Init, so
// the per-pixel work is integer only.
#include "pipeline/PixelFormatStages.h"
#include "pipeline/StageSupport.h"

namespace {

constexpr int32_t kGreyWeightScale = 10000;

struct ColorToGrayState : CImageProcess_StagePrivate {
    bool blWeighted = true;
    uint32_t dwChannel = 0;  // single-channel offset within the triple
    int32_t wR = 0;
    int32_t wG = 0;
    int32_t wB = 0;
};

// Every input byte twice in a row: v becomes the 16-bit sample v * 257.
void DoubleEverySample(CImageProcess_StageInformation* pStage)
{
    const uint32_t n = pStage->dwInputSize;
    if (!PrepareStageOutput(pStage, uint64_t{n} * 2))
        return;
    const uint8_t* in = pStage->pInput;
    uint8_t* out = pStage->pOutput;
    for (uint32_t i = 0; i < n; ++i) {
        out[2 * i] = in[i];
        out[2 * i + 1] = in[i];
    }
}

uint8_t GreyOf(const ColorToGrayState& s, const uint8_t* rgb)
{
    if (!s.blWeighted)
        return rgb[s.dwChannel];
    // Unsigned arithmetic as the weights were meant: only the low byte counts.
    const uint32_t sum = rgb[0] * static_cast<uint32_t>(s.wR) +
                         rgb[1] * static_cast<uint32_t>(s.wG) +
                         rgb[2] * static_cast<uint32_t>(s.wB);
    return static_cast<uint8_t>(sum / static_cast<uint32_t>(kGreyWeightScale));
}

// samplesPerGrey: 1 for 8-bit grey, 2 for 16-bit grey (each byte twice).
void ConvertToGrey(CImageProcess_StageInformation* pStage, uint32_t samplesPerGrey)
{
    const ColorToGrayState& s = *pStage->Private<ColorToGrayState>();
    const uint32_t pixels = pStage->dwInputSize / 3;
    if (!PrepareStageOutput(pStage, uint64_t{pixels} * samplesPerGrey))
        return;
    const uint8_t* in = pStage->pInput;
    uint8_t* out = pStage->pOutput;
    for (uint32_t i = 0; i < pixels; ++i) {
        const uint8_t grey = GreyOf(s, in + 3 * i);
        for (uint32_t k = 0; k < samplesPerGrey; ++k)
            *out++ = grey;
    }
}

}  // namespace

void DoC24ToC48(CImageProcess_StageInformation* pStage)
{
    DoubleEverySample(pStage);
}

void DoG8ToG16(CImageProcess_StageInformation* pStage)
{
    DoubleEverySample(pStage);
}

void InitColorToGray(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_ColorToGray>();
    // A channel past blue would read the next pixel's bytes (and, on the
    // last pixel, past the input).
    if (!RequireStageValue(pStage, p.ColorFilter <= kColorFilterBlue))
        return;
    ColorToGrayState* s = CreateStagePrivate<ColorToGrayState>(pStage);
    if (!s)
        return;
    if (p.ColorFilter == kColorFilterNone) {
        s->blWeighted = true;
        s->wR = TruncateToInt32(p.CofficientR * kGreyWeightScale);
        s->wG = TruncateToInt32(p.CofficientG * kGreyWeightScale);
        s->wB = TruncateToInt32(p.CofficientB * kGreyWeightScale);
    } else {
        s->blWeighted = false;
        s->dwChannel = p.ColorFilter - 1u;
    }
}

void DoC24ToG8(CImageProcess_StageInformation* pStage)
{
    ConvertToGrey(pStage, 1);
}

void DoC24ToG16(CImageProcess_StageInformation* pStage)
{
    ConvertToGrey(pStage, 2);
}

void InitSWGamma(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_SWGamma>();
    // One table per sample position: there are three.
    RequireStageValue(pStage, p.dwSamplePerPixel >= 1 && p.dwSamplePerPixel <= 3);
}

void DoSWGamma(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_SWGamma>();
    const uint32_t n = pStage->dwInputSize;
    if (!PrepareStageOutput(pStage, n))
        return;
    const uint8_t* in = pStage->pInput;
    uint8_t* out = pStage->pOutput;
    // Lines hold whole pixels, so the position within the pixel runs on
    // across line ends.
    const uint32_t spp = p.dwSamplePerPixel;
    for (uint32_t i = 0; i < n; ++i)
        out[i] = p.bGammaTable[i % spp][in[i]];
}
