/*
 * Runs the multi-document crop's preparation and region finder on one fixture page, then scores
 * the records it finds against the page's documents. PreparePage builds the grey page, its scaled
 * copy and the eroded background mask. AnalysePage passes all three, with the cut offsets, to
 * FinderLists::Find and copies the finder's parallel lists into DocRecords only when Find returns
 * 0. FinderLists owns the arrays the finder allocates and frees them when it is destroyed, which
 * is why it cannot be copied. ScoreAnalysis matches each record to a document outline by the
 * record's frame centre, and AddFigures adds those scores into totals for each kind of document.
 */
#include "McdAnalysis.h"

#include "multicrop/MultiCrop.h"
#include "multicrop/prepare/McdPreparation.h"
#include "multicrop/regions/McdRegionFinder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

using namespace qtxtest;

namespace mcdtest {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Whether p lies inside the convex quad (either winding).
bool Inside(const Quad& q, Point p)
{
    // Counts the sign of the cross product of each edge with p; crosses all on one side mean
    // inside, for either winding. A point on an edge gives a cross of zero, which neither tally
    // counts, so edges count as inside. Example: for the square (0,0),(1,0),(1,1),(0,1) and p
    // (0.5,0.5), all four crosses are positive and none negative, so the result is true.
    int positive = 0, negative = 0;
    for (size_t k = 0; k < q.size(); ++k) {
        const Point a = q[k], b = q[(k + 1) % q.size()];
        const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        positive += cross > 0;
        negative += cross < 0;
    }
    return positive == 0 || negative == 0;
}

}  // namespace

Preparation PreparePage(const MultiDocPage& page, double marginMm)
{
    const RawImage& img = page.image;
    const uint16_t dpiX = static_cast<uint16_t>(page.spec.xDpi);
    const uint16_t dpiY = static_cast<uint16_t>(page.spec.yDpi);
    Preparation p;
    // The size fits the three-channel conversion; for any other image the vector is replaced by
    // the raw pixels as they stand.
    p.grey.resize(static_cast<size_t>(img.width) * img.height);
    if (img.components == 3)
        MCDRGBToGray(img.pixels.data(), img.width, img.height, p.grey.data());
    else
        p.grey = img.pixels;

    uint8_t* scaled = nullptr;
    uint8_t* area = nullptr;
    // The scaled buffer is allocated by the call. It is copied into the vector and freed at once,
    // so the Preparation owns all of its data.
    p.scaleResult = MCDScaleImage(p.grey.data(), img.width, img.height, dpiX, dpiY, &scaled,
                                  &p.scaleW, &p.scaleH, &p.ratioX, &p.ratioY, &p.memory);
    p.scaled.assign(scaled, scaled + static_cast<size_t>(p.scaleW) * p.scaleH);
    FreeMemory(scaled);
    // The margin in millimetres is divided by ratioY for the first two margin arguments and by
    // ratioX for the last two; the four cuts come back in off.
    const double m = marginMm, rx = p.ratioX, ry = p.ratioY;
    p.reduceResult = MCDReduceTestArea(p.scaled.data(), p.scaleW, p.scaleH, &area, &p.areaW,
                                       &p.areaH, m / ry, m / ry, m / rx, m / rx, dpiX, dpiY, rx, ry,
                                       &p.off[0], &p.off[1], &p.off[2], &p.off[3], &p.memory);
    // The mark map is two wider and two taller than the test area, and the eroded mask and the
    // labels later share this size.
    const size_t mapBytes = static_cast<size_t>(p.areaW + 2) * (p.areaH + 2);
    std::vector<uint8_t> mark(mapBytes, 0);
    p.markResult = MCDMarkBackground(area, p.areaW, p.areaH, mark.data(), 0);
    FreeMemory(area);
    // Dilation and erosion run only when marking returned 0. Otherwise eroded stays empty, and
    // AnalysePage returns before reading it.
    if (p.markResult == 0) {
        std::vector<uint8_t> dilated(mapBytes, 0);
        p.eroded.assign(mapBytes, 0);
        MCDDilation(mark.data(), p.areaW + 2, p.areaH + 2, dilated.data());
        MCDErosion(dilated.data(), p.areaW + 2, p.areaH + 2, p.eroded.data());
    }
    return p;
}

