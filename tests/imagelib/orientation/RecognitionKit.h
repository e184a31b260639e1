// RecognitionKit - what the contour-position recognition tests share:
// contours and candidates made from corner lists, the work buffers at
// their exact sizes, a score table, and seams that record which template
// sets are walked and which s-shape tests are asked, answering as a test
// scripts them.
#pragma once

#include "orientation/recognition/AOCPR_Recognition.h"
#include "orientation/recognition/AOContourPositionRecognition.h"

#include "ChainKit.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

namespace aotest {

// A walk as the seam saw it: the record and the set whose rows it got.
struct WalkedSet {
    int32_t record;
    int32_t set;
    bool operator==(const WalkedSet& o) const { return record == o.record && set == o.set; }
};

inline std::ostream& operator<<(std::ostream& os, const WalkedSet& w)
{
    return os << "(" << w.record << ", " << w.set << ")";
}

// A contour whose points are the corners, in order.
inline std::vector<AOPContourPoint> ContourPoints(const Outline& corners)
{
    std::vector<AOPContourPoint> points;
    for (const Corner& c : corners)
        points.push_back({c.x, c.y});
    return points;
}

// Candidates that own their contours.
class Candidates {
public:
    void Add(std::vector<AOPContourPoint> points, int32_t holes)
    {
        points_.push_back(std::move(points));
        holes_.push_back(holes);
    }
    void Add(const Outline& corners, int32_t holes) { Add(ContourPoints(corners), holes); }

    // The records as the run hands them over; valid until the next Add.
    const AOPCandidate* Records()
    {
        contours_.assign(points_.size(), AOPContour{});
        records_.assign(points_.size(), AOPCandidate{});
        for (size_t i = 0; i < points_.size(); ++i) {
            contours_[i].points = points_[i].data();
            contours_[i].pointCount = static_cast<int32_t>(points_[i].size());
            records_[i].outer = &contours_[i];
            records_[i].holeCount = holes_[i];
        }
        return records_.data();
    }
    int32_t size() const { return static_cast<int32_t>(points_.size()); }

private:
    std::vector<std::vector<AOPContourPoint>> points_;
    std::vector<int32_t> holes_;
    std::vector<AOPContour> contours_;
    std::vector<AOPCandidate> records_;
};

// The four work buffers at exactly the sizes the run allocates, so that a
// write past an end shows under AddressSanitizer.
struct WorkBuffers {
    std::vector<int32_t> chainX = std::vector<int32_t>(AO_CHAIN_CAPACITY);
    std::vector<int32_t> chainY = std::vector<int32_t>(AO_CHAIN_CAPACITY);
    std::vector<int32_t> turnedX = std::vector<int32_t>(AO_TURNED_POINTS_CAPACITY);
    std::vector<int32_t> turnedY = std::vector<int32_t>(AO_TURNED_POINTS_CAPACITY);

