// PhrCircleTemplate - ring and disc templates of one radius, built once per
// page for the row length of the working images, and reading them around
// a centre.
//
//   PHRCircleTemplate                     the content of one template
//   PhrMakeAngleTable                     the truncated cosine and sine table
//   PhrBuildCircleTemplate / PhrReleaseCircleTemplate   one radius
//   PhrBuildCircleTemplates / PhrReleaseCircleTemplates the 45-entry array
//   PhrTemplateOf                         the template of a radius, or an empty one
//   PhrInnerRadius                        d(r), the radius that examines a ring's interior
//   PhrRingSum, PhrDiscSum                map sums over template points
//
// Method: ring point m lies at m degrees, (r x C[m]) >> 10 and
// (r x T[m]) >> 10 with C and T the cosine and sine times 1024 truncated
// toward zero; the shifts are arithmetic, so negative coordinates round
// down. Rows grow downwards, so points 180..359 form the upper half and
// 90..269 the left half. The disc lists every (dx, dy) with
// dx^2 + dy^2 < r^2, row by row. Offsets are y x w + x for the row length
// w the template was built for; a centre whose ring lies inside the image
// is read by offsets, any other point by point with the points outside
// counting 0 (the counts stay the template's).
#pragma once

#include <cstdint>

inline constexpr int32_t kPhrRingPoints = 360;
inline constexpr int32_t kPhrTemplateCount = 45;        // indexed by radius 0..44
inline constexpr int32_t kPhrFirstTemplateRadius = 10;  // 0..9 stay empty

struct PHRPoint {
    int32_t x;
    int32_t y;
};

// Arrays on the library's allocator; an empty template has none.
struct PHRCircleTemplate {
    int32_t* ringOffsets;  // ringCount values y x w + x
    PHRPoint* ringPoints;  // point m at m degrees
    int32_t ringCount;     // 360
    int32_t* discOffsets;  // discCount values dy x w + dx
    PHRPoint* discPoints;  // dx^2 + dy^2 < r^2, dy ascending, then dx
    int32_t discCount;
};

struct PhrAngleTable {
    int32_t cosine[kPhrRingPoints];  // trunc(cos(k degrees) x 1024)
    int32_t sine[kPhrRingPoints];    // trunc(sin(k degrees) x 1024)
};

PhrAngleTable PhrMakeAngleTable();

// Builds the template of radius (>= 0) for images rowLength pixels wide
// into *tpl. 0, or ERR_LOWMEMORY with *tpl empty.
int PhrBuildCircleTemplate(PHRCircleTemplate* tpl, int32_t radius, int32_t rowLength,
                           const PhrAngleTable& angles);
// Releases the arrays and leaves *tpl empty.
void PhrReleaseCircleTemplate(PHRCircleTemplate* tpl);

// Entries 0..9 empty, 10..44 built, their arrays in one block that
// PhrReleaseCircleTemplates frees (never an entry alone). 0, or
// ERR_LOWMEMORY with every entry empty.
int PhrBuildCircleTemplates(PHRCircleTemplate templates[kPhrTemplateCount], int32_t rowLength);
void PhrReleaseCircleTemplates(PHRCircleTemplate templates[kPhrTemplateCount]);

// The template of a radius; a radius outside 10..44 (or a null array)
// gives an empty template.
const PHRCircleTemplate& PhrTemplateOf(const PHRCircleTemplate* templates, int32_t radius);

// ((r - 1) x 95 - 1) / 100: 95 % of r - 1, one less when r - 1 is a
// multiple of 20.
inline int32_t PhrInnerRadius(int32_t r)
{
    return ((r - 1) * 95 - 1) / 100;
}

// Whether the ring of radius r around (x, y) lies inside a w x h image.
inline bool PhrRingInside(int32_t r, int32_t x, int32_t y, int32_t w, int32_t h)
{
    return r <= x && x <= w - r - 1 && r <= y && y <= h - r - 1;
}

// Sum of the map values at ring points first, first + step, ... up to
// last (inclusive) of the template of radius r around (x, y).
int32_t PhrRingSum(const PHRCircleTemplate* templates, int32_t r, int32_t first, int32_t last,
                   int32_t step, const uint8_t* map, int32_t w, int32_t h, int32_t x, int32_t y);
// Sum of the map values over the disc of the template of radius r.
int32_t PhrDiscSum(const PHRCircleTemplate* templates, int32_t r, const uint8_t* map, int32_t w,
                   int32_t h, int32_t x, int32_t y);
