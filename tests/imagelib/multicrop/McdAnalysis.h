// The multi-document crop's whole analysis on a page of the fixture kit,
// in the driver's order: grey conversion, 100-dpi reduction, the test area
// inside the margins, the backing mark, dilation and erosion (the
// preparation), then the region finder; its records copied out and every
// list released. And the scores the records are held against the page's
// truth with.
#pragma once

#include "MultiDocPage.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mcdtest {

// The page as the crop's driver prepares it.
struct Preparation {
    std::vector<uint8_t> grey;  // the page, its brightest channel
    std::vector<uint8_t> scaled;
    int32_t scaleW = 0, scaleH = 0;
    double ratioX = 1.0, ratioY = 1.0;
    double off[4] = {};  // the cuts: left, top, right, bottom
    int32_t areaW = 0, areaH = 0;
    int32_t markResult = -1;
    std::vector<uint8_t> eroded;  // (areaW + 2) x (areaH + 2); empty without backing
    uint32_t memory = 0;          // the preparation's byte count
    int32_t scaleResult = -1, reduceResult = -1;
};
Preparation PreparePage(const qtxtest::MultiDocPage& page, double marginMm);

// The region finder's lists as its caller holds them (NULL until the
// finder allocates them; released with the object), and one call of the
// finder on them.
struct FinderLists {
    FinderLists() = default;
    FinderLists(const FinderLists&) = delete;
    FinderLists& operator=(const FinderLists&) = delete;
    ~FinderLists() { Release(); }
    void Release();
    std::vector<int32_t*> IntLists() const;
    std::vector<double*> DoubleLists() const;

    // The mask and region map are width x height; the grey page xsize x
    // ysize, and its 100-dpi reduction scaleW x scaleH; cuts left, top,
    // right, bottom; adj top, bottom, left, right.
    struct Call {
        const uint8_t* mask = nullptr;
        uint8_t* labels = nullptr;
        int32_t width = 0, height = 0;
        double ratioX = 1.0, ratioY = 1.0;
        double cuts[4] = {};
        uint16_t dpiX = 100, dpiY = 100;
        double distMm = 12.7;
        const uint8_t* grey = nullptr;
        int32_t xsize = 0, ysize = 0;
        const uint8_t* scaled = nullptr;
        int32_t scaleW = 0, scaleH = 0;
        int32_t option = 0, loose = 0;
        int32_t adj[4] = {};
    };
    int32_t Find(const Call& c);

    int32_t *max_x = nullptr, *max_y = nullptr, *min_x = nullptr, *min_y = nullptr;
    int32_t *str_x = nullptr, *str_y = nullptr, *end_x = nullptr, *end_y = nullptr;
    int32_t* area_label = nullptr;
    double *point_x = nullptr, *point_y = nullptr, *theta = nullptr, *slope = nullptr,
           *intercept = nullptr;
    int32_t count = 0;
    uint32_t memory = 0, peak = 0;
};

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

// Figures of one kind of document over pages: the angle error against its
// bound and the frame's cover, for documents found once and on the page.
struct KindFigures {
    int docs = 0, angleMisses = 0, iouMisses = 0;
    double worstDeg = 0.0, sumDeg = 0.0, worstOfBound = 0.0;
    double leastIoU = 1.0, sumIoU = 0.0;
};
constexpr double kLeastIoU = 0.99;
// Adds a page's scored documents under their kind ("card", "card (cut)",
// ...).
void AddFigures(const qtxtest::MultiDocPage& page, const Scores& s,
                std::map<std::string, KindFigures>& figures);

}  // namespace mcdtest
