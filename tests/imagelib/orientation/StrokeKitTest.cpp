// The stroke tests' kit: pictures land at the right bytes for any stride,
// and the hand-made side sums give the worked sums of three traces.
#include "HandStrokes.h"
#include "StrokeImages.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using aotest::Pt;

TEST(StrokeKit, PicturesForBothKindsOfImage)
{
    const std::vector<std::string> rows = {"#..", ".#", "..#"};
    const aotest::StrokeImage character = aotest::CharacterPicture(rows, 5);
    EXPECT_EQ(character.width, 3);
    EXPECT_EQ(character.height, 3);
    EXPECT_EQ(character.stride, 5);
    const std::vector<uint8_t> characterBytes = {0,   255, 255, 255, 255, 255, 0,  255,
                                                 255, 255, 255, 255, 0,   255, 255};
    EXPECT_EQ(character.bytes, characterBytes);
    EXPECT_EQ(character.Count(0), 3);

    const aotest::StrokeImage tracer = aotest::TracerPicture(rows);
    const std::vector<uint8_t> tracerBytes = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    EXPECT_EQ(tracer.stride, 3);
    EXPECT_EQ(tracer.bytes, tracerBytes);

    // Paper 128 with a distinct pad, and a filled rectangle clipped at the edge.
    aotest::StrokeImage grey(4, 2, 128, 6, 7);
    grey.Fill(1, 2, 5, 9, 0);
    const std::vector<uint8_t> greyBytes = {128, 128, 128, 128, 7, 7, 128, 128, 0, 0, 7, 7};
    EXPECT_EQ(grey.bytes, greyBytes);
}

TEST(StrokeKit, SideSumsOfSlantedTraces)
{
    struct Case {
        const char* name;
        uint8_t ori;
        std::vector<Pt> points;
        int32_t left9, right9, right0;
    };
    const Case cases[] = {
        {"sag", AO_ORI_LEFT_FALLING, aotest::SagTrace(), 37, 13, 2},
        {"arch", AO_ORI_LEFT_FALLING, aotest::ArchTrace(), 13, 37, 2},
        {"bent", AO_ORI_LEFT_FALLING, aotest::BentTrace(), 37, 23, 2},
        {"mirrored sag", AO_ORI_RIGHT_FALLING, aotest::MirroredSagTrace(), 13, 37, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        aotest::StrokeBuffer buffer(1);
        AOStroke& s = aotest::PlaceStroke(buffer, 0, c.ori, c.points, 1);
        aotest::FillSideSums(s, 10, 10);
        EXPECT_EQ(s.leftArea[9], c.left9);
        EXPECT_EQ(s.rightArea[9], c.right9);
        EXPECT_EQ(s.rightArea[0], c.right0);
    }
    // Along a row the new value is written back over the row's earlier
    // points: the arch's first row ends at 3 on every point.
    aotest::StrokeBuffer buffer(1);
    AOStroke& arch = aotest::PlaceStroke(buffer, 0, AO_ORI_LEFT_FALLING, aotest::ArchTrace(), 1);
    aotest::FillSideSums(arch, 10, 10);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(arch.leftArea[i], 3) << i;
    EXPECT_EQ(arch.leftArea[5], 5);
}

}  // namespace
