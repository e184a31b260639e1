// The steps of background processing on small built planes: the
// foreground threshold, the 150-dpi reduction with its hatch averaging,
// the mask dilation, the padding colours, the colour snap, and the
// pipeline's own refusals.
#include "background/common/BgpColorSpace.h"
#include "background/common/BgpRecords.h"
#include "background/pipelines/BgpPipeline.h"
#include "background/snap/BgpColorSnap.h"
#include "background/snap/BgpSnapRows.h"

#include "AllocatorHooks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(BgpForegroundThreshold, FromTheSensitivity)
{
    // 20, 10, 5 and 0 from the table's worked values; 9 and 4 from its
    // formulas: trunc(1 x 4.5 + 0.5) + 23, trunc(1 x 7.5 + 0.5) + 46.
    const std::array<std::array<int32_t, 2>, 6> cases = {
        {{20, 2}, {10, 23}, {9, 28}, {5, 46}, {4, 54}, {0, 84}}};
    for (const auto& c : cases)
        EXPECT_EQ(bgpForegroundThreshold(c[0]), c[1]) << "sensitivity " << c[0];
}

// A white page with black pixels, reduced to 150 dpi.
struct StepReduction {
    int32_t width, height, resolution, channels;
    Bytes src;
    int32_t width150, height150;
    Bytes out;

    StepReduction(int32_t w, int32_t h, int32_t res, int32_t ch)
        : width(w), height(h), resolution(res), channels(ch),
          src(size_t(w) * size_t(h) * size_t(ch), 255), width150(w * 150 / res),
          height150(h * 150 / res), out(size_t(width150) * size_t(height150) * size_t(ch), 99)
    {}
    void Black(int32_t x, int32_t y)
    {
        for (int32_t c = 0; c < channels; ++c)
            src[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels) + size_t(c)] = 0;
    }
    int32_t Run(int32_t nearestOnly)
    {
        return bgpScaleRGB(src.data(), out.data(), 8, channels, width, height, width * channels,
                           resolution, resolution, width150, height150, width150 * channels, 150,
                           nearestOnly);
    }
    // The output samples that are not white, as {x, y, value} (channel 0;
    // every channel must agree).
    std::vector<std::array<int32_t, 3>> Marks() const
    {
        std::vector<std::array<int32_t, 3>> marks;
        for (int32_t y = 0; y < height150; ++y)
            for (int32_t x = 0; x < width150; ++x) {
                const size_t at = (size_t(y) * size_t(width150) + size_t(x)) * size_t(channels);
                for (int32_t c = 1; c < channels; ++c)
                    EXPECT_EQ(out[at + size_t(c)], out[at]) << x << ", " << y;
                if (out[at] != 255)
                    marks.push_back({x, y, out[at]});
            }
        return marks;
    }
};

// At 600 dpi the 150-dpi sample (j, i) is centred on page pixel (4j, 4i)
// and averages the pixels 2 apart (k = 600 / 150 / 2); at 2700 dpi on
// (18j, 18i), 8 apart. One black pixel among the nine gives
// 8 x 255 / 9 = 226; at the page's corner the clamped neighbours count the
// pixel four times: 5 x 255 / 9 = 141.
TEST(BgpScaleRGB, HatchAveragingSamplesKApart)
{
    using Marks = std::vector<std::array<int32_t, 3>>;
    const struct {
        const char* what;
        int32_t resolution, x, y, nearestOnly;
        Marks marks;
    } cases[] = {
        {"row 4i + 2: samples i and i + 1", 600, 20, 14, 0, {{5, 3, 226}, {5, 4, 226}}},
        {"column 4j + 2: samples j and j + 1", 600, 14, 20, 0, {{3, 5, 226}, {4, 5, 226}}},
        {"row 4i + 1: between the samples", 600, 20, 13, 0, {}},
        {"the corner, clamped", 600, 0, 0, 0, {{0, 0, 141}}},
        {"nearest: the sampled pixel", 600, 20, 12, 1, {{5, 3, 0}}},
        {"nearest: row 4i + 2 unseen", 600, 20, 14, 1, {}},
        {"2700 dpi: 8 apart", 2700, 44, 36, 0, {{2, 2, 226}}},
        {"2700 dpi: 7 apart unseen", 2700, 43, 36, 0, {}},
        {"300 dpi: 1 apart", 300, 11, 10, 0, {{5, 5, 226}, {6, 5, 226}}},
    };
    for (const int32_t channels : {1, 3})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", channels " << channels);
            StepReduction r(c.resolution == 2700 ? 90 : 64, c.resolution == 2700 ? 90 : 48,
                            c.resolution, channels);
            r.Black(c.x, c.y);
            ASSERT_EQ(r.Run(c.nearestOnly), 1);
            EXPECT_EQ(r.Marks(), c.marks);
        }
}

