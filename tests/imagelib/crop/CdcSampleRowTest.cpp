// The AVX2 sample rows against the scalar reference, byte for byte: grey
// and colour luminance, four neighbours and line pairs, chrominance, and
// colour luminance with its chrominance in one pass; adjacent pairs;
// row lengths around the vector width, odd offsets, reads up to the last
// column, each colour channel alone, and whole samples through
// cdcResizeFromTwoInputs and cdcResizeChrominance with the vector paths on
// and off.
#include "crop/strip/CdcColourTables.h"
#include "crop/strip/CdcResize.h"
#include "crop/strip/CdcSampleRow.h"
#include "crop/strip/CdcVectorChoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace {

bool HasAvx2()
{
    return __builtin_cpu_supports("avx2");
}

struct KindCase {
    CdcSampleKind kind;
    int32_t depth;
    const char* name;
};

constexpr KindCase kKinds[] = {
    {CdcSampleKind::Grey, 1, "grey"},
    {CdcSampleKind::GreyLinePair, 1, "grey line pairs"},
    {CdcSampleKind::Colour, 3, "colour"},
    {CdcSampleKind::ColourLinePair, 3, "colour line pairs"},
    {CdcSampleKind::Chrominance, 3, "chrominance"},
    {CdcSampleKind::ColourWithChrominance, 3, "colour with chrominance"},
    {CdcSampleKind::ColourLinePairWithChrominance, 3, "colour line pairs with chrominance"}};

// The magnitude table Q, exactly its size: a read past it shows under ASan
// on the scalar path.
const std::vector<uint8_t>& Magnitudes()
{
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> q(kCdcChromaTableSize);
        cdcFillChromaMagnitudeTable(q.data());
        return q;
    }();
    return table;
}

// Pixel byte classes: noise, every byte 255, and one colour channel
// sweeping 0..255 with the others 0.
enum class Fill { Noise, White, OnlyR, OnlyG, OnlyB };

std::vector<uint8_t> Line(int32_t bytes, Fill fill, std::mt19937& rng)
{
    // Exactly the readable bytes: a read past them shows under ASan, the
    // vector runs' pixel loads included.
    std::vector<uint8_t> line(static_cast<size_t>(bytes));
    for (int32_t i = 0; i < bytes; ++i) {
        const uint8_t value = static_cast<uint8_t>(rng());
        switch (fill) {
        case Fill::Noise:
            line[i] = value;
            break;
        case Fill::White:
            line[i] = 255;
            break;
        case Fill::OnlyR:
        case Fill::OnlyG:
        case Fill::OnlyB:
            line[i] =
                i % 3 == static_cast<int32_t>(fill) - static_cast<int32_t>(Fill::OnlyR) ? value : 0;
            break;
        }
    }
    return line;
}

// The rows of one job, the chrominance row too (left as filled by the
// kinds without it): the scalar reference alone, or the vector run ended
// by the scalar reference.
struct Rows {
    std::vector<uint8_t> out, chroma;
    int32_t done = 0;
};

Rows RunRow(CdcSampleKind kind, CdcSampleRowJob job, bool vector)
{
    Rows rows{std::vector<uint8_t>(job.count, vector ? 0x5A : 0xA5),
              std::vector<uint8_t>(job.count, 0x33), 0};
    job.out = rows.out.data();
    job.chroma = rows.chroma.data();
    if (vector)
        rows.done = cdcSampleRowAvx2(kind, job);
    cdcSampleRowScalar(kind, job, rows.done);
    return rows;
}

}  // namespace

