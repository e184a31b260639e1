// What the front's page and feeder tests hold the engine's outputs to.
#pragma once

namespace croptest {

// Within one bin of the skew vote; the angle comes out as a float.
constexpr double kSkewTolerance = 0.1 + 1e-6;
// The crop core moves every border 0.02 inch into the document.
constexpr double kTrimInch = 0.02;
// Reach of the placement search around the trims.
constexpr double kSearchInch = 0.1;

// Least intersection over union of an A4 output with the document less
// the trims, and most rings from the output's edge inwards that are not
// all paper.
struct OutputBounds {
    double iou;
    int nonPaperRings;
};

// The goals: 0.99, and an outer ring of paper.
constexpr OutputBounds kGoals{0.99, 0};

// Measured (bench/CropQualityReport.cpp reports the goals on every run).
// The crop core's border lies up to 5 pixels outside the document
// at 150 and 300 dpi, so outputs show background along their edges; at
// +-5 degrees the skew vote finds 4.9 and the IoU falls to 0.9887; a
// duplex rear whose crop refers to the front lies up to 6 pixels off its
// document (IoU down to 0.9860, 7 rings).
constexpr OutputBounds kMeasured{0.99, 5};
constexpr OutputBounds kMeasuredAtFiveDegrees{0.988, 5};
constexpr OutputBounds kMeasuredRearReferringToFront{0.985, 7};

}  // namespace croptest
