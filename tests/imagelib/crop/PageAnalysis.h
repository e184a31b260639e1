// A first document's analysis up to its skew, in the order of the engine's
// analysis pipeline, for tests and benchmarks that start from a whole page
// (no per-device adjustments; the pipeline itself is built elsewhere).
//
//   LearnBackground   the side's background from the page's top lines
//   PreprocessPage    the scan settings, the kept tail and preprocessing
//   MeasureSkew       cdcGetSkewedAngle with the crop core's arguments
//
// Pages are 8-bit grey or RGB rows of width x components bytes at one
// resolution in both directions; every call works on the front of the
// selected record set.
#pragma once

#include "crop/records/CdcRecords.h"

#include <cstdint>

namespace croptest {

struct PageView {
    const uint8_t* pixels;
    int width, height, components, dpi;
    int Step() const { return width * components; }
};

// Resets the side, tells a line-pairs background from the top 0.3 inch,
// cuts the background strip (full width, then the middle inch over 0.04
// inch) and stores its colour. The result of the first step that fails,
// CDC_NO_BACKGROUND when no background was found, else CDC_SUCCESS.
int LearnBackground(CDCRecordSet& set, const PageView& page, int useLum = 1, int useChr = 1);

// cdcSetScanInfo (crop and deskew, not page mode), cdcSetTopExImageNext
// and cdcPreprocessing on the whole page; the first result other than 1.
int PreprocessPage(CDCRecordSet& set, const PageView& page);

// The crop core's call: mask 0xF0 with DoDetectHorizontal, else 0xC0; seam
// 5 lines; bins of 0.1 degree; 2 points a line; window 3 bins; least
// votes trunc(1.2 x (0.9 for documents taller than 7 inch, else 0.6) x R).
int MeasureSkew(const CDCRecordSet& set, double* angle);

}  // namespace croptest
