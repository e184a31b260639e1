// BinaryImage - byte images of 0 (black) and 255 (white).
//
//   LFBinaryImage(src, width, height, dst, -, -, threshold, invert, &ratio)
//       dst = 255 where src >= threshold (invert 0) or src < threshold
//       (invert not 0), else 0; ratio = zeros / 255s, 1.0 without a 255
//   ARStatisticalBinaryImage(image, stride, -, x0, y0, x1, y1, &dense, &mode)
//       paints the block x0..x1-1 x y0..y1-1 black (dense 1) when more than
//       3 % of its black and white pixels are black or none is white, else
//       white (mode 1 when it held any black); mode 8 paints it 128
//   LFDilationBinaryImage / LFErosionBinaryImage(src, width, height, dst,
//       fillWidth, fillHeight, background)
//       3 x 3 morphology of the object value 255 - background; dst is first
//       filled with background over fillWidth x fillHeight bytes; a
//       background other than 0 or 255 then answers ERR_NOTSUPPORT
//   LFCropGrayImage(x, srcStride, -, dst, rowBytes, rows, src, y)
//       copies rows x rowBytes bytes from column x of row y, packed
//
// Images are one byte a pixel, row 0 at the top, rows of width bytes
// unless a stride is given. Pixels other than 0 and 255 are copied by the
// morphology and not counted by the block statistics. Return 0 unless said.
#pragma once

#include <cstdint>

extern "C" {

int LFBinaryImage(const uint8_t* pSource, int32_t lWidth, int32_t lHeight, uint8_t* pDestination,
                  int32_t lUnused1, int32_t lUnused2, int32_t lThreshold, int32_t lInvert,
                  double* pRatio);

int ARStatisticalBinaryImage(uint8_t* pImage, int32_t lStride, int32_t lUnused, int32_t x0,
                             int32_t y0, int32_t x1, int32_t y1, int32_t* pDense, int32_t* pMode);

// The morphology reads only the neighbours inside the image: eight for an
// inner pixel, five on an edge, three in a corner, fewer in an image one
// pixel wide or high.
int LFDilationBinaryImage(const uint8_t* pSource, int32_t lWidth, int32_t lHeight,
                          uint8_t* pDestination, int32_t lFillWidth, int32_t lFillHeight,
                          int32_t lBackground);
int LFErosionBinaryImage(const uint8_t* pSource, int32_t lWidth, int32_t lHeight,
                         uint8_t* pDestination, int32_t lFillWidth, int32_t lFillHeight,
                         int32_t lBackground);

int LFCropGrayImage(int32_t x, int32_t lSourceStride, int32_t lUnused, uint8_t* pDestination,
                    int32_t lRowBytes, int32_t lRows, const uint8_t* pSource, int32_t y);

}  // extern "C"
