// ChainKit - character chains for the orientation tests: outlines given as
// corner lists, joined into closed unit-step chains on the character
// square, turned, reversed and started anywhere; the six template outlines
// the table holds point for point; a font-position
// table of the test's own and a walk through one of its sets.
#pragma once

#include "orientation/recognition/AOContourPositionRecognition.h"

#include "frame/Public.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace aotest {

struct Corner {
    int32_t x;
    int32_t y;
};

using Outline = std::vector<Corner>;

struct Chain {
    std::vector<int32_t> x;
    std::vector<int32_t> y;
    int32_t size() const { return static_cast<int32_t>(x.size()); }
    void Add(int32_t px, int32_t py)
    {
        x.push_back(px);
        y.push_back(py);
    }
};

// Joins the corners in order, and the last back to the first: from each
// corner d = max(|dx|, |dy|) samples (first + s * dx / d, first + s * dy / d),
// s = 0..d-1, divisions truncating toward zero.
inline Chain JoinChain(const Outline& corners)
{
    Chain chain;
    const size_t n = corners.size();
    for (size_t i = 0; i < n; ++i) {
        const Corner a = corners[i], b = corners[(i + 1) % n];
        const int32_t dx = b.x - a.x, dy = b.y - a.y;
        const int32_t d = std::max(std::abs(dx), std::abs(dy));
        for (int32_t s = 0; s < d; ++s)
            chain.Add(a.x + s * dx / d, a.y + s * dy / d);
    }
    return chain;
}

// Calls test(start, c) with the chain begun at every sample in turn; c is one
// buffer, rewritten for each start.
template <typename Test>
void ForEachStart(const Chain& chain, Test test)
{
    Chain c = chain;
    for (int32_t start = 0; start < chain.size(); ++start) {
        std::rotate_copy(chain.x.begin(), chain.x.begin() + start, chain.x.end(), c.x.begin());
        std::rotate_copy(chain.y.begin(), chain.y.begin() + start, chain.y.end(), c.y.begin());
        test(start, c);
    }
}

// Turned by 180 degrees about the square: v -> 99 - v.
inline Outline Turned(const Outline& corners)
{
    Outline out;
    for (const Corner& c : corners)
        out.push_back({99 - c.x, 99 - c.y});
    return out;
}

inline Outline Reversed(Outline corners)
{
    std::reverse(corners.begin(), corners.end());
    return corners;
}

// Moved down by dy samples (up for negative dy).
inline Outline Shifted(const Outline& corners, int32_t dy)
{
    Outline out;
    for (const Corner& c : corners)
        out.push_back({c.x, c.y + dy});
    return out;
}

// The fixed template outlines: P0..P19 of six records.
struct ListedTemplate {
    int32_t index;
    const char* name;
    Outline points;
};

inline const std::vector<ListedTemplate>& ListedTemplates()
{
    static const std::vector<ListedTemplate> listed = {
        {0, "NUM_2_ARIAL", {{38, 0},  {66, 1},  {93, 15}, {90, 42}, {66, 60}, {38, 77}, {37, 87},
                            {65, 87}, {93, 87}, {89, 99}, {61, 99}, {33, 99}, {5, 99},  {9, 80},
                            {36, 62}, {64, 46}, {76, 21}, {50, 10}, {23, 19}, {2, 25}}},
        {2, "NUM_4_ARIAL", {{69, 0},  {82, 4},  {82, 21}, {82, 38}, {82, 55}, {92, 63}, {99, 73},
                            {84, 75}, {82, 91}, {73, 99}, {65, 90}, {62, 75}, {45, 75}, {28, 75},
                            {11, 75}, {0, 69},  {9, 54},  {23, 41}, {37, 28}, {51, 15}}},
        {3, "NUM_5_ARIAL", {{18, 0},  {49, 0},  {80, 0},  {80, 11}, {49, 11}, {29, 26}, {42, 33},
                            {73, 34}, {97, 55}, {92, 81}, {63, 97}, {32, 97}, {4, 82},  {18, 72},
                            {44, 88}, {75, 79}, {76, 52}, {47, 42}, {16, 50}, {6, 33}}},
        {11, "NUM_2_MICR", {{4, 0},   {36, 0},  {68, 0},  {99, 2},  {99, 34}, {85, 55}, {53, 55},
                            {26, 64}, {38, 88}, {70, 88}, {99, 94}, {70, 99}, {38, 99}, {6, 99},
                            {0, 70},  {9, 43},  {41, 43}, {73, 40}, {67, 12}, {35, 10}}},
        {29, "ENG_T_ARIAL", {{0, 0},   {19, 0},  {38, 0},  {57, 0},  {76, 0},  {95, 0},  {94, 10},
                             {75, 10}, {56, 11}, {56, 30}, {56, 49}, {56, 68}, {56, 87}, {49, 99},
                             {42, 87}, {42, 68}, {42, 49}, {42, 30}, {42, 11}, {23, 10}}},
        {43, "ENG_a_ARIAL", {{36, 0},  {59, 0},  {82, 6},  {92, 28}, {92, 51}, {92, 74}, {98, 96},
                             {77, 94}, {58, 95}, {35, 99}, {12, 94}, {0, 72},  {11, 50}, {34, 42},
                             {57, 39}, {71, 27}, {52, 13}, {29, 17}, {10, 29}, {9, 13}}},
    };
    return listed;
}

// An upright s traced clockwise from its leftmost top sample: 31 corners,
// 539 samples once joined.
inline Outline UprightS()
{
    return {{45, 0},  {72, 2},  {92, 14}, {97, 24}, {80, 28}, {68, 14}, {45, 12}, {25, 18},
            {22, 28}, {30, 37}, {52, 44}, {78, 52}, {94, 66}, {96, 82}, {85, 95}, {60, 99},
            {30, 98}, {10, 90}, {2, 80},  {20, 75}, {33, 84}, {55, 87}, {74, 80}, {76, 70},
            {62, 62}, {40, 56}, {18, 48}, {6, 36},  {5, 22},  {14, 8},  {28, 2}};
}

using TemplateSet = int32_t[AOCPR_ROWS][AOCPR_POINTS];

inline int32_t Walk(const Chain& chain, const TemplateSet& set)
{
    return AOCPR_RecognizeCharacters(chain.x.data(), chain.y.data(), chain.size(),
                                     set[AOCPR_INNER_X_LOW], set[AOCPR_INNER_X_HIGH],
                                     set[AOCPR_INNER_Y_LOW], set[AOCPR_INNER_Y_HIGH],
                                     set[AOCPR_OUTER_X_LOW], set[AOCPR_OUTER_X_HIGH],
                                     set[AOCPR_OUTER_Y_LOW], set[AOCPR_OUTER_Y_HIGH]);
}

// Starts from which the chain walks through the set.
inline int32_t WalkingStarts(const Chain& chain, const TemplateSet& set)
{
    int32_t walking = 0;
    ForEachStart(chain, [&](int32_t, const Chain& c) { walking += Walk(c, set); });
    return walking;
}

// A table built by the builder for the test alone, freed with it.
class BuiltTable {
public:
    BuiltTable() { status_ = AOCPR_InitFontsPosition(&table_); }
    ~BuiltTable() { FreeMemoryInternal(table_); }
    BuiltTable(const BuiltTable&) = delete;
    BuiltTable& operator=(const BuiltTable&) = delete;

    int32_t status() const { return status_; }
    const AOCPR_FontPosition& operator[](int32_t i) const { return table_[i]; }

private:
    AOCPR_FontPosition* table_ = nullptr;
    int32_t status_ = -1;
};

}  // namespace aotest