TEST(BgpScaleRGB, RefusesBadArgumentsWithoutWriting)
{
    StepReduction r(64, 48, 600, 3);
    const Bytes before = r.out;
    const uint8_t* src = r.src.data();
    uint8_t* out = r.out.data();
    EXPECT_EQ(bgpScaleRGB(nullptr, out, 8, 3, 64, 48, 192, 600, 600, 16, 12, 48, 150, 0), -2);
    EXPECT_EQ(bgpScaleRGB(src, nullptr, 8, 3, 64, 48, 192, 600, 600, 16, 12, 48, 150, 0), -2);
    EXPECT_EQ(bgpScaleRGB(src, out, 16, 3, 64, 48, 192, 600, 600, 16, 12, 48, 150, 0), -2);
    EXPECT_EQ(bgpScaleRGB(src, out, 8, 2, 64, 48, 192, 600, 600, 16, 12, 48, 150, 0), -2);
    EXPECT_EQ(bgpScaleRGB(src, out, 8, 3, 64, 48, 191, 600, 600, 16, 12, 48, 150, 0), -2);
    EXPECT_EQ(bgpScaleRGB(src, out, 8, 3, 64, 48, 192, 600, 600, 16, 12, 47, 150, 0), -2);
    EXPECT_EQ(bgpScaleRGB(src, out, 8, 3, 64, 48, 192, 600, 600, 16, 12, 48, 49, 0), -2);
    EXPECT_EQ(bgpScaleRGB(src, out, 8, 3, 64, 0, 192, 600, 600, 16, 12, 48, 150, 0), -2);
    EXPECT_EQ(bgpScaleRGB(src, out, 8, 3, 64, 48, 192, 0, 600, 16, 12, 48, 150, 0), -2);
    EXPECT_EQ(r.out, before);
}

// A 5 x 4 mask in rows of 7 bytes (the 2 spare bytes must stay).
struct SmallMask {
    static constexpr int32_t kWidth = 5, kHeight = 4, kStride = 7;
    Bytes m = Bytes(kStride * kHeight, 200);

    SmallMask()
    {
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                m[size_t(y * kStride + x)] = 255;
    }
    uint8_t& at(int32_t x, int32_t y) { return m[size_t(y * kStride + x)]; }
};

// One pass, from the mask as it was: the four neighbours of a 0 become 0,
// the diagonals and the neighbours' neighbours do not.
TEST(BgpMaskDilation, GrowsByOnePixelInFourDirections)
{
    SmallMask mask;
    mask.at(2, 1) = 0;
    mask.at(0, 3) = 0;
    ASSERT_EQ(bgpMaskDilation(mask.m.data(), 5, 4, 7, 0), 1);
    const char* expected[4] = {"**0**", "*000*", "0*0**", "00***"};
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(mask.at(x, y), expected[y][x] == '0' ? 0 : 255) << x << ", " << y;
    for (int32_t y = 0; y < 4; ++y)
        EXPECT_EQ(mask.at(5, y), 200) << "spare bytes, row " << y;
}

