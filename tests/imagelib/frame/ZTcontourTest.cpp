// Object extraction: exact records of small shapes, a flood-fill oracle on
// seeded random pictures and on every 4 x 4 picture, the growth of the
// record arrays, and failed allocations at every step of a scan.
#include "AllocatorHooks.h"

#include "frame/ZTcontour.h"

#include "BinaryComponents.h"
#include "FixtureRandom.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using qtxtest::BitPicture;
using Points = std::vector<std::pair<int32_t, int32_t>>;

// One extraction; the arrays go back through ZTFreeObject.
struct Extraction {
    int result = 0;
    ZTObject* objects = nullptr;
    ZTObject* holes = nullptr;
    int32_t objectCount = -1, largestObject = -1, holeCount = -1, largestHole = -1;

    explicit Extraction(const BitPicture& p) : Extraction(p.bits.data(), p.bytesPerLine, p.height)
    {}
    Extraction(const uint8_t* image, int bytesPerLine, int height)
    {
        result = ZTCreateObject(image, bytesPerLine, height, &objects, &objectCount, &largestObject,
                                &holes, &holeCount, &largestHole);
    }
    ~Extraction()
    {
        ZTFreeObject(objects, objectCount);
        ZTFreeObject(holes, holeCount);
    }
    Extraction(const Extraction&) = delete;
    Extraction& operator=(const Extraction&) = delete;
};

Points PointsOf(const ZTObject& r)
{
    Points points;
    for (int32_t i = 0; i < r.lPointCount; ++i)
        points.emplace_back(r.plX[i], r.plY[i]);
    return points;
}

struct Box {
    int32_t minX, minY, maxX, maxY;
};

void ExpectBox(const ZTObject& r, const Box& b, const std::string& what)
{
    EXPECT_EQ(r.lMinX, b.minX) << what;
    EXPECT_EQ(r.lMinY, b.minY) << what;
    EXPECT_EQ(r.lMaxX, b.maxX) << what;
    EXPECT_EQ(r.lMaxY, b.maxY) << what;
    EXPECT_EQ(r.lWidth, b.maxX + 1 - b.minX) << what;
    EXPECT_EQ(r.lHeight, b.maxY + 1 - b.minY) << what;
}

BitPicture Ring3x3()
{
    BitPicture p(8, 3);
    p.Fill(0, 0, 2, 0).Fill(0, 2, 2, 2);
    p.Set(0, 1);
    p.Set(2, 1);
    return p;
}

TEST(ZTCreateObject, SmallShapesGiveTheirExactBoundaries)
{
    const Points square = {{2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}, {1, 0}, {2, 0}, {2, 1}};
    struct Case {
        const char* what;
        std::function<BitPicture()> draw;
        Points outer;
        Box box;
    };
    const std::vector<Case> cases = {
        {"two pixels one above the other",
         [] {
             BitPicture p(8, 4);
             p.Fill(3, 1, 3, 2);
             return p;
         },
         {{3, 2}, {3, 1}},
         {3, 1, 3, 2}},
        {"solid 3 x 3 block",
         [] {
             BitPicture p(8, 3);
             p.Fill(0, 0, 2, 2);
             return p;
         },
         square,
         {0, 0, 2, 2}},
        {"4-pixel line",
         [] {
             BitPicture p(8, 1);
             p.Fill(0, 0, 3, 0);
             return p;
         },
         {{3, 0}, {2, 0}, {1, 0}, {0, 0}, {1, 0}, {2, 0}},
         {0, 0, 3, 0}},
    };
    for (const Case& c : cases) {
        Extraction e(c.draw());
        ASSERT_EQ(e.result, ZT_OK) << c.what;
        ASSERT_EQ(e.objectCount, 1) << c.what;
        EXPECT_EQ(e.holeCount, 0) << c.what;
        EXPECT_EQ(e.objects[0].lKind, ZT_OBJECT_OUTER) << c.what;
        EXPECT_EQ(PointsOf(e.objects[0]), c.outer) << c.what;
        ExpectBox(e.objects[0], c.box, c.what);
    }
}

