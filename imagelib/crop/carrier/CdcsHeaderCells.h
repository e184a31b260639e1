// CdcsHeaderCells - the printed cells of a type 1/2 or type 5 carrier
// sheet header: their templates, how a row of them is read from the sample
// image and how the rows are matched against the templates.
//
//   CdcsCellFamily      what differs between types 1/2 and type 5
//   kCdcsFamilyTypes12, kCdcsFamilyType5
//   CdcsCellRows        the two rows read (count + 96 cells each, from -8)
//   cdcsReadCells       rows A and B read below the header top
//   cdcsMatchTemplates  the best shift and direction of the templates
//
// A cell is 1/8 inch along the tilted header; 1 is light, -1 dark and 0
// unread or unsure. A template cell is -1 (must be dark), 1 (must be
// light) or 0 (either); the key cells are the light marks that must show.
#pragma once

#include "crop/carrier/CdcsHeaderLines.h"

#include <array>
#include <cstdint>

constexpr int kCdcsHeaderCells = 68;
constexpr double kCdcsCellInch = 0.125;
// The rows hold this many cells beyond count, from kCdcsCellsBefore before
// cell 0: every index the match and the key-cell neighbours read.
constexpr int32_t kCdcsCellsSpare = 96;
constexpr int32_t kCdcsCellsBefore = 8;

using CdcsTemplateRow = std::array<int8_t, kCdcsHeaderCells>;

struct CdcsKeyCell {
    int8_t cell;
    int8_t row;  // 0 A, 1 B
    int8_t weight;
};

struct CdcsCellFamily {
    double referenceInch;              // the reference box below the header top
    int32_t lightMargin;               // a cell is light above the box mean + this
    double rowInch[2];                 // rows A and B below the header top
    bool aroundColumn;                 // average columns col-1 and col+1 (else col, col+1)
    int32_t keyMinimum;                // kMin
    int32_t foundLimit;                // the best score must exceed this (less 2 x skipped)
    const CdcsTemplateRow* templates;  // rows A, B
    const CdcsKeyCell* keys;
    int keyCount;
};

extern const CdcsCellFamily kCdcsFamilyTypes12;
extern const CdcsCellFamily kCdcsFamilyType5;

// Two rows of count + kCdcsCellsSpare cells in one caller block, zeroed.
class CdcsCellRows {
public:
    static uint64_t Entries(int32_t count) { return 2 * (uint64_t(count) + kCdcsCellsSpare); }
    CdcsCellRows(int32_t* block, int32_t count);

    int32_t* Row(int row) const { return row == 0 ? a_ : b_; }
    int32_t Count() const { return count_; }
    // Cells a reading may write: 0 .. Writable() - 1.
    int32_t Writable() const { return count_ + kCdcsCellsSpare - kCdcsCellsBefore; }

private:
    int32_t* a_;
    int32_t* b_;
    int32_t count_;
};

struct CdcsCellCounts {
    int32_t light;
    int32_t transitions;
};

// Reads row A then row B at the family's distances below the header top
// line f; a cell is light above `threshold`.
CdcsCellCounts cdcsReadCells(const CDCInfo& info, const CdcsTilt& tilt, const int32_t* offsets,
                             const CdcsCellFamily& family, int32_t headerTop, int32_t threshold,
                             CdcsCellRows& rows);

struct CdcsTemplateMatch {
    int32_t best;      // template score S of the chosen candidate
    int32_t combined;  // S + 3 x key score
    int32_t shift;     // j
    bool reverse;
};

// Shifts -8 .. count - 1, each forward then reverse; template cells before
// `skipped` do not count.
CdcsTemplateMatch cdcsMatchTemplates(const CdcsCellFamily& family, int skipped,
                                     const CdcsCellRows& rows);