// On masks of a few values with narrow and wide rows (one and two samples,
// rows whose inside is walked without branches) and padded strides, the
// pass leaves what a plain reading of the rule gives: a sample becomes the
// value when it or one of its four neighbours held it before the pass.
TEST(BgpMaskDilation, MatchesTheRuleOnMixedMasks)
{
    std::mt19937 random(1632);
    for (const int32_t width : {1, 2, 3, 33, 70}) {
        const int32_t height = 5, stride = width + 3;
        for (int round = 0; round < 20; ++round) {
            Bytes mask(size_t(stride) * height);
            for (auto& v : mask)
                v = random() % 4 == 0 ? 0 : uint8_t(1 + random() % 3);
            Bytes expected = mask;
            auto was = [&](int32_t x, int32_t y) {
                return x >= 0 && x < width && y >= 0 && y < height &&
                       mask[size_t(y * stride + x)] == 0;
            };
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    if (was(x, y) || was(x - 1, y) || was(x + 1, y) || was(x, y - 1) ||
                        was(x, y + 1))
                        expected[size_t(y * stride + x)] = 0;
            ASSERT_EQ(bgpMaskDilation(mask.data(), width, height, stride, 0), 1);
            ASSERT_EQ(mask, expected) << "width " << width << " round " << round;
        }
    }
}

TEST(BgpMaskDilation, Refusals)
{
    SmallMask mask;
    const Bytes before = mask.m;
    EXPECT_EQ(bgpMaskDilation(mask.m.data(), 5, 2, 7, 0), -2) << "two rows";
    EXPECT_EQ(bgpMaskDilation(mask.m.data(), 0, 4, 7, 0), -2);
    EXPECT_EQ(bgpMaskDilation(mask.m.data(), 5, 4, 4, 0), -2);
    EXPECT_EQ(bgpMaskDilation(nullptr, 5, 4, 7, 0), -2);
    mask.at(2, 1) = 0;
    const Bytes marked = mask.m;
    lftest::ScopedAllocatorHooks hooks;
    ASSERT_TRUE(hooks.installed());
    lftest::AllocatorHooks::FailRequest(1);
    EXPECT_EQ(bgpMaskDilation(mask.m.data(), 5, 4, 7, 0), -3);
    EXPECT_EQ(mask.m, marked);
    EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 0u);
}

// Records for the padding colours: position i at records[i].
struct Padding {
    std::array<BGPCOIRecord, kBgpRecordArraySize> records = {};
    int32_t count = 0;
    int32_t tolerance = 5;
    // A label mask of one row: sample i carries label i + 1 (1..8).
    Bytes labels = LabelRow();

    static Bytes LabelRow()
    {
        Bytes row(8);
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = uint8_t(i + 1);
        return row;
    }

    void Add(int32_t group, int32_t l, int32_t area, std::array<int32_t, 3> rgb)
    {
        BGPCOIRecord& r = records[size_t(++count)];
        r.lValid = 1;
        r.lLabel = count;
        r.lGroup = group;
        r.lL = l;
        r.lAreaPercent = area;
        r.lR = rgb[0], r.lG = rgb[1], r.lB = rgb[2];
    }
    int32_t Run(int32_t mode, int32_t removeAll, int32_t pad)
    {
        const int32_t fill[3] = {10, 20, 30};
        const int32_t areas[3] = {90, 80, 0};
        const int32_t steps[3] = {-4, -2, 0};
        return bgpSetPaddingColor(mode, removeAll, 1, 1, pad, fill, &count, records.data(),
                                  &tolerance, labels.data(), 8, 1, 8, 1, areas, steps);
    }
    std::array<int32_t, 3> Rgb(int32_t i) const
    {
        const BGPCOIRecord& r = records[size_t(i)];
        return {r.lR, r.lG, r.lB};
    }
};

