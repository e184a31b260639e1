// Reading bar patterns back: the dark and light runs along one row or one
// column of a picture.
#pragma once

#include <vector>

#include "JpegOracle.h"

namespace qtxtest {

enum class RunAxis { Row, Column };

struct PixelRun {
    bool dark = false;
    int start = 0;   // first pixel of the run along the axis
    int length = 0;  // pixels
};

// A pixel's level: the grey byte, or (77 R + 150 G + 29 B) >> 8.
int PixelLevel(const RawImage& image, int x, int y);

// Runs along row (or column) index between positions from and to (to -1:
// the end). A pixel is dark when its level is below threshold; colour
// pixels are judged by (77 R + 150 G + 29 B) >> 8.
std::vector<PixelRun> MeasureRuns(const RawImage& image, RunAxis axis, int index, int threshold,
                                  int from = 0, int to = -1);

}  // namespace qtxtest
