// PcrSheetDraw - LFPCRPatchCodeCreator: a patch-code sheet drawn into a
// white page.
//
// Method: four bars, wide (1/8 inch) or narrow (1/16 inch) at a 3/16-inch
// pitch, form a group. A horizontal group runs across the top of the page
// below the margin and is mirrored at the bottom; a vertical group runs
// down the left side between them and is mirrored at the right, so the
// sheet reads the same fed either way round. The label "Patch k" sits
// above the top group, drawn from glyphs at 100 glyph pixels an inch.
// Pixels are black 0 and white 255; on 1-bit pages (most significant bit
// first) a set bit is white.
#include "patchcode/PcrCommon.h"
#include "patchcode/PcrGlyphs.h"
#include "patchcode/PcrSheet.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kUnit = "PCRPatchCodeLib";
constexpr int32_t kBarsInGroup = 4;
// Glyph pixels an inch, as 4096ths: row i of the page shows glyph row
// (2048 + i x 409600 / dpi) / 4096.
constexpr int64_t kGlyphScale = 409600;
constexpr int64_t kGlyphHalf = 2048;
constexpr int64_t kGlyphOne = 4096;
constexpr int32_t kLabelLineDivisor = 5;  // a label line is 1/5 inch tall

struct Page {
    uint8_t* pBuffer;
    int32_t bits;  // per pixel
    int32_t width, height;
    int64_t stride;

    uint8_t* Row(int32_t y) const { return pBuffer + y * stride; }
    int64_t RowBytes() const { return (int64_t{bits} * width + 7) / 8; }
};

struct BarMeasures {
    int32_t narrow, wide, pitch, margin;
};

BarMeasures MeasuresAt(int32_t resolution)
{
    const int32_t margin = pcrInchesToPixels(resolution, kPcrMargin) / 8 * 8;
    return {pcrInchesToPixels(resolution, kPcrNarrowBar),
            pcrInchesToPixels(resolution, kPcrWideBar), pcrInchesToPixels(resolution, kPcrBarPitch),
            margin};
}

bool BarIsWide(int32_t pattern, int32_t bar)
{
    return ((pattern >> (kBarsInGroup - 1 - bar)) & 1) != 0;
}

void SetBlack(const Page& page, uint8_t* pRow, int32_t column)
{
    if (page.bits == 1) {
        pRow[column >> 3] &= static_cast<uint8_t>(~(0x80u >> (column & 7)));
    } else {
        const int32_t bytes = page.bits / 8;
        std::memset(pRow + int64_t{column} * bytes, 0, static_cast<size_t>(bytes));
    }
}

void Whiten(const Page& page)
{
    const int64_t whole = int64_t{page.width} * page.bits / 8;
    const int32_t partial = page.bits == 1 ? page.width % 8 : 0;
    for (int32_t y = 0; y < page.height; ++y) {
        uint8_t* pRow = page.Row(y);
        std::memset(pRow, 255, static_cast<size_t>(whole));
        if (partial != 0)
            pRow[whole] |= static_cast<uint8_t>(0xFF00u >> partial);
    }
}

// The top group from row r0, each bar row black from column c0 over
// width - 2 c0 + 7 pixels (whole bytes on 1-bit pages), mirrored to the
// bottom.
void DrawHorizontalGroups(const Page& page, int32_t pattern, const BarMeasures& y, int32_t c0)
{
    const int32_t r0 = y.margin + y.wide;
    const int64_t start = int64_t{c0} * page.bits / 8;
    const int64_t count = std::min<int64_t>((int64_t{page.width} - 2 * c0 + 7) * page.bits / 8,
                                            page.RowBytes() - start);
    const int64_t rowBytes = page.RowBytes();
    for (int32_t bar = 0; bar < kBarsInGroup; ++bar) {
        const int32_t first = r0 + bar * y.pitch;
        const int32_t rows = BarIsWide(pattern, bar) ? y.wide : y.narrow;
        for (int32_t r = first; r < first + rows; ++r) {
            std::memset(page.Row(r) + start, 0, static_cast<size_t>(count));
            std::memcpy(page.Row(page.height - 1 - r), page.Row(r), static_cast<size_t>(rowBytes));
        }
    }
}

