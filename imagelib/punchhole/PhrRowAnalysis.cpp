// PhrRowAnalysis - see the header for the method. One algorithm serves
// boxes and circles; a shape's traits say where an entry lies, how far
// apart two entries are, which candidates belong together and how to look
// for a missing hole.
#include "punchhole/PhrRowAnalysis.h"

#include "punchhole/PhrMatch.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A row must have at least this many members both when it is gathered and after it is filled.
constexpr int32_t kRowMinimum = 6;
constexpr int32_t kCrossTolerance = 19;   // gathered entries lie this close across the axis
constexpr int32_t kSizeTolerance = 19;    // box widths and heights
constexpr int32_t kRadiusTolerance = 4;   // circle radii
constexpr int32_t kPitchGapMinimum = 20;  // a neighbour pair votes when its gap exceeds this
constexpr int32_t kPitchBins = 10;
constexpr int32_t kPitchTolerance = 19;  // a distance joins a bin this close to its value
constexpr int32_t kPitchVotes = 5;
constexpr int32_t kPitchSlack = 20;  // closer than P - 20: dropped; farther than P + 20: a gap
constexpr int32_t kSearchRange = 5;  // position range of a search
constexpr int32_t kBoxSizeRange = 2;
constexpr int32_t kRadiusRange = 3;

// alongX picks the axis. Pos is the box's leading edge along it, Cross its leading edge across it,
// and Gap is the clear space from the previous box's far edge. For example, a box from 10 to 29
// followed by one starting at 60 gives a gap of 31. Expect must set expectedW and expectedH before
// Find is called.
struct SquareTraits {
    using Record = PHRSquareHole;
    const PhrScene& scene;
    bool alongX;
    int32_t threshold;
    int32_t expectedW = 0, expectedH = 0;

    static int32_t Width(const Record& e) { return e.x1 + 1 - e.x0; }
    static int32_t Height(const Record& e) { return e.y1 + 1 - e.y0; }
    int32_t Pos(const Record& e) const { return alongX ? e.x0 : e.y0; }
    int32_t Cross(const Record& e) const { return alongX ? e.y0 : e.x0; }
    int32_t Gap(const Record& before, const Record& e) const
    {
        return Pos(e) - (alongX ? before.x1 : before.y1);
    }
    bool Belongs(const Record& e, const Record& c) const
    {
        return std::abs(Cross(e) - Cross(c)) <= kCrossTolerance &&
               std::abs(Width(e) - Width(c)) <= kSizeTolerance &&
               std::abs(Height(e) - Height(c)) <= kSizeTolerance;
    }
    void Sort(Record* row, int32_t n) const { PHRSortSquareHole(alongX ? 0 : 1, row, n); }
    // The means truncate. n is at least 1 here because the removal loop before it always leaves
    // one member, so there is no division by zero.
    void Expect(const Record* row, int32_t n)
    {
        int32_t sumW = 0, sumH = 0;
        for (int32_t i = 0; i < n; ++i) {
            sumW += Width(row[i]);
            sumH += Height(row[i]);
        }
        expectedW = sumW / n;
        expectedH = sumH / n;
    }
    // The box at pos along the axis, across it where ref lies.
    bool Find(int32_t pos, const Record& ref, Record* found) const
    {
        // Only a match scoring strictly above the threshold is taken. The box matcher searches
        // corners within 5 of the target and sizes within 2 of the mean size.
        Record match{};
        PHRSquareMatch(alongX ? pos : Cross(ref), alongX ? Cross(ref) : pos, expectedW, expectedH,
                       kSearchRange, kBoxSizeRange, scene.edge, scene.mask, scene.w, scene.h,
                       scene.bgColor, &match);
        if (match.score <= threshold)
            return false;
        *found = match;
        return true;
    }
};

struct CircleTraits {
    using Record = PHRCircleHole;
    const PhrScene& scene;
    bool alongX;
    int32_t threshold;

    int32_t Pos(const Record& e) const { return alongX ? e.x : e.y; }
    int32_t Cross(const Record& e) const { return alongX ? e.y : e.x; }
    int32_t Gap(const Record& before, const Record& e) const
    {
        // This is the clear space between the rims. Centres at 100 and 160 with radii 15 and 16
        // leave 29, which is enough to vote.
        return Pos(e) - Pos(before) - e.radius - before.radius;
    }
    bool Belongs(const Record& e, const Record& c) const
    {
        return std::abs(Cross(e) - Cross(c)) <= kCrossTolerance &&
               std::abs(e.radius - c.radius) <= kRadiusTolerance;
    }
    void Sort(Record* row, int32_t n) const { PHRSortCircleHole(alongX ? 0 : 1, row, n); }
    void Expect(const Record*, int32_t) {}
    // The circle centred within the search range of pos along the axis,
    // across it where ref lies, with ref's radius give or take three.
    bool Find(int32_t pos, const Record& ref, Record* found) const
    {
        // The centre window is 11 x 11. Because the matcher tries radii from max(rMin, 15) while
        // below min(rMax, 40), a reference radius of 20 is searched with radii 17..22.
        const int32_t x = alongX ? pos : Cross(ref), y = alongX ? Cross(ref) : pos;
        Record match{};
        PHRCircleMatch(x - kSearchRange, y - kSearchRange, x + kSearchRange, y + kSearchRange,
                       ref.radius - kRadiusRange, ref.radius + kRadiusRange, scene.edge, scene.mask,
                       scene.w, scene.h, scene.bgColor, scene.templates, &match);
        if (match.score <= threshold)
            return false;
        *found = match;
        return true;
    }
};

