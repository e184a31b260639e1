// AOCharMatcher - the character matcher of a block:
//
//   AOWcharDistanceMatchViaFT   candidates against the four language slots
//
// Each candidate long enough and with few enough holes is described by
// its query record (AOMakeQueryRecord) and looked up in the group of its
// hole count of the slots 0 Chinese, 1 Japanese, 2 Korean, 3 Latin. In a
// slot, the record nearest the query's descriptor line must lie within its
// residualLimit; then the three records nearest by L1 distance are tried
// in order, each within its l1Limit: the start point under the record's
// start point (coarse by profile correlation, refined by pixel distances),
// its angle (checked against the text line when the block has one, with
// the two neighbouring points as fallbacks), the curve exam and the
// width-height exam. The first record to pass is the slot's match.
//
// Record mode (threshold 60) appends the match to the slot's result list
// and ends the call once a list holds 20 entries; vote mode (10,000,000)
// adds 15 to the score table at the angle instead. The distance buffer
// and the transform's tables are tracked under the matcher's key and
// released on every return.
#include "orientation/matcher/AOMatchSteps.h"
#include "orientation/matcher/AOanalysis.h"

#include "frame/ZTresources.h"

#include <climits>
#include <cstring>

namespace {

constexpr int32_t kListCapacity = 3;      // nearest records tried a slot
constexpr int32_t kProfileSamples = 128;  // distanceFn samples

static_assert(sizeof(AOPContourPoint) == 2 * sizeof(int32_t), "contour points are x, y pairs");

// What one candidate brings to the slots.
struct Candidate {
    const int32_t* points;
    int32_t count;
    double centre[2];
    const double* distances;
    const AOCharRecord* query;
};

// The start point under the record's start point, moved by the line check
// when the block has a text line; -1 when the record is rejected there.
int32_t StartPoint(const Candidate& c, const AOCharRecord& record, int32_t slot, double lineAngle,
                   double* pAngle)
{
    const int32_t offset = AOGetDistanceOffsetIndex(&record, c.query);
    const auto coarse = static_cast<int32_t>(int64_t{offset} * c.count / kProfileSamples);
    const int32_t start = AOGetAccurateIndex(c.distances, c.count, &record, coarse);
    // A start point on the centre has no direction, hence no angle.
    if (!aoStartAngle(c.points, start, c.centre, record.startDirFlag, pAngle))
        return -1;
    if (lineAngle == AO_NO_LINE_ANGLE)
        return start;
    return aoLineCheckedStart(c.points, c.count, c.centre, record.startDirFlag, slot, lineAngle,
                              start, pAngle);
}

bool PassesExams(const Candidate& c, const AOCharRecord& record, int32_t start)
{
    double centre[2] = {c.centre[0], c.centre[1]};
    if (AODoesPassAngleFunctionExam(c.points, c.count, centre, start, &record) != 1)
        return false;
    centre[0] = c.centre[0];
    centre[1] = c.centre[1];
    return AODoesPassWHRatioExam(c.points, c.count, centre, start, &record) == 1;
}

// Appends a match to the slot's list: its angle, the record's code and
// name (NUL-terminated within the entry).
void RecordMatch(AOLangResult& result, const AOCharRecord& record, int32_t angle)
{
    const int32_t i = result.matchCount;
    result.angle[i] = angle;
    result.code[i] = record.code;
    char* name = result.name[i];
    int32_t k = 0;
    for (; k < AO_NAME_SIZE - 1 && record.name[k] != '\0'; ++k)
        name[k] = record.name[k];
    name[k] = '\0';
    result.matchCount = i + 1;
}

// The candidate against one slot's group: at most one accepted record,
// recorded or voted as the threshold says.
void MatchInSlot(const Candidate& c, const AOCharRecord* group, int32_t count, int32_t slot,
                 AOLangResult& result, double lineAngle, int32_t* pScore, int32_t threshold)
{
    AOInnerProductMatch best;
    const int32_t j = AOGetMostMatchingIndexViaInnerProduct(group, count, c.query, &best);
    if (j == -1 || !(best.residual < group[j].residualLimit))
        return;
    AODistanceMatch list[kListCapacity];
    int32_t found = 0;
    AOGetArrayOfMostMatchingCharsViaDirectDifference(group, count, c.query, list, kListCapacity,
                                                     &found);
    for (int32_t e = 0; e < found; ++e) {
        const AOCharRecord& record = group[list[e].index];
        if (!(list[e].distance < record.l1Limit))
            continue;
        double angle = 0.0;
        const int32_t start = StartPoint(c, record, slot, lineAngle, &angle);
        if (start < 0 || !PassesExams(c, record, start))
            continue;
        const int32_t a = aoResultAngle(angle, lineAngle);
        if (threshold == AO_DECISION_THRESHOLD) {
            if (result.matchCount >= 0 && result.matchCount < AO_RESULTS_PER_SLOT)
                RecordMatch(result, record, a);
        } else if (threshold == AO_EXHAUSTIVE_THRESHOLD) {
            pScore[a] += AO_MATCH_VOTE;
        }
        return;
    }
}

bool ListFull(const AOLangResult& result)
{
    return result.matchCount >= AO_RESULTS_PER_SLOT;
}

}  // namespace

