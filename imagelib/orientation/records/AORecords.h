// AORecords - the records that the orientation engine's units and its four
// reference-character tables share, with the engine's fixed sizes and
// thresholds. Each record is defined here once, one name a field; a
// field's other names are given beside it.
//
//   AOCharRecord          one reference character, and the matcher's query
//   AOLangResult          a language slot's list of matches
//   AOLangSupport         one language slot: hole groups and their matches
//   AOInnerProductMatch, AODistanceMatch
//                         what the matcher's two group scans hand back
//   AOPContourPoint, AOPContour, AOPContourPointStore, AOPContourTable
//                         the traced contours of one block
//   AOPCandidate          a character candidate of a block
//   AOPCharShape          a character shape handed to the matcher
//   AOCPR_FontPosition    one font-position template, upright and turned
//   AOScoreTable          votes per whole degree of clockwise turn
//
// Coordinates: x to the right, y downwards. The block canvas is 600 x 600
// samples; the character square of the font-position templates runs from
// 0 to 99 on both axes. Angles are whole degrees 0..359 of clockwise turn.
//
// Records that hold pointers keep their natural alignment and nothing
// depends on their size. AOCharRecord holds none, but its double after 84
// bytes makes it 312 bytes on i386 and 320 on x86_64; AOLangResult and
// AOCPR_FontPosition hold only 32-bit and char fields and have one size on
// every target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// --- Sizes and thresholds ---------------------------------------------------

inline constexpr int32_t AO_DEGREES = 360;                    // entries of a score table
inline constexpr int32_t AO_DECISION_THRESHOLD = 60;          // a direction wins above it
inline constexpr int32_t AO_MICR_GROUP_THRESHOLD = 50;        // MICR hits of a block vote above it
inline constexpr int32_t AO_EXHAUSTIVE_THRESHOLD = 10000000;  // both thresholds, exhaustive run
inline constexpr int32_t AO_MATCH_VOTE = 15;                  // a character match's vote

inline constexpr int32_t AO_LANG_SLOTS = 4;    // slots 0 Chinese, 1 Japanese, 2 Korean, 3 Latin
inline constexpr int32_t AO_HOLE_GROUPS = 12;  // record groups by hole count 0..11
inline constexpr int32_t AO_RESULTS_PER_SLOT = 20;  // matches a slot records
inline constexpr int32_t AO_NAME_SIZE = 16;         // sample-set name and its NUL

inline constexpr int32_t AO_CANVAS_SIZE = 600;               // block canvas, both sides
inline constexpr int32_t AO_POINT_STORE_CAPACITY = 1440000;  // four points a canvas sample
inline constexpr int32_t AO_CONTOUR_TABLE_CAPACITY = 1000;   // outer and inner tables, candidates
inline constexpr int32_t AO_CHAIN_CAPACITY = 19602;          // chain buffers, 2 x 99 x 99
inline constexpr int32_t AO_TURNED_POINTS_CAPACITY = 1000;   // turned-vertex buffers
inline constexpr int32_t AO_SHAPE_HOLES = 20;                // hole pointers of a shape

using AOScoreTable = int32_t[AO_DEGREES];

// --- Reference characters ---------------------------------------------------

// One reference character: the outer contour of one character (or
// component) in one sample set, upright. The matcher builds its query in
// the same layout, all zero but ft and distanceFn.
struct AOCharRecord {
    char name[AO_NAME_SIZE];  // sample set, NUL-terminated, zero behind the NUL
    int32_t code;             // Unicode code point
    int32_t ft[16];           // Fourier descriptor of distanceFn; ft[0] = 10000
    double ftNorm2;           // the sum of the squares of ft
    double residualLimit;     // exclusive bound of the descriptor residual
    int32_t l1Limit;          // exclusive bound of the L1 descriptor distance
    int32_t whRatioMin;       // inclusive bounds of 10000 x width / height
    int32_t whRatioMax;
    // Distances from the centroid, from the start point, largest 128.
    // Also called angleFn and distanceProfile.
    uint8_t distanceFn[128];
    // Angle function from the start point, 127 units a 4 pi. Also called
    // angleFunction.
    int8_t curve[64];
    // Bound of the angle-function test; 2147483647 passes every curve.
    // Also called angleLimit.
    int32_t curveLimit;
    uint8_t startDirFlag;  // 1: start point above the centroid, else below
    uint8_t reserved[3];   // zero
};

static_assert(std::is_trivially_copyable<AOCharRecord>::value, "tables copy records");
static_assert(offsetof(AOCharRecord, name) == 0 && offsetof(AOCharRecord, code) == 16 &&
                  offsetof(AOCharRecord, ft) == 20 && offsetof(AOCharRecord, ftNorm2) >= 84 &&
                  offsetof(AOCharRecord, residualLimit) == offsetof(AOCharRecord, ftNorm2) + 8 &&
                  offsetof(AOCharRecord, l1Limit) == offsetof(AOCharRecord, residualLimit) + 8 &&
                  offsetof(AOCharRecord, whRatioMin) == offsetof(AOCharRecord, l1Limit) + 4 &&
                  offsetof(AOCharRecord, whRatioMax) == offsetof(AOCharRecord, whRatioMin) + 4 &&
                  offsetof(AOCharRecord, distanceFn) == offsetof(AOCharRecord, whRatioMax) + 4 &&
                  offsetof(AOCharRecord, curve) == offsetof(AOCharRecord, distanceFn) + 128 &&
                  offsetof(AOCharRecord, curveLimit) == offsetof(AOCharRecord, curve) + 64 &&
                  offsetof(AOCharRecord, startDirFlag) == offsetof(AOCharRecord, curveLimit) + 4,
              "AOCharRecord fields in their order, without gaps but before ftNorm2");

