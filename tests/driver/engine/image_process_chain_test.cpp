// The line-pipeline chain: building from stage lists, running blocks,
// stage results and output buffers.
#include "StageTestSupport.h"

#include "pipeline/PixelFormatStages.h"
#include "pipeline/StageVariableDump.h"

#include <cstring>
#include <limits>

namespace {

// Records shared by the cases: four pixels per block, and line art of four pixels with threshold
// 128.
const CImageProcess_Parameter_Pixel kPixel4{4};
const CImageProcess_Parameter_G8ToLineart kLineart4{4, 128};

// builds and buildError give the expected Initialize result and GetLastError value; input and
// output matter only when the chain builds.
struct ChainCase {
    const char* name;
    std::vector<CImageProcess_InitializeParameter> stages;
    Bytes input;
    bool builds;
    int32_t buildError;
    Bytes output;
};

TEST(ImageProcessChain, BuildsAndRunsStageLists)
{
    // A halftone record with zero width fails in the stage's Init, and a grey conversion naming
    // channel 4 lies past blue; both must fail the whole chain with -2005.
    static const CImageProcess_Parameter_G8ToHalftone halftoneWithoutWidth{0, 0, 0, {}};
    static const CImageProcess_Parameter_ColorToGray greyBeyondBlue{4, 0.3, 0.6, 0.1, 4};
    static const CImageProcess_Parameter_ColorToGray greenOnly{4, 0, 0, 0, kColorFilterGreen};
    const Bytes grey = {10, 200, 30, 129, 0, 255, 128, 127};
    const std::vector<ChainCase> cases = {
        {"empty list passes the block through", {}, grey, true, 0, grey},
        {"no processing copies", {Stage(kStageNoProcessing, kPixel4)}, grey, true, 0, grey},
        {"unknown id", {Stage(0x24, kPixel4)}, grey, false, -2005, {}},
        {"id with a name but no row", {Stage(kStageQuelderDuplexToFaceDown, kPixel4)}, grey, false, -2005, {}},
        {"colour id with a name but no row", {Stage(kStageC48ToC24, kPixel4)}, grey, false, -2005, {}},
        {"unknown id after a good one", {Stage(kStageNoProcessing, kPixel4), Stage(0x18, kPixel4)}, grey,
         false, -2005, {}},
        {"an Init error becomes the chain's error", {Stage(kStageG8ToHalftone, halftoneWithoutWidth)}, grey,
         false, -2005, {}},
        {"a channel past blue is refused", {Stage(kStageC24ToG8, greyBeyondBlue)}, grey, false, -2005, {}},
        // 4 grey pixels give half a byte: nothing, and the next stage gets
        // an empty block.
        {"a stage yielding 0 bytes", {Stage(kStageG8ToLineart, kLineart4), Stage(kStageNoProcessing, kPixel4)},
         {0, 0, 0, 0}, true, 0, {}},
        {"stages feed each other",
         {Stage(kStageC24ToG8, greenOnly), Stage(kStageG8ToLineart, kLineart4)},
         // greens 0,255,0,255,0,255,0,255 -> dark, light, ... -> 1010 1010
         {9, 0, 9, 9, 255, 9, 9, 0, 9, 9, 255, 9, 9, 0, 9, 9, 255, 9, 9, 0, 9, 9, 255, 9},
         true, 0, {0xAA}},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        CImageProcess chain;
        EXPECT_EQ(chain.Initialize(static_cast<uint32_t>(c.stages.size()), c.stages.data()), c.builds);
        EXPECT_EQ(chain.GetLastError(), c.buildError);
        if (!c.builds) {
            // A refused chain refuses every block.
            const uint8_t* out = c.input.data();
            uint32_t outLength = 1;
            EXPECT_FALSE(chain.Process(c.input.data(), static_cast<uint32_t>(c.input.size()), &out, &outLength));
            EXPECT_EQ(out, nullptr);
            EXPECT_EQ(outLength, 0u);
            continue;
        }
        EXPECT_EQ(RunBlock(chain, c.input), c.output);
    }
}

TEST(ImageProcessChain, SomeNamedStagesHaveNoRow)
{
    // Ids 0x18 and 0x1B have names but no stage row, so lookup returns null; 0x24 has neither a
    // name nor a row.
    EXPECT_STREQ(ImageProcessStageName(0x18), "Quelder Duplex to Face Down");
    EXPECT_STREQ(ImageProcessStageName(0x1B), "R2 Shift bug");
    EXPECT_EQ(FindImageProcessStage(0x18), nullptr);
    EXPECT_EQ(ImageProcessStageName(0x24), nullptr);
    EXPECT_EQ(FindImageProcessStage(0x24), nullptr);
}

TEST(ImageProcessChain, EmptyChainHandsBackTheCallersBlock)
{
    CImageProcess chain;
    ASSERT_TRUE(chain.Initialize(0, nullptr));
    const uint8_t block[3] = {1, 2, 3};
    const uint8_t* out = nullptr;
    uint32_t outLength = 0;
    ASSERT_TRUE(chain.Process(block, 3, &out, &outLength));
    // With no stages Process hands back the caller's own pointer and length rather than a copy.
    EXPECT_EQ(out, block);
    EXPECT_EQ(outLength, 3u);
}

TEST(ImageProcessChain, StageResultsOfTheLastBlock)
{
    const CImageProcess_Parameter_Pixel pixel{2};
    const CImageProcess_InitializeParameter stages[] = {Stage(kStageG8ToG16, pixel),
                                                        Stage(kStageG8ToG16, pixel)};
    CImageProcess chain;
    ASSERT_TRUE(chain.Initialize(2, stages));
    EXPECT_EQ(RunBlock(chain, {7, 9}), (Bytes{7, 7, 7, 7, 9, 9, 9, 9}));

    uint32_t length = 0;
    const uint8_t* data = nullptr;
    // Stage 0's result is the first doubling of the last block, 2 bytes -> 4; the second stage
    // doubles again to the 8 bytes returned.
    ASSERT_TRUE(chain.GetStageResult(0, &length, &data));
    EXPECT_EQ(Bytes(data, data + length), (Bytes{7, 7, 9, 9}));
    // Any index from the stage count (2) upward, up to the uint32 maximum, fails and clears both
    // outputs, even though they were preset to non-empty values.
    for (uint32_t past : {2u, 3u, std::numeric_limits<uint32_t>::max()}) {
        length = 99;
        data = reinterpret_cast<const uint8_t*>(&length);
        EXPECT_FALSE(chain.GetStageResult(past, &length, &data));
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(data, nullptr);
    }
}

TEST(ImageProcessChain, CallersRecordNeedNotOutliveInitialize)
{
    CImageProcess chain;
    {
        CImageProcess_Parameter_G8ToLineart record{8, 100};
        BuildSingle(chain, kStageG8ToLineart, record);
        // Initialize took its own copy of the record; with threshold 0 applied, 100 and 101 would
        // both fall on the same side and could not give the alternating 0xAA.
        record.bThreshold = 0;  // later changes do not reach the chain
    }
    EXPECT_EQ(RunBlock(chain, {100, 101, 100, 101, 100, 101, 100, 101}), (Bytes{0xAA}));
}

TEST(ImageProcessChain, StageBuffersGrowAlignedAndNeverShrink)
{
    CImageProcess_StageInformation stage;
    ASSERT_TRUE(CImageProcess::ResizeStageBuffer(&stage, 100));
    // The size is the request plus 32 (100 -> 132, 1000 -> 1032), leaving room to move pOutput
    // forward to a 16-byte boundary inside the buffer.
    EXPECT_EQ(stage.dwOutputBufferSize, 132u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(stage.pOutput) % 16, 0u);
    EXPECT_GE(stage.pOutput, stage.pOutputBuffer.get());
    const uint8_t* before = stage.pOutput;

    // A smaller request keeps the existing buffer and pointer; buffers only grow.
    ASSERT_TRUE(CImageProcess::ResizeStageBuffer(&stage, 10));
    EXPECT_EQ(stage.dwOutputBufferSize, 132u);
    EXPECT_EQ(stage.pOutput, before);

    ASSERT_TRUE(CImageProcess::ResizeStageBuffer(&stage, 1000));
    EXPECT_EQ(stage.dwOutputBufferSize, 1032u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(stage.pOutput) % 16, 0u);
    EXPECT_EQ(stage.lError, 0);

    // A size the 32-bit buffer count cannot hold fails as out of memory.
    EXPECT_FALSE(CImageProcess::ResizeStageBuffer(&stage, std::numeric_limits<uint32_t>::max()));
    EXPECT_EQ(stage.lError, -2006);
}

TEST(ImageProcessChain, ASteadyStreamReusesTheOutputBuffers)
{
    const CImageProcess_Parameter_Pixel pixel{4};
    CImageProcess chain;
    BuildSingle(chain, kStageG8ToG16, pixel);
    const Bytes block(400, 5);
    // The 400-byte block sizes stage 0's buffer for 800 bytes; the later 40-byte block needs only
    // 80, so the same buffer is reused and the result length covers only the newer block.
    RunBlock(chain, block);
    uint32_t length = 0;
    const uint8_t* first = nullptr;
    ASSERT_TRUE(chain.GetStageResult(0, &length, &first));
    RunBlock(chain, Bytes(40, 6));
    const uint8_t* second = nullptr;
    ASSERT_TRUE(chain.GetStageResult(0, &length, &second));
    EXPECT_EQ(first, second);
    EXPECT_EQ(Bytes(second, second + length), Bytes(80, 6));
}

}  // namespace
