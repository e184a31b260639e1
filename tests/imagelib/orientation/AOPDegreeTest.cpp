// The text-line degree of a block (pair votes, strongest direction,
// projection profiles) and the seven-degree score window. Candidates are
// built here around given centres; degrees and profile scores are worked
// by hand from the voting and profile rules (and checked by a separate
// model of those rules, not by this code).
#include "orientation/preprocess/AOPreprocess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <vector>

namespace {

// A candidate whose box centre, (min + max) / 2 truncated, is (cx, cy).
AOPCandidate At(int32_t cx, int32_t cy, int32_t w = 20, int32_t h = 24)
{
    AOPCandidate c = {};
    c.width = w;
    c.height = h;
    c.minX = cx - (w - 1) / 2;
    c.maxX = c.minX + w - 1;
    c.minY = cy - (h - 1) / 2;
    c.maxY = c.minY + h - 1;
    c.centreX = cx;
    c.centreY = cy;
    return c;
}

// n candidates from (cx, cy) on, each (dx, dy) from the one before.
std::vector<AOPCandidate> Line(int32_t n, int32_t cx, int32_t cy, int32_t dx, int32_t dy)
{
    std::vector<AOPCandidate> line;
    for (int32_t k = 0; k < n; ++k)
        line.push_back(At(cx + k * dx, cy + k * dy));
    return line;
}

// The non-empty bins of the direction histogram.
std::map<int32_t, int32_t> Votes(const std::vector<AOPCandidate>& candidates)
{
    std::vector<int32_t> bins(AO_DEGREES, -7);
    aoDirectionHistogram(candidates.data(), static_cast<int32_t>(candidates.size()), bins.data());
    std::map<int32_t, int32_t> votes;
    for (int32_t d = 0; d < AO_DEGREES; ++d)
        if (bins[d] != 0)
            votes[d] = bins[d];
    return votes;
}

// Work arrays sized exactly, so that a write past them shows under ASan.
struct DegreeRun {
    std::vector<int32_t> projections;
    std::vector<int32_t> histogram;

    DegreeRun(size_t count, size_t bins) : projections(count, -5), histogram(bins, -5) {}

    int64_t Score(const std::vector<AOPCandidate>& c, int32_t degree)
    {
        return aoProjectionScore(c.data(), static_cast<int32_t>(c.size()), degree,
                                 projections.data(), histogram.data(),
                                 static_cast<int32_t>(histogram.size()));
    }

