// PcrLineProfile - pcrGetLineProjectData: one sample line of a page as a
// profile of dark and light runs.
//
// Method: the column is sampled down the page at a fixed rate per inch
// (sample s at row (512 + s x f) / 1024, f the rows a sample in 1/1024).
// A 1-bit column is taken from the top. A grey or colour column starts a
// little before its first clear level step, so paper noise above the
// sheet's print does not open the profile; its samples are judged by the
// grey byte or by the red byte, which keeps red print light. Sampling stops
// at the last row of the page.
#include "patchcode/PcrCommon.h"
#include "patchcode/PcrSheet.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kUnit = "PCRPatchCodeReader";
constexpr int64_t kFixedOne = 1024;
constexpr int64_t kFixedHalf = 512;

int32_t ColourLevel(const uint8_t* pPixel)
{
    return (9 * pPixel[0] + 19 * pPixel[1] + 4 * pPixel[2]) / 32;
}

struct Column {
    const uint8_t* pSrc;
    int32_t bits;
    int32_t column;
    int64_t stride;
    int64_t step;  // rows a sample, in 1/1024

    int32_t RowOf(int64_t sample) const
    {
        return static_cast<int32_t>((kFixedHalf + sample * step) / kFixedOne);
    }
    const uint8_t* Pixel(int32_t row) const
    {
        return pSrc + row * stride + int64_t{column} * (bits / 8);
    }
    int32_t Level(int32_t row) const { return bits == 24 ? ColourLevel(Pixel(row)) : *Pixel(row); }
    bool Dark(int64_t sample, int32_t darkBelow) const
    {
        const int32_t row = RowOf(sample);
        if (bits == 1)
            return (pSrc[row * stride + column / 8] & 1) == 0;
        return *Pixel(row) < darkBelow;  // the grey byte, or R
    }
};

// Signed runs of the samples first ... first + count - 1 into pProfile,
// the rest of it zeroed.
void EncodeRuns(const Column& column, int64_t first, int64_t count, int32_t darkBelow,
                int32_t* pProfile, int32_t length)
{
    std::memset(pProfile, 0, sizeof(int32_t) * static_cast<size_t>(length));
    int32_t entry = -1;
    bool dark = false;
    for (int64_t s = first; s < first + count; ++s) {
        const bool sampleDark = column.Dark(s, darkBelow);
        if (entry < 0 || sampleDark != dark) {
            ++entry;
            dark = sampleDark;
        }
        pProfile[entry] += dark ? 1 : -1;
    }
}

}  // namespace

int32_t pcrGetLineProjectData(int32_t lColumn, int32_t* pProfile, int32_t lLength, int32_t lLead,
                              const uint8_t* pSrc, int32_t lBitsPerPixel, int32_t lWidth,
                              int32_t lHeight, int32_t lStride, int32_t lYResolution,
                              int32_t lSamplesPerInch, int32_t lEdgeStep, int32_t lDarkBelow)
{
    const int64_t step =
        lSamplesPerInch > 0 ? int64_t{lYResolution} * kFixedOne / lSamplesPerInch : 0;
    const bool depthKnown = lBitsPerPixel == 1 || lBitsPerPixel == 8 || lBitsPerPixel == 24;
    if (lColumn < 0 || lColumn >= lWidth || pSrc == nullptr || pProfile == nullptr ||
        lLength <= 0 || lHeight <= 0 || lYResolution <= 0 || lStride <= 0 || lSamplesPerInch <= 0 ||
        step <= 0 || !depthKnown) {
        PCR_LOG(kPcrLogError, kUnit, "Error!! Wrong parameters!!\n");
        return kPcrBadParameter;
    }
    const Column column{pSrc, lBitsPerPixel, lColumn, lStride, step};
    // Samples whose row lies on the page.
    const int64_t onPage = std::min(int64_t{lHeight} * kFixedOne / step,
                                    (int64_t{lHeight} * kFixedOne - kFixedHalf + step - 1) / step);

    if (lBitsPerPixel == 1) {
        EncodeRuns(column, 0, std::min<int64_t>(lLength, onPage), lDarkBelow, pProfile, lLength);
        return kPcrOk;
    }

    const int32_t distance = std::max(1, lYResolution / lSamplesPerInch);
    int64_t edge = -1;
    for (int64_t s = 0; s < onPage - 1; ++s) {
        const int32_t row = column.RowOf(s);
        if (row + distance >= lHeight)
            break;  // compare only with rows on the page
        if (std::abs(column.Level(row) - column.Level(row + distance)) >= lEdgeStep) {
            edge = s;
            break;
        }
    }
    if (edge < 0)
        return kPcrNoEdge;
    const int64_t first = std::max<int64_t>(0, edge - lLead);
    EncodeRuns(column, first, std::min<int64_t>(lLength, onPage - first), lDarkBelow, pProfile,
               lLength);
    return kPcrOk;
}