// A slot's matches since the page began.
struct AOLangResult {
    int32_t matchCount;                            // entries recorded, 0..20; also called count
    int32_t markedCount;                           // entries already voted; also called marked
    int32_t code[AO_RESULTS_PER_SLOT];             // also called codes
    char name[AO_RESULTS_PER_SLOT][AO_NAME_SIZE];  // also called names
    int32_t angle[AO_RESULTS_PER_SLOT];            // 0..359; also called angles
    int32_t reserved[18];                          // not used
};

static_assert(sizeof(AOLangResult) == 560, "a slot's result is 560 bytes");

// One language: for each hole count the array of its records (NULL and
// count 0 for an empty group), and the slot's matches.
struct AOLangSupport {
    AOCharRecord* table[AO_HOLE_GROUPS];
    int32_t count[AO_HOLE_GROUPS];
    AOLangResult result;
};

// The projection scan's answer: the record with the smallest residual
// (-1 for none) and that residual.
struct AOInnerProductMatch {
    int32_t index;
    double residual;
};

// One entry of the nearest-records list: a record and its L1 distance.
struct AODistanceMatch {
    int32_t index;
    int32_t distance;
};

#if defined(__i386__)
static_assert(sizeof(AOCharRecord) == 312, "AOCharRecord on i386");
static_assert(sizeof(AOLangSupport) == 656, "AOLangSupport on i386");
#endif

// --- Contours of a block ----------------------------------------------------

struct AOPContourPoint {
    int32_t x;  // canvas column
    int32_t y;  // canvas row
};

// One traced contour (also called AOContourRecord): its points in tracing
// order, consecutive points neighbouring samples, the start point twice.
struct AOPContour {
    AOPContourPoint* points;  // inside the point store
    int32_t pointCount;
    int32_t minX;  // inclusive bounding box
    int32_t maxX;
    int32_t minY;
    int32_t maxY;
    int32_t centreX;  // (minX + maxX) / 2
    int32_t centreY;  // (minY + maxY) / 2
    int32_t width;    // maxX - minX + 1
    int32_t height;   // maxY - minY + 1
};

// The points of all contours of a block; count points in use.
struct AOPContourPointStore {
    AOPContourPoint* points;
    int32_t count;
    int32_t capacity;
};

// Outer or inner contours of a block; count records in use.
struct AOPContourTable {
    AOPContour* contours;
    int32_t count;
    int32_t capacity;
};

// --- Candidates and shapes --------------------------------------------------

// A character candidate of a block (also called AOTextCandidate).
struct AOPCandidate {
    AOPContour* outer;  // the outer contour; also called contour
    int32_t spare1;     // 0
    int32_t holeCount;  // inner contours inside the box, 0..20; also called innerCount
    int32_t width;      // copies of the outer contour's fields
    int32_t height;
    int32_t minX;
    int32_t maxX;
    int32_t minY;
    int32_t maxY;
    int32_t centreX;
    int32_t centreY;
    int32_t spare2;  // 0
};

// A character shape for the matcher (also called AOCharCandidate): the
// outer contour and the holes inside its box, which lie scattered in the
// inner table.
struct AOPCharShape {
    AOPContour* outer;
    int32_t holeCount;                  // entries of holes in use, 0..19
    int32_t spare;                      // not written
    AOPContour* holes[AO_SHAPE_HOLES];  // also called inner
};

// --- Font-position templates ------------------------------------------------

inline constexpr int32_t AOCPR_FONT_COUNT = 61;       // records of the table
inline constexpr int32_t AOCPR_SETS = 2;              // 0 upright, 1 turned by 180 degrees
inline constexpr int32_t AOCPR_ROWS = 8;              // rows of a set, see below
inline constexpr int32_t AOCPR_POINTS = 22;           // template points 0..19, 20 = 0, 21 sentinel
inline constexpr int32_t AOCPR_TEMPLATE_POINTS = 20;  // points along the outline
inline constexpr int32_t AOCPR_CLOSING_POINT = 20;
inline constexpr int32_t AOCPR_SENTINEL_POINT = 21;
inline constexpr int32_t AOCPR_NAME_SIZE = 52;
inline constexpr int32_t AOCPR_SQUARE_MAX = 99;  // the character square is 0..99

// Rows of a template set: an inner box (strict bounds) and an outer box
// (inclusive bounds) a point.
enum AOCPRRow : int32_t {
    AOCPR_INNER_X_LOW = 0,
    AOCPR_INNER_X_HIGH = 1,
    AOCPR_INNER_Y_LOW = 2,
    AOCPR_INNER_Y_HIGH = 3,
    AOCPR_OUTER_X_LOW = 4,
    AOCPR_OUTER_X_HIGH = 5,
    AOCPR_OUTER_Y_LOW = 6,
    AOCPR_OUTER_Y_HIGH = 7
};

// One character in one type face, as [set][row][point].
struct AOCPR_FontPosition {
    int32_t score;               // what a match adds: 0, 5, 10, 15 or 20
    char name[AOCPR_NAME_SIZE];  // "NUM_2_ARIAL" and the like, zero behind the NUL
    int32_t bounds[AOCPR_SETS][AOCPR_ROWS][AOCPR_POINTS];
    int32_t reserved[AOCPR_SETS][AOCPR_ROWS][AOCPR_POINTS];  // zero
};

static_assert(sizeof(AOCPR_FontPosition) == 2872, "a font-position record is 2,872 bytes");
static_assert(offsetof(AOCPR_FontPosition, name) == 4 &&
                  offsetof(AOCPR_FontPosition, bounds) == 56 &&
                  offsetof(AOCPR_FontPosition, reserved) == 1464,
              "AOCPR_FontPosition fields in their order");
