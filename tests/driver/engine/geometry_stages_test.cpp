// Geometry stages: the scalers, cut, line difference, mirror, padding and
// width change.
#include "StageTestSupport.h"
#include "TestLine.h"

#include "pipeline/GeometryStages.h"
#include "pipeline/ScaleStages.h"

#include <functional>
#include <numeric>

namespace {

// A page whose every byte tells its line (high bits) and column.
Bytes NumberedPage(size_t lines, size_t lineBytes)
{
    Bytes page;
    for (size_t l = 0; l < lines; ++l)
        for (size_t x = 0; x < lineBytes; ++x)
            page.push_back(static_cast<uint8_t>(l * 16 + x));
    return page;
}

// The device mode whose data has this depth: line art, colour, else grey.
uint32_t ModeOfDepth(uint8_t bpp)
{
    return bpp == 1 ? 0 : bpp == 24 ? 4 : 2;
}

CImageProcess_Parameter_Scale Scale(uint32_t w, uint32_t sl, uint32_t dw, uint32_t dl, uint8_t bpp)
{
    return ScaleRecord(w, sl, dw, dl, ModeOfDepth(bpp), bpp);
}

CImageProcess_Parameter_Scale ScaleByRate(uint32_t w, uint32_t dw, uint32_t n, uint32_t d, uint8_t bpp)
{
    return ScaleRecord(w, 0, dw, 0, ModeOfDepth(bpp), bpp, true, n, d);
}

// Output line count of each block when a page of `lines` lines is fed in
// blocks of `block` lines.
std::vector<size_t> LinesPerBlock(uint32_t id, const CImageProcess_Parameter_Scale& p, size_t lines, size_t block,
                                  size_t srcLineBytes, size_t dstLineBytes)
{
    CImageProcess chain;
    BuildSingle(chain, id, p);
    std::vector<size_t> counts;
    for (size_t at = 0; at < lines; at += block) {
        const Bytes out = RunBlock(chain, Bytes(std::min(block, lines - at) * srcLineBytes, 7));
        counts.push_back(out.size() / dstLineBytes);
    }
    return counts;
}

TEST(GeometryStages, NearestScaleFollowsThePageTotals)
{
    const auto p = Scale(4, 300, 4, 200, 8);
    EXPECT_EQ(LinesPerBlock(kStageNearestScale, p, 300, 30, 4, 4), std::vector<size_t>(10, 20));
    const std::vector<size_t> sevens = LinesPerBlock(kStageNearestScale, p, 300, 7, 4, 4);
    EXPECT_EQ(std::vector<size_t>(sevens.begin(), sevens.begin() + 4), (std::vector<size_t>{4, 5, 5, 4}));
    EXPECT_EQ(std::accumulate(sevens.begin(), sevens.end(), size_t{0}), 200u);

    // By rate every block is scaled on its own: 7 * 2 / 3 = 4 each.
    const auto byRate = ScaleByRate(4, 4, 2, 3, 8);
    EXPECT_EQ(LinesPerBlock(kStageNearestScale, byRate, 21, 7, 4, 4), (std::vector<size_t>{4, 4, 4}));
}

TEST(GeometryStages, ScalerCases)
{
    struct Case {
        const char* name;
        uint32_t id;
        CImageProcess_Parameter_Scale p;
        Bytes input;
        Bytes output;
    };
    const std::vector<Case> cases = {
        // Source lines k * 2 / 5 = 0, 0, 0, 1, 1; lines repeat as copies.
        {"nearest enlarges 2 lines to 5", kStageNearestScale, Scale(2, 2, 2, 5, 8), {1, 2, 3, 4},
         {1, 2, 1, 2, 1, 2, 3, 4, 3, 4}},
        // Shrinking takes floor(k * SL / DL + 0.5): lines 0 and 2 of 3 -> 0, 2.
        {"nearest shrinks 3 lines to 2", kStageNearestScale, Scale(1, 3, 1, 2, 8), {10, 20, 30}, {10, 30}},
        {"nearest picks pixels i * W / DW", kStageNearestScale, Scale(5, 1, 3, 1, 8), {10, 20, 30, 40, 50},
         {10, 20, 40}},
        {"nearest keeps RGB triples together", kStageNearestScale, Scale(4, 1, 2, 1, 24),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {1, 2, 3, 7, 8, 9}},
        // 1-bit: every second bit of 16, MSB first.
        {"nearest copies single bits", kStageNearestScale, Scale(16, 1, 8, 1, 1), {0b11001010, 0b00001111},
         {0b10110011}},
        // Colour 3 -> 8 pixels: past the last source pixel every sample
        // repeats it.
        {"bilinear colour past the last pixel", kStageBiLinearScale, Scale(3, 1, 8, 1, 24),
         {0, 0, 0, 0, 0, 0, 10, 20, 30},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 5, 10, 15, 8, 17, 26, 10, 20, 30, 10, 20, 30}},
        // 2 -> 3 columns, step 2/3: weights floor(1/3 * 2^23), floor(2/3 * 2^23)
        // give 255 * 5592405 >> 23 = 169.
        {"bilinear 2 to 3 columns", kStageBiLinearScale, Scale(2, 1, 3, 1, 8), {0, 255}, {0, 169, 255}},
        // 6 -> 9 columns: output 6 lies exactly on source pixel 4. Adding
        // the step up six times would land just short of it (254).
        {"bilinear lands on whole positions", kStageBiLinearScale, Scale(6, 1, 9, 1, 8), {0, 0, 0, 0, 255, 0},
         {0, 0, 0, 0, 0, 84, 255, 84, 0}},
        // 2 x 2 -> 4 x 4 by whole pixels.
        {"high-quality enlargement", kStageHighQualityScaleUp, Scale(2, 2, 4, 4, 8), {1, 2, 3, 4},
         {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}},
        // Colour: whole RGB triples, 2 -> 3 pixels of one line: 0, 0, 1.
        {"high-quality enlargement of colour", kStageHighQualityScaleUp, Scale(2, 1, 3, 1, 24),
         {1, 2, 3, 4, 5, 6}, {1, 2, 3, 1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImageProcess chain;
        BuildSingle(chain, c.id, c.p);
        EXPECT_EQ(RunBlock(chain, c.input), c.output);
    }
}

TEST(GeometryStages, TheScaleRecordStatesTheDepthOfTheDeviceData)
{
    // The second line's record has two flags for the depth, set by the low
    // 24 bits of the device mode (bi-level 0, 1, 3, 5; colour 4); anything
    // else is one byte per pixel, whatever the bits say.
    struct Case {
        uint32_t mode;
        uint8_t bits;
        uint32_t firstLineBits;
        uint32_t secondLineBits;
        uint32_t secondLineBytes; // per pixel of the plain enlargement
    };
    const Case cases[] = {
        {0, 1, 1, 1, 1},  {1, 1, 1, 1, 1},          {3, 1, 1, 1, 1},
        {5, 1, 1, 1, 1},  {2, 8, 8, 8, 1},          {2, 16, 16, 8, 1},
        {4, 24, 24, 24, 3}, {0x05000004, 24, 24, 24, 3}, {0x06000002, 8, 8, 8, 1},
        {6, 8, 8, 8, 1},  {7, 8, 8, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mode << std::dec << " " << int{c.bits});
        const CImageProcess_Parameter_Scale p = ScaleRecord(1, 1, 1, 1, c.mode, c.bits);
        EXPECT_EQ(ScaleBitsPerPixel(p), ByLine(c.firstLineBits, c.secondLineBits));
        EXPECT_EQ(ScaleIsBiLevel(p), ScaleBitsPerPixel(p) == 1);
        EXPECT_EQ(ScaleTableEntriesPerPixel(p), ScaleBitsPerPixel(p) == 24 ? 3u : 1u);
        EXPECT_EQ(ScaleSamplesPerPixel(p), ScaleBitsPerPixel(p) == 24 ? 3u : 1u);
        EXPECT_EQ(ScaleBytesPerPixel(p), ByLine(c.firstLineBits / 8, c.secondLineBytes));
    }
    // The three scaler rows give the record's size: the chain copies that
    // much of every scaler request.
    for (uint32_t id : {kStageBiLinearScale, kStageNearestScale, kStageHighQualityScaleUp})
        EXPECT_EQ(FindImageProcessStage(id)->dwParameterSize, ByLine(32u, 28u)) << id;
}

#if QTX_TEST_LINE == 2
TEST(GeometryStages, PlainEnlargementOfABiLevelPageWorksOnBytes)
{
    // One byte per pixel: each byte of the 2 x 2 block is a pixel.
    CImageProcess chain;
    BuildSingle(chain, kStageHighQualityScaleUp, Scale(2, 2, 4, 4, 1));
    EXPECT_EQ(RunBlock(chain, {0xF0, 0x0F, 0xAA, 0x55}),
              (Bytes{0xF0, 0xF0, 0x0F, 0x0F, 0xF0, 0xF0, 0x0F, 0x0F, 0xAA, 0xAA, 0x55, 0x55, 0xAA,
                     0xAA, 0x55, 0x55}));
}
#endif

TEST(GeometryStages, BilinearPositionsAreStepMultiples)
{
    std::vector<BilinearTap> table;
    double next = 0;
    // 2 -> 12 (step 1/6): output 6 is source 1.0 exactly, weight 1.0.
    EXPECT_TRUE(InitBilinearArray(table, 2, 12, 2.0 / 12, 0, 1, &next));
    EXPECT_EQ(table[6].pos0, 1);
    EXPECT_EQ(table[6].weight0, kBilinearOne);
    EXPECT_EQ(table[6].weight1, 0);
    // A negative start names kept lines: -0.25 lies between -1 and 0.
    EXPECT_FALSE(InitBilinearArray(table, 4, 2, 1.5, -0.25, 1, &next));
    EXPECT_EQ(table[0].pos0, -1);
    EXPECT_EQ(table[0].pos1, 0);
    EXPECT_EQ(table[0].weight0, kBilinearOne / 4);
    EXPECT_EQ(table[0].weight1, 3 * kBilinearOne / 4);
    EXPECT_DOUBLE_EQ(next, 2.75);
}

TEST(GeometryStages, BilinearCarriesItsCoordinateAcrossBlocks)
{
    // Lines between two blocks are interpolated from lines kept from the
    // blocks before, so a page split into short blocks gives the lines of
    // the whole page (within rounding). 37 -> 11 keeps 4 lines, more than a
    // block of 1 or 2 brings; 7 -> 10 needs the last line of the block before.
    struct Case {
        uint32_t sl;
        uint32_t dl;
        std::vector<std::vector<size_t>> splits;
    };
    const std::vector<Case> cases = {
        {7, 10, {{3, 4}, {2}, {5, 2}}},
        {37, 11, {{1}, {2}, {3}, {5}}},
        {100, 13, {{1}, {2}, {7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sl) + " -> " + std::to_string(c.dl));
        Bytes page;
        for (uint32_t l = 0; l < c.sl; ++l)
            page.push_back(static_cast<uint8_t>((l * 97) % 256));
        CImageProcess chain;
        BuildSingle(chain, kStageBiLinearScale, Scale(1, c.sl, 1, c.dl, 8));
        const Bytes whole = RunPage(chain, page, 1, {c.sl});
        ASSERT_EQ(whole.size(), c.dl);
        EXPECT_EQ(whole.front(), page.front());
        for (const std::vector<size_t>& split : c.splits) {
            chain.Reset();
            const Bytes parts = RunPage(chain, page, 1, split);
            ASSERT_EQ(parts.size(), whole.size());
            for (size_t i = 0; i < whole.size(); ++i)
                EXPECT_NEAR(parts[i], whole[i], 1) << "line " << i << " in blocks of " << split[0];
        }
    }
}

TEST(GeometryStages, GeometryCases)
{
    struct Case {
        const char* name;
        std::function<void(CImageProcess&)> build;
        Bytes page;
        size_t lineBytes;
        std::vector<size_t> blocks;
        std::vector<size_t> outputLinesPerBlock;  // empty: not checked
        Bytes output;                             // empty: not checked
    };
    auto single = [](uint32_t id, auto record) {
        return [id, record](CImageProcess& chain) { BuildSingle(chain, id, record); };
    };
    const Bytes page10 = NumberedPage(10, 4);
    const Bytes page12 = NumberedPage(12, 4);
    const std::vector<Case> cases = {
        {"cut top 10 in blocks of 4", single(kStageCutImage, CImageProcess_Parameter_CutImage{0, 0, 4, 0, 0, 10}),
         page12, 4, {4}, {0, 0, 2}, Bytes(page12.begin() + 40, page12.end())},
        {"cut margins", single(kStageCutImage, CImageProcess_Parameter_CutImage{0, 0, 4, 1, 2, 0}),
         NumberedPage(2, 4), 4, {2}, {2}, {1, 17}},
        {"cut colour margins", single(kStageCutImage, CImageProcess_Parameter_CutImage{1, 0, 2, 1, 0, 0}),
         {1, 2, 3, 4, 5, 6}, 6, {1}, {1}, {4, 5, 6}},
        // Delayed by 3 lines: the page's first seven lines come out.
        {"delayed cut of 3 over 10 lines",
         single(kStageCutImage, CImageProcess_Parameter_CutImage{0, 1, 4, 0, 0, 3}), page10, 4, {4},
         {1, 4, 2}, Bytes(page10.begin(), page10.begin() + 28)},
        {"mirror keeps the bytes of a pixel",
         single(kStageHorizontalMirror, CImageProcess_Parameter_HorizontalMirror{3, 2}),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 6, {2}, {2}, {5, 6, 3, 4, 1, 2, 11, 12, 9, 10, 7, 8}},
        {"left and right padding",
         single(kStageLeftRightPadding, CImageProcess_Parameter_LeftRightPadding{2, 1, 2, 0xEE}), {1, 2, 3, 4},
         2, {2}, {2}, {0xEE, 1, 2, 0xEE, 0xEE, 0xEE, 3, 4, 0xEE, 0xEE}},
        {"widen 10 to 12", single(kStageModifyWidth, CImageProcess_Parameter_ModifyWidth{10, 12, 0x55}),
         Bytes(10, 1), 10, {1}, {1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0x55, 0x55}},
        {"narrow 12 to 10", single(kStageModifyWidth, CImageProcess_Parameter_ModifyWidth{12, 10, 0x55}),
         NumberedPage(1, 12), 12, {1}, {1}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImageProcess chain;
        c.build(chain);
        Bytes all;
        std::vector<size_t> perBlock;
        size_t at = 0;
        for (size_t i = 0; at < c.page.size(); ++i) {
            const size_t take = std::min(c.page.size() - at, c.blocks[i % c.blocks.size()] * c.lineBytes);
            const Bytes out = RunBlock(chain, Bytes(c.page.begin() + at, c.page.begin() + at + take));
            perBlock.push_back(out.size());
            all.insert(all.end(), out.begin(), out.end());
            at += take;
        }
        if (!c.output.empty()) {
            EXPECT_EQ(all, c.output);
            const size_t outLine = c.output.size() /
                                   std::accumulate(c.outputLinesPerBlock.begin(), c.outputLinesPerBlock.end(), 0);
            for (size_t i = 0; i < c.outputLinesPerBlock.size(); ++i)
                EXPECT_EQ(perBlock[i], c.outputLinesPerBlock[i] * outLine) << "block " << i;
        }
    }
}

TEST(GeometryStages, LineDifferenceRealignsChannels)
{
    // Channel c of input line l holds l + 50 * c: after the stage output
    // line b takes red from line b, green from b + 4 and blue from b + 8.
    const uint32_t width = 3;
    Bytes page;
    for (int l = 0; l < 100; ++l)
        for (uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                page.push_back(static_cast<uint8_t>(l + 50 * c));
    CImageProcess chain;
    BuildSingle(chain, kStageLineDifference, CImageProcess_Parameter_LineDifference{width, {0, 4, 8}});
    const Bytes out = RunPage(chain, page, 3 * width, {100});
    ASSERT_EQ(out.size(), 92u * 3 * width);
    for (size_t b = 0; b < 92; ++b)
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = (b * width + x) * 3;
            ASSERT_EQ(out[at], static_cast<uint8_t>(b)) << b;
            ASSERT_EQ(out[at + 1], static_cast<uint8_t>(b + 4 + 50)) << b;
            ASSERT_EQ(out[at + 2], static_cast<uint8_t>(b + 8 + 100)) << b;
        }
}

// Stages that keep page state give the same page however it is split into
// whole-line blocks; the running-total scalers give the same line total.
TEST(GeometryStages, PageOutputIsIndependentOfTheBlockSplit)
{
    struct Subject {
        const char* name;
        std::function<void(CImageProcess&)> build;
        size_t lineBytes;
        bool totalOnly;
    };
    auto single = [](uint32_t id, auto record) {
        return [id, record](CImageProcess& chain) { BuildSingle(chain, id, record); };
    };
    const std::vector<Subject> subjects = {
        {"cut", single(kStageCutImage, CImageProcess_Parameter_CutImage{0, 0, 12, 2, 3, 5}), 12, false},
        {"delayed cut", single(kStageCutImage, CImageProcess_Parameter_CutImage{1, 1, 4, 1, 0, 6}), 12, false},
        {"line difference", single(kStageLineDifference, CImageProcess_Parameter_LineDifference{4, {3, 0, 7}}), 12,
         false},
        {"mirror", single(kStageHorizontalMirror, CImageProcess_Parameter_HorizontalMirror{4, 3}), 12, false},
        {"nearest shrink", single(kStageNearestScale, Scale(12, 37, 5, 23, 8)), 12, true},
        {"nearest enlarge", single(kStageNearestScale, Scale(4, 37, 9, 80, 24)), 12, true},
        {"bilinear shrink", single(kStageBiLinearScale, Scale(12, 37, 5, 11, 8)), 12, true},
        {"bilinear enlarge", single(kStageBiLinearScale, Scale(4, 37, 9, 53, 24)), 12, true},
    };
    const Bytes page = NumberedPage(37, 12);
    const std::vector<std::vector<size_t>> splits = {{37}, {1}, {2, 5}, {7}, {10, 1, 3}};
    for (const Subject& s : subjects) {
        SCOPED_TRACE(s.name);
        CImageProcess chain;
        s.build(chain);
        const Bytes whole = RunPage(chain, page, s.lineBytes, splits[0]);
        ASSERT_FALSE(whole.empty());
        for (const auto& split : splits) {
            ASSERT_TRUE(chain.Reset());
            const Bytes parts = RunPage(chain, page, s.lineBytes, split);
            if (s.totalOnly)
                EXPECT_EQ(parts.size(), whole.size());
            else
                EXPECT_EQ(parts, whole);
        }
    }
}

TEST(GeometryStages, RefusedParameters)
{
    struct Refusal {
        const char* name;
        uint32_t id;
        std::function<bool(CImageProcess&)> build;
    };
    auto build = [](uint32_t id, auto record) {
        return [id, record](CImageProcess& chain) {
            const CImageProcess_InitializeParameter request{id, &record};
            return chain.Initialize(1, &request);
        };
    };
    std::vector<Refusal> refusals = {
        {"nearest without source lines", kStageNearestScale, build(kStageNearestScale, Scale(4, 0, 4, 4, 8))},
        {"nearest by rate over 0", kStageNearestScale, build(kStageNearestScale, ScaleByRate(4, 4, 1, 0, 8))},
        {"bilinear on bits", kStageBiLinearScale, build(kStageBiLinearScale, Scale(16, 4, 8, 4, 1))},
        {"bilinear without lines", kStageBiLinearScale, build(kStageBiLinearScale, Scale(4, 4, 4, 0, 8))},
        {"cut wider than the line", kStageCutImage,
         build(kStageCutImage, CImageProcess_Parameter_CutImage{0, 0, 4, 2, 2, 0})},
        {"line difference without pixels", kStageLineDifference,
         build(kStageLineDifference, CImageProcess_Parameter_LineDifference{0, {0, 1, 2}})},
        {"width change from nothing", kStageModifyWidth,
         build(kStageModifyWidth, CImageProcess_Parameter_ModifyWidth{0, 4, 0})},
    };
#if QTX_TEST_LINE == 1
    // A bit count states depths the scalers cannot take.
    refusals.push_back({"nearest with 16 bits", kStageNearestScale,
                        build(kStageNearestScale, Scale(4, 4, 4, 4, 16))});
    refusals.push_back({"plain enlargement of bits", kStageHighQualityScaleUp,
                        build(kStageHighQualityScaleUp, Scale(16, 4, 32, 8, 1))});
#else
    // Bi-level and colour at once: no depth the scalers know.
    CImageProcess_Parameter_Scale both = Scale(4, 4, 4, 4, 24);
    both.blBiLevel = 1;
    for (uint32_t id : {kStageNearestScale, kStageBiLinearScale, kStageHighQualityScaleUp})
        refusals.push_back({"bi-level and colour", id, build(id, both)});
#endif
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        CImageProcess chain;
        EXPECT_FALSE(r.build(chain));
        EXPECT_EQ(chain.GetLastError(), -2005);
    }
}

}  // namespace