    AOCPRChainBuffers View()
    {
        return {chainX.data(), chainY.data(), turnedX.data(), turnedY.data()};
    }
};

// The square (0,0) (100,0) (100,100) (0,100) and the triangle (50,0)
// (100,100) (0,100).
inline Outline Square()
{
    return {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
}

inline Outline Triangle()
{
    return {{50, 0}, {100, 100}, {0, 100}};
}

// A traced square outline of side `side` pixels: every border pixel once,
// clockwise from (0, 0); 4 x side points.
inline std::vector<AOPContourPoint> TracedSquare(int32_t side)
{
    std::vector<AOPContourPoint> points;
    for (int32_t x = 0; x < side; ++x)
        points.push_back({x, 0});
    for (int32_t y = 0; y < side; ++y)
        points.push_back({side, y});
    for (int32_t x = side; x > 0; --x)
        points.push_back({x, side});
    for (int32_t y = side; y > 0; --y)
        points.push_back({0, y});
    return points;
}

// The template points of a listed record, from ChainKit.
inline Outline ListedPoints(int32_t record)
{
    for (const ListedTemplate& listed : ListedTemplates())
        if (listed.index == record)
            return listed.points;
    return {};
}

// Answers a walk: record, set and how many times that set was walked before.
using WalkScript = std::function<int32_t(int32_t record, int32_t set, int32_t earlier)>;

inline const WalkScript NeverMatches = [](int32_t, int32_t, int32_t) { return 0; };

// Answers every walk by the library's own walk.
struct RealWalk {};

// Matches exactly the listed sets, every time.
inline WalkScript Matching(std::vector<WalkedSet> sets)
{
    return [sets](int32_t record, int32_t set, int32_t) {
        for (const WalkedSet& s : sets)
            if (s.record == record && s.set == set)
                return 1;
        return 0;
    };
}

// Replaces the recognition's walk for its lifetime: records every walk
// (the set known by its rows' address in the table) and answers it by the
// script, or by the library's own walk.
class WalkRecorder {
public:
    WalkRecorder(const AOCPR_FontPosition* table, WalkScript script)
        : table_(table), script_(std::move(script))
    {
        current_ = this;
        saved_ = g_aocprWalk;
        g_aocprWalk = &Trampoline;
    }
    WalkRecorder(const AOCPR_FontPosition* table, RealWalk) : WalkRecorder(table, WalkScript{})
    {
        realWalk_ = true;
    }
    ~WalkRecorder()
    {
        g_aocprWalk = saved_;
        current_ = nullptr;
    }
    WalkRecorder(const WalkRecorder&) = delete;
    WalkRecorder& operator=(const WalkRecorder&) = delete;

    const std::vector<WalkedSet>& walks() const { return walks_; }
    int32_t CountOf(int32_t record, int32_t set) const
    {
        int32_t count = 0;
        for (const WalkedSet& w : walks_)
            count += w == WalkedSet{record, set};
        return count;
    }
    void Clear() { walks_.clear(); }

private:
    static int32_t Trampoline(const int32_t* pX, const int32_t* pY, int32_t n, const int32_t* a,
                              const int32_t* b, const int32_t* c, const int32_t* d,
                              const int32_t* e, const int32_t* f, const int32_t* g,
                              const int32_t* h)
    {
        WalkRecorder& self = *current_;
        WalkedSet walked{-1, -1};
        for (int32_t r = 0; r < AOCPR_FONT_COUNT; ++r)
            for (int32_t s = 0; s < AOCPR_SETS; ++s)
                if (a == self.table_[r].bounds[s][AOCPR_INNER_X_LOW])
                    walked = {r, s};
        const int32_t earlier = self.CountOf(walked.record, walked.set);
        self.walks_.push_back(walked);
        if (self.realWalk_)
            return AOCPR_RecognizeCharacters(pX, pY, n, a, b, c, d, e, f, g, h);
        return self.script_(walked.record, walked.set, earlier);
    }

    static inline WalkRecorder* current_ = nullptr;
    const AOCPR_FontPosition* table_;
    WalkScript script_;
    bool realWalk_ = false;
    AOCPRWalkFunc saved_ = nullptr;
    std::vector<WalkedSet> walks_;
};

// Replaces the two s-shape tests for its lifetime with fixed answers and
// counts how often each is asked.
class SShapeRecorder {
public:
    SShapeRecorder(int32_t uprightAnswer, int32_t turnedAnswer)
    {
        current_ = this;
        upright_ = uprightAnswer;
        turned_ = turnedAnswer;
        savedPositive_ = g_aocprIsLikeSPositive;
        savedNegative_ = g_aocprIsLikeSNegative;
        g_aocprIsLikeSPositive = [](const int32_t*, const int32_t*, int32_t) {
            ++current_->uprightAsked;
            return current_->upright_;
        };
        g_aocprIsLikeSNegative = [](const int32_t*, const int32_t*, int32_t) {
            ++current_->turnedAsked;
            return current_->turned_;
        };
    }
    ~SShapeRecorder()
    {
        g_aocprIsLikeSPositive = savedPositive_;
        g_aocprIsLikeSNegative = savedNegative_;
        current_ = nullptr;
    }
    SShapeRecorder(const SShapeRecorder&) = delete;
    SShapeRecorder& operator=(const SShapeRecorder&) = delete;

    int32_t uprightAsked = 0;
    int32_t turnedAsked = 0;

private:
    static inline SShapeRecorder* current_ = nullptr;
    int32_t upright_;
    int32_t turned_;
    AOCPRSShapeFunc savedPositive_ = nullptr;
    AOCPRSShapeFunc savedNegative_ = nullptr;
};

// A score table with a recognisable value in every entry, so that a write
// to an entry other than b and c shows.
struct ScoreTable {
    std::vector<int32_t> scores = std::vector<int32_t>(AO_DEGREES);
    ScoreTable()
    {
        for (int32_t i = 0; i < AO_DEGREES; ++i)
            scores[i] = 1000 + i;
    }
    int32_t& operator[](int32_t i) { return scores[i]; }
    // Entries other than the two given that differ from their start value.
    int32_t ChangedBesides(int32_t b, int32_t c) const
    {
        int32_t changed = 0;
        for (int32_t i = 0; i < AO_DEGREES; ++i)
            changed += i != b && i != c && scores[i] != 1000 + i;
        return changed;
    }
};

// One call of the recognition with the run's arguments: b and c as given,
// the two other quarter directions and argument 10 as the run fills them.
struct RecognitionCall {
    int32_t angle = 0;
    int32_t b = 0;
    int32_t c = 180;
    int32_t decisionThreshold = AO_DECISION_THRESHOLD;
    int32_t micrThreshold = AO_MICR_GROUP_THRESHOLD;

    int32_t Run(Candidates& candidates, const AOCPR_FontPosition* table, ScoreTable& scores,
                WorkBuffers& buffers) const
    {
        const AOPCandidate* records = candidates.Records();
        return AOCPR_ContourPositionRecognition(
            angle, b, c, (b + 270) % AO_DEGREES, (b + 90) % AO_DEGREES, records, candidates.size(),
            decisionThreshold, micrThreshold, 0, buffers.chainX.data(), buffers.chainY.data(),
            buffers.turnedX.data(), buffers.turnedY.data(), table, scores.scores.data());
    }
};

}  // namespace aotest
