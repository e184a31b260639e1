// Shading calibration against the scripted command object.
#include "EngineTestItem.h"
#include "engine/Calibration.h"
#include "support/Utility.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds the 36-byte reply to the first calibration read. The width goes at 4, bytes per sample at
// 6, lines at 7, state at 8, flags at 9, and the three targets at 13, 15 and 17.
Bytes Header(uint16_t width, uint8_t bytesPerSample, uint8_t lines, uint8_t state, uint8_t flags,
             uint16_t red, uint16_t green, uint16_t blue)
{
    Bytes h(36, 0);
    PutDeviceWORD(&h[4], width);
    h[6] = bytesPerSample;
    h[7] = lines;
    h[8] = state;
    h[9] = flags;
    PutDeviceWORD(&h[13], red);
    PutDeviceWORD(&h[15], green);
    PutDeviceWORD(&h[17], blue);
    return h;
}

// Calibration data: 5 unused bytes, then rows of the given 1-byte samples.
Bytes Data(const std::vector<Bytes> &rows)
{
    // The filler bytes are 0xEE, so the expected gains only hold if those five bytes are skipped.
    Bytes d(5, 0xEE);
    for (const Bytes &row : rows)
        d.insert(d.end(), row.begin(), row.end());
    return d;
}

// Skips the 7-byte head of a written block and reads the rest as 16-bit gains, least significant
// byte first. An odd last byte is ignored.
std::vector<uint16_t> GainsOf(const Bytes &block)
{
    std::vector<uint16_t> gains;
    for (size_t i = 7; i + 1 < block.size(); i += 2)
        gains.push_back(static_cast<uint16_t>(block[i] | (block[i + 1] << 8)));
    return gains;
}

struct CalibrationTest : ::testing::Test {
    EngineTestItem t;
    void SetDevice(uint32_t scanMode, uint8_t colorFilter)
    {
        SCANPARAMETER_UNION p = TestRequest(scanMode, scanMode == 4 ? 24 : 8, 100, 100, 1);
        p.Ver200.ColorFilter = colorFilter;
        t.model->SetParameters(p);
    }
    // Queues a good reply for each send of the calibration.
    void QueueSends(int count)
    {
        for (int i = 0; i < count; ++i)
            t.io->Queue({});
    }
};

} // namespace

TEST(CalibrationMath, GainFormulaAndLimits)
{
    // 0x4000 stands for a gain of 1.0, scaled by target x 256 / average. Average 100x256 for
    // target 200 gives 2.0 = 0x8000. Average 10x256 would give 20.0, which is capped at 0xFFFF,
    // and a brighter column is held at 1.0.
    EXPECT_EQ(CalibrationGain(200, 200 * 256), 0x4000);
    EXPECT_EQ(CalibrationGain(200, 100 * 256), 0x8000);   // darker: larger
    EXPECT_EQ(CalibrationGain(200, 10 * 256), 0xFFFF);    // capped
    EXPECT_EQ(CalibrationGain(200, 250 * 256), 0x4000);   // brighter: still 1.0
    EXPECT_EQ(CalibrationGain(200, 1), 0xFFFF);
}

TEST(CalibrationMath, ColumnAveragesMatchTheTrimmedMean)
{
    std::mt19937 random(7);
    for (uint32_t rows : {1u, 2u, 3u, 4u, 16u, 17u, 100u, 255u}) {
        const uint32_t columns = 5;
        // Random sample bytes for 5 columns. The row counts include 1 and 255, the top value
        // BubbleSort's uint8_t count can take.
        Bytes data(rows * columns * 2);
        for (uint8_t &b : data)
            b = static_cast<uint8_t>(random());
        for (uint32_t bytes : {1u, 2u}) {
            const std::vector<uint32_t> averages = CalibrationColumnAverages(data.data(), columns, rows, bytes);
            for (uint32_t c = 0; c < columns; ++c) {
                std::vector<uint16_t> column;
                for (uint32_t r = 0; r < rows; ++r) {
                    const uint8_t *p = &data[(r * columns + c) * bytes];
                    // The reference builds each column the way the code under test reads it.
                    // Two-byte samples are read least significant byte first, and one-byte samples
                    // are shifted up by 8.
                    column.push_back(bytes == 2 ? static_cast<uint16_t>(p[0] | p[1] << 8)
                                                : static_cast<uint16_t>(p[0] << 8));
                }
                uint32_t expected = BubbleSort(column.data(), static_cast<uint8_t>(rows));
                // A reference result of 0 is expected as 1, so no column average is ever zero.
                EXPECT_EQ(averages[c], expected ? expected : 1) << rows << " rows, column " << c;
            }
        }
    }
}