TEST(ZTCreateObject, RingGivesItsOutlineAndOneHole)
{
    Extraction e(Ring3x3());
    ASSERT_EQ(e.result, ZT_OK);
    ASSERT_EQ(e.objectCount, 1);
    ASSERT_EQ(e.holeCount, 1);
    EXPECT_EQ(PointsOf(e.objects[0]),
              (Points{{2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}, {1, 0}, {2, 0}, {2, 1}}));
    EXPECT_EQ(e.holes[0].lKind, ZT_OBJECT_HOLE);
    EXPECT_EQ(PointsOf(e.holes[0]), (Points{{1, 2}, {2, 1}, {1, 0}, {0, 1}}));
    ExpectBox(e.holes[0], {0, 0, 2, 2}, "hole");
}

TEST(ZTCreateObject, LonePixelsAndEmptyImagesGiveNoRecord)
{
    BitPicture lone(8, 3);
    lone.Set(4, 1);
    BitPicture diagonal(8, 2);
    diagonal.Set(0, 0);
    diagonal.Set(1, 1);
    struct Case {
        const char* what;
        BitPicture picture;
        int32_t objects;
    };
    const Case cases[] = {
        {"isolated pixel", lone, 0},
        {"empty", BitPicture(16, 4), 0},
        {"diagonal pair is one object", diagonal, 1},
    };
    for (const Case& c : cases) {
        Extraction e(c.picture);
        ASSERT_EQ(e.result, ZT_OK) << c.what;
        EXPECT_EQ(e.objectCount, c.objects) << c.what;
        EXPECT_EQ(e.holeCount, 0) << c.what;
        EXPECT_EQ(e.largestObject, 0) << c.what;
        EXPECT_EQ(e.largestHole, 0) << c.what;
        EXPECT_NE(e.objects, nullptr) << c.what;
        EXPECT_NE(e.holes, nullptr) << c.what;
    }
}

TEST(ZTCreateObject, NoRowsOrNoBytesGiveEmptyArrays)
{
    const uint8_t byte = 0xFF;
    const std::pair<int, int> sizes[] = {{1, 0}, {0, 1}, {-3, 2}, {1, -1}};
    for (const auto& [bytesPerLine, height] : sizes) {
        Extraction e(&byte, bytesPerLine, height);
        ASSERT_EQ(e.result, ZT_OK) << bytesPerLine << "x" << height;
        EXPECT_EQ(e.objectCount, 0);
        EXPECT_EQ(e.holeCount, 0);
        EXPECT_EQ(e.largestObject, 0);
        EXPECT_EQ(e.largestHole, 0);
        ASSERT_NE(e.objects, nullptr);
        EXPECT_EQ(e.objects[299].lPointCount, 0);  // 300 zeroed records
    }
}

TEST(ZTCreateObject, LargestRecordIsTheFirstOfTheLargestBoxes)
{
    // Boxes 1 x 2, 2 x 2, 2 x 2 close in this order: the second is largest.
    BitPicture p(16, 3);
    p.Fill(0, 0, 0, 1).Fill(3, 0, 4, 1).Fill(7, 0, 8, 1);
    Extraction e(p);
    ASSERT_EQ(e.objectCount, 3);
    EXPECT_EQ(e.largestObject, 1);
}

TEST(ZTCreateObject, ThreeHundredAndOneObjectsGrowTheArray)
{
    // Vertical dominoes every other column, bands three rows apart; each
    // closes at its lower pixel, so the records come in raster order.
    const int kObjects = 301, kPerBand = 32;
    BitPicture p(64, 3 * (kObjects / kPerBand + 1));
    std::vector<Box> boxes;
    for (int i = 0; i < kObjects; ++i) {
        const int x = 2 * (i % kPerBand), y = 3 * (i / kPerBand);
        p.Fill(x, y, x, y + 1);
        boxes.push_back({x, y, x, y + 1});
    }
    Extraction e(p);
    ASSERT_EQ(e.result, ZT_OK);
    ASSERT_EQ(e.objectCount, kObjects);
    for (int i = 0; i < kObjects; ++i) {
        ExpectBox(e.objects[i], boxes[i], "record " + std::to_string(i));
        EXPECT_EQ(PointsOf(e.objects[i]),
                  (Points{{boxes[i].minX, boxes[i].maxY}, {boxes[i].minX, boxes[i].minY}}))
            << i;
    }
    EXPECT_EQ(e.largestObject, 0);
}

