// Resolution reduction of a page in place, for requests below the
// device's minimum resolution.
//
// Weights are integers in millionths (1 000 000 = a whole line or pixel).
// Vertically, a per-line weight table accumulates (M - 1) / (L - 1) of a
// line per source line; each time the sum crosses a whole line, one output
// line is blended from the current and the previous source line by the
// overshoot. The first and the last source line always yield a line of
// their own. Horizontally the same rule runs along each line. The output
// never overtakes the source being read, so one buffer serves both.
#pragma once

#include "mardosk_qtxseries.h"

#include <cstdint>
#include <vector>

// Geometry of a reduction.
struct IP_IMAGEINFO {
    int32_t Width;
    int32_t Length;
    uint8_t mode; // 0 1-bit, 1 8-bit grey, 2 24-bit colour
    uint8_t BitsPerPixel;
    int XRes;
    int YRes;
    int32_t BytesPerLine;
    uint8_t compression;
    uint8_t reserved[9];
};

// The state of one page's reduction.
struct ScaleState {
    std::vector<uint8_t> currentLine;
    std::vector<uint8_t> previousLine;
    std::vector<int32_t> weights;
    size_t readPosition = 0;
};

// 0, or -1 when the tables cannot be allocated.
int OpenScale(ScaleState *scale, int target, const IP_IMAGEINFO &info);
void CloseScale(ScaleState *scale);

// Vertical reduction; returns the output lines written.
int DeleteYLines(ScaleState *scale, uint8_t *destination, const uint8_t *source, int lines,
                 const IP_IMAGEINFO &info);

// Horizontal reduction of `lines` lines (BytesPerLine apart) into packed
// output lines.
void DeleteXPoints(uint8_t *destination, const uint8_t *source, int target, const IP_IMAGEINFO &info, int lines);

// Both, over a whole page; returns the output lines, or -1.
int DeleteXYPixel(uint8_t *destination, const uint8_t *source, int target, int lines, const IP_IMAGEINFO &info);

// Whether AlterImageResolution reduces a page of `info` to `target` dpi,
// with the width it then gives.
bool ReducedWidth(const Image_Info &info, int target, uint32_t *width);

// The lines the vertical reduction writes for a page of `sourceLines`
// lines at `resolution` dpi reduced to `target` dpi (one fewer than
// target × lines ÷ resolution on some long pages).
int ReducedLineCount(int64_t sourceLines, int target, int resolution);

// Reduces the page in place to `target` dpi and updates its geometry.
// GOOD also when there is nothing to reduce (the geometry then stays);
// NO_MEM when the tables cannot be allocated.
SANE_Status AlterImageResolution(uint8_t *source, uint8_t *destination, Image_Info *info, int target);
