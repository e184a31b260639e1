// What a sheet feeder delivers: successive pages of one side (one strip per
// page), duplex pairs, and a page cut into two strips so that only the lower
// corner of a skewed document runs past the first strip's end.
#pragma once

#include <vector>

#include "ScannerPage.h"

namespace qtxtest {

// Least skew for which a document's lower corner may run into the next
// strip by itself.
constexpr double kCornerOverrunLeastAngleDeg = 1.5;

// count pages like first, each with its own seed and an angle drawn in
// steps of 0.1 degree from [-maxAngleDeg, maxAngleDeg] (first's seed picks
// them). The background, its options and the document size stay the same.
std::vector<ScannerPage> SuccessivePages(const ScannerPageSpec& first, int count,
                                         double maxAngleDeg);

// The rear is the front mirrored left to right: rear angle = -front angle,
// corners mirrored.
struct DuplexPair {
    ScannerPage front;
    ScannerPage rear;
};
DuplexPair MakeDuplexPair(const ScannerPageSpec& spec);

// A page cut at cutLine: every document corner but the lowest lies above
// the cut, the lowest below it, inside the next strip.
struct CornerOverrun {
    RawImage strip;  // lines [0, cutLine)
    RawImage next;   // lines [cutLine, page height)
    int cutLine = 0;
    // Lines of the next strip the lowest corner reaches into:
    // ceil(corner y) - cutLine.
    int cornerLines = 0;
    Point lowestCorner;  // page coordinates
};
// cutLine -1 cuts halfway between the two lowest corners. Throws
// std::invalid_argument when the page's angle is below
// kCornerOverrunLeastAngleDeg, or the cut or the corner do not fit.
CornerOverrun CutBelowLowerCorner(const ScannerPage& page, int cutLine = -1);

}  // namespace qtxtest
