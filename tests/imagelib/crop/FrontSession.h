// Strips of drawn pictures through the crop engine's front as the
// interface's crop calls drive it: each call between cdcRun and cdcStop,
// the analysis with EngineCalls' arguments of a whole-page caller, the
// output with the request lines of the next strip, copied into a picture
// and its block released.
#pragma once

#include "EngineCalls.h"
#include "crop/CdcFront.h"

#include "JpegOracle.h"

#include <cstdint>

namespace croptest {

// Lines [first, first + count) of a picture without a copy.
struct StripView {
    const qtxtest::RawImage* image = nullptr;
    int first = 0;
    int count = 0;

    static StripView Whole(const qtxtest::RawImage& image) { return {&image, 0, image.height}; }
    uint8_t* Data() const;
    int Step() const { return image->width * image->components; }
};

// The analysis call on the strip at dpi, black padding (never taken for
// paper); callers change single fields before AnalyseHeld.
FrontAnalysis StripAnalysis(const StripView& strip, int dpi);

// The call with the engine's busy mark held.
LF_MSG AnalyseHeld(FrontAnalysis& call);

struct FetchedOutput {
    LF_MSG msg = 0;
    int32_t status = 0;
    qtxtest::RawImage image;  // empty unless the call answered 0
};

// The output of the analysed strip with the first requestLines lines of
// next (none when next is empty or requestLines is 0), into a block the
// call allocates; width x height are the analysis's output size.
FetchedOutput FetchOutput(const StripView& strip, const StripView& next, int requestLines, int dpi,
                          int width, int height);

}  // namespace croptest