TEST_F(CalibrationTest, NoCalibrationNeededReadsNoData)
{
    SetDevice(2, 2);
    // State 3 in the header means no calibration: only the header read (data type 0x60) is made.
    t.io->QueueData(Header(4, 1, 3, 3, 0, 200, 200, 200));
    EXPECT_TRUE(DoCalibration(&t.item, nullptr));
    ASSERT_EQ(t.io->Commands().size(), 1u);
    EXPECT_EQ(t.io->Commands()[0].dataType, 0x60);
}

TEST_F(CalibrationTest, GreyGainsGoOutAsOneBlock)
{
    // With no filter, grey uses the second target, 200. The first and third targets are set to 1
    // and 3 so that using them would change the gains.
    SetDevice(2, 0); // grey, no filter: the second target
    t.io->QueueData(Header(4, 1, 3, 0, 0, 1, 200, 3));
    // Shifted up by 8, the samples 200, 100, 10 and 250 give 1.0, 2.0, the cap and 1.0 against
    // 200.
    const Bytes row = {200, 100, 10, 250};
    t.io->QueueData(Data({row, row, row}));
    QueueSends(1);
    ASSERT_TRUE(DoCalibration(&t.item, nullptr));

    const auto commands = t.io->Commands();
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[1].dataType, 0x61);
    // The data read length is width 4 x 1 byte x 3 lines + 5 header bytes = 17.
    EXPECT_EQ(GetDeviceDWORD(t.io->blocks[1].data() + 7), 4u * 1 * 3 + 5); // W x B x L + 5
    EXPECT_EQ(commands[2], (ScriptedIo::Command{KW_OP_SEND, 0x82, 0}));
    const Bytes &block = t.io->written[0];
    // The block is 7 zero bytes followed by 2 bytes per pixel.
    ASSERT_EQ(block.size(), 2u * 4 + 7);
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 7), Bytes(7, 0));
    EXPECT_EQ(GainsOf(block), (std::vector<uint16_t>{0x4000, 0x8000, 0xFFFF, 0x4000}));
}

TEST_F(CalibrationTest, GreyTargetFollowsTheColourFilter)
{
    // Filter 3 takes the third target, filter 0 (and 2) the second, 1 the first.
    const std::pair<uint8_t, uint16_t> cases[] = {{1, 0x4000}, {2, 0x8000}, {3, 0xC000}, {0, 0x8000}};
    for (const auto &c : cases) {
        EngineTestItem item;
        SCANPARAMETER_UNION p = TestRequest(2, 8, 100, 100, 1);
        p.Ver200.ColorFilter = c.first;
        item.model->SetParameters(p);
        item.io->QueueData(Header(1, 1, 1, 0, 0, 100, 200, 300));
        item.io->QueueData(Data({{100}}));
        item.io->Queue({});
        ASSERT_TRUE(DoCalibration(&item.item, nullptr));
        EXPECT_EQ(GainsOf(item.io->written[0])[0], c.second) << "filter " << int(c.first);
    }
}

TEST_F(CalibrationTest, TwoByteSamplesAreTakenUnshifted)
{
    SetDevice(2, 2);
    t.io->QueueData(Header(2, 2, 2, 0, 0, 50, 50, 50));
    // 12800 (0x3200, least significant byte first) gives 1.0 for target 50.
    t.io->QueueData(Data({{0x00, 0x32, 0x00, 0x19}, {0x00, 0x32, 0x00, 0x19}}));
    QueueSends(1);
    ASSERT_TRUE(DoCalibration(&t.item, nullptr));
    EXPECT_EQ(GainsOf(t.io->written[0]), (std::vector<uint16_t>{0x4000, 0x8000}));
}

TEST_F(CalibrationTest, ColourGainsAsThreePlanes)
{
    SetDevice(4, 0);
    // Two pixels, three lines of R G B: one calibration line.
    t.io->QueueData(Header(2, 1, 3, 0, 0x01, 200, 100, 50));
    // The samples are per-pixel R, G, B triples. Red gets 200 and 100 against 200, green 100 and
    // 50 against 100, and blue 50 and 25 against 50. Each plane gives 1.0 and 2.0.
    t.io->QueueData(Data({{200, 100, 50, 100, 50, 25}}));
    QueueSends(3);
    ASSERT_TRUE(DoCalibration(&t.item, nullptr));
    const auto commands = t.io->Commands();
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_EQ(commands[1].dataType, 0x62);
    ASSERT_EQ(t.io->written.size(), 3u);
    for (const Bytes &block : t.io->written)
        EXPECT_EQ(GainsOf(block), (std::vector<uint16_t>{0x4000, 0x8000}));
}

TEST_F(CalibrationTest, ColourWithOneBlockSendsTheRedPlane)
{
    SetDevice(4, 0);
    t.io->QueueData(Header(2, 1, 3, 0, 0x00, 200, 200, 200));
    // Without flag 0x01, only the red samples of each pixel (100 and 200) are used, against the
    // red target 200.
    t.io->QueueData(Data({{100, 200, 200, 200, 200, 200}}));
    QueueSends(1);
    ASSERT_TRUE(DoCalibration(&t.item, nullptr));
    ASSERT_EQ(t.io->written.size(), 1u);
    EXPECT_EQ(GainsOf(t.io->written[0]), (std::vector<uint16_t>{0x8000, 0x4000}));
}

