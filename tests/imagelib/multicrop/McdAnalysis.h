// The multi-document crop's whole analysis on a page of the fixture kit,
// in the driver's order: grey conversion, 100-dpi reduction, the test area
// inside the margins, the backing mark, dilation and erosion, then the
// region finder; its records copied out and every list released. And the
// scores the records are held against the page's truth with.
#pragma once

#include "MultiDocPage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mcdtest {

struct AnalysisSettings {
    double marginMm = 2.0;  // each side of the test area
    double distMm = 12.7;   // between two documents
    int32_t option = 0;
    bool loose = false;
};

struct DocRecord {
    int32_t min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    int32_t str_x = 0, str_y = 0, end_x = 0, end_y = 0;
    double theta = 0.0;
};

struct Analysis {
    int32_t markResult = -1;
    int32_t result = -1;  // of the region finder; -1 when it did not run
    std::vector<DocRecord> docs;
    int32_t mapWidth = 0, mapHeight = 0;
    std::vector<uint8_t> labels;  // the region map
};

Analysis AnalysePage(const qtxtest::MultiDocPage& page, const AnalysisSettings& settings = {});

// A record's frame centre on the page.
qtxtest::Point RecordCentre(const DocRecord& r);

// Each record matched to the document whose outline holds its centre.
struct Scores {
    std::vector<int> recordsPerDoc;  // by document
    int unmatched = 0;               // records on no document
    std::vector<int> recordOf;       // by document: its (last) record, -1 for none
    std::vector<double> angleError;  // by document, radians; for matched documents
    std::vector<double> iou;
    bool OneToOne() const;
};
Scores ScoreAnalysis(const qtxtest::MultiDocPage& page, const Analysis& a);

// max(0.1 degrees, 5.5 / L radians), L the document's longer side in
// page pixels: the final search's resolution on a side of that length.
double AngleBound(const qtxtest::DocTruth& doc);

}  // namespace mcdtest
