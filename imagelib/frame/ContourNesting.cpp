// ContourNesting - see the header for the index and the method.
#include "frame/ContourNesting.h"

#include "frame/ContourStore.h"

#include <algorithm>
#include <cstring>

namespace {

struct Crossings {
    int32_t up = 0, down = 0, left = 0, right = 0;
    // OR-ing keeps bit 0 set when any count is odd: up 2, down 4, left 1, right 0 gives 7, so the
    // point is inside.
    bool AnyOdd() const { return ((up | down | left | right) & 1) != 0; }
};

// Every record of the store, outer records first.
template <typename F>
void ForEachRecord(CONTOURGROUP* group, F f)
{
    for (int32_t i = 0; i < group->OuterCount; ++i)
        f(group->Outer[i]);
    for (int32_t i = 0; i < group->InnerCount; ++i)
        f(group->Inner[i]);
}

// Records whose box covers each row 0 .. rows - 1, every list with room
// for the most records that cover any one row.
class RowIndex {
public:
    ~RowIndex()
    {
        FreeMemory(table_);
        FreeMemory(counts_);
    }

    bool Build(CONTOURGROUP* group, int32_t maxY)
    {
        // One row per level 0..maxY, so a record's MinY..MaxY, clipped by First and Last, indexes
        // directly.
        rows_ = int64_t{maxY} + 1;
        counts_ = ContourArray<int32_t>(rows_, LF_ALLOC_ZEROFILL);
        if (counts_ == nullptr)
            return false;
        // The first pass only counts the records per row, to size the table.
        ForEachRecord(group, [&](CONTOURINFO& r) {
            for (int64_t y = First(r); y <= Last(r); ++y)
                ++counts_[y];
        });
        // Every row gets the largest per-row count of slots; row y's k-th record is table_[y *
        // slots_ + k]. With counts {1, 3, 2}, slots_ is 3 and the table holds 9 pointers.
        slots_ = *std::max_element(counts_, counts_ + rows_);
        // Zeroed so the second pass reuses counts_ as fill positions, ending equal to the first
        // pass's counts.
        std::memset(counts_, 0, static_cast<size_t>(rows_) * sizeof *counts_);
        table_ = ContourArray<CONTOURINFO*>(rows_ * std::max<int64_t>(slots_, 1));
        if (table_ == nullptr)
            return false;
        ForEachRecord(group, [&](CONTOURINFO& r) {
            // The nesting counts are cleared here because SCClassifySubContour's first pass
            // increments them from zero.
            r.NestedOuterCount = 0;
            r.NestedInnerCount = 0;
            for (int64_t y = First(r); y <= Last(r); ++y)
                table_[y * slots_ + counts_[y]++] = &r;
        });
        return true;
    }

    // Calls f(q) for every record q that contains p.
    template <typename F>
    void ForEachContainer(const CONTOURINFO& p, F f) const
    {
        // A record with no points, or whose centre row lies outside the index, has no containers.
        if (p.CenterY < 0 || p.CenterY >= rows_ || p.PointCount <= 0)
            return;
        CONTOURINFO* const* list = table_ + int64_t{p.CenterY} * slots_;
        for (int32_t k = 0; k < counts_[p.CenterY]; ++k) {
            CONTOURINFO* q = list[k];
            // The box test runs before the chain walk. Only p's first point is tested against q's
            // chain, and a result of 0 (on the chain) also counts as contained.
            if (q != &p && p.MinX >= q->MinX && p.MaxX <= q->MaxX && p.MinY >= q->MinY &&
                p.MaxY <= q->MaxY &&
                SCIsInContour(p.Points[0].X, p.Points[0].Y, q->Points, q->PointCount) <= 0)
                f(*q);
        }
    }

private:
    // A record's rows, clipped to the index.
    int64_t First(const CONTOURINFO& r) const { return std::max<int64_t>(r.MinY, 0); }
    // When MaxY < 0, First exceeds Last and the record covers no row.
    int64_t Last(const CONTOURINFO& r) const { return std::min<int64_t>(r.MaxY, rows_ - 1); }

    CONTOURINFO** table_ = nullptr;
    int32_t* counts_ = nullptr;
    int64_t rows_ = 0;
    int32_t slots_ = 0;
};

}  // namespace

