// PhotoGrayResample - the photo grey work image from the picture.
//
//   ReduceEnlarge(args)   replication by -times, or ShrinkingOri
//   ShrinkingOri(...)     every x-th row and y-th column, lightly smoothed
//
// Images are packed (rows of width pixels, 1 or 3 bytes a pixel). A
// reduced point away from the border is (P + m) / 2, P the source pixel and
// m the mean of its eight neighbours; border points are taken as they are.
#include "colour/photogray/PhotoGray.h"

#include "frame/debug.h"

#include <algorithm>

namespace photogray {

namespace {

// The smoothed point of channel ch at (r, c); bpp bytes a pixel.
uint8_t SmoothedPoint(const uint8_t* src, uint64_t stride, uint32_t bpp, uint32_t r, uint32_t c,
                      uint32_t ch)
{
    auto at = [&](uint32_t y, uint32_t x) { return src[y * stride + uint64_t{x} * bpp + ch]; };
    const uint32_t neighbours = at(r - 1, c - 1) + at(r - 1, c) + at(r - 1, c + 1) + at(r, c - 1) +
                                at(r, c + 1) + at(r + 1, c - 1) + at(r + 1, c) + at(r + 1, c + 1);
    return static_cast<uint8_t>((at(r, c) + (neighbours >> 3)) >> 1);
}

}  // namespace

int32_t ReduceEnlarge(ReduceEnlargeArgs args)
{
    MDBG(kLvEntry, "", kLogPrefix, "->[%s:%d] %s in\n", kUnitReduceEnlarge, __LINE__, __func__);
    if (args.times < 0) {
        const uint32_t f = static_cast<uint32_t>(-static_cast<int64_t>(args.times));
        MDBG(kLvValues, "", kLogPrefix, "[%s:%d] Room out.\n", kUnitReduceEnlarge, __LINE__);
        MDBG(kLvDetail, "", kLogPrefix, "[%s:%d] times=%d,newh=%d, neww=%d\n", kUnitReduceEnlarge,
             __LINE__, static_cast<int>(args.times), static_cast<int>(args.new_h),
             static_cast<int>(args.new_w));
        for (uint32_t j = 0; j < args.new_h; ++j) {
            const uint8_t* in = args.source + uint64_t{j / f} * args.width;
            uint8_t* out = args.destination + uint64_t{j} * args.new_w;
            for (uint32_t i = 0; i < args.new_w; ++i)
                out[i] = in[std::min(i / f, args.width - 1)];
        }
        MDBG(kLvDetail, "", kLogPrefix, "[%s:%d] After assign data _output[].\n",
             kUnitReduceEnlarge, __LINE__);
    } else {
        MDBG(kLvValues, "", kLogPrefix, "[%s:%d] Room in.\n", kUnitReduceEnlarge, __LINE__);
        uint32_t rows = 0;
        uint32_t cols = 0;
        ShrinkingOri(args.source, args.destination, 8, args.width, args.height, &rows, &cols,
                     args.height / args.new_h, args.width / args.new_w, 0);
    }
    MDBG(kLvEntry, "", kLogPrefix, "<-[%s:%d] %s out\n", kUnitReduceEnlarge, __LINE__, __func__);
    return 0;
}

void ShrinkingOri(const uint8_t* source, uint8_t* destination, int32_t bits, uint32_t width,
                  uint32_t height, uint32_t* rows, uint32_t* cols, uint32_t x, uint32_t y,
                  int32_t reserve)
{
    MDBG(kLvInnerEntry, "", kLogPrefix, "->[%s:%d] %s in\n", kUnitReduceEnlarge, __LINE__,
         __func__);
    MDBG(kLvSample, "", kLogPrefix, "[%s:%d] pIn[0]=%d\n%38sx=%d\n%38sy=%d\n%32sreserve=%d\n",
         kUnitReduceEnlarge, __LINE__, source[0], "", static_cast<int>(x), "", static_cast<int>(y),
         "", static_cast<int>(reserve));
    if (bits != 8 && bits != 24) {
        MDBG(kLvInnerEntry, "", kLogPrefix, "<-[%s:%d] %s out(Mode not Support) \n",
             kUnitReduceEnlarge, __LINE__, __func__);
        return;
    }
    const uint32_t bpp = bits / 8;
    const uint32_t outRows = height / x;
    const uint32_t outCols = width / y;
    const uint64_t stride = uint64_t{width} * bpp;
    const uint64_t outStride = uint64_t{outCols} * bpp;
    for (uint32_t j = 0; j < outRows; ++j) {
        const uint32_t r = j * x;
        uint8_t* out = destination + j * outStride;
        for (uint32_t i = 0; i < outCols; ++i) {
            const uint32_t c = i * y;
            const bool border = r == 0 || c == 0 || r == height - 1 || c == width - 1;
            for (uint32_t ch = 0; ch < bpp; ++ch) {
                out[uint64_t{i} * bpp + ch] = border ? source[r * stride + uint64_t{c} * bpp + ch]
                                                     : SmoothedPoint(source, stride, bpp, r, c, ch);
            }
        }
    }
    *rows = outRows;
    *cols = outCols;
    MDBG(kLvInnerEntry, "", kLogPrefix, "<-[%s:%d] %s out\n", kUnitReduceEnlarge, __LINE__,
         __func__);
}

}  // namespace photogray