// Removal drops a colour darker than 64 that has no lighter shade (lL 64
// or more) in its group: its samples become 255 and the later records
// move up, the moved one examined too. Smoothing keeps dark colours.
TEST(BgpSetPaddingColor, DarkColoursAloneInTheirGroupAreDropped)
{
    Padding p;
    p.Add(1, 63, 10, {60, 60, 60});
    p.Add(2, 40, 10, {40, 40, 40});
    p.Add(3, 63, 10, {63, 63, 63});
    p.Add(3, 64, 60, {64, 64, 64});
    ASSERT_EQ(p.Run(1, 1, 0), 1);
    ASSERT_EQ(p.count, 2);
    EXPECT_EQ(p.records[1].lLabel, 3);
    EXPECT_EQ(p.records[2].lLabel, 4);
    EXPECT_EQ(p.labels, (Bytes{255, 255, 3, 4, 5, 6, 7, 8}));

    Padding smooth;
    smooth.Add(1, 63, 10, {60, 60, 60});
    ASSERT_EQ(smooth.Run(0, 0, 0), 1);
    EXPECT_EQ(smooth.count, 1);
    EXPECT_EQ(smooth.labels[0], 1);
}

// Removal of every colour: each record takes the fill colour, or with
// padding the RGB of the first record of the group of largest area (the
// lowest group on ties).
TEST(BgpSetPaddingColor, RemovalOfEveryColour)
{
    const struct {
        const char* what;
        int32_t pad, middleArea;
        std::array<int32_t, 3> rgb;
    } cases[] = {
        {"fill colour", 0, 15, {10, 20, 30}},
        {"padded: group 2 (10 + 15 + 10) leads", 1, 15, {200, 190, 180}},
        {"padded: 30 against 10 + 10 + 10, group 1", 1, 10, {230, 230, 230}},
    };
    for (const auto& c : cases) {
        Padding p;
        p.Add(1, 230, 30, {230, 230, 230});
        p.Add(2, 200, 10, {200, 190, 180});
        p.Add(2, 210, c.middleArea, {210, 200, 190});
        p.Add(2, 220, 10, {220, 220, 220});
        ASSERT_EQ(p.Run(1, 1, c.pad), 1) << c.what;
        EXPECT_EQ(p.count, 4) << c.what;
        for (int32_t i = 1; i <= 4; ++i)
            EXPECT_EQ(p.Rgb(i), c.rgb) << c.what << ", record " << i;
        EXPECT_EQ(p.tolerance, 5) << c.what << ": no adjustment after removal of all";
        EXPECT_EQ(p.labels, (Bytes{1, 2, 3, 4, 5, 6, 7, 8})) << c.what;
    }
}

// Smoothing: light colours (lL 169 or more) brightened by 5 %, dark ones
// (lL 79 or less) darkened, truncated and held at 255; one group of
// positive area lowers the background tolerance by 4 above 90 % and by 2
// above 80 %.
TEST(BgpSetPaddingColor, LightnessAndTolerance)
{
    Padding p;
    p.Add(1, 169, 50, {201, 250, 100});
    p.Add(1, 168, 20, {201, 250, 100});
    p.Add(1, 79, 10, {101, 20, 0});
    p.Add(1, 80, 2, {101, 20, 0});
    p.Add(1, 250, -1, {201, 201, 201});
    ASSERT_EQ(p.Run(0, 0, 0), 1);
    EXPECT_EQ(p.Rgb(1), (std::array<int32_t, 3>{211, 255, 105}));
    EXPECT_EQ(p.Rgb(2), (std::array<int32_t, 3>{201, 250, 100}));
    EXPECT_EQ(p.Rgb(3), (std::array<int32_t, 3>{95, 19, 0}));
    EXPECT_EQ(p.Rgb(4), (std::array<int32_t, 3>{101, 20, 0}));
    EXPECT_EQ(p.Rgb(5), (std::array<int32_t, 3>{201, 201, 201})) << "negative area";
    EXPECT_EQ(p.tolerance, 5 - 2) << "one group, 81 %";

    const struct {
        int32_t area, secondGroupArea, tolerance;
    } cases[] = {{91, 0, 1}, {90, 0, 3}, {81, 0, 3}, {80, 0, 5}, {91, 5, 5}};
    for (const auto& c : cases) {
        Padding q;
        q.Add(1, 120, c.area, {120, 120, 120});
        q.Add(c.secondGroupArea > 0 ? 2 : 1, 140, c.secondGroupArea, {140, 140, 140});
        ASSERT_EQ(q.Run(0, 0, 0), 1);
        EXPECT_EQ(q.tolerance, c.tolerance) << c.area << " % and " << c.secondGroupArea << " %";
    }
}