extern "C" {

int SCIsInContour(int32_t x, int32_t y, const CONTOURPOINT* pPoints, int32_t lCount)
{
    // An empty chain contains nothing, so every point is outside.
    if (lCount <= 0)
        return 1;
    int32_t start = 0;
    // Finds the first point on neither the row nor the column of (x, y).
    while (start < lCount && (pPoints[start].X == x || pPoints[start].Y == y))
        ++start;
    if (start == lCount) {
        // Every point shares the row or the column: on the chain or outside.
        for (int32_t i = 0; i < lCount; ++i)
            if (pPoints[i].X == x && pPoints[i].Y == y)
                return 0;
        return 1;
    }

    // Indices wrap modulo lCount, so a run crossing the end of the array continues at its start.
    const auto at = [&](int64_t i) -> const CONTOURPOINT& { return pPoints[i % lCount]; };
    Crossings crossings;
    // The start point lies on neither line, so no run passes it and the walk
    // ends on it after lCount steps.
    for (int64_t i = start, steps = 0; steps < lCount;) {
        const CONTOURPOINT& first = at(i);
        const bool columnRun = first.X == x;
        if (!columnRun && first.Y != y) {
            ++i;
            ++steps;
            continue;
        }
        // The point just before the run. Because the chain is closed, it may be the array's last
        // point.
        const CONTOURPOINT& before = at(i + lCount - 1);
        while (columnRun ? at(i).X == x : at(i).Y == y) {
            if (at(i).X == x && at(i).Y == y)
                return 0;
            ++i;
            ++steps;
        }
        const CONTOURPOINT& after = at(i);
        // Counted only when the chain enters and leaves on opposite sides. With x = 5, before.X =
        // 3 and after.X = 7 is a crossing; 3 and 3 only touches.
        if (columnRun && (before.X < x) != (after.X < x))
            ++(first.Y > y ? crossings.down : crossings.up);
        else if (!columnRun && (before.Y < y) != (after.Y < y))
            ++(first.X >= x ? crossings.right : crossings.left);
    }
    return crossings.AnyOdd() ? -1 : 1;
}

int SCClassifySubContour(CONTOURGROUP* pGroup)
{
    // Starting at -1 means an empty group leaves maxY < 0 and returns 0.
    int32_t maxX = -1, maxY = -1;
    ForEachRecord(pGroup, [&](const CONTOURINFO& r) {
        maxX = std::max(maxX, r.MaxX);
        maxY = std::max(maxY, r.MaxY);
    });
    const int64_t slots =
        std::min(int64_t{pGroup->OuterCount} + pGroup->InnerCount, int64_t{maxX} + 1);
    if (slots <= 0 || maxY < 0)
        return 0;

    RowIndex rows;
    if (!rows.Build(pGroup, maxY)) {
        LogContourAllocationFailure(__LINE__);
        return ERR_LOWMEMORY;
    }

    // The first pass counts each record's containers, plus the total pairs, to size the shared
    // Nesting array.
    int64_t total = 0;
    ForEachRecord(pGroup, [&](CONTOURINFO& p) {
        rows.ForEachContainer(p, [&](CONTOURINFO& q) {
            ++(p.Kind == SC_KIND_OUTER ? q.NestedOuterCount : q.NestedInnerCount);
            ++total;
        });
    });

    // Nesting is only reallocated when it must grow. A total above INT32_MAX is treated as an
    // allocation failure.
    if (total > pGroup->NestingCapacity) {
        FreeMemory(pGroup->Nesting);
        pGroup->Nesting = total <= INT32_MAX ? ContourArray<CONTOURINFO*>(total) : nullptr;
        if (pGroup->Nesting == nullptr) {
            // The counts stay readable; no list points anywhere.
            pGroup->NestingCount = 0;
            pGroup->NestingCapacity = 0;
            ForEachRecord(pGroup, [](CONTOURINFO& r) {
                r.NestedOuter = nullptr;
                r.NestedInner = nullptr;
            });
            LogContourAllocationFailure(__LINE__);
            return ERR_LOWMEMORY;
        }
        pGroup->NestingCapacity = static_cast<int32_t>(total);
    }
    pGroup->NestingCount = static_cast<int32_t>(total);

    // Each record's outer list and then its inner list are carved in turn from Nesting. With 2
    // outer and 1 inner at base, NestedOuter is base, NestedInner is base + 2, and next is base +
    // 3.
    CONTOURINFO** next = pGroup->Nesting;
    ForEachRecord(pGroup, [&](CONTOURINFO& r) {
        r.NestedOuter = next;
        r.NestedInner = next + r.NestedOuterCount;
        next = r.NestedInner + r.NestedInnerCount;
        r.NestedOuterCount = 0;
        r.NestedInnerCount = 0;
    });
    // Repeats the first pass's walk in the same order, so each list fills exactly to its counted
    // size.
    ForEachRecord(pGroup, [&](CONTOURINFO& p) {
        rows.ForEachContainer(p, [&](CONTOURINFO& q) {
            if (p.Kind == SC_KIND_OUTER)
                q.NestedOuter[q.NestedOuterCount++] = &p;
            else
                q.NestedInner[q.NestedInnerCount++] = &p;
        });
    });
    return 0;
}

}  // extern "C"
