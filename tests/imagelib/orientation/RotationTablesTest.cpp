// The multiplier tables and the two-level sampler on small gray pictures:
// the tables' entries, the threshold's low byte, cells outside the image,
// empty windows, and a turned window checked cell by cell against the
// bilinear blend computed in floating point.
#include "orientation/strokes/Mrotation.h"

#include "frame/CreateBuffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr uint8_t kUnwritten = 0x5A;
constexpr uint32_t kTableGuard = 0xDEADBEEF;

// The tables a caller of the sampler makes: sine and cosine multiples of
// n entries, row offsets of height + 1 entries, weights 129 x 256. The
// vectors are sized exactly, so a read past them shows under ASan.
struct BwTables {
    std::vector<uint32_t> sine, cosine, rows;
    uint32_t** weights = nullptr;

    BwTables(int32_t n, int32_t sineStep, int32_t cosineStep, int32_t width, int32_t height)
        : sine(size_t(n)), cosine(size_t(n)), rows(size_t(height) + 1)
    {
        Build1DMultiplier(sine.data(), n, sineStep);
        Build1DMultiplier(cosine.data(), n, cosineStep);
        Build1DMultiplier(rows.data(), height + 1, width);
        EXPECT_EQ(MULCreate2DimensionBuffer(AO_BW_WEIGHT_ROWS, AO_WEIGHT_COLUMNS, &weights), 1);
        Build2DMultiplier(weights, AO_BW_WEIGHT_ROWS, AO_WEIGHT_COLUMNS);
    }
    ~BwTables() { MULDelete2DimensionBuffer(&weights); }
    BwTables(const BwTables&) = delete;
    BwTables& operator=(const BwTables&) = delete;
};

// A gray picture width x height, rows packed.
struct Gray {
    int32_t width, height;
    std::vector<uint8_t> pixels;
    uint8_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

template <typename F>
Gray Draw(int32_t width, int32_t height, F value)
{
    Gray g{width, height, std::vector<uint8_t>(size_t(width) * size_t(height))};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            g.pixels[size_t(y) * size_t(width) + size_t(x)] = static_cast<uint8_t>(value(x, y));
    return g;
}

// Runs the sampler over the closed window rows 0..rows - 1, columns
// 0..columns - 1 into a destination of the given stride.
std::vector<uint8_t> Sample(const BwTables& t, const Gray& g, int32_t stride, int32_t x0,
                            int32_t y0, int32_t rows, int32_t columns, int32_t threshold)
{
    std::vector<uint8_t> dest(size_t(stride) * size_t(rows), kUnwritten);
    EXPECT_EQ(DeskewBilinearBW(t.sine.data(), t.cosine.data(), t.rows.data(), t.weights,
                               g.pixels.data(), dest.data(), g.width, g.height, stride, y0, x0, 0,
                               rows - 1, 0, columns - 1, threshold),
              0);
    return dest;
}

TEST(RotationTables, OneDimensionalMultiplesWrapInThirtyTwoBits)
{
    struct Case {
        int32_t count, step;
        std::vector<int32_t> expected;  // then guards
    };
    const Case cases[] = {
        {4, -3, {0, -3, -6, -9}},
        {0, 7, {}},
        {-2, 7, {}},
        {5, 1 << 30, {0, 1 << 30, INT32_MIN, -(1 << 30), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " step " << c.step);
        std::vector<uint32_t> table(c.expected.size() + 2, kTableGuard);
        Build1DMultiplier(table.data(), c.count, c.step);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(static_cast<int32_t>(table[i]), c.expected[i]) << "entry " << i;
        for (size_t i = c.expected.size(); i < table.size(); ++i)
            EXPECT_EQ(table[i], kTableGuard) << "entry " << i;
    }
    Build1DMultiplier(nullptr, 4, 3);  // no table: nothing to write
}

TEST(RotationTables, TwoDimensionalProducts)
{
    uint32_t** table = nullptr;
    ASSERT_EQ(MULCreate2DimensionBuffer(3, 4, &table), 1);
    Build2DMultiplier(table, 3, 4);
    for (uint32_t j = 0; j < 3; ++j)
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(table[j][i], i * j) << "[" << j << "][" << i << "]";
    MULDelete2DimensionBuffer(&table);

    // No rows or no columns: nothing written.
    for (const auto& shape : {std::pair<int32_t, int32_t>{0, 4}, {3, 0}, {-1, 4}, {3, -1}}) {
        std::vector<uint32_t> cells(12, kTableGuard);
        uint32_t* rows[3] = {&cells[0], &cells[4], &cells[8]};
        Build2DMultiplier(rows, shape.first, shape.second);
        for (uint32_t cell : cells)
            EXPECT_EQ(cell, kTableGuard) << shape.first << " x " << shape.second;
    }
    // No buffer, or a missing row among those asked for: nothing written.
    Build2DMultiplier(nullptr, 3, 4);
    std::vector<uint32_t> cells(12, kTableGuard);
    uint32_t* rows[3] = {&cells[0], &cells[4], nullptr};
    Build2DMultiplier(rows, 3, 4);
    EXPECT_EQ(cells, std::vector<uint32_t>(12, kTableGuard));
}

// A uniform picture blends to its own level at every fraction, so each
// cell is ink or paper by the threshold's low byte alone; the stride
// leaves the bytes beyond each row's window alone.
TEST(RotationSamplerBW, UniformPictureAgainstThresholdLowByte)
{
    struct Case {
        uint8_t level;
        int32_t threshold;
        uint8_t cell;
    };
    const Case cases[] = {
        {127, 128, AO_BW_INK},   {128, 128, AO_BW_PAPER}, {127, 384, AO_BW_INK},
        {128, 384, AO_BW_PAPER}, {0, 256, AO_BW_PAPER},   {254, -1, AO_BW_INK},
        {255, -1, AO_BW_PAPER},
    };
    // Angle 0 as the stroke path builds it (sine step 0, cosine step 128),
    // and steps of about 17 degrees that give every cell a fraction.
    struct Steps {
        int32_t sine, cosine, y0;
    };
    const Steps angles[] = {{0, 128, 0}, {37, 122, 1}};
    constexpr int32_t kRows = 3, kColumns = 4, kStride = 6;
    for (const Steps& a : angles)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "steps " << a.sine << "/" << a.cosine << " level "
                                            << int(c.level) << " threshold " << c.threshold);
            const Gray g = Draw(7, 5, [&](int32_t, int32_t) { return c.level; });
            BwTables t(kColumns, a.sine, a.cosine, g.width, g.height);
            const std::vector<uint8_t> dest =
                Sample(t, g, kStride, 0, a.y0, kRows, kColumns, c.threshold);
            for (int32_t i = 0; i < kRows; ++i)
                for (int32_t j = 0; j < kStride; ++j)
                    EXPECT_EQ(dest[size_t(i * kStride + j)], j < kColumns ? c.cell : kUnwritten)
                        << "cell " << i << "," << j;
        }
}