// The left group on rows rv ... height - rv - 1, mirrored to the right;
// drawn only when that range holds a row.
void DrawVerticalGroups(const Page& page, int32_t pattern, const BarMeasures& x, int32_t rv,
                        int32_t c0)
{
    const int32_t last = page.height - rv - 1;
    if (rv > last)
        return;
    uint8_t* pFirst = page.Row(rv);
    const int32_t width8 = page.width / 8 * 8;
    for (int32_t bar = 0; bar < kBarsInGroup; ++bar) {
        const int32_t a = c0 + bar * x.pitch;
        const int32_t w = BarIsWide(pattern, bar) ? x.wide : x.narrow;
        for (int32_t c = a; c < a + w; ++c) {
            SetBlack(page, pFirst, c);
            SetBlack(page, pFirst, page.bits == 1 ? width8 - 1 - c : page.width - 2 - c);
        }
    }
    for (int32_t r = rv + 1; r <= last; ++r)
        std::memcpy(page.Row(r), pFirst, static_cast<size_t>(page.RowBytes()));
}

void DrawLabel(const Page& page, int32_t k, int32_t firstRow, int32_t c0, int32_t xres,
               int32_t yres)
{
    const int32_t rows = yres / kLabelLineDivisor;
    const int32_t lastGlyphColumn = kPcrWordColumns + 2 * kPcrDigitColumns;
    for (int32_t i = 0; i < rows; ++i) {
        const auto glyphRow =
            static_cast<int32_t>((kGlyphHalf + i * kGlyphScale / yres) / kGlyphOne);
        uint8_t* pRow = page.Row(firstRow + i);
        for (int32_t j = 0; c0 + j < page.width; ++j) {
            const auto glyphColumn =
                static_cast<int32_t>((kGlyphHalf + j * kGlyphScale / xres) / kGlyphOne);
            if (glyphColumn >= lastGlyphColumn)
                break;
            if (pcrLabelPixel(k, glyphRow, glyphColumn))
                SetBlack(page, pRow, c0 + j);
        }
    }
}

}  // namespace

int32_t LFPCRPatchCodeCreator(int32_t lPattern, uint8_t* pBuffer, int32_t lBitsPerChannel,
                              int32_t lChannels, int32_t lWidth, int32_t lHeight, int32_t lStride,
                              int32_t lXResolution, int32_t lYResolution)
{
    PCR_LOG(kPcrLogTrace, kUnit, "In: lPattern=%d, lBitsPerChannel=%d, lChannels=%d\n", lPattern,
            lBitsPerChannel, lChannels);
    const int32_t checked = pcrCheckPage(kUnit, __func__, pBuffer, lBitsPerChannel, lChannels,
                                         lWidth, lHeight, lStride, lXResolution, lYResolution);
    if (checked != kPcrOk)
        return checked;
    if (lHeight < pcrInchesToPixels(lYResolution, kPcrMinSheet) ||
        lWidth < pcrInchesToPixels(lXResolution, kPcrMinSheet))
        return kPcrTooSmall;

    const Page page{pBuffer, lBitsPerChannel * lChannels, lWidth, lHeight, lStride};
    Whiten(page);
    const int32_t type = pcrTypeOfPattern(lPattern);
    if (type == 0) {
        PCR_LOG(kPcrLogError, kUnit, "Error!! Not support type of Patch Code!!\n");
        return kPcrNotSupported;
    }

    const BarMeasures y = MeasuresAt(lYResolution);
    const BarMeasures x = MeasuresAt(lXResolution);
    const int32_t c0 = x.margin + x.wide;
    DrawHorizontalGroups(page, lPattern, y, c0);
    DrawVerticalGroups(page, lPattern, x, lXResolution + y.wide + y.margin, c0);
    const int32_t k = SS_WARNING - type;
    DrawLabel(page, k, y.pitch, c0, lXResolution, lYResolution);
    // The second label line (rows pitch + yres / 5 on) is the blank banner.
    return kPcrOk;
}