TEST(CdcSampleRowAvx2, MatchesTheScalarReference)
{
    if (!HasAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 rng(11);
    for (const KindCase& k : kKinds) {
        for (Fill fill : {Fill::Noise, Fill::White, Fill::OnlyR, Fill::OnlyG, Fill::OnlyB}) {
            if (k.depth == 1 && fill >= Fill::OnlyR)
                continue;
            for (int32_t count : {1, 7, 8, 9, 15, 16, 17, 33, 250}) {
                SCOPED_TRACE(testing::Message() << k.name << ", fill " << static_cast<int>(fill)
                                                << ", " << count << " samples");
                const int32_t columns = 3 * count + 2;
                const int32_t lineBytes = columns * k.depth;
                const std::vector<uint8_t> upper = Line(lineBytes, fill, rng);
                const std::vector<uint8_t> lower = Line(lineBytes, fill, rng);
                // Offsets of any pixel, the last column among them.
                std::vector<int32_t> near(count), far(count);
                for (int32_t j = 0; j < count; ++j) {
                    near[j] = static_cast<int32_t>(rng() % columns) * k.depth;
                    far[j] = static_cast<int32_t>(rng() % columns) * k.depth;
                }
                near[count / 2] = far[count - 1] = (columns - 1) * k.depth;

                const CdcSampleRowJob job{upper.data(), lower.data(),        near.data(),
                                          far.data(),   lineBytes,           count,
                                          nullptr,      Magnitudes().data(), nullptr};
                const Rows scalar = RunRow(k.kind, job, false);
                const Rows vector = RunRow(k.kind, job, true);
                const int32_t done = vector.done;
                EXPECT_EQ(vector.out, scalar.out);
                EXPECT_EQ(vector.chroma, scalar.chroma);
                // The run stops before the eight samples holding the last column.
                EXPECT_LE(done, (count / 2) / 8 * 8);
            }
        }
    }
}

TEST(CdcSampleRowAvx2, RunsEveryWholeVectorOfSafeReads)
{
    if (!HasAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 rng(5);
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.name);
        const int32_t count = 37, columns = 2 * count + 1;
        const int32_t lineBytes = columns * k.depth;
        const std::vector<uint8_t> upper = Line(lineBytes, Fill::Noise, rng);
        const std::vector<uint8_t> lower = Line(lineBytes, Fill::Noise, rng);
        std::vector<int32_t> near(count), far(count);
        for (int32_t j = 0; j < count; ++j) {
            near[j] = 2 * j * k.depth;
            far[j] = (2 * j + 1) * k.depth;
        }
        const CdcSampleRowJob job{upper.data(), lower.data(),        near.data(),
                                  far.data(),   lineBytes,           count,
                                  nullptr,      Magnitudes().data(), nullptr};
        const Rows scalar = RunRow(k.kind, job, false);
        const Rows vector = RunRow(k.kind, job, true);
        EXPECT_EQ(vector.done, 32);
        EXPECT_EQ(vector.out, scalar.out);
        EXPECT_EQ(vector.chroma, scalar.chroma);
    }
}