// At angle 0 a cell reads its pixel whole; a pixel on the last row or
// column, or left of the image, is never the upper left of a sample.
TEST(RotationSamplerBW, LastRowAndColumnAreOutside)
{
    const Gray g = Draw(5, 4, [](int32_t x, int32_t y) { return (x + y) % 2 ? 200 : 40; });
    BwTables t(6, 0, 128, g.width, g.height);
    constexpr int32_t kX0 = -1;
    const std::vector<uint8_t> dest = Sample(t, g, 6, kX0, 0, 4, 6, 128);
    for (int32_t i = 0; i < 4; ++i)
        for (int32_t j = 0; j < 6; ++j) {
            const int32_t x = kX0 + j, y = i;
            const uint8_t expected = x < 0 || x >= g.width - 1 || y >= g.height - 1 ? AO_BW_OUTSIDE
                                     : g.at(x, y) < 128                             ? AO_BW_INK
                                                                                    : AO_BW_PAPER;
            EXPECT_EQ(dest[size_t(i * 6 + j)], expected) << "cell " << i << "," << j;
        }
}

TEST(RotationSamplerBW, EmptyWindowWritesNothing)
{
    struct Case {
        int32_t firstRow, lastRow, firstColumn, lastColumn;
    };
    const Case cases[] = {{3, 2, 0, 3}, {0, 3, 2, 1}, {0, INT32_MIN, 0, 3}};
    const Gray g = Draw(6, 6, [](int32_t, int32_t) { return 0; });
    BwTables t(4, 0, 128, g.width, g.height);
    for (const Case& c : cases) {
        std::vector<uint8_t> dest(16, kUnwritten);
        EXPECT_EQ(DeskewBilinearBW(t.sine.data(), t.cosine.data(), t.rows.data(), t.weights,
                                   g.pixels.data(), dest.data(), g.width, g.height, 4, 0, 0,
                                   c.firstRow, c.lastRow, c.firstColumn, c.lastColumn, 128),
                  0);
        EXPECT_EQ(dest, std::vector<uint8_t>(16, kUnwritten))
            << "rows " << c.firstRow << ".." << c.lastRow << " columns " << c.firstColumn << ".."
            << c.lastColumn;
    }
}