// The pitch voted by the neighbour pairs of a sorted row, or 0 when no bin
// gathers enough votes.
template <typename Traits, typename Record>
int32_t VotePitch(const Traits& traits, const Record* row, int32_t n)
{
    // A bin whose value is below 1 is empty. Bins fill in order, so every filled bin is tried
    // before the first empty one opens. A distance joins the first bin within 19 of it, and that
    // bin's value becomes the truncated running mean: 100, then 104 gives 102, then 98 gives (204
    // + 98) / 3 = 100. When all ten bins are taken and none is close, the vote is lost.
    int32_t value[kPitchBins] = {};
    int32_t votes[kPitchBins] = {};
    for (int32_t i = 1; i < n; ++i) {
        if (traits.Gap(row[i - 1], row[i]) <= kPitchGapMinimum)
            continue;
        const int32_t d = traits.Pos(row[i]) - traits.Pos(row[i - 1]);
        for (int32_t b = 0; b < kPitchBins; ++b) {
            if (value[b] < 1) {
                value[b] = d;
                votes[b] = 1;
                break;
            }
            if (std::abs(value[b] - d) <= kPitchTolerance) {
                value[b] = (value[b] * votes[b] + d) / (votes[b] + 1);
                ++votes[b];
                break;
            }
        }
    }
    // Ties go to the lower bin. At least five neighbour pairs with gaps above 20 must agree, or
    // the pitch is 0.
    int32_t best = 0;
    for (int32_t b = 1; b < kPitchBins; ++b) {
        if (votes[b] > votes[best])
            best = b;
    }
    return votes[best] < kPitchVotes ? 0 : value[best];
}

template <typename Record>
void InsertAt(Record* row, int32_t* n, int32_t index, const Record& e)
{
    // The caller must keep *n below kPhrListCapacity, since the entry at *n is written.
    std::copy_backward(row + index, row + *n, row + *n + 1);
    row[index] = e;
    ++*n;
}

template <typename Record>
void RemoveAt(Record* row, int32_t* n, int32_t index)
{
    std::copy(row + index + 1, row + *n, row + index);
    --*n;
}

template <typename Traits, typename Record = typename Traits::Record>
bool AnalyseRow(Traits& traits, const Record* candidates, int32_t candidateCount, const Record& c,
                int32_t axisSize, Record* row, int32_t* rowCount)
{
    // *rowCount is set even when the row is rejected, so the caller still sees what was gathered.
    int32_t n = 0;
    for (int32_t i = 0; i < candidateCount && n < kPhrListCapacity; ++i) {
        if (traits.Belongs(candidates[i], c))
            row[n++] = candidates[i];
    }
    *rowCount = n;
    if (n < kRowMinimum)
        return false;
    traits.Sort(row, n);

    const int32_t pitch = VotePitch(traits, row, n);
    if (pitch == 0)
        return false;

    // When a member is closer than pitch - 20 to the one before it, the earlier one goes. With
    // pitch 100, positions 100, 150 and 200 leave only 200.
    for (int32_t i = 1; i < n;) {
        if (traits.Pos(row[i]) - traits.Pos(row[i - 1]) < pitch - kPitchSlack)
            RemoveAt(row, &n, i - 1);
        else
            ++i;
    }
    traits.Expect(row, n);

    // Holes are added in front while a full pitch still fits above 0. With pitch 100 and a first
    // member at 250, the search looks at 150 and then 50, then stops.
    Record found{};
    while (pitch < traits.Pos(row[0]) && n < kPhrListCapacity &&
           traits.Find(traits.Pos(row[0]) - pitch, row[0], &found))
        InsertAt(row, &n, 0, found);

    // Each new hole is sought one pitch past its left neighbour and inserted before i. With pitch
    // 100 and members at 100 and 330, searches look at 200 and then 300. One failed search or a
    // full list ends all filling.
    bool filling = true;
    for (int32_t i = 1; filling && i < n; ++i) {
        while (traits.Pos(row[i]) - kPitchSlack - traits.Pos(row[i - 1]) > pitch) {
            if (n == kPhrListCapacity ||
                !traits.Find(traits.Pos(row[i - 1]) + pitch, row[i - 1], &found)) {
                filling = false;
                break;
            }
            InsertAt(row, &n, i, found);
            ++i;
        }
    }

    while (traits.Pos(row[n - 1]) + pitch < axisSize && n < kPhrListCapacity &&
           traits.Find(traits.Pos(row[n - 1]) + pitch, row[n - 1], &found))
        row[n++] = found;

    *rowCount = n;
    // The row must span at least 70% of the axis: on an axis of 1700 that needs a span of 1190.
    const int32_t span = traits.Pos(row[n - 1]) - traits.Pos(row[0]);
    return n >= kRowMinimum && 10 * span >= 7 * axisSize;
}

}  // namespace

bool PhrSquareRow(const PhrScene& scene, const PHRSquareHole* candidates, int32_t candidateCount,
                  const PHRSquareHole& c, PhrAxis axis, int32_t threshold, PHRSquareHole* row,
                  int32_t* rowCount)
{
    // PhrAxis::X searches along the width; any other axis searches along the height.
    SquareTraits traits{scene, axis == PhrAxis::X, threshold};
    return AnalyseRow(traits, candidates, candidateCount, c, axis == PhrAxis::X ? scene.w : scene.h,
                      row, rowCount);
}

bool PhrCircleRow(const PhrScene& scene, const PHRCircleHole* candidates, int32_t candidateCount,
                  const PHRCircleHole& c, PhrAxis axis, int32_t threshold, PHRCircleHole* row,
                  int32_t* rowCount)
{
    CircleTraits traits{scene, axis == PhrAxis::X, threshold};
    return AnalyseRow(traits, candidates, candidateCount, c, axis == PhrAxis::X ? scene.w : scene.h,
                      row, rowCount);
}
