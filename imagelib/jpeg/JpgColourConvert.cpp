// Colour conversion of decoded samples: YCbCr -> RGB in fixed point.
//
//   R = Y + ((cR (Cr - 128)) >> s)
//   G = Y + ((cbG (Cb - 128) + crG (Cr - 128)) >> s)
//   B = Y + ((cB (Cb - 128)) >> s)
//
// with each constant (int)(2^s c + 0.5) for c = 1.402, -0.34414, -0.71414,
// 1.772 (truncated toward zero), arithmetic shifts, results limited to
// 0..255. The decoder uses s = 12: 5743, -1409, -2924, 7258.
//
// The encoder's RGB -> YCbCr runs the other way with the constants 0.299,
// 0.587, 0.114 / -0.16876, -0.33124, 0.5 / 0.5, -0.41868, -0.08132 in the
// same fixed point, three table lookups and one shift a sample.
#include "jpeg/JpgColourConvert.h"

#include <algorithm>
#include <cstring>

#include "jpeg/JpgCodec.h"

namespace {

inline int32_t FixedConstant(double c, int shift)
{
    // Adding 0.5 and then truncating rounds positive constants to nearest; e.g. at shift 12, 1.402
    // * 4096 = 5742.6, plus 0.5 gives 5743.1, which becomes 5743.
    return static_cast<int32_t>(static_cast<double>(1 << shift) * c + 0.5);
}

inline uint8_t Limit(int32_t v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Limits Y plus a colour term: for every shift the terms stay within
// -384..384, so the sum lies in -384..639.
struct LimitTable {
    uint8_t value[1024];
    // Entry i holds i - 384 limited to 0..255, so kLimitOffset below must stay equal to the 384
    // used here, or every stored pixel shifts.
    LimitTable()
    {
        for (int i = 0; i < 1024; ++i)
            value[i] = Limit(i - 384);
    }
};
const LimitTable kLimit;
constexpr int kLimitOffset = 384;

inline void StorePixel(uint8_t* __restrict p, int32_t y, int32_t r, int32_t g, int32_t b)
{
    // The pointer is moved to the entry for zero, so the negative sums down to -384 index below it
    // and 639 reaches the last of the 1024 entries.
    const uint8_t* limit = kLimit.value + kLimitOffset;
    p[0] = limit[y + r];
    p[1] = limit[y + g];
    p[2] = limit[y + b];
}

}  // namespace

// Red and blue terms are shifted per entry, but the two green products stay unshifted so they are
// summed before a single shift; e.g. at shift 12, v = 0 gives crToR = (5743 * -128) >> 12 =
// -735104 >> 12 = -180, since the arithmetic shift rounds down.
void jpgBuildYccTables(JpgYccTables* pTables, int shift)
{
    const int32_t cR = FixedConstant(1.402, shift);
    const int32_t cbG = FixedConstant(-0.34414, shift);
    const int32_t crG = FixedConstant(-0.71414, shift);
    const int32_t cB = FixedConstant(1.772, shift);
    for (int v = 0; v < 256; ++v) {
        const int32_t c = v - 128;
        pTables->crToR[v] = (cR * c) >> shift;
        pTables->cbToB[v] = (cB * c) >> shift;
        pTables->cbToG[v] = cbG * c;
        pTables->crToG[v] = crG * c;
    }
    pTables->cR = cR;
    pTables->cbG = cbG;
    pTables->crG = crG;
    pTables->cB = cB;
    pTables->shift = shift;
}

void jpgConvertLineYCbCr(const uint8_t* __restrict pY, const uint8_t* __restrict pCb,
                         const uint8_t* __restrict pCr, uint8_t* __restrict pRgb, int width,
                         const JpgYccTables& t)
{
    const int shift = t.shift;
    const int32_t* __restrict crToR = t.crToR;
    const int32_t* __restrict cbToB = t.cbToB;
    const int32_t* __restrict cbToG = t.cbToG;
    const int32_t* __restrict crToG = t.crToG;
    for (int x = 0; x < width; ++x, pRgb += 3) {
        const int cb = pCb[x], cr = pCr[x];
        StorePixel(pRgb, pY[x], crToR[cr], (cbToG[cb] + crToG[cr]) >> shift, cbToB[cb]);
    }
}

// Each chroma sample serves two neighbouring pixels, so pCb and pCr must hold at least ceil(width
// / 2) samples.
void jpgConvertLineYCbCrHalfChroma(const uint8_t* __restrict pY, const uint8_t* __restrict pCb,
                                   const uint8_t* __restrict pCr, uint8_t* __restrict pRgb,
                                   int width, const JpgYccTables& t)
{
    const int shift = t.shift;
    const int32_t* __restrict crToR = t.crToR;
    const int32_t* __restrict cbToB = t.cbToB;
    const int32_t* __restrict cbToG = t.cbToG;
    const int32_t* __restrict crToG = t.crToG;
    int x = 0;
    // The loop converts whole pixel pairs and reuses one set of colour terms for both pixels.
    for (; x + 1 < width; x += 2, pRgb += 6) {
        const int cb = pCb[x >> 1], cr = pCr[x >> 1];
        const int32_t r = crToR[cr], g = (cbToG[cb] + crToG[cr]) >> shift, b = cbToB[cb];
        StorePixel(pRgb, pY[x], r, g, b);
        StorePixel(pRgb + 3, pY[x + 1], r, g, b);
    }
    // For an odd width the last pixel uses chroma sample (width - 1) >> 1; e.g. width 5 makes two
    // passes for pixels 0-3, then pixel 4 uses chroma sample 2.
    if (x < width) {
        const int cb = pCb[x >> 1], cr = pCr[x >> 1];
        StorePixel(pRgb, pY[x], crToR[cr], (cbToG[cb] + crToG[cr]) >> shift, cbToB[cb]);
    }
}

int32_t jpgConvertYCbCrToRGB(const uint8_t* pSrc, uint8_t* pDst, int precision, int components,
                             int srcWidth, int srcLines, int srcStride, int dstWidth, int dstLines,
                             int dstStride, int shift)
{
    JPG_LOG(kJpgLogTables, kJpgUnitDecoder, "In\n");
    if (pSrc == nullptr || pDst == nullptr) {
        JPG_LOG(kJpgLogError, kJpgUnitDecoder, "Error (!pSrc || !pDst)!!MSGOut: %d\n",
                JPGMsg_BadParameter);
        return JPGMsg_BadParameter;
    }
    // Only the area common to source and destination is converted.
    const int width = std::min(srcWidth, dstWidth);
    const int lines = std::min(srcLines, dstLines);
    // One component returns JPGMsg_Ok before precision and shift are checked; each line copies the
    // smaller of the two strides, not width bytes, and nothing is copied in place.
    if (components == 1) {
        if (pSrc != pDst && lines > 0) {
            const int copy = std::min(srcStride, dstStride);
            for (int y = 0; y < lines && copy > 0; ++y)
                std::memmove(pDst + static_cast<ptrdiff_t>(y) * dstStride,
                             pSrc + static_cast<ptrdiff_t>(y) * srcStride,
                             static_cast<size_t>(copy));
        }
        JPG_LOG(kJpgLogTables, kJpgUnitDecoder, "MSGOut: %d\n", JPGMsg_Ok);
        return JPGMsg_Ok;
    }
    if (components != 3 || precision != 8) {
        JPG_LOG(kJpgLogError, kJpgUnitDecoder, "Error!!MSGOut: %d\n", JPGMsg_NotSupported);
        return JPGMsg_NotSupported;
    }
    // The shift is range-checked here before any table is built from 1 << shift.
    if (shift < 1 || shift > 16) {
        JPG_LOG(kJpgLogError, kJpgUnitDecoder, "Error!!MSGOut: %d\n", JPGMsg_BadParameter);
        return JPGMsg_BadParameter;
    }
    if (width > 0 && lines > 0) {
        // The tables are rebuilt on every call from the shift passed in.
        JpgYccTables tables;
        jpgBuildYccTables(&tables, shift);
        for (int y = 0; y < lines; ++y) {
            const uint8_t* s = pSrc + static_cast<ptrdiff_t>(y) * srcStride;
            uint8_t* d = pDst + static_cast<ptrdiff_t>(y) * dstStride;
            for (int x = 0; x < width; ++x, s += 3, d += 3) {
                // All three source bytes are read before StorePixel writes three bytes, so with
                // pSrc == pDst and equal strides each pixel is overwritten only after it has been
                // read.
                const int yv = s[0], cb = s[1], cr = s[2];
                StorePixel(d, yv, tables.crToR[cr], (tables.cbToG[cb] + tables.crToG[cr]) >> shift,
                           tables.cbToB[cb]);
            }
        }
    }
    JPG_LOG(kJpgLogTables, kJpgUnitDecoder, "MSGOut: %d\n", JPGMsg_Ok);
    return JPGMsg_Ok;
}

void jpgCreateRGBToYCbCr(JpgRgbTables* pTables, int shift)
{
    const int32_t yR = FixedConstant(0.299, shift), yG = FixedConstant(0.587, shift),
                  yB = FixedConstant(0.114, shift);
    const int32_t cbR = FixedConstant(-0.16876, shift), cbG = FixedConstant(-0.33124, shift);
    const int32_t cbB = FixedConstant(0.5, shift);
    const int32_t crR = FixedConstant(0.5, shift), crG = FixedConstant(-0.41868, shift);
    const int32_t crB = FixedConstant(-0.08132, shift);
    // The +128 chroma offset is folded into the B tables, so each sample still costs three lookups
    // and one shift.
    const int32_t offset = 128 << shift;
    // At shift 12 white gives 255: the Y constants are 1225, 2404 and 467, which sum to 4096, so
    // (255 * 4096) >> 12 = 255.
    for (int32_t i = 0; i < 256; ++i) {
        pTables->yR[i] = i * yR;
        pTables->yG[i] = i * yG;
        pTables->yB[i] = i * yB;
        pTables->cbR[i] = i * cbR;
        pTables->cbG[i] = i * cbG;
        pTables->cbB[i] = i * cbB + offset;
        pTables->crR[i] = i * crR;
        pTables->crG[i] = i * crG;
        pTables->crB[i] = i * crB + offset;
    }
    pTables->shift = shift;
}

void jpgRgbLineToComponent(const uint8_t* pRgb, int count, int step, const JpgRgbTables& tables,
                           int component, uint8_t* pOut)
{
    // The component picks a row of this table: 0 gives Y, 1 gives Cb, 2 gives Cr.
    const int32_t* const terms[3][3] = {{tables.yR, tables.yG, tables.yB},
                                        {tables.cbR, tables.cbG, tables.cbB},
                                        {tables.crR, tables.crG, tables.crB}};
    const int32_t *tr = terms[component][0], *tg = terms[component][1], *tb = terms[component][2];
    const int shift = tables.shift;
    for (int x = 0; x < count; ++x) {
        // Sample x reads pixel x * step, so a step of 2 takes every other pixel, as subsampled
        // chroma needs.
        const uint8_t* px = pRgb + 3 * x * step;
        pOut[x] = static_cast<uint8_t>((tr[px[0]] + tg[px[1]] + tb[px[2]]) >> shift);
    }
}

void jpgRgbLineToYcc(const uint8_t* pRgb, int width, int step, const JpgRgbTables& tables,
                     uint8_t* pY, uint8_t* pCb, uint8_t* pCr)
{
    if (width <= 0)
        return;
    // This is ceil(width / step) chroma samples; e.g. width 5 and step 2 give 3 samples, from
    // pixels 0, 2 and 4, while Y gets all 5.
    const int chroma = (width + step - 1) / step;
    jpgRgbLineToComponent(pRgb, width, 1, tables, 0, pY);
    jpgRgbLineToComponent(pRgb, chroma, step, tables, 1, pCb);
    jpgRgbLineToComponent(pRgb, chroma, step, tables, 2, pCr);
}
