// The document box of the JPEG-domain crop (see JpgCropBox.cpp).
#pragma once

#include <cstdint>

#include "jpeg/JpgCropRows.h"

// Top row, left column, right column and bottom row; right and bottom
// exclusive.
struct JpgCropBox {
    int32_t top;
    int32_t left;
    int32_t right;
    int32_t bottom;
};

// Background rows the activity pass averages, in inches of the page: the
// whole-page crop looks further down than the strip hand-out.
constexpr double kJpgCropPageBackgroundInches = 0.2;
constexpr double kJpgCropSideBackgroundInches = 0.05;
constexpr int32_t kJpgCropBackgroundThreshold = 48;
constexpr int32_t kJpgCropEdgeThreshold = 20;

// Window and threshold factor (in inches of active pixels) by vertical
// resolution band; the edge test's gap equals the half window.
struct JpgBoxBand {
    int32_t halfWindow;
    double factor;
};
JpgBoxBand jpgBoxBand(int32_t yResolution);

// Reads rows [0, height) of the source in strips of kJpgCropStripRows into
// the activity histograms and finds the box. The box is the whole page
// along an axis where nothing qualifies.
JpgFrontResult jpgFindDocumentBox(JpgCropRows& rows, JpgCropEntry entry, int32_t width,
                                  int32_t height, int32_t channels, int32_t xResolution,
                                  int32_t yResolution, double backgroundInches, JpgCropBox* pBox);
