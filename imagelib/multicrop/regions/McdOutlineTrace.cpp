// McdOutlineTrace - finding the document outlines in the mask.
//
//   mcdLeastOutline, mcdTraceLimit   how long an outline must be, may be
//   mcdStartsRegion                  the start rule
//   mcdTraceOutline                  Moore tracing of one outline
//   mcdDiscoverRegions               the row scan and the decision on each trace
//
// The scan goes row by row and starts at most one trace a row, at the
// first pixel of the row meeting the start rule; a document whose top
// shares a row with another's is found from a later row of its left side.
// A trace labels the pixels it reaches first, so a rejected trace can be
// taken back from its point list.
#include "multicrop/regions/McdRegionFinder.h"

#include <cstddef>

namespace {

constexpr int32_t kMcdLooseLeast = 80;
constexpr int32_t kMcdLeastPerDpi = 5;
constexpr int32_t kMcdScaledLeast = 500;
constexpr int32_t kMcdTraceLimitFactor = 12;
constexpr int32_t kMcdStartRun = 3;  // document pixels right of a start, and rows of them below

// The eight neighbours in clockwise order on the page: E, SE, S, SW, W, NW, N, NE.
constexpr int kMcdNeighbours = 8;
constexpr int32_t kMcdStepX[kMcdNeighbours] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int32_t kMcdStepY[kMcdNeighbours] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kMcdWest = 4;
// The neighbour's number by its offset: [dy + 1][dx + 1]; the centre has none.
constexpr int kMcdNeighbourAt[3][3] = {{5, 6, 7}, {4, -1, 0}, {3, 2, 1}};

bool mcdIsObject(const McdTraceMaps& m, int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || x >= m.width || y >= m.height)
        return false;
    return m.mask[static_cast<size_t>(y) * m.width + x] == kMcdObject;
}

uint8_t& mcdLabelAt(const McdTraceMaps& m, int32_t x, int32_t y)
{
    return m.labels[static_cast<size_t>(y) * m.width + x];
}

// Gives every pixel the trace labelled back its kMcdNoOutline and clears
// the point list up to the trace's last move.
void mcdTakeBack(const McdTraceMaps& m, int32_t moves, bool reset)
{
    for (int32_t k = 0; k <= moves; ++k) {
        if (reset && m.points[k] != 0)
            m.labels[m.points[k] - 1] = kMcdNoOutline;
        m.points[k] = 0;
    }
}

}  // namespace

int32_t mcdLeastOutline(bool loose, double ratioX, uint16_t resolutionX)
{
    if (loose)
        return kMcdLooseLeast;
    if (ratioX == 1.0)
        return kMcdLeastPerDpi * resolutionX;
    return kMcdScaledLeast;
}

int32_t mcdTraceLimit(int32_t width, int32_t height)
{
    return kMcdTraceLimitFactor * (width + height);
}

bool mcdStartsRegion(const McdTraceMaps& m, int32_t x, int32_t y)
{
    if (x < 1 || x + kMcdStartRun >= m.width || y + 2 >= m.height)
        return false;
    const uint8_t* row = m.mask + static_cast<size_t>(y) * m.width;
    if (row[x] != kMcdObject || row[x - 1] != 0 || mcdLabelAt(m, x, y) != kMcdNoOutline)
        return false;
    for (int32_t dy = 0; dy <= 2; ++dy)
        for (int32_t dx = 1; dx <= kMcdStartRun; ++dx)
            if (!mcdIsObject(m, x + dx, y + dy))
                return false;
    return true;
}

McdTrace mcdTraceOutline(const McdTraceMaps& m, int32_t x, int32_t y, uint8_t label)
{
    McdTrace t;
    mcdLabelAt(m, x, y) = label;
    m.points[0] = y * m.width + x + 1;
    int32_t cx = x, cy = y;
    int back = kMcdWest;  // the backtrack pixel, as a neighbour of the current one
    while (true) {
        int found = -1;
        for (int i = 0; i < kMcdNeighbours && found < 0; ++i) {
            const int d = (back + i) % kMcdNeighbours;
            if (mcdIsObject(m, cx + kMcdStepX[d], cy + kMcdStepY[d]))
                found = d;
        }
        if (found < 0)
            return t;  // a lone pixel: never a start, whose right neighbours are documents
        // The neighbour examined before the new pixel becomes the backtrack.
        const int before = (found + kMcdNeighbours - 1) % kMcdNeighbours;
        const int32_t bx = cx + kMcdStepX[before], by = cy + kMcdStepY[before];
        cx += kMcdStepX[found];
        cy += kMcdStepY[found];
        back = kMcdNeighbourAt[by - cy + 1][bx - cx + 1];
        ++t.moves;
        uint8_t& l = mcdLabelAt(m, cx, cy);
        if (l == kMcdNoOutline) {
            l = label;
            m.points[t.moves] = cy * m.width + cx + 1;
        }
        if (cx == x && cy == y) {
            t.closed = true;
            return t;
        }
        if (t.moves >= m.traceLimit)
            return t;
    }
}

void mcdDiscoverRegions(const McdTraceMaps& m, int32_t leastMoves, McdStarts& starts,
                        int32_t* count)
{
    if (m.width <= 4)
        return;
    for (int32_t y = 0; y < m.height; ++y)
        for (int32_t x = 1; x <= m.width - 4; ++x) {
            if (*count >= kMcdMaxRegions || !mcdStartsRegion(m, x, y))
                continue;
            const int32_t label = *count + 1;
            const McdTrace t = mcdTraceOutline(m, x, y, static_cast<uint8_t>(label));
            const bool accepted = t.closed && t.moves > leastMoves && t.moves < m.traceLimit;
            if (accepted) {
                starts.x[*count] = x;
                starts.y[*count] = y;
                starts.label[*count] = label;
                ++*count;
            }
            mcdTakeBack(m, t.moves, !accepted);
            break;  // one start a row
        }
}