// Far neighbours right of the near ones, read as one pair per sample:
// samples `spacing` columns apart from a first column, rows that end at
// the line's last column or up to three columns before it (the colour
// pair reads eight bytes), and one block with a far neighbour moved
// elsewhere (read as two gathers). The run covers at least every whole
// block of eight whose four-byte reads stay within the line, as without
// pairs; the lines are exactly their bytes, so ASan sees a pair read
// past one.
TEST(CdcSampleRowAvx2, AdjacentPairsMatchTheScalarReference)
{
    if (!HasAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 rng(17);
    for (const KindCase& k : kKinds) {
        for (int32_t count : {8, 9, 16, 23, 40}) {
            for (int32_t spacing : {1, 2, 3}) {
                for (int32_t spare : {0, 1, 2, 3}) {
                    for (bool broken : {false, true}) {
                        SCOPED_TRACE(testing::Message()
                                     << k.name << ", " << count << " samples, spacing " << spacing
                                     << ", " << spare << " spare columns, broken " << broken);
                        const int32_t first = spacing == 2 ? 1 : 0;
                        const int32_t columns = first + spacing * (count - 1) + 2 + spare;
                        const int32_t lineBytes = columns * k.depth;
                        const std::vector<uint8_t> upper = Line(lineBytes, Fill::Noise, rng);
                        const std::vector<uint8_t> lower = Line(lineBytes, Fill::Noise, rng);
                        std::vector<int32_t> near(count), far(count);
                        for (int32_t j = 0; j < count; ++j) {
                            near[j] = (first + spacing * j) * k.depth;
                            far[j] = near[j] + k.depth;
                        }
                        if (broken)
                            far[count / 2] = near[count / 2];
                        const CdcSampleRowJob job{upper.data(), lower.data(),        near.data(),
                                                  far.data(),   lineBytes,           count,
                                                  nullptr,      Magnitudes().data(), nullptr};
                        const Rows scalar = RunRow(k.kind, job, false);
                        const Rows vector = RunRow(k.kind, job, true);
                        EXPECT_EQ(vector.out, scalar.out);
                        EXPECT_EQ(vector.chroma, scalar.chroma);
                        // Whole blocks before the first read of four bytes
                        // that would pass the line (line pairs and the
                        // chrominance alone read no far neighbour).
                        const bool readsFar = k.kind == CdcSampleKind::Grey ||
                                              k.kind == CdcSampleKind::Colour ||
                                              k.kind == CdcSampleKind::ColourWithChrominance;
                        const std::vector<int32_t>& reads = readsFar ? far : near;
                        int32_t blocks = 0;
                        while ((blocks + 1) * 8 <= count &&
                               *std::max_element(reads.begin() + blocks * 8,
                                                 reads.begin() + (blocks + 1) * 8) <=
                                   lineBytes - 4 &&
                               *std::max_element(near.begin() + blocks * 8,
                                                 near.begin() + (blocks + 1) * 8) <= lineBytes - 4)
                            ++blocks;
                        EXPECT_GE(vector.done, 8 * blocks);
                    }
                }
            }
        }
    }
}

// Whole samples, grey and colour (with its chrominance), at scales that
// step in whole and in fractional pixels, through a map with redirected
// columns, from a strip that starts at an odd address; the colour strip
// also as one block through cdcResizeChrominance.
TEST(CdcSampleRowAvx2, WholeSamplesMatchWithVectorsOff)
{
    if (!HasAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 rng(3);
    for (int32_t depth : {1, 3}) {
        for (float scale : {1.0f, 2.0f, 3.0f, 4.17f}) {
            for (int linePair : {0, 1}) {
                SCOPED_TRACE(testing::Message()
                             << depth << " bytes, scale " << scale << ", line pair " << linePair);
                const int32_t width = 203, prev = 5, lines = 40, step = width * depth + 3;
                std::vector<uint8_t> carried(static_cast<size_t>(step) * prev + 1);
                std::vector<uint8_t> strip(static_cast<size_t>(step) * lines + 1);
                for (auto& v : carried)
                    v = static_cast<uint8_t>(rng());
                for (auto& v : strip)
                    v = static_cast<uint8_t>(rng());
                std::vector<uint16_t> map(width + 8);
                for (int32_t x = 0; x < width + 8; ++x)
                    map[x] = static_cast<uint16_t>(x < width ? x : width - 1);
                // Redirected away from the last column, whose reads end
                // the vector runs early.
                for (int32_t x : {0, 7, 8, 100, width - 2})
                    map[x] = static_cast<uint16_t>(width - 2 - x % 3);
                int outWidth = 0, outLines = 0, extra = 0;
                ASSERT_EQ(cdcGetResizeInfo(width, prev + lines, prev, &outWidth, &outLines, &extra,
                                           scale, scale),
                          1);
                const bool colour = depth == 3;
                const size_t samples = static_cast<size_t>(outWidth) * outLines;
                // Luminance, chrominance of both blocks, chrominance of the strip.
                std::vector<uint8_t> lum[2], chr[2], stripChr[2];
                for (bool vectors : {false, true}) {
                    lum[vectors].assign(samples, 0);
                    chr[vectors].assign(samples, 0);
                    stripChr[vectors].assign(samples, 0);
                    cdcAllowVectorPaths(vectors);
                    EXPECT_EQ(cdcResizeFromTwoInputs(
                                  colour, carried.data() + 1, strip.data() + 1, map.data(),
                                  lum[vectors].data(), chr[vectors].data(), linePair, nullptr,
                                  nullptr, nullptr, nullptr, 8 * depth, width, prev, lines, step,
                                  outWidth, outLines, outWidth, 100, scale, scale),
                              1);
                    if (colour) {
                        EXPECT_EQ(cdcResizeChrominance(strip.data() + 1, map.data(),
                                                       stripChr[vectors].data(), 24, width, lines,
                                                       step, outWidth, outLines - 2, outWidth, 100,
                                                       scale, scale),
                                  1);
                    }
                }
                cdcAllowVectorPaths(true);
                EXPECT_EQ(lum[1], lum[0]);
                EXPECT_EQ(chr[1], chr[0]);
                EXPECT_EQ(stripChr[1], stripChr[0]);
                if (colour) {
                    // Noise has chrominance: the sample is not left blank.
                    EXPECT_NE(std::count(chr[0].begin(), chr[0].end(), 0),
                              static_cast<std::ptrdiff_t>(samples));
                }
            }
        }
    }
}