Analysis AnalysePage(const MultiDocPage& page, const AnalysisSettings& settings)
{
    Preparation p = PreparePage(page, settings.marginMm);
    Analysis a;
    a.markResult = p.markResult;
    // When marking fails, result stays -1 and docs stays empty, which shows the finder never ran.
    if (p.markResult != 0)
        return a;
    a.mapWidth = p.areaW + 2;
    a.mapHeight = p.areaH + 2;
    a.labels.assign(p.eroded.size(), 0);
    FinderLists lists;
    // The finder's memory and peak counters start from the preparation's byte count.
    lists.memory = lists.peak = p.memory;
    FinderLists::Call c;
    c.mask = p.eroded.data();
    c.labels = a.labels.data();
    c.width = a.mapWidth;
    c.height = a.mapHeight;
    c.ratioX = p.ratioX;
    c.ratioY = p.ratioY;
    // The cuts are copied in off's order; adj keeps its zero default.
    std::copy(std::begin(p.off), std::end(p.off), c.cuts);
    c.dpiX = static_cast<uint16_t>(page.spec.xDpi);
    c.dpiY = static_cast<uint16_t>(page.spec.yDpi);
    c.distMm = settings.distMm;
    c.grey = p.grey.data();
    c.xsize = page.image.width;
    c.ysize = page.image.height;
    c.scaled = p.scaled.data();
    c.scaleW = p.scaleW;
    c.scaleH = p.scaleH;
    c.option = settings.option;
    c.loose = settings.loose ? 1 : 0;
    a.result = lists.Find(c);
    // Records are copied only on success. The lists themselves are freed when lists leaves scope.
    if (a.result == 0)
        for (int32_t i = 0; i < lists.count; ++i)
            a.docs.push_back(DocRecord{lists.min_x[i], lists.min_y[i], lists.max_x[i],
                                       lists.max_y[i], lists.str_x[i], lists.str_y[i],
                                       lists.end_x[i], lists.end_y[i], lists.theta[i]});
    return a;
}

void FinderLists::Release()
{
    // The free routine receives each list's address rather than its value; the nine int lists and
    // five double lists are the same ones IntLists and DoubleLists return.
    for (int32_t** list :
         {&max_x, &max_y, &min_x, &min_y, &str_x, &str_y, &end_x, &end_y, &area_label})
        MCDFreeMemoryInt(list);
    for (double** list : {&point_x, &point_y, &theta, &slope, &intercept})
        MCDFreeMemoryDouble(list);
}

std::vector<int32_t*> FinderLists::IntLists() const
{
    return {max_x, max_y, min_x, min_y, str_x, str_y, end_x, end_y, area_label};
}

std::vector<double*> FinderLists::DoubleLists() const
{
    return {point_x, point_y, theta, slope, intercept};
}

int32_t FinderLists::Find(const Call& c)
{
    // Two zeroed scratch arrays fill finder parameters whose output is never read.
    int32_t unused9[4] = {}, unused10[4] = {};
    return MCDBoundaryFollowingAlgorithm(
        c.mask, c.width, c.height, &max_x, &max_y, &min_x, &min_y, c.labels, unused9, unused10,
        &point_x, &point_y, &count, &str_x, &str_y, &end_x, &end_y, &theta, &slope, &intercept,
        c.ratioX, c.ratioY, &area_label, 0, c.option, c.cuts[0], c.cuts[1], c.cuts[2], c.cuts[3],
        c.dpiX, c.dpiY, c.distMm, c.grey, c.xsize, c.ysize, &memory, &peak, 0, 0, c.loose, c.scaled,
        c.scaleW, c.scaleH, c.adj[0], c.adj[1], c.adj[2], c.adj[3]);
}

