// MatcherKit - small reference tables and candidates for the matcher
// tests: contours turned and begun elsewhere, an upright rectilinear F,
// reference records measured from a contour the way the tables are
// measured, records that accept every candidate, four language slots
// holding the test's groups, candidates over the test's contours, and the
// angle of the start point the matcher's two start lookups pick.
#pragma once

#include "orientation/matcher/AOanalysis.h"

#include "ContourKit.h"

#include "frame/ZTresources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace aotest {

// The contour turned clockwise on the page by quarter turns about the
// origin, (x, y) -> (-y, x) each, then moved so that its box starts at
// (50, 50). The point order is kept, so a clockwise outline stays one.
inline Contour TurnedClockwise(const Contour& c, int32_t quarters)
{
    Contour t = c;
    for (int32_t q = 0; q < quarters; ++q)
        for (int32_t i = 0; i < t.size(); ++i) {
            const int32_t x = t.xy[2 * i];
            t.xy[2 * i] = -t.xy[2 * i + 1];
            t.xy[2 * i + 1] = x;
        }
    int32_t minX = INT32_MAX, minY = INT32_MAX;
    for (int32_t i = 0; i < t.size(); ++i) {
        minX = std::min(minX, t.x(i));
        minY = std::min(minY, t.y(i));
    }
    for (int32_t i = 0; i < t.size(); ++i) {
        t.xy[2 * i] += 50 - minX;
        t.xy[2 * i + 1] += 50 - minY;
    }
    return t;
}

// The same closed contour begun at point start.
inline Contour BegunAt(const Contour& c, int32_t start)
{
    Contour b = c;
    std::rotate(b.xy.begin(), b.xy.begin() + 2 * start, b.xy.end());
    return b;
}

// An upright F of stem and bars 3s thick, 12s wide and 20s high, its
// outline clockwise on the page from the top left corner: 76s points.
inline Contour RectilinearF(int32_t s)
{
    return OutlineContour({{0, 0},
                           {12 * s, 0},
                           {12 * s, 3 * s},
                           {3 * s, 3 * s},
                           {3 * s, 8 * s},
                           {9 * s, 8 * s},
                           {9 * s, 11 * s},
                           {3 * s, 11 * s},
                           {3 * s, 20 * s},
                           {0, 20 * s}});
}

// The topmost point of the column nearest the points' mean x: where an
// upright reference with startDirFlag 1 begins.
inline int32_t TopStart(const Contour& c)
{
    double mean[2];
    c.Mean(mean);
    const auto column = static_cast<int32_t>(std::lround(mean[0]));
    int32_t best = -1;
    for (int32_t i = 0; i < c.size(); ++i)
        if (c.x(i) == column && (best < 0 || c.y(i) < c.y(best)))
            best = i;
    return best;
}

inline void SetName(AOCharRecord& rec, const char* name)
{
    std::memset(rec.name, 0, sizeof rec.name);
    std::strncpy(rec.name, name, sizeof rec.name - 1);
}

// A record that passes every test for any candidate with a start angle:
// the descriptor of c begun at point 0 and limits that hold everything.
inline AOCharRecord AcceptingRecord(const Contour& c, int32_t code, const char* name = "Any")
{
    static const char key = 0;
    AOCharRecord rec;
    std::memset(&rec, 0, sizeof rec);
    std::vector<double> distances(c.size());
    double centre[2];
    EXPECT_EQ(AOMakeQueryRecord(c.data(), c.size(), centre, distances.data(), &rec, nullptr, &key),
              ZT_OK);
    ZTFreeMemoryAllocatedInASpecifiedFunction(&key);
    rec.code = code;
    SetName(rec, name);
    int64_t norm2 = 0;  // in integers, exact
    for (int32_t k = 0; k < 16; ++k)
        norm2 += int64_t{rec.ft[k]} * rec.ft[k];
    rec.ftNorm2 = static_cast<double>(norm2);
    rec.residualLimit = 1e11;
    rec.l1Limit = INT32_MAX;
    rec.whRatioMin = 0;
    rec.whRatioMax = INT32_MAX;
    rec.curveLimit = INT32_MAX;
    rec.startDirFlag = 1;
    return rec;
}

// A reference measured as the tables are: c begun at start, its distance
// profile and descriptor as a query is measured, its curve from the
// angle-function routines, its ratio window 0.8 R - 1000 .. 1.2 R + 1000
// around its own ratio R = 10000 W / H, rounded.
inline AOCharRecord MeasuredReference(const Contour& c, int32_t start, uint8_t startDirFlag,
                                      int32_t curveLimit)
{
    static const char key = 0;
    const Contour b = BegunAt(c, start);
    AOCharRecord rec = AcceptingRecord(b, 'F', "TestF");
    rec.startDirFlag = startDirFlag;
    rec.curveLimit = curveLimit;
    rec.residualLimit = 1e9;
    rec.l1Limit = 1000000;

    double centre[2] = {-1, -1};
    double* angles = nullptr;
    const double fourPi = 4 * std::acos(-1.0);
    EXPECT_EQ(
        AOGetTrueAngleFunctionDouble(b.data(), b.size(), centre, &angles, 0, startDirFlag, &key),
        ZT_OK);
    EXPECT_EQ(AOScalingAndNormalizingTrueAngleFunction(rec.curve, 64, fourPi, 127, fourPi, 127,
                                                       angles, b.size()),
              ZT_OK);
    ZTFreeMemoryAllocatedInASpecifiedFunction(&key);

    int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
    for (int32_t i = 0; i < b.size(); ++i) {
        minX = std::min(minX, b.x(i));
        maxX = std::max(maxX, b.x(i));
        minY = std::min(minY, b.y(i));
        maxY = std::max(maxY, b.y(i));
    }
    const double ratio = 10000.0 * (maxX - minX) / (maxY - minY);
    rec.whRatioMin = static_cast<int32_t>(std::lround(0.8 * ratio - 1000));
    rec.whRatioMax = static_cast<int32_t>(std::lround(1.2 * ratio + 1000));
    return rec;
}