    int32_t Degree(const std::vector<AOPCandidate>& c, int32_t* pDegree)
    {
        return AOP_DocumentDegree(c.data(), static_cast<int32_t>(c.size()), nullptr,
                                  projections.data(), histogram.data(),
                                  static_cast<int32_t>(histogram.size()), pDegree);
    }
};

struct LineCase {
    const char* what;
    std::vector<AOPCandidate> candidates;
    int32_t degree;     // the kept degree
    int32_t strongest;  // the strongest direction and its score
    int64_t strongestScore;
    int32_t perpendicular;  // and its perpendicular's
    int64_t perpendicularScore;
};

TEST(AOPDocumentDegree, LinesOfCandidatesGiveTheirDirection)
{
    const LineCase cases[] = {
        {"one row, 30 columns apart", Line(10, 100, 300, 30, 0), 0, 0, 1000, 270, 894},
        {"one column: 90 ties 270 and comes first", Line(10, 300, 100, 0, 30), 90, 90, 1000, 0,
         894},
        {"rising 5 rows a 30 columns: atan 9.46 truncated", Line(10, 109, 361, 30, -5), 9, 9, 998,
         279, 894},
        {"falling 5 rows a 30 columns", Line(10, 109, 211, 30, 5), 351, 351, 998, 81, 894},
        {"no vote, one column 100 rows apart: theta 0 loses", Line(3, 300, 100, 0, 100), 270, 0,
         971, 270, 993},
        {"no vote, one row 100 columns apart", Line(3, 100, 300, 100, 0), 0, 0, 993, 270, 971},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int32_t> bins(AO_DEGREES);
        aoDirectionHistogram(c.candidates.data(), static_cast<int32_t>(c.candidates.size()),
                             bins.data());
        EXPECT_EQ(aoStrongestDirection(bins.data()), c.strongest);

        DegreeRun run(c.candidates.size(), AOP_PROJECTION_BINS);
        EXPECT_EQ(run.Score(c.candidates, c.strongest), c.strongestScore);
        EXPECT_EQ(run.Score(c.candidates, c.perpendicular), c.perpendicularScore);

        int32_t degree = -1;
        ASSERT_EQ(run.Degree(c.candidates, &degree), 0);
        EXPECT_EQ(degree, c.degree);
    }
}

TEST(AOPDocumentDegree, ProjectionsOfTheLastTrialStayInTheArray)
{
    // A row tries 0 and then 270, whose projection of a centre is -centreX.
    const std::vector<AOPCandidate> row = Line(10, 100, 300, 30, 0);
    DegreeRun run(row.size(), AOP_PROJECTION_BINS);
    int32_t degree = -1;
    ASSERT_EQ(run.Degree(row, &degree), 0);
    for (size_t i = 0; i < row.size(); ++i)
        EXPECT_EQ(run.projections[i], -row[i].centreX) << i;
}

TEST(AOPDocumentDegree, FewerThanThreeCandidatesLeaveTheDegree)
{
    const std::vector<AOPCandidate> two = Line(2, 100, 300, 30, 0);
    DegreeRun run(2, AOP_PROJECTION_BINS);
    for (int32_t count = 0; count <= 2; ++count) {
        int32_t degree = -1;
        EXPECT_EQ(AOP_DocumentDegree(two.data(), count, nullptr, run.projections.data(),
                                     run.histogram.data(), AOP_PROJECTION_BINS, &degree),
                  AOP_NO_DEGREE);
        EXPECT_EQ(degree, -1);
    }
    EXPECT_EQ(run.projections, std::vector<int32_t>(2, -5));
}

TEST(AOPDocumentDegree, NullArgumentsAreRefusedWithoutWriting)
{
    const std::vector<AOPCandidate> row = Line(10, 100, 300, 30, 0);
    DegreeRun run(row.size(), AOP_PROJECTION_BINS);
    int32_t degree = -1;
    EXPECT_EQ(AOP_DocumentDegree(nullptr, 10, nullptr, run.projections.data(), run.histogram.data(),
                                 AOP_PROJECTION_BINS, &degree),
              -1);
    EXPECT_EQ(AOP_DocumentDegree(row.data(), 10, nullptr, nullptr, run.histogram.data(),
                                 AOP_PROJECTION_BINS, &degree),
              -1);
    EXPECT_EQ(AOP_DocumentDegree(row.data(), 10, nullptr, run.projections.data(), nullptr,
                                 AOP_PROJECTION_BINS, &degree),
              -1);
    EXPECT_EQ(degree, -1);
    EXPECT_EQ(AOP_DocumentDegree(row.data(), 10, nullptr, run.projections.data(),
                                 run.histogram.data(), AOP_PROJECTION_BINS, nullptr),
              -1);
    EXPECT_EQ(run.projections, std::vector<int32_t>(row.size(), -5));
    // No bins need no histogram; every bin then reads as empty.
    EXPECT_EQ(
        AOP_DocumentDegree(row.data(), 10, nullptr, run.projections.data(), nullptr, 0, &degree),
        0);
    EXPECT_EQ(degree, 0);
}

struct BinCase {
    const char* what;
    int32_t bins;
    int64_t rowScore;     // degree 0: the ten centres project onto one value
    int64_t columnScore;  // degree 270: ten values 30 apart
};

TEST(AOPDocumentDegree, AHistogramShorterThanTheProfileReadsAsEmpty)
{
    const BinCase cases[] = {
        {"room enough", AOP_PROJECTION_BINS, 1000, 894},
        {"100 bins: 180 bins of the 270 profile missing", 100, 1000, 960},
        {"5 bins: both profiles cut", 5, 1007, 998},
        {"no bin: every bin empty", 0, 1002, 1002},
        {"a negative count is no bin", -3, 1002, 1002},
    };
    const std::vector<AOPCandidate> row = Line(10, 100, 300, 30, 0);
    for (const BinCase& c : cases) {
        SCOPED_TRACE(c.what);
        DegreeRun run(row.size(), static_cast<size_t>(c.bins > 0 ? c.bins : 0));
        EXPECT_EQ(aoProjectionScore(row.data(), 10, 0, run.projections.data(), run.histogram.data(),
                                    c.bins),
                  c.rowScore);
        EXPECT_EQ(aoProjectionScore(row.data(), 10, 270, run.projections.data(),
                                    run.histogram.data(), c.bins),
                  c.columnScore);
        int32_t degree = -1;
        ASSERT_EQ(AOP_DocumentDegree(row.data(), 10, nullptr, run.projections.data(),
                                     run.histogram.data(), c.bins, &degree),
                  0);
        EXPECT_EQ(degree, 0);  // on the tie of no bin the strongest direction keeps it
    }
}

TEST(AOPDocumentDegree, ProjectionsAreTenBitFixedPointShiftedArithmetically)
{
    // sin 30 degrees gives 511 (not 512), cos 30 gives 886: (511 * 100) >> 10
    // is 49; a negative sum rounds down, (511 * -1) >> 10 = -1.
    const std::vector<AOPCandidate> points = {At(100, 0), At(-1, 0), At(0, 2048)};
    DegreeRun run(points.size(), AOP_PROJECTION_BINS);
    run.Score(points, 30);
    EXPECT_EQ(run.projections, (std::vector<int32_t>{49, -1, 1772}));
}

TEST(AOPDocumentDegree, OnlyABinAboveTwoClosesAnEmptyStretch)
{
    // Rows of three, two and three centres 100 apart, projected on 0: the
    // group of two after a gap is no new line, the group of three is.
    // 2 x 2 breaks + 178 gaps + peak 3 - range 210 + 1000; with three in
    // the middle 4 breaks.
    auto rows = [](std::vector<int32_t> ys) {
        std::vector<AOPCandidate> c;
        for (size_t k = 0; k < ys.size(); ++k)
            c.push_back(At(static_cast<int32_t>(30 * k), ys[k]));
        return c;
    };
    DegreeRun run(9, AOP_PROJECTION_BINS);
    EXPECT_EQ(run.Score(rows({0, 0, 0, 100, 100, 200, 200, 200}), 0), 975);
    EXPECT_EQ(run.Score(rows({0, 0, 0, 100, 100, 100, 200, 200, 200}), 0), 979);
}

TEST(AOPDocumentDegree, CoordinatesBeyondTheCanvasDoNotOverflow)
{
    // Three centres 2e9 columns apart at 270: a range of 4e9 + 10 of which
    // only the first 1200 bins exist; the rest are gaps after one break.
    const std::vector<AOPCandidate> far = {At(-2000000000, 0), At(0, 0), At(2000000000, 0)};
    DegreeRun run(far.size(), AOP_PROJECTION_BINS);
    EXPECT_EQ(run.Score(far, 270), 992);
    EXPECT_EQ(run.projections[1], 0);

    // Areas and the reach beyond 32 bits still vote.
    EXPECT_EQ(Votes({At(0, 0, 100000, 100000), At(300000, 0, 100000, 100000)}),
              (std::map<int32_t, int32_t>{{0, 2}}));

    // Centres and sides at the ends of 32 bits (boxes of one point): squared
    // distances and reaches beyond 64 bits.
    const auto point = [](int32_t cx, int32_t cy, int32_t side) {
        AOPCandidate c = {};
        c.width = c.height = side;
        c.minX = c.maxX = c.centreX = cx;
        c.minY = c.maxY = c.centreY = cy;
        return c;
    };
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(Votes({point(kMin, 0, 20), point(kMax, 0, 20)}), (std::map<int32_t, int32_t>{}));
    EXPECT_EQ(Votes({point(0, 0, kMax), point(kMax, 0, kMax)}),
              (std::map<int32_t, int32_t>{{0, 2}}));
    // 2^31 rows over 2^32 - 1 columns: atan 26.57 degrees, both anchors.
    EXPECT_EQ(Votes({point(kMin, kMin, kMax), point(kMax, 0, kMax)}),
              (std::map<int32_t, int32_t>{{334, 2}}));
}

struct PairCase {
    const char* what;
    AOPCandidate a;
    AOPCandidate b;
    std::map<int32_t, int32_t> votes;  // each member of a pair is an anchor
};

TEST(AOPDirectionHistogram, PairExclusions)
{
    const std::map<int32_t, int32_t> none;
    const std::map<int32_t, int32_t> twiceRow = {{0, 2}};
    const PairCase cases[] = {
        {"a row pair votes twice into 0", At(100, 100), At(130, 100), twiceRow},
        {"a vertical pair votes into 90 and 270", At(100, 100), At(100, 130), {{90, 1}, {270, 1}}},
        {"a centre on the edge of the other's box", At(109, 111), At(122, 111, 28, 30), none},
        {"a centre one column off the other's box", At(109, 111), At(123, 111, 28, 30), twiceRow},
        {"area exactly half", At(100, 100, 10, 20), At(130, 100, 10, 10), twiceRow},
        {"area below half", At(100, 100, 10, 20), At(130, 100, 9, 11), none},
        {"area exactly twice", At(100, 100, 9, 11), At(130, 100, 11, 18), twiceRow},
        {"area above twice", At(100, 100, 9, 11), At(130, 100, 10, 20), none},
        {"width exactly 3 x height", At(100, 100), At(150, 100, 36, 12), twiceRow},
        {"width above 3 x height", At(100, 100), At(150, 100, 40, 12), none},
        {"height above 3 x width", At(100, 100), At(150, 100, 12, 40), none},
        {"squared distance exactly the reach 88 x 88", At(100, 100), At(188, 100), twiceRow},
        {"one column beyond the reach", At(100, 100), At(189, 100), none},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Votes({c.a, c.b}), c.votes);
    }
}