// Removal keeps only the dominant group, renumbered from 1 as group 1 in
// the fill colour; the label mask follows, the others' samples become
// 255.
TEST(BgpSetPaddingColor, RemovalKeepsTheDominantGroup)
{
    Padding p;
    p.Add(1, 200, 20, {200, 200, 200});
    p.Add(2, 220, 50, {220, 220, 220});
    p.Add(3, 180, 5, {180, 180, 180});
    p.Add(2, 230, 25, {230, 230, 230});
    ASSERT_EQ(p.Run(1, 0, 0), 1);
    ASSERT_EQ(p.count, 2);
    for (int32_t i = 1; i <= 2; ++i) {
        EXPECT_EQ(p.records[size_t(i)].lLabel, i);
        EXPECT_EQ(p.records[size_t(i)].lGroup, 1);
        EXPECT_EQ(p.Rgb(i), (std::array<int32_t, 3>{10, 20, 30}));
    }
    EXPECT_EQ(p.records[1].lL, 220);
    EXPECT_EQ(p.records[2].lL, 230);
    EXPECT_EQ(p.labels, (Bytes{255, 1, 255, 2, 5, 6, 7, 8}));
    EXPECT_EQ(p.tolerance, 5) << "three groups";
}

TEST(BgpSetPaddingColor, Refusals)
{
    Padding p;
    p.Add(1, 200, 20, {200, 200, 200});
    const int32_t fill[3] = {0, 0, 0}, areas[3] = {90, 80, 0}, steps[3] = {-4, -2, 0};
    BGPCOIRecord* r = p.records.data();
    uint8_t* labels = p.labels.data();
    EXPECT_EQ(bgpSetPaddingColor(2, 0, 1, 1, 0, fill, &p.count, r, &p.tolerance, labels, 8, 1, 8, 1,
                                 areas, steps),
              -2);
    EXPECT_EQ(bgpSetPaddingColor(0, 0, 1, 1, 0, fill, &p.count, nullptr, &p.tolerance, labels, 8, 1,
                                 8, 1, areas, steps),
              -2);
    EXPECT_EQ(bgpSetPaddingColor(0, 0, 1, 1, 0, nullptr, &p.count, r, &p.tolerance, labels, 8, 1, 8,
                                 1, areas, steps),
              -2);
    int32_t tooMany = kBgpRecordArraySize;
    EXPECT_EQ(bgpSetPaddingColor(0, 0, 1, 1, 0, fill, &tooMany, r, &p.tolerance, labels, 8, 1, 8, 1,
                                 areas, steps),
              -2);
    // A label mask narrower than its width: the relabelling refuses.
    Padding dark;
    dark.Add(1, 20, 20, {20, 20, 20});
    EXPECT_EQ(bgpSetPaddingColor(1, 0, 1, 1, 0, fill, &dark.count, dark.records.data(),
                                 &dark.tolerance, dark.labels.data(), 8, 1, 4, 1, areas, steps),
              -2);
}

// A built page for the colour snap: every plane at the page's own size
// and resolution unless a test says otherwise.
struct Snap {
    int32_t width, height, res, channels;
    Bytes src, dst, plane, mask, labels;
    int32_t width150, height150, res150;
    std::array<BGPCOIRecord, kBgpRecordArraySize> records = {};
    int32_t count = 0;

