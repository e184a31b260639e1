// AOCPR_Recognition - the steps of the contour-position recognition, in
// the order a candidate meets them. AOCPR_ContourPositionRecognition
// (AOCPR_Recognition.cpp) runs them over a block's candidates.
//
//   aocprTurningFactors    cos and sin of the block's angle, times 1024
//   aocprBuildChain        a contour turned, boxed, scaled onto the
//                          character square and joined into a chain
//   aocprBoxInProportion   the box test of the chain builder
//                          (AOCPR_Chain.cpp)
//   aocprReadProfiles      the chain's four profiles and their classes
//   aocprShapeClass        the class of one profile (AOCPR_Profiles.cpp)
//   aocprRunDecisionList   the rows of the candidate's hole count: walks,
//                          votes and MICR hits
//   aocprMicrGroupVote     the MICR hits of a call voting together
//                          (AOCPR_DecisionList.cpp)
//   g_aocprWalk, g_aocprIsLikeSPositive, g_aocprIsLikeSNegative
//                          the chain decisions the rows ask; tests replace
//                          them to record the questions or script answers
//
// The character square runs from 0 to 99 on both axes, x to the right, y
// downwards. Angles are whole degrees, turned clockwise as seen on the
// page. Everything works in the caller's buffers and allocates nothing.
#pragma once

#include "orientation/records/AORecords.h"

#include <cstdint>

// --- Chain --------------------------------------------------------------------

inline constexpr int32_t AOCPR_TURN_UNIT = 1024;  // turning factors are cos, sin x 1024

// C = cos x 1024 and S = sin x 1024, truncated toward zero.
struct AOCPRTurn {
    int32_t c;
    int32_t s;
};

// The angle in radians is formed in extended precision and rounded once to
// double before cos and sin: 210 degrees gives S = -511, where a product in
// double would give -512.
AOCPRTurn aocprTurningFactors(int32_t lAngle);

// The caller's work buffers: the chain (AO_CHAIN_CAPACITY entries each) and
// the contour's vertices (AO_TURNED_POINTS_CAPACITY entries each), which
// end up holding the scaled vertices.
struct AOCPRChainBuffers {
    int32_t* chainX;
    int32_t* chainY;
    int32_t* vertexX;
    int32_t* vertexY;
};

// A chain on the character square and the extents of the scaled contour.
struct AOCPRChain {
    const int32_t* x;
    const int32_t* y;
    int32_t count;    // samples
    int32_t extentX;  // Ex: 99, or 0 when every vertex has one x
    int32_t extentY;  // Ey: likewise for y
};

enum class AOCPRChainResult : int32_t {
    Built,            // the chain is in the buffers
    NoPoints,         // passed over: a contour without points
    TooManyPoints,    // passed over: more than AO_TURNED_POINTS_CAPACITY points
    OutOfProportion,  // passed over: the turned box fails aocprBoxInProportion
    TooLong,          // passed over: the chain would not fit the chain buffers
};

// Does a turned box of this width and height (each at least 1) hold a
// character? Not when the height is below a third of the width, or a third
// of the height exceeds the width (thirds by integer division).
bool aocprBoxInProportion(int64_t width, int64_t height);

// Turns every point (x' = C x - S y, y' = S x + C y), takes the box of the
// turned points (a width or height of 0 counts as 1), checks its
// proportion, scales the vertices onto the character square ((x' - minX) x
// 99 / W, truncated) and joins them, the last back to the first, into a
// closed chain of unit steps beginning at vertex 0: from each vertex d =
// max(|dx|, |dy|) samples (x + s dx / d, y + s dy / d), s = 0..d-1. The
// chain's length is known before a sample is written; a chain longer than
// the buffers is not written. Turn, box and scaling run in 64 bits, so no
// contour overflows them. *pChain is set when the chain is built.
AOCPRChainResult aocprBuildChain(const AOPContourPoint* pPoints, int32_t nPointCount,
                                 AOCPRTurn turn, const AOCPRChainBuffers& buffers,
                                 AOCPRChain* pChain);

// --- Profiles -----------------------------------------------------------------

inline constexpr int32_t AOCPR_GRID_LINES = 11;  // lines 0..10, the centre line 5
inline constexpr int32_t AOCPR_CENTRE_LINE = 5;

using AOCPRProfile = int32_t[AOCPR_GRID_LINES];