extern "C" int32_t AOWcharDistanceMatchViaFT(AOLangSupport* pSlots, int32_t, int32_t,
                                             const AOPCharShape* pCandidates,
                                             int32_t nCandidateCount, int32_t nMaxHoles,
                                             int32_t nMinPoints, double dLineAngle, int32_t* pScore,
                                             int32_t nThreshold)
{
    const void* key = reinterpret_cast<const void*>(&AOWcharDistanceMatchViaFT);
    if (pSlots == nullptr || pScore == nullptr || (pCandidates == nullptr && nCandidateCount > 0))
        return ZTReleaseResourcesWhenExitFunction(ZT_BAD_ARGUMENT, key);
    const bool recordMode = nThreshold == AO_DECISION_THRESHOLD;

    AOCharRecord query;
    std::memset(&query, 0, sizeof query);
    double* distances = nullptr;
    AOTransformTables tables = {nullptr, nullptr, nullptr};
    for (int32_t i = 0; i < nCandidateCount; ++i) {
        const AOPCharShape& shape = pCandidates[i];
        const int32_t h = shape.holeCount;
        if (shape.outer == nullptr || shape.outer->points == nullptr)
            continue;
        const int32_t n = shape.outer->pointCount;
        if (n < nMinPoints || n < 1 || h > nMaxHoles || h < 0 || h >= AO_HOLE_GROUPS)
            continue;

        if (n > INT_MAX / static_cast<int32_t>(sizeof(double)))
            return ZTReleaseResourcesWhenExitFunction(ZT_NO_MEMORY, key);
        // On failure the old block stays tracked and is released below.
        char* grown =
            ZTAllocateMemoryWithFunctionInfo(distances, n * static_cast<int32_t>(sizeof(double)),
                                             LF_ALLOC_ZEROFILL, key, __LINE__, __FILE__);
        if (grown == nullptr)
            return ZTReleaseResourcesWhenExitFunction(ZT_NO_MEMORY, key);
        distances = reinterpret_cast<double*>(grown);

        Candidate c = {reinterpret_cast<const int32_t*>(shape.outer->points),
                       n,
                       {0.0, 0.0},
                       distances,
                       &query};
        // A contour without a transform (all its points on the centre) or
        // whose tables cannot be had has no descriptor to look up.
        if (AOMakeQueryRecord(c.points, n, c.centre, distances, &query, &tables, key) != ZT_OK)
            continue;

        for (int32_t slot = 0; slot < AO_LANG_SLOTS; ++slot) {
            AOLangSupport& lang = pSlots[slot];
            const int32_t count = lang.count[h];
            if (count <= 0 || lang.table[h] == nullptr)
                continue;
            if (recordMode && ListFull(lang.result))
                return ZTReleaseResourcesWhenExitFunction(ZT_OK, key);
            MatchInSlot(c, lang.table[h], count, slot, lang.result, dLineAngle, pScore, nThreshold);
            if (recordMode && ListFull(lang.result))
                return ZTReleaseResourcesWhenExitFunction(ZT_OK, key);
        }
    }
    return ZTReleaseResourcesWhenExitFunction(ZT_OK, key);
}