    Snap(int32_t w, int32_t h, int32_t r, int32_t ch, uint8_t level)
        : width(w), height(h), res(r), channels(ch), src(size_t(w * h * ch), level),
          dst(src.size(), 7), plane(src), mask(size_t(w * h), 255), labels(mask), width150(w),
          height150(h), res150(r)
    {}
    BGPCOIRecord& Add(int32_t l, int32_t lMin, int32_t lMax, std::array<int32_t, 3> rgb)
    {
        BGPCOIRecord& r = records[size_t(++count)];
        r.lValid = 1, r.lLabel = r.lGroup = count;
        r.lL = l, r.lLMin = lMin, r.lLMax = lMax;
        r.lR = rgb[0], r.lG = rgb[1], r.lB = rgb[2];
        return r;
    }
    int32_t Run()
    {
        return bgpColorSnap(count, records.data(), 8, channels, src.data(), dst.data(), width,
                            height, width * channels, width * channels, res, res, plane.data(),
                            width150, height150, width150 * channels, res150, mask.data(), width,
                            height, width, res, labels.data(), width, height, width, res, 0.8, 6, 2,
                            5, {16, 4, 4}, {24, 4, 4}, 64, 6);
    }
    uint8_t At(int32_t x, int32_t y) const { return dst[size_t((y * width + x) * channels)]; }
};

// A 450-dpi grey page over a 150-dpi plane: page columns {0, 1}, {2, 3, 4}
// and {5 .. 8} share a plane column, rows {0, 1} and {2 .. 5} a plane row.
// Every plane sample (200) matches the record, which gives 240.
//   - row 2 is decided afresh: the foreground pixel 5 keeps its source
//     (30), and 6 .. 8, which repeat it, stay as copied (100);
//   - rows 3 .. 5 repeat row 2: the foreground pixel 3 of row 3 keeps its
//     source though the pixel above was snapped, and counts as not
//     snapped, so pixel 3 of rows 4 and 5 stays as copied.
TEST(BgpColorSnap, RepeatedRowsAndColumnsKeepTheForeground)
{
    Snap s(9, 6, 450, 1, 100);
    s.width150 = 3, s.height150 = 2, s.res150 = 150;
    s.plane.assign(6, 200);
    s.Add(200, 190, 211, {240, 240, 240});
    for (const auto& fg : {std::array<int32_t, 2>{5, 2}, std::array<int32_t, 2>{3, 3}}) {
        s.mask[size_t(fg[1] * 9 + fg[0])] = 0;
        s.src[size_t(fg[1] * 9 + fg[0])] = 30;
    }
    ASSERT_EQ(s.Run(), 1);
    const std::array<std::array<int, 9>, 6> expected = {{
        {240, 240, 240, 240, 240, 240, 240, 240, 240},
        {240, 240, 240, 240, 240, 240, 240, 240, 240},
        {240, 240, 240, 240, 240, 30, 100, 100, 100},
        {240, 240, 240, 30, 240, 100, 100, 100, 100},
        {240, 240, 240, 100, 240, 100, 100, 100, 100},
        {240, 240, 240, 100, 240, 100, 100, 100, 100},
    }};
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 9; ++x)
            EXPECT_EQ(s.At(x, y), expected[size_t(y)][size_t(x)]) << x << ", " << y;
}

// Within 0.8 inch of the page's edge the L box is widened by 24, inside
// by 16: level 228 against a box of [190, 211] is snapped only near the
// border (50 dpi: 40 pixels).
TEST(BgpColorSnap, BorderToleranceIsWider)
{
    Snap s(100, 100, 50, 1, 228);
    s.Add(200, 190, 211, {240, 240, 240});
    ASSERT_EQ(s.Run(), 1);
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 100; ++x) {
            const bool inner = x >= 40 && x < 60 && y >= 40 && y < 60;
            ASSERT_EQ(s.At(x, y), inner ? 228 : 240) << x << ", " << y;
        }
}

