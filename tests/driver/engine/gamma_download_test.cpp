// Gamma-table block choice and layout, and the colour-matrix words.
#include "EngineTestItem.h"
#include "engine/GammaDownload.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Bytes = std::vector<uint8_t>;

// The word as the device reads it (first byte most significant).
uint16_t Wire(uint16_t word)
{
    // The two bytes are copied in memory order and rebuilt with the first byte high, so the result
    // is the big-endian value the device reads whatever the host's byte order.
    uint8_t b[2];
    std::memcpy(b, &word, 2);
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

// Builds a FakeModel holding only the given features and reduces each chosen block to its
// (channel, table) pair, so each case can be compared with a literal list.
std::vector<std::pair<int, int>> Choice(std::set<uint32_t> features, uint32_t mode, uint8_t filter)
{
    FakeModel model;
    model.features = std::move(features);
    std::vector<std::pair<int, int>> out;
    for (const GammaBlockChoice &c : ChooseGammaBlocks(model, mode, filter))
        out.emplace_back(c.bChannel, c.bTable);
    return out;
}

using Pairs = std::vector<std::pair<int, int>>;

} // namespace

TEST(GammaBlocks, ChoiceTable)
{
    const Pairs all4 = {{0, 4}, {1, 4}, {2, 4}};
    const Pairs rgb = {{0, 1}, {1, 2}, {2, 3}};
    // With the grey-only feature, mode 4 or filter 0 sends table 4 to all three channels, while
    // filter 3 sends it to channel 2 alone.
    EXPECT_EQ(Choice({kFeatureYccGamma}, kScanModeYcc422, 2), all4);
    EXPECT_EQ(Choice({kFeatureGrayOnly}, 4, 2), all4);
    EXPECT_EQ(Choice({kFeatureGrayOnly}, 2, 0), all4);
    EXPECT_EQ(Choice({kFeatureGrayOnly}, 2, 3), (Pairs{{2, 4}}));
    EXPECT_EQ(Choice({}, kScanModeJpegColor4, 0), rgb);
    EXPECT_EQ(Choice({}, kScanModeYcc420, 2), rgb); // YCC without feature 6 is colour-like
    EXPECT_EQ(Choice({}, 2, 0), rgb);
    // Grey mode 2 with filter 2 normally sends one block, table 2 on channel 1; the every-channel
    // feature spreads that table over channels 0 to 2.
    EXPECT_EQ(Choice({kFeatureGammaOnEveryChannel}, 2, 2), (Pairs{{0, 2}, {1, 2}, {2, 2}}));
    EXPECT_EQ(Choice({}, 2, 2), (Pairs{{1, 2}}));
    EXPECT_EQ(Choice({}, kScanModeJpegGray, 1), (Pairs{{0, 1}}));
}

TEST(GammaBlocks, BlocksAsSent)
{
    EngineTestItem t;
    SCANPARAMETER_UNION p = TestRequest(kScanModeJpegColor4, 24, 100, 100, 1);
    t.model->SetParameters(p);
    // Each of tables 1 to 3 gets a distinct byte at index 10, so every block can be matched to its
    // table; the other entries stay identity, which block[8 + 200] == 200 checks.
    for (uint32_t table = 1; table <= 3; ++table)
        t.GammaTable(table)[10] = static_cast<uint8_t>(0xA0 + table);
    for (int i = 0; i < 3; ++i)
        t.io->Queue({});
    ASSERT_TRUE(DoSendGammaTable(&t.item));
    ASSERT_EQ(t.io->written.size(), 3u);
    for (uint32_t channel = 0; channel < 3; ++channel) {
        const Bytes &block = t.io->written[channel];
        ASSERT_EQ(block.size(), 256u + 8);
        // Each block is an 8-byte header followed by 256 table bytes, and only header byte 6, the
        // channel number, differs between the three.
        EXPECT_EQ(Bytes(block.begin(), block.begin() + 8), (Bytes{0, 0, 1, 0x01, 0x08, 0, uint8_t(channel), 8}));
        EXPECT_EQ(block[8 + 10], 0xA1 + channel);
        EXPECT_EQ(block[8 + 200], 200);
        EXPECT_EQ(t.io->Commands()[channel], (ScriptedIo::Command{KW_OP_SEND, 0x81, 0}));
        // Bytes 7 onward of the command block carry the transfer length, 256 table bytes + 8
        // header bytes = 264.
        EXPECT_EQ(GetDeviceDWORD(t.io->blocks[channel].data() + 7), 264u);
    }
    // The model saw each table before it went out.
    ASSERT_EQ(t.model->adjustedTables.size(), 3u);
    EXPECT_EQ(t.model->adjustedTables[2].first, 3u);
}

