// The end flags that the decomposition gives its slanted strokes, on
// characters drawn from 3-pixel bars and diagonals (n = 3, so an end's
// window reaches 4 pixels up and down, 8 forward at a start and 12 back at
// an end). The connection analysis marks the ink it looks at in a scratch
// of its own: the image, spare bytes past each row included, is never
// written, and the layout of the rows does not change a stroke.
#include "orientation/strokes/AOstroke.h"

#include "DecomposedStrokes.h"
#include "StrokeImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

using aotest::StrokeImage;

constexpr int32_t kFlagSide = 30;

// A picture drawn onto an image of any stride and pad.
using Drawing = std::function<void(StrokeImage&)>;

// A bar on rows 5..7, columns 5..24, and a diagonal 3 wide hanging from
// its middle down to the left: row r (8..22) inked at columns 23 - r to
// 25 - r.
void BarWithHangingDiagonal(StrokeImage& image)
{
    image.Fill(5, 5, 7, 24, aotest::kInk);
    for (int32_t r = 8; r <= 22; ++r)
        image.Fill(r, 23 - r, r, 25 - r, aotest::kInk);
}

// A bar in columns 5..7, rows 5..24, and a diagonal 3 wide falling left
// onto its right side: row r (3..17) inked at columns 25 - r to 27 - r.
void DiagonalOntoUpright(StrokeImage& image)
{
    image.Fill(5, 5, 24, 7, aotest::kInk);
    for (int32_t r = 3; r <= 17; ++r)
        image.Fill(r, 25 - r, r, 27 - r, aotest::kInk);
}

// The first picture mirrored left to right: a right-falling diagonal.
void BarWithHangingRightFalling(StrokeImage& image)
{
    image.Fill(5, 5, 7, 24, aotest::kInk);
    for (int32_t r = 8; r <= 22; ++r)
        image.Fill(r, r + 4, r, r + 6, aotest::kInk);
}

// A bar, a stem from its middle and a diagonal beside the stem.
void BarStemAndDiagonal(StrokeImage& image)
{
    image.Fill(5, 5, 7, 24, aotest::kInk);
    image.Fill(8, 14, 24, 16, aotest::kInk);
    for (int32_t r = 8; r <= 22; ++r)
        image.Fill(r, 21 - r, r, 23 - r, aotest::kInk);
}

// The bars of the decomposition's own pictures.
void VerticalBar(StrokeImage& image)
{
    image.Fill(5, 5, 24, 7, aotest::kInk);
}
void HorizontalBar(StrokeImage& image)
{
    image.Fill(5, 5, 7, 24, aotest::kInk);
}
void DiagonalBar(StrokeImage& image)
{
    for (int32_t r = 2; r <= 21; ++r)
        image.Fill(r, 27 - r, r, 29 - r, aotest::kInk);
}
void MirroredDiagonalBar(StrokeImage& image)
{
    for (int32_t r = 2; r <= 21; ++r)
        image.Fill(r, r, r, r + 2, aotest::kInk);
}

StrokeImage Draw(const Drawing& draw, int32_t stride, uint8_t pad)
{
    StrokeImage image(kFlagSide, kFlagSide, aotest::kPaper, stride, pad);
    draw(image);
    return image;
}