// Colour pixels find the record of their class: the cream sample (L 228,
// C1 148, C2 133, hue 111, chromatic) the cream record inside its box; the
// grey sample (181, neutral) the grey record within its L box widened by
// the tolerance; the blue one (L 96, C1 43, C2 100, hue 43) neither, so it
// keeps its bytes. Hue tolerance 6 + (17 - 5) / 3 = 10.
TEST(BgpColorSnap, ColourPixelsTakeTheirClassesRecord)
{
    Snap s(3, 1, 50, 3, 0);
    const uint8_t pixels[9] = {245, 235, 205, 181, 181, 181, 30, 60, 200};
    s.src.assign(pixels, pixels + 9);
    s.plane = s.src;
    BGPCOIRecord& cream = s.Add(229, 200, 250, {250, 245, 215});
    cream.lC1 = 149, cream.lC2 = 134, cream.lHueRatio = 111, cream.lType = 1;
    cream.lC1Min = 140, cream.lC1Max = 158, cream.lC2Min = 128, cream.lC2Max = 140;
    BGPCOIRecord& grey = s.Add(180, 170, 191, {180, 180, 180});
    grey.lC1 = grey.lC2 = 128, grey.lHueRatio = 100, grey.lType = 2;
    grey.lC1Min = grey.lC2Min = 124, grey.lC1Max = grey.lC2Max = 133;
    ASSERT_EQ(s.Run(), 1);
    EXPECT_EQ(s.dst, (Bytes{250, 245, 215, 180, 180, 180, 30, 60, 200}));
}

// A repeated row, against the rule itself: a pixel whose mask is 0 loses
// its mark and keeps its bytes, a marked one takes the row above's bytes.
// The scalar reference and the chosen path (AVX2 where the processor has
// it) on widths around the vector step, both channel counts.
TEST(BgpColorSnap, RepeatedRowPathsMatchTheRule)
{
    std::mt19937 random(163);
    for (const int32_t channels : {1, 3})
        for (const int32_t width : {1, 31, 32, 33, 64, 95, 257}) {
            const size_t bytes = size_t(width * channels);
            Bytes mask(static_cast<size_t>(width)), marks(static_cast<size_t>(width));
            Bytes out(bytes), previous(bytes);
            for (auto& m : mask)
                m = random() % 4 == 0 ? 0 : uint8_t(1 + random() % 255);
            for (auto& k : marks)
                k = uint8_t(random() % 2);
            for (auto& v : out)
                v = uint8_t(random());
            for (auto& v : previous)
                v = uint8_t(random());
            Bytes expectedMarks = marks, expectedOut = out;
            for (int32_t x = 0; x < width; ++x) {
                if (mask[size_t(x)] == 0)
                    expectedMarks[size_t(x)] = 0;
                for (int32_t c = 0; c < channels && expectedMarks[size_t(x)] != 0; ++c)
                    expectedOut[size_t(x * channels + c)] = previous[size_t(x * channels + c)];
            }
            Bytes scalarMarks = marks, scalarOut = out;
            bgpSnapRepeatRowScalar(mask.data(), scalarMarks.data(), scalarOut.data(),
                                   previous.data(), width, channels);
            EXPECT_EQ(scalarMarks, expectedMarks) << width << " x " << channels;
            EXPECT_EQ(scalarOut, expectedOut) << width << " x " << channels;
            bgpSnapRepeatRow(mask.data(), marks.data(), out.data(), previous.data(), width,
                             channels);
            EXPECT_EQ(marks, expectedMarks) << width << " x " << channels;
            EXPECT_EQ(out, expectedOut) << width << " x " << channels;
        }
}

