// PhotoGrayRowResample - the exported resamplers of the photo grey family
// on row-pointer images (PGImageData).
//
//   Shrinking(in, out, x, y, reserve)   every x-th row, y-th column, 3 x 3 mean
//   Zooming(in, out, x, y, reserve)     each pixel y times, each row x times
//
// Both allocate the output rows (MUCCreate2DimensionBuffer, the caller's
// to FreeMemory) and write Data2, bits, width and height; out of memory
// leaves Data2 NULL with width and height 0. Input they cannot read (no
// record or rows, a step below 1, bits other than 8 and 24) leaves the
// output untouched.
#include "colour/photogray/PhotoGray.h"

#include "frame/CreateBuffer.h"
#include "frame/debug.h"

#include "lumenforge.h"

#include <cstring>
#include <limits>

namespace photogray {

namespace {

// The sample logged from a row: byte 128 when the row holds it, else -1.
int Sample(uint8_t* const* rows, uint64_t rowCount, uint64_t rowBytes)
{
    return rows != nullptr && rowCount > 0 && rowBytes > 128 ? rows[0][128] : -1;
}

// True when the call can go ahead; logs why not otherwise.
// What a row resampler works with, once its input is known readable.
struct RowCall {
    uint32_t bpp;
    uint32_t width;
    uint32_t height;
    uint32_t x;
    uint32_t y;
};

// Logs the entry and the input sample, and checks the input. The two
// resamplers differ only in the end of the "Mode not Support" line and
// the padding of the sample lines. False (logged) when the call cannot go
// ahead.
bool Enter(const char* function, const PGImageData* in, const PGImageData* out, int32_t lX,
           int32_t lY, int32_t lReserve, const char* notSupportedEnd, int pad, int padReserve,
           RowCall* call)
{
    MDBG(kLvInnerEntry, "", kLogPrefix, "->[%s:%d] %s in\n", kUnitReduceEnlarge, __LINE__,
         function);
    if (in == nullptr || out == nullptr || in->Data2 == nullptr || lX < 1 || lY < 1) {
        MDBG(kLvInnerEntry, "", kLogPrefix, "<-[%s:%d] %s out(bad argument)\n", kUnitReduceEnlarge,
             __LINE__, function);
        return false;
    }
    if (in->bits != 8 && in->bits != 24) {
        MDBG(kLvInnerEntry, "", kLogPrefix, "<-[%s:%d] %s out(Mode not Support)%s",
             kUnitReduceEnlarge, __LINE__, function, notSupportedEnd);
        return false;
    }
    *call = {in->bits / 8u, in->width, in->height, static_cast<uint32_t>(lX),
             static_cast<uint32_t>(lY)};
    MDBG(kLvSample, "", kLogPrefix,
         "[%s:%d] inData->Data2[0][128]=%d\n%*sx=%d\n%*sy=%d\n%*sreserve=%d\n", kUnitReduceEnlarge,
         __LINE__, Sample(in->Data2, call->height, uint64_t{call->width} * call->bpp), pad, "",
         static_cast<int>(lX), pad, "", static_cast<int>(lY), padReserve, "",
         static_cast<int>(lReserve));
    return true;
}

// New rows for out (Data2, bits, width, height), or Data2 NULL and an
// empty size when they cannot be had.
bool Allocate(PGImageData* out, uint16_t bits, uint64_t width, uint64_t height)
{
    out->Data2 = nullptr;
    out->bits = bits;
    const uint64_t rowBytes = width * (bits / 8);
    const uint64_t limit = std::numeric_limits<int32_t>::max();
    if (rowBytes > limit || height > limit ||
        MUCCreate2DimensionBuffer(static_cast<int>(height), static_cast<int>(rowBytes),
                                  &out->Data2) == 0) {
        out->Data2 = nullptr;
        out->width = 0;
        out->height = 0;
        return false;
    }
    out->width = static_cast<uint32_t>(width);
    out->height = static_cast<uint32_t>(height);
    return true;
}

}  // namespace

}  // namespace photogray

using namespace photogray;

extern "C" void Shrinking(const PGImageData* pIn, PGImageData* pOut, int32_t lX, int32_t lY,
                          int32_t lReserve)
{
    RowCall call;
    if (!Enter(__func__, pIn, pOut, lX, lY, lReserve, " \n", 38, 32, &call))
        return;
    const auto [bpp, width, height, x, y] = call;
    const uint64_t outWidth = (uint64_t{width} + y - 1) / y;
    const uint64_t outHeight = (uint64_t{height} + x - 1) / x;
    if (Allocate(pOut, pIn->bits, outWidth, outHeight)) {
        uint8_t* const* src = pIn->Data2;
        for (uint32_t r = 0, j = 0; r < height; r += x, ++j) {
            uint8_t* out = pOut->Data2[j];
            for (uint32_t c = 0, i = 0; c < width; c += y, ++i) {
                const bool border = r == 0 || c == 0 || r == height - 1 || c == width - 1;
                for (uint32_t ch = 0; ch < bpp; ++ch) {
                    if (border) {
                        out[i * bpp + ch] = src[r][c * bpp + ch];
                        continue;
                    }
                    uint32_t sum = 0;
                    for (uint32_t rr = r - 1; rr <= r + 1; ++rr) {
                        for (uint32_t cc = c - 1; cc <= c + 1; ++cc)
                            sum += src[rr][cc * bpp + ch];
                    }
                    out[i * bpp + ch] = static_cast<uint8_t>(sum / 9);
                }
            }
        }
        MDBG(kLvSample, "", kLogPrefix, "[%s:%d] outData->Data2[0][128]=%d\n", kUnitReduceEnlarge,
             __LINE__, Sample(pOut->Data2, outHeight, outWidth * bpp));
    }
    MDBG(kLvInnerEntry, "", kLogPrefix, "<-[%s:%d] %s out\n", kUnitReduceEnlarge, __LINE__,
         __func__);
}

extern "C" void Zooming(const PGImageData* pIn, PGImageData* pOut, int32_t lX, int32_t lY,
                        int32_t lReserve)
{
    RowCall call;
    if (!Enter(__func__, pIn, pOut, lX, lY, lReserve, "\n", 29, 25, &call))
        return;
    const auto [bpp, width, height, x, y] = call;
    const uint64_t outWidth = uint64_t{width} * y;
    const uint64_t outHeight = uint64_t{height} * x;
    if (Allocate(pOut, pIn->bits, outWidth, outHeight)) {
        const uint64_t rowBytes = outWidth * bpp;
        for (uint64_t k = 0; k < outHeight; ++k) {
            uint8_t* out = pOut->Data2[k];
            if (k % x != 0) {
                std::memcpy(out, pOut->Data2[k - 1], rowBytes);
                continue;
            }
            const uint8_t* in = pIn->Data2[k / x];
            for (uint32_t c = 0; c < width; ++c) {
                for (uint32_t rep = 0; rep < y; ++rep)
                    std::memcpy(out + (uint64_t{c} * y + rep) * bpp, in + uint64_t{c} * bpp, bpp);
            }
        }
        MDBG(kLvSample, "", kLogPrefix, "[%s:%d] outData->Data2[0][128]=%d\n", kUnitReduceEnlarge,
             __LINE__, Sample(pOut->Data2, outHeight, rowBytes));
    }
    MDBG(kLvInnerEntry, "", kLogPrefix, "<-[%s:%d] %s out\n", kUnitReduceEnlarge, __LINE__,
         __func__);
}