// A missing table, picture or destination, and a stride below the window's
// row (or a negative one), are refused before a cell is written.
TEST(RotationSamplerBW, MissingArgumentsAndShortStridesAreRefused)
{
    const Gray g = Draw(6, 6, [](int32_t, int32_t) { return 0; });
    BwTables t(4, 0, 128, g.width, g.height);
    std::vector<uint8_t> dest(16, kUnwritten);
    const auto run = [&](int32_t missing, int32_t stride) {
        const auto keep = [&](auto* p, int32_t k) { return missing == k ? nullptr : p; };
        return DeskewBilinearBW(keep(t.sine.data(), 0), keep(t.cosine.data(), 1),
                                keep(t.rows.data(), 2), keep(t.weights, 3),
                                keep(g.pixels.data(), 4), keep(dest.data(), 5), g.width, g.height,
                                stride, 0, 0, 0, 3, 0, 3, 128);
    };
    for (int32_t missing = 0; missing < 6; ++missing)
        EXPECT_EQ(run(missing, 4), AO_ROTATION_BAD_ARGUMENT) << "argument " << missing;
    for (const int32_t stride : {3, 0, -4})
        EXPECT_EQ(run(-1, stride), AO_ROTATION_BAD_ARGUMENT) << "stride " << stride;
    EXPECT_EQ(dest, std::vector<uint8_t>(16, kUnwritten));
    EXPECT_EQ(run(-1, 4), 0);
    EXPECT_EQ(dest, std::vector<uint8_t>(16, AO_BW_INK));
}

// Cell (i, j) shows the picture at column x0 + (i s + j c) / 128 and row
// y0 + (i c - j s) / 128, blended bilinearly and truncated. The blend is
// computed here in floating point (exact for these fractions); sweeping
// the threshold over every level pins each cell's blend to the unit.
TEST(RotationSamplerBW, TurnedWindowMatchesBilinearBlend)
{
    constexpr int32_t kSine = 37, kCosine = 122;  // 128 sin and cos of 17 degrees, truncated
    constexpr int32_t kX0 = -2, kY0 = 1, kCells = 10;
    const Gray g =
        Draw(16, 12, [](int32_t x, int32_t y) { return (x * 23 + y * 41 + x * y * 3) % 256; });
    BwTables t(kCells, kSine, kCosine, g.width, g.height);

    int inside = 0;
    std::vector<double> blend(kCells * kCells, -1.0);  // -1 outside
    for (int32_t i = 0; i < kCells; ++i)
        for (int32_t j = 0; j < kCells; ++j) {
            const double column = kX0 + (i * kSine + j * kCosine) / 128.0;
            const double row = kY0 + (i * kCosine - j * kSine) / 128.0;
            const double c = std::floor(column), r = std::floor(row);
            if (c < 0 || r < 0 || c >= g.width - 1 || r >= g.height - 1)
                continue;
            const double fx = column - c, fy = row - r;
            const auto x = int32_t(c), y = int32_t(r);
            const double top = (1 - fx) * g.at(x, y) + fx * g.at(x + 1, y);
            const double bottom = (1 - fx) * g.at(x, y + 1) + fx * g.at(x + 1, y + 1);
            blend[size_t(i * kCells + j)] = std::floor((1 - fy) * top + fy * bottom);
            ++inside;
        }
    ASSERT_GT(inside, 40);
    ASSERT_LT(inside, kCells * kCells);

    for (int32_t threshold = 0; threshold < 256; ++threshold) {
        const std::vector<uint8_t> dest = Sample(t, g, kCells, kX0, kY0, kCells, kCells, threshold);
        for (size_t k = 0; k < dest.size(); ++k) {
            const uint8_t expected = blend[k] < 0           ? AO_BW_OUTSIDE
                                     : blend[k] < threshold ? AO_BW_INK
                                                            : AO_BW_PAPER;
            ASSERT_EQ(dest[k], expected)
                << "cell " << k / kCells << "," << k % kCells << " threshold " << threshold;
        }
    }
}

}  // namespace
