// ContourStore - see the header for the index.
#include "frame/ContourStore.h"

#include "frame/debug.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Sizes the report quotes for one record, one point and one nesting entry:
// the store's own figures, kept whatever the native layout is.
constexpr int64_t kReportRecordBytes = 60;
constexpr int64_t kReportPointBytes = 8;
constexpr int64_t kReportNestingBytes = 4;
// Longest report text, terminator included; vsnprintf cuts later pieces short once the lines pass
// it.
constexpr size_t kReportSize = 1000;

// List, Count and Capacity return references, so insert and delete can read and update either the
// outer or the inner list of a group through one code path.
CONTOURINFO*& List(CONTOURGROUP* group, bool outer)
{
    return outer ? group->Outer : group->Inner;
}
int32_t& Count(CONTOURGROUP* group, bool outer)
{
    return outer ? group->OuterCount : group->InnerCount;
}
int32_t& Capacity(CONTOURGROUP* group, bool outer)
{
    return outer ? group->OuterCapacity : group->InnerCapacity;
}

// Appends one formatted piece behind the text built so far.
__attribute__((format(printf, 3, 4))) void Append(char* text, size_t size, const char* format, ...)
{
    // The next piece starts at the current terminator, so text must already hold a terminated
    // string (the report starts empty); vsnprintf keeps to the room left and terminates.
    const size_t used = std::strlen(text);
    va_list args;
    va_start(args, format);
    std::vsnprintf(text + used, size - used, format, args);
    va_end(args);
}

// Paints each point of each record in one colour into a packed 3-byte-per-pixel image whose rows
// are rowBytes apart; coordinates are not checked, so every point must lie in the image.
void PlotList(uint8_t* image, int64_t rowBytes, const CONTOURINFO* list, int32_t count, uint8_t red,
              uint8_t green, uint8_t blue)
{
    for (int32_t i = 0; i < count; ++i) {
        const CONTOURINFO& c = list[i];
        for (int32_t k = 0; k < c.PointCount; ++k) {
            uint8_t* pixel = image + c.Points[k].Y * rowBytes + c.Points[k].X * 3;
            pixel[0] = red;
            pixel[1] = green;
            pixel[2] = blue;
        }
        // The first point is then overwritten as a marker: bytes one and two carry the nested
        // outer and inner counts cut to 8 bits, the third is 255, so 3 outer and 1 inner nested
        // contours show as (3, 1, 255).
        if (c.PointCount > 0) {
            uint8_t* first = image + c.Points[0].Y * rowBytes + c.Points[0].X * 3;
            first[0] = static_cast<uint8_t>(c.NestedOuterCount);
            first[1] = static_cast<uint8_t>(c.NestedInnerCount);
            first[2] = 255;
        }
    }
}

}  // namespace

// Refuses counts of zero or less and any count whose byte size passes UINT32_MAX: with 8-byte
// elements the largest count taken is 536870911. elementSize must be positive, as sizeof always is
// in ContourArray.
void* ContourAllocate(int64_t count, int64_t elementSize, uint16_t flags)
{
    if (count <= 0 || count > int64_t{UINT32_MAX} / elementSize)
        return nullptr;
    return AllocateMemory(nullptr, static_cast<uint32_t>(count * elementSize), flags);
}

void LogContourAllocationFailure(int line)
{
    MDBG(LF_LV_INTERFACE, "", nullptr, "[%s:%d] Error! Allocate memory failed.\n", kContourUnit,
         line);
}

