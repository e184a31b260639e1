// The erasers on edge maps full of edge points, held inside a sentinel
// margin: what they clear follows the lines' geometry, and nothing outside
// the map is ever written.
#include "CropTestSupport.h"
#include "crop/strip/CdcEdgeErase.h"
#include "crop/strip/CdcEdges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr uint8_t kPoint = 0xFF;
constexpr uint8_t kSentinel = 0xEE;
constexpr int kMargin = kCdcEdgeMargin;

// A width x height map of edge points at the centre of a block with a
// sentinel margin all round.
struct Map {
    int width, height, step;
    std::vector<uint8_t> block;

    Map(int width_, int height_)
        : width(width_), height(height_), step(width_ + 2 * kMargin),
          block(static_cast<size_t>(step) * (height_ + 2 * kMargin), kSentinel)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                At(x, y) = kPoint;
    }
    uint8_t* Origin() { return &block[static_cast<size_t>(kMargin) * step + kMargin]; }
    uint8_t& At(int x, int y)
    {
        return block[static_cast<size_t>(y + kMargin) * step + x + kMargin];
    }
    bool Cleared(int x, int y) { return At(x, y) == 0; }
    void ClearAll()
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                At(x, y) = 0;
    }
    bool MarginIntact() const
    {
        for (int y = 0; y < height + 2 * kMargin; ++y)
            for (int x = 0; x < step; ++x) {
                const bool inside =
                    y >= kMargin && y < height + kMargin && x >= kMargin && x < width + kMargin;
                if (!inside && block[static_cast<size_t>(y) * step + x] != kSentinel)
                    return false;
            }
        return true;
    }
    // Cleared rows at the top of a column.
    int ClearedFromTop(int x)
    {
        int y = 0;
        while (y < height && Cleared(x, y))
            ++y;
        return y;
    }
};

}  // namespace

// a = trunc(100 x 0.33) = 33: the line lies at row 43, the limit at 45.
TEST(CdcRemoveLastEdgeBottom, NearlyLevelLinesClearWholeRows)
{
    for (double angle : {0.5, -0.5, 0.0}) {
        SCOPED_TRACE(angle);
        Map m(60, 80);
        cdcRemoveLastEdgeBottom(m.Origin(), m.width, m.height, m.step, 100, angle, 10, 12, 0.33);
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < m.width; ++x)
                ASSERT_EQ(m.Cleared(x, y), y <= 42) << x << "," << y;
        EXPECT_TRUE(m.MarginIntact());
    }
    // The bottom limit yR + a wins when it lies above the line.
    Map m(60, 80);
    cdcRemoveLastEdgeBottom(m.Origin(), m.width, m.height, m.step, 100, 0.0, 20, 2, 0.33);
    EXPECT_EQ(m.ClearedFromTop(5), 35);
}

// Between 1 and 25 degrees every column clears down to the line, which
// falls by tan(angle) a column from row yL + a at column 0.
TEST(CdcRemoveLastEdgeBottom, SlantedLinesClearDownToTheLine)
{
    for (double angle : {5.0, -5.0, 20.0, -12.0}) {
        SCOPED_TRACE(angle);
        Map m(120, 100);
        cdcRemoveLastEdgeBottom(m.Origin(), m.width, m.height, m.step, 100, angle, 30, 50, 0.33);
        const double slope = -std::tan(angle * M_PI / 180);
        for (int x = 0; x < m.width; ++x) {
            const double line = std::min(std::max(63 + x * slope, 0.0), 83.0);  // limit 50 + 33
            EXPECT_NEAR(m.ClearedFromTop(x), line, 1.0) << x;
            for (int y = m.ClearedFromTop(x); y < m.height; ++y)
                ASSERT_FALSE(m.Cleared(x, y)) << x << "," << y;
        }
        EXPECT_TRUE(m.MarginIntact());
    }
}

// Steep lines and lines above or below the map: only the map is written
// and no row from the limit yR + a on is touched.
TEST(CdcRemoveLastEdgeBottom, AnyLineStaysInsideTheMap)
{
    struct Rows {
        int yL, yR;
    };
    for (double angle : {25.0, -25.0, 40.0, -40.0, 60.0, -60.0, 3.0, -3.0, 0.2}) {
        for (const Rows& r : {Rows{-80, -60}, Rows{10, 12}, Rows{-50, 40}, Rows{60, 30},
                              Rows{90, 130}, Rows{300, 400}}) {
            SCOPED_TRACE(testing::Message() << angle << " degrees, rows " << r.yL << ", " << r.yR);
            Map m(70, 90);
            cdcRemoveLastEdgeBottom(m.Origin(), m.width, m.height, m.step, 100, angle, r.yL, r.yR,
                                    0.33);
            EXPECT_TRUE(m.MarginIntact());
            for (int y = std::max(r.yR + 33, 0); y < m.height; ++y)
                for (int x = 0; x < m.width; ++x)
                    ASSERT_FALSE(m.Cleared(x, y)) << x << "," << y;
        }
    }
    // A steep descending line clears the full rows above its start first.
    Map m(70, 90);
    cdcRemoveLastEdgeBottom(m.Origin(), m.width, m.height, m.step, 100, -40.0, 5, 40, 0.33);
    for (int x = 0; x < m.width; ++x)
        EXPECT_GE(m.ClearedFromTop(x), 38) << x;
}

