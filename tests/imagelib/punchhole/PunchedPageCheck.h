// Checks of a punch-hole removal run on a punched page from the fixture
// kit: the holes' coverage computed here from the records' definitions
// (independently of the module's repair), and the quality figures against
// the page's ground truth.
#pragma once

#include "punchhole/PhrMain.h"

#include "PunchedPage.h"

#include <cstdint>
#include <vector>

namespace phrtest {

// One byte a page pixel: 1 where a mapped hole of the lists covers it
// (boxes inclusive, discs up to radius^2, a slot's discs and body, a
// double punch's two discs).
std::vector<uint8_t> MappedCoverage(const PhrHoleLists& lists, int32_t w, int32_t h);

// Page pixels (all bytes) that differ between a and b outside the marked
// pixels.
int64_t ChangedOutside(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int components,
                       const std::vector<uint8_t>& marked);

struct RunFigures {
    int64_t holePixels = 0;            // ground truth, coverage at least one half
    int64_t repairedPixels = 0;        // of them, every byte within 10 of the hole-free page
    int64_t changedOutside = 0;        // outside the holes grown by the margin and 0.5 mm
    int64_t changedOutsideMapped = 0;  // outside the mapped holes' coverage
    int32_t holesFound = 0;            // records in the five lists
};

// Runs the pipeline with the seam on the page (its dpi, backing 20 or 250
// as the page description asks, sensitivity 50) and measures the run.
RunFigures RunOnPunchedPage(const qtxtest::PunchedPageSpec& spec, const qtxtest::PunchedPage& page,
                            int32_t* result);

}  // namespace phrtest