extern "C" {

int SCInitContourGroup(CONTOURGROUP* pGroup, int32_t lPointCapacity, int32_t lOuterCapacity,
                       int32_t lInnerCapacity)
{
    // Zeroing first leaves every pointer null and every count and capacity zero, so a release on
    // failure only meets arrays this call allocated. The nesting array is not allocated here.
    std::memset(pGroup, 0, sizeof *pGroup);
    bool ok = true;
    if (lPointCapacity > 0) {
        pGroup->Points = ContourArray<CONTOURPOINT>(lPointCapacity);
        ok = pGroup->Points != nullptr;
        if (ok)
            pGroup->PointCapacity = lPointCapacity;
    }
    // Arrays are allocated in the order points, outer, inner; after the first failure the later
    // ones are not tried, and a capacity is set only once its array exists.
    if (ok && lOuterCapacity > 0) {
        pGroup->Outer = ContourArray<CONTOURINFO>(lOuterCapacity);
        ok = pGroup->Outer != nullptr;
        if (ok)
            pGroup->OuterCapacity = lOuterCapacity;
    }
    if (ok && lInnerCapacity > 0) {
        pGroup->Inner = ContourArray<CONTOURINFO>(lInnerCapacity);
        ok = pGroup->Inner != nullptr;
        if (ok)
            pGroup->InnerCapacity = lInnerCapacity;
    }
    if (ok)
        return 0;
    LogContourAllocationFailure(__LINE__);
    SCReleaseContourGroup(pGroup);
    // Nothing released stays reachable: a second release is harmless.
    std::memset(pGroup, 0, sizeof *pGroup);
    return ERR_LOWMEMORY;
}

// Only the counts drop to zero; arrays and capacities stay, so the group can be refilled without
// new allocations.
int SCResetContourGroup(CONTOURGROUP* pGroup)
{
    pGroup->PointCount = 0;
    pGroup->OuterCount = 0;
    pGroup->InnerCount = 0;
    pGroup->NestingCount = 0;
    return 0;
}

// Frees the four arrays but leaves pointers, counts and capacities as they were;
// SCInitContourGroup zeroes the group itself after calling this.
int SCReleaseContourGroup(CONTOURGROUP* pGroup)
{
    FreeMemory(pGroup->Points);
    FreeMemory(pGroup->Outer);
    FreeMemory(pGroup->Inner);
    FreeMemory(pGroup->Nesting);
    return 0;
}

int SCInsertContour(CONTOURPOINT* pPoints, int32_t lPointCount, int32_t lMinX, int32_t lMaxX,
                    int32_t lMinY, int32_t lMaxY, uint8_t bKind, uint8_t bGrow,
                    CONTOURGROUP* pGroup)
{
    // Any kind other than SC_KIND_OUTER goes to the inner list.
    const bool outer = bKind == SC_KIND_OUTER;
    CONTOURINFO*& list = List(pGroup, outer);
    int32_t& count = Count(pGroup, outer);
    int32_t& capacity = Capacity(pGroup, outer);
    // A full list fails with -1 when bGrow is 0; otherwise it grows by kContourRecordGrowth
    // records, so a capacity of 1024 becomes 2048.
    if (count >= capacity) {
        if (bGrow == 0) {
            if (outer)
                MDBG(LF_LV_MODULE, "", nullptr, "[%s:%d] Warning! #3145 Buffer is full.\n",
                     kContourUnit, __LINE__);
            else
                MDBG(LF_LV_MODULE, "", nullptr, "[%s:%d] Warning! #3146 Buffer is full.\n",
                     kContourUnit, __LINE__);
            return -1;
        }
        const int64_t grown = int64_t{capacity} + kContourRecordGrowth;
        // The sum is checked in 64 bits against INT32_MAX because the capacity is stored as
        // int32_t.
        CONTOURINFO* bigger = grown <= INT32_MAX ? ContourArray<CONTOURINFO>(grown) : nullptr;
        if (bigger == nullptr) {
            LogContourAllocationFailure(__LINE__);
            return ERR_LOWMEMORY;
        }
        if (count > 0)
            std::memcpy(bigger, list, static_cast<size_t>(count) * sizeof *list);
        FreeMemory(list);
        list = bigger;
        capacity = static_cast<int32_t>(grown);
    }
    CONTOURINFO& r = list[count];
    r.Kind = outer ? SC_KIND_OUTER : SC_KIND_INNER;
    // The record keeps pPoints itself, not a copy; GroupSink::Grow rebases these pointers when it
    // moves the group's point array.
    r.Points = pPoints;
    r.PointCount = lPointCount;
    r.MinX = lMinX;
    r.MaxX = lMaxX;
    r.MinY = lMinY;
    r.MaxY = lMaxY;
    // The centre is the floor of the midpoint and the box is inclusive: MinX 3 and MaxX 8 give
    // CenterX 5 and Width 6.
    r.CenterX = (lMinX + lMaxX) >> 1;
    r.CenterY = (lMinY + lMaxY) >> 1;
    r.Width = lMaxX - lMinX + 1;
    r.Height = lMaxY - lMinY + 1;
    r.NestedOuter = nullptr;
    r.NestedOuterCount = 0;
    r.NestedInner = nullptr;
    r.NestedInnerCount = 0;
    ++count;
    // Claims the points just traced, so the next trace writes behind them.
    pGroup->PointCount += lPointCount;
    return 0;
}

// Fills the gap with the last record and shortens the list, so record order changes. pRecord, when
// given, picks the record, otherwise lIndex; when neither names a record before the last, the last
// one is dropped. PointCount stays as it is.
int SCDeleteContour(uint8_t bKind, int32_t lIndex, CONTOURINFO* pRecord, CONTOURGROUP* pGroup)
{
    const bool outer = bKind == SC_KIND_OUTER;
    CONTOURINFO* list = List(pGroup, outer);
    int32_t& count = Count(pGroup, outer);
    if (count <= 0)
        return 0;
    --count;
    CONTOURINFO* gap = pRecord;
    if (gap == nullptr && lIndex >= 0 && lIndex < count)
        gap = &list[lIndex];
    // No copy when the gap is the last slot, which is already outside the shortened list.
    if (gap != nullptr && gap != &list[count])
        *gap = list[count];
    return 0;
}

int SCContourStorageInfo(const CONTOURGROUP* pGroup, char* pText, int32_t lLength)
{
    // A length below 1 leaves pText untouched and is returned as is.
    if (lLength < 1)
        return lLength;
    char report[kReportSize] = "";
    // Each size in KB is a capacity times the store's own element size, over 1024: 1024 outer
    // records show as 60 KB.
    Append(report, sizeof report, "Outer contour size/capacity: %d / %d (%d KB)\n",
           pGroup->OuterCount, pGroup->OuterCapacity,
           static_cast<int>(pGroup->OuterCapacity * kReportRecordBytes / 1024));
    Append(report, sizeof report, "Inner contour size/capacity: %d / %d (%d KB)\n",
           pGroup->InnerCount, pGroup->InnerCapacity,
           static_cast<int>(pGroup->InnerCapacity * kReportRecordBytes / 1024));
    Append(report, sizeof report, "Point buffer size/capacity: %d / %d (%d KB)\n",
           pGroup->PointCount, pGroup->PointCapacity,
           static_cast<int>(pGroup->PointCapacity * kReportPointBytes / 1024));
    const int64_t total =
        (pGroup->PointCapacity * kReportPointBytes + pGroup->NestingCapacity * kReportNestingBytes +
         (int64_t{pGroup->InnerCapacity} + pGroup->OuterCapacity) * kReportRecordBytes) /
        1024;
    Append(report, sizeof report, "Total structure capacity: %d KB", static_cast<int>(total));
    // Copies the report with its terminator when it fits, else the first lLength bytes with the
    // last one set to the terminator. The return value is lLength, not the text length.
    const size_t n = std::min(std::strlen(report) + 1, static_cast<size_t>(lLength));
    std::memcpy(pText, report, n);
    pText[lLength - 1] = '\0';
    return lLength;
}

void SCPlotContour(uint8_t* pImage, int32_t lWidth, int32_t /*lHeight*/, const CONTOURGROUP* pGroup,
                   uint8_t bOuterRed, uint8_t bOuterGreen, uint8_t bOuterBlue, uint8_t bInnerRed,
                   uint8_t bInnerGreen, uint8_t bInnerBlue)
{
    const int64_t rowBytes = int64_t{lWidth} * 3;
    // Inner contours are painted first, so outer colours win where both reach a pixel.
    PlotList(pImage, rowBytes, pGroup->Inner, pGroup->InnerCount, bInnerRed, bInnerGreen,
             bInnerBlue);
    PlotList(pImage, rowBytes, pGroup->Outer, pGroup->OuterCount, bOuterRed, bOuterGreen,
             bOuterBlue);
}

}  // extern "C"