// Two characters whose first pass finds one straight stroke, stroke 0, and
// whose second pass runs down the diagonal's two upper-left edges,
// strokes 1 and 2.
TEST(SlantEndFlags, DecomposedCharacters)
{
    const struct {
        const char* name;
        Drawing draw;
        uint8_t straightOri;
        std::vector<std::pair<int32_t, int32_t>> straightPoints;
        int startFlags, endFlags;
    } characters[] = {
        // Bar on row 5; strokes 1 and 2 from (9, 14) and (9, 15) down to
        // (21, 2) and (21, 3). Both starts climb to (8, 15), under the bar,
        // seen through rows 4..12 and columns 11..23: the ink reaches the
        // window's left, right and bottom sides and stops at row 5 above.
        // The strongest horizontal run is the bar's 19 on row 5 (its
        // rising runs are at most 2 off the diagonal's lines and 17 on
        // them); the bar's middle point (5, 15) lies in the end's column,
        // so it is the left candidate, on that run: 0x10. Mirrored to
        // column 15 + 12 = 27, past the bar: no 0x01. No vertical stroke.
        // Both ends come down to (22, 3), where the diagonal's runs of 17
        // beat every straight run: nothing.
        {"diagonal hanging from a bar", BarWithHangingDiagonal, AO_ORI_HORIZONTAL,
         aotest::Line(5, 5, 0, 1, 20), AO_JOIN_LEFT, 0},
        // Upright in column 5, rows 5..24 (middle (15, 5)); strokes 1 and 2
        // from (3, 22) and (3, 23). Their starts run right along row 3 to
        // (3, 24), where only the diagonal's runs count: nothing. Both
        // ends come to (17, 10), the diagonal's last row, seen through rows
        // 13..21 and columns 0..14. The ink reaches the window's top,
        // bottom and right and stops at the upright's left side (column
        // 5). The strongest horizontal run is row 17's 5 (upright and
        // diagonal side by side), not above the strokes' 13 and 12 rows;
        // the strongest vertical run the upright's 19 in column 5. The
        // upright's middle row 15 is above row 17, it lies left of the end
        // as a last end needs, vmax = 19 > 17, and it starts above the
        // strokes' quarter point (row 6): the upper candidate, on the
        // strongest run: 0x04.
        {"diagonal ending on an upright", DiagonalOntoUpright, AO_ORI_VERTICAL,
         aotest::Line(5, 5, 1, 0, 20), 0, AO_JOIN_ABOVE},
    };
    auto d = std::make_unique<aotest::Decomposition>();  // one buffer, cleared for each run
    for (const auto& c : characters) {
        SCOPED_TRACE(c.name);
        StrokeImage image = Draw(c.draw, 0, aotest::kPaper);
        aotest::DecomposeInto(*d, image, 3);
        ASSERT_EQ(d->count, 3);
        EXPECT_EQ((*d)[0].ori, c.straightOri);
        EXPECT_EQ(aotest::PointsOf((*d)[0]), c.straightPoints);
        for (int32_t id = 1; id <= 2; ++id) {
            SCOPED_TRACE(::testing::Message() << "stroke " << id);
            const AOStroke& s = (*d)[id];
            ASSERT_EQ(s.ori, AO_ORI_LEFT_FALLING);
            EXPECT_EQ(int(s.startConnect), c.startFlags);
            EXPECT_EQ(int(s.endConnect), c.endFlags);
        }
    }
}

// The records a decomposition stores and its word, as bytes.
struct Outcome {
    int32_t count = 0;
    std::vector<uint8_t> strokes, word;
    bool someFlags = false;
};

Outcome DecomposeLaidOut(aotest::Decomposition& d, const Drawing& draw, int32_t stride, uint8_t pad)
{
    StrokeImage image = Draw(draw, stride, pad);
    aotest::DecomposeInto(d, image, 3);
    Outcome outcome;
    outcome.count = d.count;
    const auto* strokes = reinterpret_cast<const uint8_t*>(d.strokes.data());
    outcome.strokes.assign(strokes, strokes + sizeof(AOStroke) * size_t(std::max(d.count, 0)));
    const auto* word = reinterpret_cast<const uint8_t*>(&d.word);
    outcome.word.assign(word, word + sizeof(AOWord));
    for (int32_t id = 0; id < d.count; ++id)
        outcome.someFlags = outcome.someFlags || d[id].startConnect != 0 || d[id].endConnect != 0;
    return outcome;
}

// Each character laid out with rows as far apart as their width (no spare
// bytes) and with stride 2 x width + 1, the spare bytes holding 0x5A:
// Decompose checks that the image, spare bytes included, is not written;
// both layouts give the same records and word.
TEST(SlantEndFlags, RowLayoutChangesNothing)
{
    const struct {
        const char* name;
        Drawing draw;
    } characters[] = {
        {"diagonal hanging from a bar", BarWithHangingDiagonal},
        {"diagonal ending on an upright", DiagonalOntoUpright},
        {"right-falling hanging from a bar", BarWithHangingRightFalling},
        {"bar, stem and diagonal", BarStemAndDiagonal},
        {"vertical bar", VerticalBar},
        {"horizontal bar", HorizontalBar},
        {"diagonal bar", DiagonalBar},
        {"mirrored diagonal bar", MirroredDiagonalBar},
    };
    bool someFlags = false;
    auto d = std::make_unique<aotest::Decomposition>();  // one buffer, cleared for each run
    for (const auto& c : characters) {
        SCOPED_TRACE(c.name);
        const Outcome tight = DecomposeLaidOut(*d, c.draw, 0, aotest::kPaper);
        const Outcome spare = DecomposeLaidOut(*d, c.draw, 2 * kFlagSide + 1, 0x5A);
        EXPECT_GE(tight.count, 1);
        EXPECT_EQ(tight.count, spare.count);
        EXPECT_TRUE(tight.strokes == spare.strokes);
        EXPECT_TRUE(tight.word == spare.word);
        someFlags = someFlags || tight.someFlags;
    }
    EXPECT_TRUE(someFlags) << "the characters must give some end flags";
}

}  // namespace
