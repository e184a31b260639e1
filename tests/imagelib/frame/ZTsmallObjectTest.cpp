// Small objects: selection by the size limits, the holes inside each
// object's box (borders included), the 20 hole slots, and blocks left
// behind (none) after a release or a failed allocation.
#include "AllocatorHooks.h"

#include "frame/ZTcontour.h"

#include "BinaryComponents.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Records with boxes and points held by the test.
class Records {
public:
    // A record with the box and one point at each of its corners.
    Records& Add(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY)
    {
        // Each coordinate vector sits in its own heap block held by unique_ptr, so its data()
        // pointer stays valid when coordinates_ grows and moves its elements. The four points go
        // (minX, minY), (maxX, minY), (maxX, maxY), (minX, maxY).
        auto xs =
            std::make_unique<std::vector<int32_t>>(std::vector<int32_t>{minX, maxX, maxX, minX});
        auto ys =
            std::make_unique<std::vector<int32_t>>(std::vector<int32_t>{minY, minY, maxY, maxY});
        ZTObject r{};
        r.lMinX = minX;
        r.lMinY = minY;
        r.lMaxX = maxX;
        r.lMaxY = maxY;
        // Width and height count pixels inclusively, so Add(0, 0, 10, 10) stores 11 by 11.
        r.lWidth = maxX + 1 - minX;
        r.lHeight = maxY + 1 - minY;
        r.lPointCount = 4;
        // These raw pointers point into vectors owned by coordinates_, so a Records must outlive
        // every use of what data() returns.
        r.plX = xs->data();
        r.plY = ys->data();
        records_.push_back(r);
        coordinates_.push_back(std::move(xs));
        coordinates_.push_back(std::move(ys));
        return *this;
    }
    // The pointer can go stale after the next Add, because records_ may reallocate then.
    const ZTObject* data() const { return records_.data(); }
    int size() const { return int(records_.size()); }

private:
    std::vector<ZTObject> records_;
    std::vector<std::unique_ptr<std::vector<int32_t>>> coordinates_;
};

// Returns the bounds as a vector, so a failing EXPECT_EQ prints all four numbers.
std::vector<int32_t> Box(const ZTOutline& o)
{
    return {o.lMinX, o.lMinY, o.lMaxX, o.lMaxY};
}

// out starts null and count starts at -1, so a test can see whether the call wrote them.
class ZTSmallObjects : public FailingAllocator {
protected:
    ZTSmallObject* out = nullptr;
    int32_t count = -1;
};

TEST_F(ZTSmallObjects, SelectsByTheLimitsAndListsTheHolesInside)
{
    Records objects;
    objects
        .Add(0, 0, 10, 10)    // spans 10 x 10: selected
        .Add(20, 0, 31, 5)    // 11 wide: too wide
        .Add(40, 0, 45, 11)   // 11 high: too high
        .Add(50, 0, 60, 10);  // selected
    Records holes;
    holes
        .Add(0, 0, 10, 10)   // the whole box, borders included
        .Add(2, 2, 4, 4)     // inside the first
        .Add(9, 9, 11, 11)   // crosses the first's border: outside
        .Add(52, 1, 53, 9)   // inside the fourth
        .Add(54, 2, 60, 9);  // 6 wide, over the hole width limit
    // Object limits are 10 and 10; hole limits are 5 wide and 10 high. The expected results treat
    // the span maxX - minX as the size: a span of 10 passes a limit of 10 and a span of 11 does
    // not, even though lWidth is 11 for the first box.
    ASSERT_EQ(ZTGetSmallObject(&out, &count, objects.data(), objects.size(), 10, 10, holes.data(),
                               holes.size(), 5, 10),
              ZT_OK);
    // The first and fourth objects are kept, in input order.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(Box(*out[0].pOutline), (std::vector<int32_t>{0, 0, 10, 10}));
    EXPECT_EQ(out[0].pOutline->lPointCount, 4);
    // plPoints holds x, y pairs, so the four corners from Add read 0,0 10,0 10,10 0,10.
    EXPECT_EQ(std::vector<int32_t>(out[0].pOutline->plPoints, out[0].pOutline->plPoints + 8),
              (std::vector<int32_t>{0, 0, 10, 0, 10, 10, 0, 10}));
    // The first hole is 10 wide, over the hole limit of 5: only (2, 2).
    ASSERT_EQ(out[0].lHolesFound, 1);
    ASSERT_EQ(out[0].lHolesStored, 1);
    EXPECT_EQ(Box(*out[0].apHoles[0]), (std::vector<int32_t>{2, 2, 4, 4}));
    // Slots after the stored holes stay null.
    EXPECT_EQ(out[0].apHoles[1], nullptr);
    EXPECT_EQ(Box(*out[1].pOutline), (std::vector<int32_t>{50, 0, 60, 10}));
    ASSERT_EQ(out[1].lHolesStored, 1);
    EXPECT_EQ(Box(*out[1].apHoles[0]), (std::vector<int32_t>{52, 1, 53, 9}));

    // The release writes null back through the pointer and frees every block the call made.
    ZTReleaseSmallObject(&out, count);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(LiveBlocks(), 0u);
}

