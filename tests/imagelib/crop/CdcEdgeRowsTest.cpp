// The top and bottom searches' rows as bits, against the edge map read
// position by position: the newest row, the union of the ring and each
// column's age, for turns that keep runs long, short and one column wide,
// both directions, rows leaving the map and a search that starts afresh.
#include "crop/border/CdcEdgeRows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// 150 columns: two whole words and a part; the map block ends with the
// last row, so that a read past it is seen under ASan.
constexpr int32_t kMapWidth = 150, kMapHeight = 60;
constexpr uint32_t kEdgeBits = 0xC0;

std::vector<uint8_t> DrawEdgeRowsMap()
{
    std::mt19937 rng(11);
    // Mostly empty; some edge bytes, and some bytes the mask leaves out.
    const uint8_t values[] = {0, 0, 0, 0, 0, 0, 0x40, 0x80, 0xC0, 0x08};
    std::vector<uint8_t> map(static_cast<size_t>(kMapWidth) * kMapHeight);
    for (uint8_t& v : map)
        v = values[rng() % 10];
    return map;
}

struct EdgeRowsCase {
    double tangent;
    int direction;
    int32_t depth;
};

}  // namespace

TEST(CdcEdgeRows, RowsUnionAndAgesMatchTheMap)
{
    const std::vector<uint8_t> bytes = DrawEdgeRowsMap();
    const CdcEdgeMapView map{bytes.data(), kMapWidth, kMapHeight, kMapWidth};
    const EdgeRowsCase cases[] = {{0.0, 1, 8},   {0.0, -1, 8},  {0.17, 1, 3},  {-0.17, -1, 3},
                                  {0.3, -1, 1},  {-0.45, 1, 5}, {1.7, 1, 4},   {-1.7, -1, 4},
                                  {0.05, 1, 64}, {0.05, -1, 2}, {0.023, 1, 3}, {-0.031, -1, 6},
                                  {0.09, 1, 2}};
    for (const EdgeRowsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "tangent " << c.tangent << " direction " << c.direction
                                        << " depth " << c.depth);
        std::vector<int32_t> offsets(kMapWidth);
        const int32_t slope = cdcFixedSlope(c.tangent, 12);
        for (int32_t i = 0; i < kMapWidth; ++i)
            offsets[i] = cdcFixedOffset(i - kMapWidth / 2, slope, 12);
        std::vector<uint64_t> block(CdcEdgeRows::BlockWords(kMapWidth, c.depth));
        CdcEdgeRows rows(map, kEdgeBits, offsets.data(), c.direction, c.depth, block.data());
        ASSERT_EQ(rows.WordCount(), 3);

        // Rows from beyond one end of the map to beyond the other, then a
        // jump that starts the ring afresh, and on from there.
        std::vector<int64_t> order;
        const int64_t start = c.direction > 0 ? -90 : kMapHeight + 90;
        for (int32_t n = 0; n < 130; ++n)
            order.push_back(start + int64_t{c.direction} * 2 * n);
        for (int32_t n = 0; n < 200; ++n)
            order.push_back(start + int64_t{c.direction} * n);
        for (int32_t n = 0; n < 12; ++n)
            order.push_back(kMapHeight / 2 + int64_t{c.direction} * n);

        for (const int64_t r : order) {
            rows.Push(r);
            for (int32_t i = 0; i < kMapWidth; ++i) {
                int32_t age = -1;
                for (int32_t a = c.depth - 1; a >= 0; --a)
                    if (map.Edge(i, r - int64_t{c.direction} * a + offsets[i], kEdgeBits))
                        age = a;
                const uint64_t bit = uint64_t{1} << (i & 63);
                const bool newest = (rows.Newest()[i >> 6] & bit) != 0;
                const bool listed = (rows.Union()[i >> 6] & bit) != 0;
                ASSERT_EQ(newest, map.Edge(i, r + offsets[i], kEdgeBits))
                    << "row " << r << " column " << i;
                ASSERT_EQ(listed, age >= 0) << "row " << r << " column " << i;
                ASSERT_EQ(rows.Age(i), age) << "row " << r << " column " << i;
            }
            // No bit beyond the last column.
            ASSERT_EQ(rows.Union()[2] >> (kMapWidth - 128), 0u);
        }
    }
}
