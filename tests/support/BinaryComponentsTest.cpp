// The flood fill that stands as ground truth for object extraction, on
// pictures whose sets are counted by eye.
#include "BinaryComponents.h"

#include <gtest/gtest.h>

namespace qtxtest {
namespace {

TEST(BinaryComponents, RingHasOneObjectAndOneHole)
{
    BitPicture ring(6, 5);
    ring.Fill(1, 1, 3, 3);
    ring.bits[2] = 0;  // row 2 byte 0: clear, then set the ring's two sides
    ring.Set(1, 2);
    ring.Set(3, 2);
    const ComponentMap objects = ObjectComponents(ring);
    ASSERT_EQ(objects.components.size(), 1u);
    EXPECT_EQ(objects.components[0].pixels, 8);
    EXPECT_EQ(objects.components[0].minX, 1);
    EXPECT_EQ(objects.components[0].maxY, 3);
    const ComponentMap holes = EnclosedHoles(ring);
    ASSERT_EQ(holes.components.size(), 1u);
    EXPECT_EQ(holes.components[0].pixels, 1);
    EXPECT_EQ(holes.label[2 * 6 + 2], 0);
    EXPECT_EQ(holes.label[0], -1);  // the outside reaches the border
}

TEST(BinaryComponents, DiagonalsJoinObjectsButNotBackground)
{
    // Two diagonal pixels are one object; the background cells either side
    // of a diagonal step stay apart only where object pixels close them in.
    BitPicture p(5, 5);
    p.Set(1, 1);
    p.Set(2, 2);
    EXPECT_EQ(ObjectComponents(p).components.size(), 1u);
    EXPECT_TRUE(EnclosedHoles(p).components.empty());

    // A diamond encloses its centre for 4-connected background.
    BitPicture diamond(5, 5);
    diamond.Set(2, 1);
    diamond.Set(1, 2);
    diamond.Set(3, 2);
    diamond.Set(2, 3);
    EXPECT_EQ(ObjectComponents(diamond).components.size(), 1u);
    ASSERT_EQ(EnclosedHoles(diamond).components.size(), 1u);
    EXPECT_EQ(EnclosedHoles(diamond).components[0].pixels, 1);
}

}  // namespace
}  // namespace qtxtest