TEST(GammaBlocks, GreyFilterTwoSendsOneBlockAndFeature33Inverts)
{
    EngineTestItem t;
    SCANPARAMETER_UNION p = TestRequest(2, 8, 100, 100, 1);
    p.Ver200.ColorFilter = 2;
    t.model->SetParameters(p);
    t.model->features.insert(kFeatureInvertedGamma);
    t.io->Queue({});
    ASSERT_TRUE(DoSendGammaTable(&t.item));
    ASSERT_EQ(t.io->written.size(), 1u);
    const Bytes &block = t.io->written[0];
    // Grey with filter 2 gives a single block on channel 1, and the inverted-gamma feature turns
    // the identity table into 255 - i.
    EXPECT_EQ(block[6], 1);   // channel 1
    EXPECT_EQ(block[8], 0xFF); // identity inverted
    EXPECT_EQ(block[8 + 255], 0x00);
}

TEST(GammaBlocks, FailuresStopAndReport)
{
    EngineTestItem t;
    t.model->SetParameters(TestRequest(4, 24, 100, 100, 1));
    t.io->Queue({});
    // The first block is accepted and the second is answered with a check condition, so the loop
    // returns false without trying channel 2.
    t.io->QueueCheck(ScriptedIo::Sense(5, 0x2400));
    EXPECT_FALSE(DoSendGammaTable(&t.item));
    EXPECT_EQ(t.io->written.size(), 2u); // the third block is not sent

    // A filter that names no table is refused before anything is sent.
    EngineTestItem u;
    SCANPARAMETER_UNION p = TestRequest(2, 8, 100, 100, 1);
    // Filter 9 names no table: the refusal sets the same negative parameter-check status on the
    // item and on the I/O object, and no command block is issued.
    p.Ver200.ColorFilter = 9;
    u.model->SetParameters(p);
    EXPECT_FALSE(DoSendGammaTable(&u.item));
    EXPECT_EQ(u.item.lStatus, -QUIB_PARAMETER_CHECK_ERROR);
    EXPECT_EQ(u.io->GetLastStatus(), -QUIB_PARAMETER_CHECK_ERROR);
    EXPECT_TRUE(u.io->blocks.empty());
}

TEST(ColourMatrix, WordFormat)
{
    // Low 10 bits hold thousandths (0.5 -> 500 = 0x1F4), bits 10 and 11 the whole part (3.999 -> 3
    // << 10 | 999), bit 12 the sign; 4.5 loses its whole part 4 to the two bits and reads as 0.5,
    // and -0.0 sets no sign bit.
    EXPECT_EQ(Wire(ConvertDoubleToColorMatrixWord(1.0)), 0x0400);
    EXPECT_EQ(Wire(ConvertDoubleToColorMatrixWord(0.5)), 0x01F4);
    EXPECT_EQ(Wire(ConvertDoubleToColorMatrixWord(-0.5)), 0x11F4);
    EXPECT_EQ(Wire(ConvertDoubleToColorMatrixWord(4.5)), 0x01F4);
    EXPECT_EQ(Wire(ConvertDoubleToColorMatrixWord(-0.0)), 0x0000);
    EXPECT_EQ(Wire(ConvertDoubleToColorMatrixWord(3.999)), 0x0C00 | 999);
    // The bytes in memory are most significant first.
    const uint16_t one = ConvertDoubleToColorMatrixWord(1.0);
    // The first byte in memory is the high byte 0x04, so the function already returns the word in
    // device order.
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(&one)[0], 0x04);
    // Extended precision: the default weights give 298, 586 and 114.
    EXPECT_EQ(Wire(ConvertDoubleToColorMatrixWord(0.299)), 298);
    EXPECT_EQ(Wire(ConvertDoubleToColorMatrixWord(0.587)), 586);
    EXPECT_EQ(Wire(ConvertDoubleToColorMatrixWord(0.114)), 114);
}

TEST(ColourMatrix, MatricesAsSent)
{
    struct Case {
        uint32_t mode;
        uint8_t filter;
        std::vector<uint16_t> words;
    } cases[] = {
        {kScanModeYcc422, 0, {298, 586, 114, 500, 0x1000 | 418, 0x1000 | 81, 0x1000 | 168, 0x1000 | 331, 500}},
        {4, 0, {0x400, 0, 0, 0, 0x400, 0, 0, 0, 0x400}},
        {2, 2, {0x400, 0, 0, 0, 0x400, 0, 0, 0, 0x400}},
        {2, 0, {298, 586, 114, 298, 586, 114, 298, 586, 114}},
    };
    for (const Case &c : cases) {
        EngineTestItem t;
        SCANPARAMETER_UNION p = TestRequest(c.mode, 8, 100, 100, 1);
        p.Ver200.ColorFilter = c.filter;
        t.model->SetParameters(p);
        t.io->Queue({});
        ASSERT_TRUE(DoSendYCCMatrix(&t.item));
        // The matrix goes out as a send with code 0x83, where gamma blocks use 0x81.
        EXPECT_EQ(t.io->Commands()[0], (ScriptedIo::Command{KW_OP_SEND, 0x83, 0}));
        const Bytes &block = t.io->written[0];
        // 18 bytes are nine 2-byte words, a 3 x 3 matrix, read back in device order.
        ASSERT_EQ(block.size(), 18u);
        std::vector<uint16_t> words;
        for (int i = 0; i < 9; ++i)
            words.push_back(GetDeviceWORD(&block[2 * i]));
        EXPECT_EQ(words, c.words) << std::hex << c.mode;
    }
}
