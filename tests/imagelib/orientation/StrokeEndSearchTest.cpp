// The boundary point and window of each end of a slanted stroke: on the
// strokes of the two diagonal bars, and on hand-made strokes over small
// pictures (the stroke's stop point stands at index pointCount).
#include "orientation/strokes/AOstrokeDecompose.h"

#include "DecomposedStrokes.h"
#include "HandStrokes.h"
#include "StrokeImages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using aotest::Pt;
using aotest::StrokeImage;

struct Expected {
    bool inside;
    int32_t row, column;
    int32_t firstRow, firstColumn, rowOffset, columnOffset;
};

void ExpectEnd(const AoSlantEnd& end, const Expected& e)
{
    EXPECT_EQ(end.inside, e.inside);
    EXPECT_EQ(end.row, e.row);
    EXPECT_EQ(end.column, e.column);
    if (!e.inside)
        return;
    EXPECT_EQ(end.firstRow, e.firstRow);
    EXPECT_EQ(end.firstColumn, e.firstColumn);
    EXPECT_EQ(end.rowOffset, e.rowOffset);
    EXPECT_EQ(end.columnOffset, e.columnOffset);
}

AoDecomposition Geometry(StrokeImage& image, int32_t n)
{
    AoDecomposition d;
    d.image = image.data();
    d.width = image.width;
    d.height = image.height;
    d.stride = image.stride;
    d.n = n;
    return d;
}

// n = 3 (reach 4). Left-falling stroke 0 of the bar, (2, 25) to (20, 7),
// stopped at (21, 6): its start walks right along row 2 to (2, 27), the
// window rows -2..6 and columns 23..35 clipped to the image; its end walks
// right along row 21 to (21, 8) and can go no lower, window rows 17..25
// and columns -4..12. Right-falling stroke 0 of the mirrored bar, (2, 2)
// to (21, 22), stopped at (21, 23): neither end can move; columns -2..10
// at the start, 11..27 at the end.
TEST(StrokeEndSearch, EndsOfTheDiagonalBars)
{
    const struct {
        const char* name;
        bool mirrored;
        AoSlantEndSide side;
        Expected expected;
    } cases[] = {
        {"left-falling start", false, AoSlantEndSide::Start, {true, 2, 27, 0, 23, 6, 6}},
        {"left-falling end", false, AoSlantEndSide::Last, {true, 21, 8, 17, 0, 8, 12}},
        {"right-falling start", true, AoSlantEndSide::Start, {true, 2, 2, 0, 0, 6, 10}},
        {"right-falling end", true, AoSlantEndSide::Last, {true, 21, 23, 17, 11, 8, 16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StrokeImage image = aotest::DiagonalBarImage(aotest::kPaper, c.mirrored);
        auto decomposed = aotest::Decompose(image, 3);
        ASSERT_GE(decomposed->count, 1);
        ExpectEnd(aoFindSlantEnd(Geometry(image, 3), (*decomposed)[0], c.side), c.expected);
    }
}

// n = 1 (reach 2). Each picture carries its stroke's points; the stop
// point is the last one listed.
TEST(StrokeEndSearch, WalksOnSmallPictures)
{
    const struct {
        const char* name;
        std::vector<std::string> picture;
        uint8_t ori;
        std::vector<Pt> points;  // kept points, then the stop point
        AoSlantEndSide side;
        Expected expected;
    } cases[] = {
        // Row 4 runs right past the first point's column 6: back to (4, 4).
        {"left-falling end falls back",
         {"", "", "......#", ".....#", "....######"},
         AO_ORI_LEFT_FALLING,
         {{2, 6}, {3, 5}, {4, 4}},
         AoSlantEndSide::Last,
         {true, 4, 4, 2, 0, 4, 6}},
        // Row 4 ends at the first column 6; then down-left to (5, 5),
        // whose own pixel below is background.
        {"left-falling end goes right, then down-left",
         {"", "", "......#", ".....#", "....###", ".....#"},
         AO_ORI_LEFT_FALLING,
         {{2, 6}, {3, 5}, {4, 4}},
         AoSlantEndSide::Last,
         {true, 5, 5, 3, 0, 4, 7}},
        // Up-right to (0, 6): row 0, not analysed.
        {"left-falling start reaches row 0",
         {"......#", ".....#", "....#"},
         AO_ORI_LEFT_FALLING,
         {{1, 5}, {2, 4}},
         AoSlantEndSide::Start,
         {false, 0, 6, 0, 0, 0, 0}},
        // Left along row 3 while the pixel below each step is background.
        {"right-falling start goes left",
         {"", "", "", "...###", "......#"},
         AO_ORI_RIGHT_FALLING,
         {{3, 5}, {4, 6}},
         AoSlantEndSide::Start,
         {true, 3, 3, 1, 1, 4, 6}},
        // Ink below (3, 3) stops the walk at (3, 4).
        {"right-falling start stops over ink",
         {"", "", "", "...###", "...#..#"},
         AO_ORI_RIGHT_FALLING,
         {{3, 5}, {4, 6}},
         AoSlantEndSide::Start,
         {true, 3, 4, 1, 2, 4, 6}},
        // Column 5 rises to row 1, above the first row 3: back to (5, 5).
        {"right-falling end falls back",
         {"", ".....#", ".....#", "...#.#", "....##", ".....#"},
         AO_ORI_RIGHT_FALLING,
         {{3, 3}, {4, 4}, {5, 5}},
         AoSlantEndSide::Last,
         {true, 5, 5, 3, 0, 4, 7}},
        // Column 5 rises to row 3, the first row; then down-right to
        // (4, 6) and right to (4, 7).
        {"right-falling end climbs, then runs down and right",
         {"", "", "", "...#.#", "....####", ".....#"},
         AO_ORI_RIGHT_FALLING,
         {{3, 3}, {4, 4}, {5, 5}},
         AoSlantEndSide::Last,
         {true, 4, 7, 2, 1, 4, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StrokeImage image = aotest::CharacterPicture(c.picture);
        // Pictures are padded to 12 x 12 so that windows clip on one side only.
        StrokeImage padded(12, 12, aotest::kPaper);
        for (int32_t x = 0; x < image.height; ++x)
            for (int32_t y = 0; y < image.width; ++y)
                padded.At(x, y) = image.At(x, y);
        aotest::StrokeBuffer buffer(1);
        AOStroke& s = aotest::PlaceStroke(buffer, 0, c.ori, c.points, 1);
        s.pointCount = int32_t(c.points.size()) - 1;
        ExpectEnd(aoFindSlantEnd(Geometry(padded, 1), s, c.side), c.expected);
    }
}

}  // namespace