// Checks one extraction against the flood fill: every 8-connected set of
// two or more pixels has exactly one object record with its box, every
// enclosed 4-connected background set exactly one hole record whose box
// encloses it, and every boundary point is a set pixel of one object.
void ExpectMatchesFloodFill(const BitPicture& p, const std::string& what)
{
    const qtxtest::ComponentMap objects = qtxtest::ObjectComponents(p);
    const qtxtest::ComponentMap holes = qtxtest::EnclosedHoles(p);
    Extraction e(p);
    ASSERT_EQ(e.result, ZT_OK) << what;

    // The one object set a record's points all lie on.
    const auto ownerOf = [&](const ZTObject& r) {
        int owner = -2;
        for (int32_t i = 0; i < r.lPointCount; ++i) {
            const int x = r.plX[i], y = r.plY[i];
            if (x < 0 || y < 0 || x >= p.width || y >= p.height || !p.Get(x, y))
                return -1;
            const int label = objects.label[size_t(y) * p.width + x];
            if (owner != -2 && label != owner)
                return -1;
            owner = label;
        }
        return owner;
    };

    std::vector<int> recordsOf(objects.components.size(), 0);
    for (int32_t i = 0; i < e.objectCount; ++i) {
        const ZTObject& r = e.objects[i];
        const int owner = ownerOf(r);
        ASSERT_GE(owner, 0) << what << ": object " << i << " leaves its set";
        const qtxtest::Component& c = objects.components[owner];
        ExpectBox(r, {c.minX, c.minY, c.maxX, c.maxY}, what);
        ++recordsOf[owner];
    }
    for (size_t c = 0; c < objects.components.size(); ++c)
        EXPECT_EQ(recordsOf[c], objects.components[c].pixels >= 2 ? 1 : 0)
            << what << ": object set " << c;

    // Each hole record bounds holes next to its points inside its box;
    // records and holes must pair off one to one.
    ASSERT_EQ(e.holeCount, int32_t(holes.components.size())) << what;
    std::vector<std::vector<int>> candidates(e.holeCount);
    for (int32_t i = 0; i < e.holeCount; ++i) {
        const ZTObject& r = e.holes[i];
        ASSERT_GE(ownerOf(r), 0) << what << ": hole " << i << " leaves its object";
        for (int32_t k = 0; k < r.lPointCount; ++k)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int x = r.plX[k] + dx, y = r.plY[k] + dy;
                    if (x < 0 || y < 0 || x >= p.width || y >= p.height)
                        continue;
                    const int h = holes.label[size_t(y) * p.width + x];
                    if (h < 0)
                        continue;
                    const qtxtest::Component& c = holes.components[h];
                    if (c.minX > r.lMinX && c.maxX < r.lMaxX && c.minY > r.lMinY &&
                        c.maxY < r.lMaxY &&
                        std::find(candidates[i].begin(), candidates[i].end(), h) ==
                            candidates[i].end())
                        candidates[i].push_back(h);
                }
    }
    // Augmenting paths; triedBy[h] marks the record whose search saw h.
    std::vector<int> holeTakenBy(holes.components.size(), -1);
    std::vector<int> triedBy(holes.components.size(), -1);
    std::function<bool(int, int)> pair = [&](int r, int search) {
        for (int h : candidates[r]) {
            if (triedBy[h] == search)
                continue;
            triedBy[h] = search;
            if (holeTakenBy[h] < 0 || pair(holeTakenBy[h], search)) {
                holeTakenBy[h] = r;
                return true;
            }
        }
        return false;
    };
    for (int32_t r = 0; r < e.holeCount; ++r)
        EXPECT_TRUE(pair(r, r)) << what << ": hole record " << r << " bounds no hole";
}