// Vertical pairs of 10 x 12 candidates, the upper one first: an upper
// anchor votes into 90, a lower one into 270, and the pairs lie beyond
// each other's reach. An odd count leaves the last candidate alone.
std::vector<AOPCandidate> StackedPairs(int32_t n)
{
    std::vector<AOPCandidate> pairs;
    for (int32_t k = 0; static_cast<int32_t>(pairs.size()) < n; ++k) {
        const int32_t x = 20 + 50 * (k % 10);
        const int32_t y = 20 + 80 * (k / 10);
        pairs.push_back(At(x, y, 10, 12));
        if (static_cast<int32_t>(pairs.size()) < n)
            pairs.push_back(At(x, y + 20, 10, 12));
    }
    return pairs;
}

TEST(AOPDirectionHistogram, AnchorsAreSpacedByCountOverTwenty)
{
    // 20: all anchors. 40 and 45: stride 2, the upper members 0, 2, ... only.
    EXPECT_EQ(Votes(StackedPairs(20)), (std::map<int32_t, int32_t>{{90, 10}, {270, 10}}));
    EXPECT_EQ(Votes(StackedPairs(40)), (std::map<int32_t, int32_t>{{90, 20}}));
    EXPECT_EQ(Votes(StackedPairs(45)), (std::map<int32_t, int32_t>{{90, 22}}));

    // An elongated first candidate is passed over by one: the anchors are
    // then 1, 3, ..., 43, the lower members; 1 lost its partner.
    std::vector<AOPCandidate> pairs = StackedPairs(45);
    pairs[0] = At(20, 20, 40, 10);
    EXPECT_EQ(Votes(pairs), (std::map<int32_t, int32_t>{{270, 21}}));
}