// A 300-dpi page over a 150-dpi plane of grey samples near two records, with
// foreground pixels and labels scattered: the output with the vector path
// and with the scalar reference is the same, byte for byte, and holds both
// snapped and kept pixels.
TEST(BgpColorSnap, VectorPathGivesTheScalarBytes)
{
    for (const int32_t channels : {1, 3}) {
        std::mt19937 random(7 + uint32_t(channels));
        Snap s(333, 40, 300, channels, 0);
        s.width150 = 167, s.height150 = 20, s.res150 = 150;
        for (auto& v : s.src)
            v = uint8_t(random());
        // Near-neutral samples: each channel within 1 of the sample's level.
        s.plane.resize(size_t(s.width150 * s.height150 * channels));
        for (size_t i = 0; i < s.plane.size(); i += size_t(channels)) {
            const int level = 190 + int(random() % 30);
            for (int32_t c = 0; c < channels; ++c)
                s.plane[i + size_t(c)] = uint8_t(level - 1 + int(random() % 3));
        }
        for (auto& m : s.mask)
            m = random() % 9 == 0 ? 0 : 255;
        for (auto& l : s.labels)
            l = uint8_t(random() % 3);
        // Weak records around the LCC of grey levels 200 and 212.
        for (const int32_t level : {200, 212}) {
            int32_t l = 0, c1 = 0, c2 = 0;
            bgpConvertRGBToLCC_INT(level, level, level, &l, &c1, &c2);
            BGPCOIRecord& r = s.Add(l, l - 30, l + 30, {level + 20, level + 10, level});
            r.lC1 = c1, r.lC2 = c2, r.lHueRatio = 100, r.lType = 0;
            r.lC1Min = c1 - 10, r.lC1Max = c1 + 10, r.lC2Min = c2 - 10, r.lC2Max = c2 + 10;
        }
        bgpAllowVectorPaths(false);
        ASSERT_EQ(s.Run(), 1);
        const Bytes scalar = s.dst;
        bgpAllowVectorPaths(true);
        s.dst.assign(s.dst.size(), 7);
        ASSERT_EQ(s.Run(), 1);
        EXPECT_EQ(s.dst, scalar) << channels << " channels";
        size_t kept = 0;
        for (size_t i = 0; i < s.dst.size(); ++i)
            kept += s.dst[i] == s.src[i];
        EXPECT_GT(kept, 0u);
        EXPECT_LT(kept, s.dst.size() / 2) << "most background pixels are snapped, " << channels;
    }
}

TEST(BgpColorSnap, NoColourOrBadArguments)
{
    Snap none(4, 4, 50, 1, 100);
    EXPECT_EQ(none.Run(), 1);
    EXPECT_EQ(none.dst, Bytes(16, 7)) << "count 0 writes nothing";
    Snap s(4, 4, 50, 2, 100);
    s.Add(100, 90, 111, {0, 0, 0});
    EXPECT_EQ(s.Run(), -2) << "two channels";
    EXPECT_EQ(s.dst, Bytes(32, 7));
}

// The pipeline's own checks, which the entry never reaches: nothing is
// written to the destination.
TEST(LFBGPBackgroundProcessing, RefusesBeforeWriting)
{
    const Bytes page(64 * 64 * 3, 200);
    BGPSettings ok = {};
    ok.lRegionSize100In2 = 100;
    const struct {
        const char* what;
        int32_t result, channels, dstStride, xRes, mode, removeAll, fillR;
    } cases[] = {
        {"smoothing with remove-all", -2, 3, 192, 50, 0, 1, 0},
        {"fill 256 in removal", -2, 3, 192, 50, 1, 0, 256},
        {"destination rows short", -2, 3, 191, 50, 0, 0, 0},
        {"two channels", -4, 2, 192, 50, 0, 0, 0},
        {"49 dpi", -4, 3, 192, 49, 0, 0, 0},
    };
    for (const auto& c : cases) {
        BGPSettings s = ok;
        s.lMode = c.mode, s.lDoRemoveAll = c.removeAll, s.lFillR = c.fillR;
        Bytes dst(page.size(), 7);
        EXPECT_EQ(LFBGPBackgroundProcessing(&s, page.data(), dst.data(), 8, c.channels, 64, 64, 192,
                                            c.dstStride, c.xRes, 50),
                  c.result)
            << c.what;
        EXPECT_EQ(dst, Bytes(page.size(), 7)) << c.what;
    }
}

}  // namespace