TEST(ZTCreateObject, RandomPicturesMatchTheFloodFill)
{
    qtxtest::FixtureRandom random(0x51A7);
    for (int i = 0; i < 150; ++i) {
        const int w = random.Uniform(20, 64), h = random.Uniform(20, 48);
        const int density = random.Uniform(20, 60);
        const uint64_t seed = random.Next();
        ExpectMatchesFloodFill(qtxtest::RandomBitPicture(w, h, density, seed),
                               "picture " + std::to_string(i) + " " + std::to_string(w) + "x" +
                                   std::to_string(h) + " at " + std::to_string(density) + "%");
        if (HasFatalFailure())
            return;
    }
}

TEST(ZTCreateObject, EveryFourByFourPictureMatchesTheFloodFill)
{
    // The 65536 patterns side by side, 4096 to a picture, one blank row and
    // column apart: a blank line parts 8-connected objects, and background
    // reaching a tile's edge joins the outside, as at an image border.
    const int kPitch = 5, kTiles = 64, kPerPicture = kTiles * kTiles;
    for (int first = 0; first < (1 << 16); first += kPerPicture) {
        BitPicture p(kTiles * kPitch, kTiles * kPitch);
        for (int tile = 0; tile < kPerPicture; ++tile)
            for (int k = 0; k < 16; ++k)
                if ((first + tile) >> k & 1)
                    p.Set(tile % kTiles * kPitch + k % 4, tile / kTiles * kPitch + k / 4);
        ExpectMatchesFloodFill(p, "4 x 4 patterns from " + std::to_string(first));
    }
}

class ZTCreateObjectMemory : public FailingAllocator {
protected:
    // Extracts p with allocation k failing, for each k from `from` to `to`;
    // each must fail whole: nothing written, nothing left.
    void ExpectEachFailureLeavesNothing(const BitPicture& p, int from, int to)
    {
        for (int k = from; k <= to; ++k) {
            FailAllocation(k);
            Extraction e(p);
            EXPECT_EQ(e.result, ZT_NO_MEMORY) << k;
            EXPECT_EQ(e.objects, nullptr) << k;
            EXPECT_EQ(e.holes, nullptr) << k;
            EXPECT_EQ(e.objectCount, -1) << k;
            EXPECT_EQ(e.largestHole, -1) << k;
            EXPECT_EQ(LiveBlocks(), 0u) << k;
            if (HasFailure())
                return;
        }
    }
};

TEST_F(ZTCreateObjectMemory, EveryFailedAllocationLeavesNothing)
{
    // Long boundaries (the point buffers grow) and rings with holes.
    BitPicture p(64, 12);
    p.Fill(0, 0, 63, 1).Fill(0, 0, 1, 9).Fill(62, 0, 63, 9).Fill(0, 8, 63, 9);
    for (int x = 4; x < 60; x += 6) {
        p.Fill(x, 3, x + 3, 6);
        p.bits[size_t(4) * p.bytesPerLine + size_t(x + 1) / 8] &= uint8_t(~(0x80 >> ((x + 1) % 8)));
    }
    int total = 0;
    {
        Extraction e(p);
        ASSERT_EQ(e.result, ZT_OK);
        ASSERT_GT(e.holeCount, 0);
        total = Allocations();
    }
    ASSERT_EQ(LiveBlocks(), 0u);
    ExpectEachFailureLeavesNothing(p, 1, total);
}

TEST_F(ZTCreateObjectMemory, FailedArrayGrowthLeavesNothing)
{
    // The 301st domino closes last: the array's growth and that record's
    // point arrays are among the last allocations of the scan.
    BitPicture p(64, 30);
    for (int i = 0; i < 301; ++i)
        p.Fill(i % 32 * 2, i / 32 * 3, i % 32 * 2, i / 32 * 3 + 1);
    int total = 0;
    {
        Extraction e(p);
        ASSERT_EQ(e.objectCount, 301);
        total = Allocations();
    }
    ExpectEachFailureLeavesNothing(p, total - 9, total);
}

}  // namespace