// Shape classes of a profile. Flat and shallow share the bit of
// AOCPR_FLAT_OR_SHALLOW, which the decision rows test.
enum AOCPRShapeClass : int32_t {
    AOCPR_CLASS_OTHER = 0,
    AOCPR_CLASS_VALLEY = 1,    // far from the edge at the centre line
    AOCPR_CLASS_SHALLOW = 16,  // within 29 of the edge along lines 1..9
    AOCPR_CLASS_FLAT = 48,     // within 9 of the edge along lines 2..8
    AOCPR_CLASS_PEAK = 256,    // within 9 at the centre line, further near both ends
};
inline constexpr int32_t AOCPR_FLAT_OR_SHALLOW = 16;

// The four profiles of a chain on the grid of eleven vertical lines x =
// j Ex / 10 and eleven horizontal lines y = j Ey / 10, and their classes.
// A line that no sample meets gives the full extent in all four.
struct AOCPRProfiles {
    AOCPRProfile top;          // T: line j from the left, top edge to the first sample
    AOCPRProfile topTurned;    // T': the same on the contour turned by 180 degrees
    AOCPRProfile right;        // R: line j from the top, right edge to the last sample
    AOCPRProfile rightTurned;  // R': the same on the contour turned by 180 degrees
    int32_t topClass;
    int32_t topTurnedClass;
    int32_t rightClass;
    int32_t rightTurnedClass;
};

void aocprReadProfiles(const AOCPRChain& chain, AOCPRProfiles* pProfiles);
int32_t aocprShapeClass(const AOCPRProfile& profile);

// --- Decision list ------------------------------------------------------------

using AOCPRWalkFunc = int32_t (*)(const int32_t* pX, const int32_t* pY, int32_t n,
                                  const int32_t* pInnerXLow, const int32_t* pInnerXHigh,
                                  const int32_t* pInnerYLow, const int32_t* pInnerYHigh,
                                  const int32_t* pOuterXLow, const int32_t* pOuterXHigh,
                                  const int32_t* pOuterYLow, const int32_t* pOuterYHigh);
using AOCPRSShapeFunc = int32_t (*)(const int32_t* pX, const int32_t* pY, int32_t n);

// The walk through one template set (aocprRecognizeCharacters) and the two
// s-shape tests (aocprIsLikeSPositive, aocprIsLikeSNegative) unless a test
// has replaced them. Any non-zero answer counts as yes.
extern AOCPRWalkFunc g_aocprWalk;
extern AOCPRSShapeFunc g_aocprIsLikeSPositive;
extern AOCPRSShapeFunc g_aocprIsLikeSNegative;

inline constexpr int32_t AOCPR_MICR_HIT_CAPACITY = 100;  // hits a call records
inline constexpr int32_t AOCPR_MICR_GROUP_SIZE = 4;      // hits a group vote needs

// A MICR match waiting for the group vote: the score entry it votes for
// and the record whose score it adds.
struct AOCPRMicrHit {
    int32_t scoreIndex;
    int32_t record;
};

// What one call keeps across its candidates.
struct AOCPRVoting {
    const AOCPR_FontPosition* table;  // the 61 templates
    int32_t* scores;                  // the score table, AO_DEGREES entries
    int32_t upright;                  // b: the score index set 0 votes for
    int32_t turned;                   // c: the score index set 1 votes for
    int32_t decisionThreshold;
    int32_t hitCount;
    AOCPRMicrHit hits[AOCPR_MICR_HIT_CAPACITY];
};

enum class AOCPRDecision : int32_t {
    NoVote,   // no template matched (MICR hits may have been recorded)
    Voted,    // a template matched and its score was added
    Decided,  // that vote lifted score[b] or score[c] above the threshold
};

// Runs the decision list of the hole count (0, 1 or 2; any other count
// tries nothing) on the chain: template rows in order until the first
// match, then, when none matched, every MICR row.
AOCPRDecision aocprRunDecisionList(const AOCPRChain& chain, const AOCPRProfiles& profiles,
                                   int32_t nHoleCount, AOCPRVoting* pVoting);

// With at least four hits whose scores sum above the threshold, adds each
// hit's score to its entry, in hit order, and answers true.
bool aocprMicrGroupVote(AOCPRVoting* pVoting, int32_t nGroupThreshold);
