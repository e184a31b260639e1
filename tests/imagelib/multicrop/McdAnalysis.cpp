#include "McdAnalysis.h"

#include "multicrop/McdRegionFinder.h"
#include "multicrop/MultiCrop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace qtxtest;

namespace mcdtest {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Whether p lies inside the convex quad (either winding).
bool Inside(const Quad& q, Point p)
{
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

Analysis AnalysePage(const MultiDocPage& page, const AnalysisSettings& settings)
{
    const RawImage& img = page.image;
    const uint16_t dpiX = static_cast<uint16_t>(page.spec.xDpi);
    const uint16_t dpiY = static_cast<uint16_t>(page.spec.yDpi);
    std::vector<uint8_t> grey(static_cast<size_t>(img.width) * img.height);
    if (img.components == 3)
        MCDRGBToGray(img.pixels.data(), img.width, img.height, grey.data());
    else
        grey = img.pixels;

    Analysis a;
    uint8_t* scaled = nullptr;
    uint8_t* area = nullptr;
    int32_t scaleW = 0, scaleH = 0, areaW = 0, areaH = 0;
    double rx = 0.0, ry = 0.0, off[4] = {};
    uint32_t memory = 0, peak = 0;
    MCDScaleImage(grey.data(), img.width, img.height, dpiX, dpiY, &scaled, &scaleW, &scaleH, &rx,
                  &ry, &memory);
    const double m = settings.marginMm;
    MCDReduceTestArea(scaled, scaleW, scaleH, &area, &areaW, &areaH, m / ry, m / ry, m / rx, m / rx,
                      dpiX, dpiY, rx, ry, &off[0], &off[1], &off[2], &off[3], &memory);
    a.mapWidth = areaW + 2;
    a.mapHeight = areaH + 2;
    const size_t mapBytes = static_cast<size_t>(a.mapWidth) * a.mapHeight;
    std::vector<uint8_t> mark(mapBytes, 0);
    a.markResult = MCDMarkBackground(area, areaW, areaH, mark.data(), 0);
    FreeMemory(area);
    if (a.markResult != 0) {
        FreeMemory(scaled);
        return a;
    }
    std::vector<uint8_t> dilated(mapBytes, 0), eroded(mapBytes, 0);
    MCDDilation(mark.data(), a.mapWidth, a.mapHeight, dilated.data());
    MCDErosion(dilated.data(), a.mapWidth, a.mapHeight, eroded.data());
    a.labels.assign(mapBytes, 0);

    int32_t *max_x = nullptr, *max_y = nullptr, *min_x = nullptr, *min_y = nullptr;
    int32_t *str_x = nullptr, *str_y = nullptr, *end_x = nullptr, *end_y = nullptr;
    int32_t* area_label = nullptr;
    double *point_x = nullptr, *point_y = nullptr, *theta = nullptr, *slope = nullptr,
           *intercept = nullptr;
    int32_t unused9[4] = {}, unused10[4] = {};
    int32_t count = 0;
    a.result = MCDBoundaryFollowingAlgorithm(
        eroded.data(), a.mapWidth, a.mapHeight, &max_x, &max_y, &min_x, &min_y, a.labels.data(),
        unused9, unused10, &point_x, &point_y, &count, &str_x, &str_y, &end_x, &end_y, &theta,
        &slope, &intercept, rx, ry, &area_label, 0, settings.option, off[0], off[1], off[2], off[3],
        dpiX, dpiY, settings.distMm, grey.data(), img.width, img.height, &memory, &peak, 0, 0,
        settings.loose ? 1 : 0, scaled, scaleW, scaleH, 0, 0, 0, 0);
    FreeMemory(scaled);
    if (a.result == 0)
        for (int32_t i = 0; i < count; ++i)
            a.docs.push_back(DocRecord{min_x[i], min_y[i], max_x[i], max_y[i], str_x[i], str_y[i],
                                       end_x[i], end_y[i], theta[i]});
    for (int32_t** list :
         {&max_x, &max_y, &min_x, &min_y, &str_x, &str_y, &end_x, &end_y, &area_label})
        MCDFreeMemoryInt(list);
    for (double** list : {&point_x, &point_y, &theta, &slope, &intercept})
        MCDFreeMemoryDouble(list);
    return a;
}

Point RecordCentre(const DocRecord& r)
{
    const Box frame{static_cast<double>(r.str_x), static_cast<double>(r.str_y),
                    static_cast<double>(r.end_x), static_cast<double>(r.end_y)};
    const Quad q = FrameOnPage(frame, r.theta);
    Point c;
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
        for (size_t d = 0; d < n && !matched; ++d) {
            if (!Inside(page.docs[d].corners, c))
                continue;
            matched = true;
            ++s.recordsPerDoc[d];
            s.recordOf[d] = static_cast<int>(r);
            const DocRecord& rec = a.docs[r];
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
    return std::max(0.1 * kPi / 180.0, 5.5 / longer);
}

}  // namespace mcdtest
