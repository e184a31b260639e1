// Where a cropped and deskewed output lies on the document it came from,
// measured from the pictures alone: the output is matched against the
// document as it lies flat (the fixture's PaperDocument, same seed), so the
// score does not rely on anything the engine reports.
//
//   LocateOutput         offset of the output's top-left pixel in the flat
//                        document, by the least mean absolute difference
//   TrimmedDocumentIou   that window against the document less its trims
//   RingPixelsNotPaper   pixels of a ring of the output that are not paper
//   NonPaperRings        how deep from the edge the output is not all paper
#pragma once

#include "JpegOracle.h"

namespace croptest {

struct OutputOffset {
    int dx = 0, dy = 0;
    double meanDifference = 0.0;  // per compared sample, 0 to 255
};

// Searches offsets within radius pixels of (expectedX, expectedY): first
// every second offset on a sparse grid of samples, then every offset next
// to the best one on a denser grid.
OutputOffset LocateOutput(const qtxtest::RawImage& output, const qtxtest::RawImage& flat,
                          int expectedX, int expectedY, int radius);

// Intersection over union of the output window at offset with the
// document of widthPx x heightPx (true size, pixels) less trimPx on every
// side.
double TrimmedDocumentIou(const OutputOffset& at, int outWidth, int outHeight, double widthPx,
                          double heightPx, double trimPx);

// Least level of a paper pixel in the output: the fixtures' paper less
// room for sensor noise and resampling; every background class and the
// padding colours stay below it.
constexpr int kPaperLeast = 220;

// Pixels with a channel below kPaperLeast on the one-pixel ring inset
// pixels inside the output's edge (0: the outer ring).
int RingPixelsNotPaper(const qtxtest::RawImage& output, int inset = 0);

// Rings, from the outer one inwards, that hold a pixel that is not paper
// before the first ring of paper only: 0 when the outer ring is paper.
int NonPaperRings(const qtxtest::RawImage& output);

}  // namespace croptest
