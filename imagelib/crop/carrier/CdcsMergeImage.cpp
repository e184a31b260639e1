/*
 * Draws both sides of a carrier sheet into one caller-owned merged image, following the placements
 * that cdcsGetCSSize computed. Each ready side fills its area line by line. Lines and columns
 * outside the image rectangle get that side's fill. Lines inside copy source pixels from a start
 * point along the walk's byte steps, which carry the rotation. A side that is not ready leaves its
 * area unwritten.
 */
#include "crop/carrier/CdcsMergeImage.h"

#include "crop/output/CdcFillColour.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcResult.h"

#include <cstddef>
#include <cstring>

namespace {

struct Pixel {
    uint8_t bytes[3];
};

Pixel FillPixel(const CSImageInfo& info, bool front)
{
    // The first side uses the front's background unless IsCSInvert puts the rear first, in which
    // case the backgrounds swap.
    const CdcRgb fill =
        cdcPadColour(info.nDoSetPaddedColor, front ? info.nFrontBgReady : info.nRearBgReady,
                     front ? info.nFrontBgVal : info.nRearBgVal,
                     {static_cast<uint8_t>(info.byFillR), static_cast<uint8_t>(info.byFillG),
                      static_cast<uint8_t>(info.byFillB)});
    return {{fill.r, fill.g, fill.b}};
}

void FillRun(uint8_t* row, int32_t count, const Pixel& fill, int32_t b)
{
    // For grey output only the fill's first component is used.
    if (b == 1) {
        std::memset(row, fill.bytes[0], static_cast<size_t>(count));
        return;
    }
    for (int32_t x = 0; x < count; ++x)
        std::memcpy(row + static_cast<ptrdiff_t>(x) * b, fill.bytes, static_cast<size_t>(b));
}

// One side's area, line by line: fill outside the image rectangle, the
// side's pixels by its walk inside.
void DrawSide(uint8_t* dst, ptrdiff_t dstStep, int32_t b, const CSImage& side, const CSPlacement& p,
              const Pixel& fill)
{
    // lStartX and lStartY name the first source pixel drawn. The steps from there may be negative
    // for turned walks.
    const uint8_t* origin =
        side.pData + ptrdiff_t{b} * p.lStartX + ptrdiff_t{side.lBytesPerLine} * p.lStartY;
    const int32_t imageWidth = p.lRight - p.lLeft;
    for (int32_t i = 0; i < p.lAreaHeight; ++i) {
        uint8_t* row = dst + dstStep * (p.lAreaY + i) + ptrdiff_t{b} * p.lAreaX;
        // i counts lines within the area, and lTop and lBottom are relative to the area's top.
        if (i < p.lTop || i >= p.lBottom) {
            FillRun(row, p.lAreaWidth, fill, b);
            continue;
        }
        FillRun(row, p.lLeft, fill, b);
        uint8_t* out = row + ptrdiff_t{b} * p.lLeft;
        const uint8_t* in = origin + ptrdiff_t{p.lStepY} * (i - p.lTop);
        // A step of one pixel means an unturned source row, so the whole image width is copied at
        // once.
        if (p.lStepX == b) {
            std::memcpy(out, in, static_cast<size_t>(imageWidth) * b);
        } else {
            for (int32_t j = 0; j < imageWidth; ++j, out += b, in += p.lStepX)
                std::memcpy(out, in, static_cast<size_t>(b));
        }
        // The right fill covers from lRight to the area's width.
        FillRun(row + ptrdiff_t{b} * p.lRight, p.lAreaWidth - p.lRight, fill, b);
    }
}

}  // namespace

int cdcsGetCSMergeImage(uint8_t* dst, int dstBytesPerLine, CSImageInfo* pInfo, CSImage* pFirst,
                        CSImage* pSecond, CSOutputInfo* pOut)
{
    const CSImageInfo& info = *pInfo;
    const CSOutputInfo& out = *pOut;
    const int32_t b = info.lBytesPerPixel;
    // What a line takes at 8 bits a sample, whatever the record's depth says.
    const int64_t rowBytes = int64_t{b} * out.nWidth;
    // The check is done in 64 bits. Example: 3 bytes x 1000 pixels needs a line step of at least
    // 3000.
    if (dst == nullptr || dstBytesPerLine < rowBytes || (b != 1 && b != 3) || out.nWidth < 1 ||
        out.nHeight < 1) {
        CDC_LOG(kCdcLogError, kCdcUnitCsReadData, "Error!! Wrong parameters.\n");
        return CDC_BAD_PARAMETER;
    }
    const bool frontFirst = info.IsCSInvert == 0;
    if (pFirst->nIsReady != 0)
        DrawSide(dst, dstBytesPerLine, b, *pFirst, out.first, FillPixel(info, frontFirst));
    if (pSecond->nIsReady != 0)
        DrawSide(dst, dstBytesPerLine, b, *pSecond, out.second, FillPixel(info, !frontFirst));
    return CDC_SUCCESS;
}