TEST_F(CalibrationTest, ColourWithoutFirstTargetSendsUnitGains)
{
    SetDevice(4, 0);
    // A first target of 0 makes every plane send 1.0, even though the samples of 10 alone would
    // ask for the cap.
    t.io->QueueData(Header(2, 1, 3, 0, 0x01, 0, 200, 200));
    t.io->QueueData(Data({{10, 10, 10, 10, 10, 10}}));
    QueueSends(3);
    ASSERT_TRUE(DoCalibration(&t.item, nullptr));
    for (const Bytes &block : t.io->written)
        EXPECT_EQ(GainsOf(block), (std::vector<uint16_t>{0x4000, 0x4000}));
}

TEST_F(CalibrationTest, ColourDecisionByFeatures)
{
    struct Case {
        uint32_t feature;
        uint8_t filter;
        uint8_t flags;
        uint16_t dataType;
    } cases[] = {
        {kFeatureColourCalibrationByFilter, 0, 0, 0x62},
        {kFeatureColourCalibrationByFilter, 2, 0x08, 0x61},
        {kFeatureColourCalibrationByFlag, 0, 0x08, 0x62},
        {kFeatureColourCalibrationByFlag, 0, 0x00, 0x61},
        {0, 0, 0x08, 0x61},
    };
    for (const Case &c : cases) {
        EngineTestItem item;
        if (c.feature)
            item.model->features.insert(c.feature);
        SCANPARAMETER_UNION p = TestRequest(2, 8, 100, 100, 1);
        p.Ver200.ColorFilter = c.filter;
        item.model->SetParameters(p);
        item.io->QueueData(Header(1, 1, 3, 0, c.flags, 200, 200, 200));
        item.io->QueueData(Data({{1, 2, 3}}));
        item.io->Queue({});
        ASSERT_TRUE(DoCalibration(&item.item, nullptr));
        EXPECT_EQ(item.io->Commands()[1].dataType, c.dataType) << c.feature << "/" << int(c.flags);
    }
}

TEST_F(CalibrationTest, DeviceSizesOutOfRangeFailCleanly)
{
    // Bytes per sample must be 1 or 2 and the width at least 1.
    const Bytes headers[] = {Header(4, 3, 3, 0, 0, 200, 200, 200), Header(4, 0, 3, 0, 0, 200, 200, 200),
                             Header(0, 1, 3, 0, 0, 200, 200, 200)};
    for (const Bytes &h : headers) {
        EngineTestItem item;
        item.model->SetParameters(TestRequest(2, 8, 100, 100, 1));
        item.io->QueueData(h);
        EXPECT_FALSE(DoCalibration(&item.item, nullptr));
        EXPECT_EQ(item.io->GetLastStatus(), -QUIB_PARAMETER_CHECK_ERROR);
        EXPECT_EQ(item.item.lStatus, -QUIB_PARAMETER_CHECK_ERROR);
        EXPECT_EQ(item.io->Commands().size(), 1u);
    }
    // The largest layout the header can state still works within bounds.
    EngineTestItem item;
    item.model->SetParameters(TestRequest(2, 8, 100, 100, 1));
    // 65535 pixels x 2 bytes x 255 lines + 5 bytes is the largest data size the header can give.
    // The result is one block of 2 x 65535 + 7 bytes.
    item.io->QueueData(Header(0xFFFF, 2, 255, 0, 0, 200, 200, 200));
    item.io->QueueData(Bytes(5 + 0xFFFFu * 2 * 255, 0x40));
    item.io->Queue({});
    EXPECT_TRUE(DoCalibration(&item.item, nullptr));
    EXPECT_EQ(item.io->written[0].size(), 2u * 0xFFFF + 7);
}

TEST_F(CalibrationTest, FailedCommandsFail)
{
    SetDevice(2, 2);
    ScriptedIo::Reply broken;
    // A transport failure on the first command fails the calibration with -QUIB_SYSTEM_ERROR.
    broken.transportFails = true;
    t.io->Queue(broken);
    EXPECT_FALSE(DoCalibration(&t.item, nullptr));
    EXPECT_EQ(t.io->GetLastStatus(), -QUIB_SYSTEM_ERROR);

    t.io->QueueData(Header(1, 1, 1, 0, 0, 200, 200, 200));
    t.io->QueueData(Data({{100}}));
    // A check condition on the gain send also fails the calibration and leaves a nonzero status.
    t.io->QueueCheck(ScriptedIo::Sense(5, 0x2400)); // the send is refused
    EXPECT_FALSE(DoCalibration(&t.item, nullptr));
    EXPECT_NE(t.io->GetLastStatus(), 0);
}