struct StrongestCase {
    const char* what;
    std::map<int32_t, int32_t> bins;
    int32_t direction;
};

TEST(AOPDirectionHistogram, StrongestDirectionIsTheFirstSmoothedMaximum)
{
    const StrongestCase cases[] = {
        {"no vote", {}, 0},
        {"90 ties 270 and comes first", {{90, 4}, {270, 4}}, 90},
        {"359 after 0 wins only when larger", {{359, 1}}, 359},
        {"0 ties 359", {{0, 1}, {359, 1}}, 0},
        {"0 ties 359 and 1", {{1, 1}, {359, 1}}, 0},
        {"91 is never a direction", {{91, 5}}, 90},
        {"269 is never a direction", {{269, 5}}, 270},
        {"neighbours add up", {{10, 3}, {20, 2}, {21, 2}, {22, 1}}, 21},
        {"a single peak ties a pair and stays", {{10, 3}, {20, 2}, {21, 2}}, 10},
    };
    for (const StrongestCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int32_t> bins(AO_DEGREES, 0);
        for (const auto& [d, n] : c.bins)
            bins[d] = n;
        EXPECT_EQ(aoStrongestDirection(bins.data()), c.direction);
    }
}

struct WindowCase {
    const char* what;
    std::map<int32_t, int32_t> scores;
    int32_t degree;
    int32_t sum;
};

TEST(AOPHighestScoreDegree, BestSevenDegreeWindow)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    const WindowCase cases[] = {
        {"all zero", {}, 0, 0},
        {"89 and 91 around an empty 90: 91's equal sum stays behind", {{89, 10}, {91, 10}}, 89, 20},
        {"358 and 1 wrap into one window; 358's equal sum stays behind",
         {{358, 10}, {1, 10}},
         1,
         20},
        {"0 alone", {{0, 5}}, 0, 5},
        {"a larger window later wins", {{100, 10}, {200, 20}}, 200, 20},
        {"windows overlap", {{11, 10}, {14, 10}, {17, 10}}, 14, 30},
        {"a sum beyond int32 is clamped", {{0, kMax}, {1, kMax}}, 0, kMax},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int32_t> scores(AO_DEGREES, 0);
        for (const auto& [d, n] : c.scores)
            scores[d] = n;
        int32_t degree = -1;
        EXPECT_EQ(AOP_HighestScoreDegree(scores.data(), &degree), c.sum);
        EXPECT_EQ(degree, c.degree);
    }
}

TEST(AOPHighestScoreDegree, NullArgumentsAreRefused)
{
    std::vector<int32_t> scores(AO_DEGREES, 0);
    int32_t degree = -1;
    EXPECT_EQ(AOP_HighestScoreDegree(nullptr, &degree), -1);
    EXPECT_EQ(degree, -1);
    EXPECT_EQ(AOP_HighestScoreDegree(scores.data(), nullptr), -1);
}

}  // namespace
