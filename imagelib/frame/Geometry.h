// Geometry - pixel positions and regions on a page.
//
//   LFPoint   a column and a row
//   LFRect    a region: left and top inside, right and bottom just past it
//
// Columns grow to the right and rows downwards, from the page's top-left
// pixel. Regions that the library reads as inclusive boxes (left..right,
// top..bottom) come in through LFRect::FromInclusive.
#pragma once

#include <cstdint>

struct LFPoint {
    int32_t x = 0;
    int32_t y = 0;
};

inline bool operator==(LFPoint a, LFPoint b)
{
    return a.x == b.x && a.y == b.y;
}

struct LFRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;   // first column past the region
    int32_t bottom = 0;  // first row past the region

    static LFRect FromInclusive(int32_t left, int32_t top, int32_t lastColumn, int32_t lastRow)
    {
        return {left, top, lastColumn + 1, lastRow + 1};
    }
    int64_t Width() const { return int64_t{right} - left; }
    int64_t Height() const { return int64_t{bottom} - top; }
    bool Empty() const { return Width() <= 0 || Height() <= 0; }
    bool Contains(LFPoint p) const
    {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
};

inline bool operator==(const LFRect& a, const LFRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