// Four language slots whose groups the test fills; the records live as
// long as the object.
class TestSlots {
public:
    TestSlots() { std::memset(slots_, 0, sizeof slots_); }
    TestSlots(const TestSlots&) = delete;
    TestSlots& operator=(const TestSlots&) = delete;

    void Put(int32_t slot, int32_t holes, std::vector<AOCharRecord> records)
    {
        groups_.push_back(std::make_unique<std::vector<AOCharRecord>>(std::move(records)));
        slots_[slot].table[holes] = groups_.back()->data();
        slots_[slot].count[holes] = static_cast<int32_t>(groups_.back()->size());
    }

    AOLangSupport* data() { return slots_; }
    AOLangSupport& operator[](int32_t slot) { return slots_[slot]; }
    const AOLangResult& result(int32_t slot) const { return slots_[slot].result; }

private:
    AOLangSupport slots_[AO_LANG_SLOTS];
    std::vector<std::unique_ptr<std::vector<AOCharRecord>>> groups_;
};

// Candidates over copies of the test's contours.
class TestCandidates {
public:
    void Add(const Contour& c, int32_t holes = 0)
    {
        auto points = std::make_unique<std::vector<AOPContourPoint>>();
        for (int32_t i = 0; i < c.size(); ++i)
            points->push_back({c.x(i), c.y(i)});
        auto contour = std::make_unique<AOPContour>();
        std::memset(contour.get(), 0, sizeof(AOPContour));
        contour->points = points->data();
        contour->pointCount = c.size();
        AOPCharShape shape;
        std::memset(&shape, 0, sizeof shape);
        shape.outer = contour.get();
        shape.holeCount = holes;
        points_.push_back(std::move(points));
        contours_.push_back(std::move(contour));
        shapes_.push_back(shape);
    }

    const AOPCharShape* data() const { return shapes_.data(); }
    int32_t size() const { return static_cast<int32_t>(shapes_.size()); }

private:
    std::vector<std::unique_ptr<std::vector<AOPContourPoint>>> points_;
    std::vector<std::unique_ptr<AOPContour>> contours_;
    std::vector<AOPCharShape> shapes_;
};

// The language slots.
inline constexpr int32_t kChinese = 0;
inline constexpr int32_t kJapanese = 1;
inline constexpr int32_t kKorean = 2;
inline constexpr int32_t kLatin = 3;

inline constexpr int32_t kRecordMode = 60;
inline constexpr int32_t kVoteMode = 10000000;
inline constexpr int32_t kMaxHoles = 10;
inline constexpr int32_t kMinPoints = 32;
inline constexpr double kNoLine = -1.0;

// The matcher as the character step calls it.
inline int32_t Match(TestSlots& slots, const TestCandidates& candidates, double lineAngle,
                     int32_t* score, int32_t threshold = kRecordMode)
{
    return AOWcharDistanceMatchViaFT(slots.data(), 0, 0, candidates.data(), candidates.size(),
                                     kMaxHoles, kMinPoints, lineAngle, score, threshold);
}

// Degrees from a to the nearest of b, b + 360, b - 360.
inline int32_t CircularGap(int32_t a, int32_t b)
{
    const int32_t d = std::abs(a - b) % 360;
    return std::min(d, 360 - d);
}

// The angle, rounded, of the start point that the two start lookups pick
// on the candidate, measured here clockwise from straight up about the
// points' mean.
inline int32_t LookedUpStartAngle(const Contour& c, const AOCharRecord& reference)
{
    static const char key = 0;
    AOCharRecord query;
    std::memset(&query, 0, sizeof query);
    std::vector<double> distances(c.size());
    double centre[2];
    EXPECT_EQ(
        AOMakeQueryRecord(c.data(), c.size(), centre, distances.data(), &query, nullptr, &key),
        ZT_OK);
    const int32_t coarse = AOGetDistanceOffsetIndex(&reference, &query) * c.size() / 128;
    const int32_t start = AOGetAccurateIndex(distances.data(), c.size(), &reference, coarse);
    double mean[2];
    c.Mean(mean);
    const double degrees =
        std::atan2(c.x(start) - mean[0], mean[1] - c.y(start)) * 180 / std::acos(-1.0);
    return (static_cast<int32_t>(std::floor(degrees + 0.5)) % 360 + 360) % 360;
}

}  // namespace aotest