TEST(CdcRemoveEdgeSide, ClearsBeyondTheSideLine)
{
    Map level(60, 50);
    cdcRemoveEdgeSide(level.Origin(), level.width, level.height, level.step, 0.0, 20, 30);
    for (int y = 0; y < level.height; ++y)
        for (int x = 0; x < level.width; ++x)
            ASSERT_EQ(level.Cleared(x, y), x >= 20) << x << "," << y;
    EXPECT_TRUE(level.MarginIntact());

    // 10 degrees through (30, 40): the line is at column 30 in row 40 and
    // at 30 - 40 tan(10) = 22.9 in row 0; the columns left of it clear.
    Map slanted(60, 50);
    cdcRemoveEdgeSide(slanted.Origin(), slanted.width, slanted.height, slanted.step, 10.0, 30, 40);
    EXPECT_TRUE(slanted.Cleared(29, 40));
    EXPECT_FALSE(slanted.Cleared(30, 40));
    EXPECT_TRUE(slanted.Cleared(22, 0));
    EXPECT_FALSE(slanted.Cleared(23, 0));
    for (int y = 0; y < slanted.height; ++y) {
        const double line = 30 + (y - 40) * std::tan(10 * M_PI / 180);
        int cleared = 0;
        while (cleared < slanted.width && slanted.Cleared(cleared, y))
            ++cleared;
        EXPECT_NEAR(cleared, line, 1.0) << y;
    }

    // Lines far outside the map.
    for (double angle : {-40.0, 40.0, -5.0, 5.0}) {
        for (int column : {-500, 500}) {
            Map m(60, 50);
            cdcRemoveEdgeSide(m.Origin(), m.width, m.height, m.step, angle, column, 25);
            EXPECT_TRUE(m.MarginIntact()) << angle << " " << column;
        }
    }
}

TEST(CdcSeekAndRemoveEdgeBottom, NothingHappensWhenTheBandFillsTheSearch)
{
    Map m(48, 100);
    cdcSeekAndRemoveEdgeBottom(m.Origin(), m.width, m.height, m.step, 0.0, 24, 50, 30, 12, 30, 0,
                               4);
    cdcSeekAndRemoveEdgeBottom(m.Origin(), m.width, m.height, m.step, 0.0, 24, 50, 30, 12, 31, 0,
                               4);
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            ASSERT_FALSE(m.Cleared(x, y));
}

// Rows 70 and below are busy; searching up from the bottom in bands of 5
// rows, the band at rows 65 to 69 is the first quiet one, so the bottom is
// 65 - 8 = 57 and every row below it is cleared.
TEST(CdcSeekAndRemoveEdgeBottom, ClearsBelowTheFirstQuietBand)
{
    Map m(48, 100);
    m.ClearAll();
    for (int y = 70; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            m.At(x, y) = kPoint;
    for (int x = 0; x < m.width; x += 5) {
        m.At(x, 20) = kPoint;  // document edge points above the bottom
        m.At(x, 57) = kPoint;
        m.At(x, 58) = kPoint;
    }
    cdcSeekAndRemoveEdgeBottom(m.Origin(), m.width, m.height, m.step, 0.0, 24, 90, 60, 12, 5, 0, 4);
    for (int x = 0; x < m.width; ++x) {
        EXPECT_EQ(m.At(x, 20), x % 5 == 0 ? kPoint : 0);
        EXPECT_EQ(m.At(x, 57), x % 5 == 0 ? kPoint : 0);
        for (int y = 58; y < m.height; ++y)
            ASSERT_TRUE(m.Cleared(x, y)) << x << "," << y;
    }
    EXPECT_TRUE(m.MarginIntact());

    // Busy everywhere: the default bottom row stays.
    Map busy(48, 100);
    cdcSeekAndRemoveEdgeBottom(busy.Origin(), busy.width, busy.height, busy.step, 0.0, 24, 90, 30,
                               12, 5, 0, 4);
    for (int x = 0; x < busy.width; ++x)
        EXPECT_EQ(busy.ClearedFromTop(x), 0) << x;
    EXPECT_FALSE(busy.Cleared(10, 90));
    EXPECT_TRUE(busy.Cleared(10, 91));

    // Slanted lines, also through pivots outside the map, stay inside it.
    for (double angle : {-40.0, -25.0, 25.0, 40.0})
        for (int pivot : {-300, 24, 300}) {
            Map s(48, 100);
            cdcSeekAndRemoveEdgeBottom(s.Origin(), s.width, s.height, s.step, angle, pivot, 60, 60,
                                       12, 5, 0, 4);
            EXPECT_TRUE(s.MarginIntact()) << angle << " " << pivot;
        }
}
