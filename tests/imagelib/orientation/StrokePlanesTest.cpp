// The decomposition's planes on a 4 x 4 picture whose edge maps and run
// values are worked out by hand below, and the take-over of run values
// along a line whose walks the stride cuts short.
#include "orientation/strokes/AOstrokeDecompose.h"

#include "StrokeImages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using aotest::StrokeImage;

struct PlaneRun {
    std::vector<uint8_t> work;
    AoDecomposition d;

    explicit PlaneRun(StrokeImage& image)
        : work(size_t(AO_PLANE_COUNT) * size_t(image.height) * size_t(image.stride), 0x5A)
    {
        d.image = image.data();
        d.work = work.data();
        d.width = image.width;
        d.height = image.height;
        d.stride = image.stride;
        aoBuildStrokePlanes(d);
    }

    // The plane over the image's pixels, a row a string: 'E' for an edge
    // (255), '.' for 0, else the run value as a digit.
    std::vector<std::string> Rows(AoPlane plane) const
    {
        std::vector<std::string> rows;
        for (int32_t x = 0; x < d.height; ++x) {
            std::string row;
            for (int32_t y = 0; y < d.width; ++y) {
                const uint8_t v = d.Cell(plane, x, y);
                row += v == AO_EDGE ? 'E' : v == 0 ? '.' : v < 10 ? char('0' + v) : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }
};

// Ink at (0,0) (0,1) (0,3) / (1,0) (1,2) (1,3) / (2,1) (2,2) / (3,0) (3,1).
// In column 0 the diagonal maps look straight down or up, in row 0 the
// upper-left map looks left (0 at the first pixel), and below the last row
// lies background. A run value counts the further ink on its line: the
// rising line (0,3) (1,2) (2,1) (3,0) gives 3 to each of its pixels.
TEST(StrokePlanes, EdgeMapsAndRunValues)
{
    StrokeImage image = aotest::CharacterPicture({"##.#", "#.##", ".##.", "##.."}, 6);
    const PlaneRun run(image);
    const struct {
        AoPlane plane;
        std::vector<std::string> rows;
    } expected[] = {
        {AO_PLANE_LEFT_EDGE, {"...E", "..E.", ".E..", "...."}},
        {AO_PLANE_TOP_EDGE, {"....", "..E.", ".E..", "E..."}},
        {AO_PLANE_BOTTOM_EDGE, {".E..", "E..E", "..E.", "EE.."}},
        {AO_PLANE_LOWER_LEFT, {"....", "E...", "....", "EE.."}},
        {AO_PLANE_UPPER_LEFT, {"...E", "...E", "..E.", "EE.."}},
        {AO_PLANE_HORIZONTAL_RUNS, {"11..", "..11", ".11.", "11.."}},
        {AO_PLANE_VERTICAL_RUNS, {"1..1", "1.11", ".11.", ".1.."}},
        {AO_PLANE_RISING_RUNS, {".1.3", "1.32", ".32.", "32.."}},
        {AO_PLANE_FALLING_RUNS, {".1..", "1.1.", ".1..", "...."}},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(::testing::Message() << "plane " << int(e.plane));
        EXPECT_EQ(run.Rows(e.plane), e.rows);
    }
    // The run planes are cleared whole, the bytes past each row's width too.
    for (AoPlane plane : {AO_PLANE_HORIZONTAL_RUNS, AO_PLANE_VERTICAL_RUNS, AO_PLANE_RISING_RUNS,
                          AO_PLANE_FALLING_RUNS})
        for (int32_t x = 0; x < image.height; ++x)
            for (int32_t y = image.width; y < image.stride; ++y)
                EXPECT_EQ(run.d.Cell(plane, x, y), 0) << "plane " << int(plane) << " row " << x;
}

// A column of five ink pixels in an image one pixel wide: the top pixel
// walks down at most stride (1) steps and finds one further pixel; every
// pixel below takes that value over from the one above and walks nothing.
TEST(StrokePlanes, RunValuesTakenOverAlongTheLine)
{
    StrokeImage image = aotest::CharacterPicture({"#", "#", "#", "#", "#"});
    const PlaneRun run(image);
    EXPECT_EQ(run.Rows(AO_PLANE_VERTICAL_RUNS),
              (std::vector<std::string>{"1", "1", "1", "1", "1"}));
    EXPECT_EQ(run.Rows(AO_PLANE_HORIZONTAL_RUNS),
              (std::vector<std::string>{".", ".", ".", ".", "."}));
}

}  // namespace
