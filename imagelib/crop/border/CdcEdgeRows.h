// CdcEdgeRows - the turned rows a top or bottom search has passed, a bit a
// column.
//
//   CdcEdgeRows   the newest `depth` rows, their union and each column's age
//
// Row r of a search reads column i at map row r + offsets[i]; bit i of a
// row is set where that position lies in the map and holds an edge pixel
// for the mask. Columns that share an offset read one stretch of a map
// line, so a row is built run by run. The union of the newest `depth` rows
// holds the columns whose window of rows meets an edge, 64 columns a word,
// which turns a search's per-row counts into popcounts.
//
// Rows are pushed in the search's order, r one step of `direction` (+1 the
// top search's, -1 the bottom one's) after the last; any other row starts
// the ring afresh from the depth - 1 rows behind it. The caller owns the
// block (BlockWords words; the run table is kept in it as well).
#pragma once

#include "crop/border/CdcBorderSearch.h"

#include <cstdint>

class CdcEdgeRows {
public:
    static uint64_t Words(int32_t width) { return (static_cast<uint64_t>(width) + 63) / 64; }
    // The words a block needs: the ring and the union, then the runs.
    static uint64_t BlockWords(int32_t width, int32_t depth)
    {
        return (static_cast<uint64_t>(depth) + 1) * Words(width) + static_cast<uint64_t>(width) + 1;
    }

    CdcEdgeRows(const CdcEdgeMapView& map, uint32_t mask, const int32_t* offsets, int direction,
                int32_t depth, uint64_t* block);

    void Push(int64_t r);

    const uint64_t* Newest() const { return ring_ + static_cast<uint64_t>(newest_) * words_; }
    const uint64_t* Union() const { return union_; }
    int32_t WordCount() const { return words_; }

    // Rows back from the newest to the newest one with column i's bit, or
    // -1 when none of the ring's rows has it.
    int32_t Age(int32_t i) const;

    // Runs of columns sharing an offset: run k covers columns
    // [RunStart(k), RunStart(k + 1)).
    int32_t RunCount() const { return runs_; }
    int32_t RunStart(int32_t k) const { return static_cast<int32_t>(runStarts_[k]); }
    int32_t RunOffset(int32_t k) const { return offsets_[runStarts_[k]]; }

private:
    void Build(uint64_t* bits, int64_t r) const;

    CdcEdgeMapView map_;
    uint32_t mask_;
    const int32_t* offsets_;
    int direction_;
    int32_t depth_;
    int32_t words_;
    uint64_t* ring_;
    uint64_t* union_;
    uint64_t* runStarts_;
    int32_t runs_ = 0;
    int32_t newest_ = 0;
    bool pushed_ = false;
    int64_t last_ = 0;
};