Point RecordCentre(const DocRecord& r)
{
    const Box frame{static_cast<double>(r.str_x), static_cast<double>(r.str_y),
                    static_cast<double>(r.end_x), static_cast<double>(r.end_y)};
    const Quad q = FrameOnPage(frame, r.theta);
    Point c;
    // The centre is the mean of the four corners FrameOnPage gives for the record's start/end
    // frame at its theta.
    for (const Point& p : q) {
        c.x += p.x / 4;
        c.y += p.y / 4;
    }
    return c;
}

bool Scores::OneToOne() const
{
    return unmatched == 0 &&
           std::all_of(recordsPerDoc.begin(), recordsPerDoc.end(), [](int n) { return n == 1; });
}

Scores ScoreAnalysis(const MultiDocPage& page, const Analysis& a)
{
    Scores s;
    const size_t n = page.docs.size();
    s.recordsPerDoc.assign(n, 0);
    s.recordOf.assign(n, -1);
    s.angleError.assign(n, 0.0);
    s.iou.assign(n, 0.0);
    for (size_t r = 0; r < a.docs.size(); ++r) {
        const Point c = RecordCentre(a.docs[r]);
        bool matched = false;
        // The inner loop stops at the first document whose outline holds the centre, so a record
        // counts for at most one document.
        for (size_t d = 0; d < n && !matched; ++d) {
            if (!Inside(page.docs[d].corners, c))
                continue;
            matched = true;
            ++s.recordsPerDoc[d];
            // When several records land on one document, recordOf, angleError and iou keep the
            // last record's values, while recordsPerDoc counts every one of them.
            s.recordOf[d] = static_cast<int>(r);
            const DocRecord& rec = a.docs[r];
            // The truth angle is in degrees and theta is in radians. For example, angleDeg 2
            // becomes 0.0349 rad before the absolute difference is taken.
            s.angleError[d] = std::fabs(rec.theta - page.docs[d].angleDeg * kPi / 180.0);
            const Box frame{static_cast<double>(rec.str_x), static_cast<double>(rec.str_y),
                            static_cast<double>(rec.end_x), static_cast<double>(rec.end_y)};
            s.iou[d] = FrameIoU(frame, rec.theta, page.docs[d]);
        }
        s.unmatched += matched ? 0 : 1;
    }
    return s;
}

double AngleBound(const DocTruth& doc)
{
    const double longer = std::max(doc.uprightWidth, doc.uprightHeight);
    // Example: a longer side of 1000 px gives 5.5/1000 = 0.0055 rad, about 0.32 degrees, which is
    // above the 0.1-degree floor of 0.00175 rad. The floor takes over once the longer side passes
    // about 3150 px.
    return std::max(0.1 * kPi / 180.0, 5.5 / longer);
}

}  // namespace mcdtest

namespace mcdtest {

void AddFigures(const MultiDocPage& page, const Scores& s,
                std::map<std::string, KindFigures>& figures)
{
    for (size_t d = 0; d < page.docs.size(); ++d) {
        const DocTruth& doc = page.docs[d];
        // Only documents found by exactly one record and not off the page are added.
        if (s.recordsPerDoc[d] != 1 || doc.offPage)
            continue;
        const double bound = AngleBound(doc);
        const double deg = s.angleError[d] * 180.0 / kPi;
        // Cut documents get their own key, so "card" and "card (cut)" are summed separately. A new
        // key starts from KindFigures' defaults, with leastIoU at 1.0.
        KindFigures& f = figures[KindName(doc.kind) + (doc.spec.cut ? " (cut)" : "")];
        ++f.docs;
        f.worstDeg = std::max(f.worstDeg, deg);
        f.sumDeg += deg;
        // A worstOfBound above 1 marks a document whose error broke its bound, the same case that
        // angleMisses counts.
        f.worstOfBound = std::max(f.worstOfBound, s.angleError[d] / bound);
        f.leastIoU = std::min(f.leastIoU, s.iou[d]);
        f.sumIoU += s.iou[d];
        f.angleMisses += s.angleError[d] > bound ? 1 : 0;
        f.iouMisses += s.iou[d] < kLeastIoU ? 1 : 0;
    }
}

}  // namespace mcdtest