// A hole whose box is exactly the object's box counts as inside; with hole limits of 10 it also
// passes the size test.
TEST_F(ZTSmallObjects, HoleOnTheBorderCounts)
{
    Records objects;
    objects.Add(0, 0, 10, 10);
    Records holes;
    holes.Add(0, 0, 10, 10);
    ASSERT_EQ(ZTGetSmallObject(&out, &count, objects.data(), 1, 10, 10, holes.data(), 1, 10, 10),
              ZT_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(out[0].lHolesStored, 1);
    ZTReleaseSmallObject(&out, count);
}

// All 21 holes of span 1 lie inside 0..30. lHolesFound counts all 21, but only the first
// ZT_SMALL_OBJECT_HOLE_SLOTS are stored, in input order, so the hole at (20, 20) is dropped.
TEST_F(ZTSmallObjects, TwentyOneHolesFillTwentySlotsInOrder)
{
    Records objects;
    objects.Add(0, 0, 30, 30);
    Records holes;
    for (int i = 0; i < 21; ++i)
        holes.Add(i, i, i + 1, i + 1);
    ASSERT_EQ(ZTGetSmallObject(&out, &count, objects.data(), 1, 30, 30, holes.data(), 21, 5, 5),
              ZT_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(out[0].lHolesFound, 21);
    ASSERT_EQ(out[0].lHolesStored, ZT_SMALL_OBJECT_HOLE_SLOTS);
    for (int i = 0; i < ZT_SMALL_OBJECT_HOLE_SLOTS; ++i)
        EXPECT_EQ(Box(*out[0].apHoles[i]), (std::vector<int32_t>{i, i, i + 1, i + 1})) << i;
    ZTReleaseSmallObject(&out, count);
    EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(ZTSmallObjects, NothingSelectedOrNothingGiven)
{
    Records objects;
    objects.Add(0, 0, 50, 50);
    // out starts as a non-null pointer that is not a valid array, so the test proves the call
    // writes null when the 50 by 50 object fails the limit of 10.
    out = reinterpret_cast<ZTSmallObject*>(&count);
    ASSERT_EQ(ZTGetSmallObject(&out, &count, objects.data(), 1, 10, 10, nullptr, 0, 5, 5), ZT_OK);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(count, 0);
    // A zero object count is refused, even though null holes with a count of 0 are accepted above.
    EXPECT_EQ(ZTGetSmallObject(&out, &count, objects.data(), 0, 10, 10, nullptr, 0, 5, 5),
              ZT_BAD_ARGUMENT);
    EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(ZTSmallObjects, ExtractedRingKeepsItsHole)
{
    qtxtest::BitPicture ring(8, 3);
    ring.Fill(0, 0, 2, 2);
    ring.bits[1] = 0xA0;  // row 1: pixels 0 and 2
    ZTObject* objects = nullptr;
    ZTObject* holes = nullptr;
    int32_t objectCount = 0, holeCount = 0;
    // The object and hole arrays belong to the test and go back through ZTFreeObject. LiveBlocks
    // reaches 0 only after all three releases.
    ASSERT_EQ(ZTCreateObject(ring.bits.data(), ring.bytesPerLine, ring.height, &objects,
                             &objectCount, nullptr, &holes, &holeCount, nullptr),
              ZT_OK);
    ASSERT_EQ(ZTGetSmallObject(&out, &count, objects, objectCount, 4, 4, holes, holeCount, 4, 4),
              ZT_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(out[0].pOutline->lPointCount, 8);
    ASSERT_EQ(out[0].lHolesStored, 1);
    EXPECT_EQ(std::vector<int32_t>(out[0].apHoles[0]->plPoints, out[0].apHoles[0]->plPoints + 8),
              (std::vector<int32_t>{1, 2, 2, 1, 1, 0, 0, 1}));
    ZTReleaseSmallObject(&out, count);
    ZTFreeObject(objects, objectCount);
    ZTFreeObject(holes, holeCount);
    EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(ZTSmallObjects, EveryFailedAllocationLeavesNothing)
{
    Records objects;
    objects.Add(0, 0, 10, 10).Add(20, 0, 30, 10);
    Records holes;
    holes.Add(1, 1, 2, 2).Add(3, 3, 4, 4).Add(21, 1, 22, 2);
    ASSERT_EQ(ZTGetSmallObject(&out, &count, objects.data(), 2, 10, 10, holes.data(), 3, 5, 5),
              ZT_OK);
    ZTReleaseSmallObject(&out, count);
    // total counts the allocations of one full successful call. Each later round fails the k-th
    // allocation, and every round must return ZT_NO_MEMORY, leave out null and leak nothing.
    const int total = Allocations();
    for (int k = 1; k <= total; ++k) {
        FailAllocation(k);
        EXPECT_EQ(ZTGetSmallObject(&out, &count, objects.data(), 2, 10, 10, holes.data(), 3, 5, 5),
                  ZT_NO_MEMORY)
            << k;
        EXPECT_EQ(out, nullptr) << k;
        EXPECT_EQ(LiveBlocks(), 0u) << k;
    }
}

}  // namespace
