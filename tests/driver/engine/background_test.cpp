// Background capture, its reuse between jobs and the padding values.
#include "EngineTestItem.h"
#include "engine/Background.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Each test gets a fresh EngineTestItem, so the model, the scripted I/O and the item with its
// background buffers start empty. Tests that loop over cases build their own EngineTestItem per
// case instead.
struct BackgroundTest : ::testing::Test {
    EngineTestItem t;

    // Grey 8-bit feeder request; the device background is PixelNum wide
    // (feature 19).
    void SetRequests(uint32_t appPixels, uint32_t devicePixels, uint8_t lines,
                     uint16_t appMethod = 1, uint16_t deviceMethod = 1, uint32_t mode = 2,
                     uint8_t bits = 8)
    {
        // Both requests share the mode, the bits, resolution 100 and the line count. Only the
        // width and the method may differ, so a test can make the device row wider than the
        // application row.
        t.model->features.insert(kFeatureBackgroundStages);
        SCANPARAMETER_UNION app = TestRequest(mode, bits, appPixels, 100, appMethod);
        SCANPARAMETER_UNION device = TestRequest(mode, bits, devicePixels, 100, deviceMethod);
        app.Ver200.byBackgroundLines = lines;
        device.Ver200.byBackgroundLines = lines;
        t.model->SetParameters(app, device);
    }
    // Counts only reads of data type 0x9B. A job that reuses the kept capture adds none, so the
    // running total shows whether a call read again.
    size_t Reads()
    {
        size_t n = 0;
        for (const auto &c : t.io->Commands())
            n += c.opcode == KW_OP_READ && c.dataType == 0x9B;
        return n;
    }
    // Copies dwBackgroundSideSize bytes from pFrontBackground, so it needs that pointer to be set.
    // Tests that expect no capture check the pointer instead of calling this.
    Bytes Front() { return Bytes(t.item.pFrontBackground, t.item.pFrontBackground + t.item.dwBackgroundSideSize); }
    Bytes Rear() { return Bytes(t.item.pRearBackground, t.item.pRearBackground + t.item.dwBackgroundSideSize); }
};

// Gives the bytes start, start+1 and so on, wrapping at 256 through the uint8_t cast. For example,
// Ramp(200, 7) runs from 7 to 206, and Ramp(848) passes 255 back to 0.
Bytes Ramp(size_t n, uint8_t start = 0)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(start + i);
    return b;
}

} // namespace

TEST_F(BackgroundTest, CaptureIsKeptAndReusedWhileItsKeyHolds)
{
    // 100 grey pixels of one byte over 2 lines is 200 bytes, which matches the one reply queued.
    SetRequests(100, 100, 2);
    t.io->QueueData(Ramp(200));
    ASSERT_TRUE(GetBackgroundToBuffer(&t.item));
    EXPECT_EQ(Reads(), 1u);
    // The device-order DWORD at offset 7 of the first recorded block must be 200, that is 100
    // pixels x 2 lines.
    EXPECT_EQ(GetDeviceDWORD(t.io->blocks[0].data() + 7), 200u);
    EXPECT_EQ(Front(), Ramp(200));
    EXPECT_EQ(t.item.pRearBackground, nullptr);
    EXPECT_TRUE(t.item.blBackgroundReady);
    // BackgroundValues is the key checked on the next job. The clear test below sets entry 0 to
    // -1, so that no request matches it.
    EXPECT_EQ(t.item.BackgroundValues[0], 300);
    EXPECT_EQ(t.item.BackgroundValues[3], 2);

    // The next job with the same request reads nothing.
    t.item.blBackgroundReady = false;
    ASSERT_TRUE(GetBackgroundToBuffer(&t.item));
    EXPECT_EQ(Reads(), 1u);
    EXPECT_TRUE(t.item.blBackgroundReady);

    // New gamma tables force a new capture.
    t.item.blGammaChanged = true;
    // Starting the ramp at 7 tells the new data apart from the first capture.
    t.io->QueueData(Ramp(200, 7));
    ASSERT_TRUE(GetBackgroundToBuffer(&t.item));
    EXPECT_EQ(Reads(), 2u);
    EXPECT_EQ(Front(), Ramp(200, 7));
    EXPECT_FALSE(t.item.blGammaChanged);

    // So does another resolution.
    SCANPARAMETER_UNION app;
    t.model->GetAPScanParameter(&app);
    app.Ver200.XRes = 200;
    SCANPARAMETER_UNION device;
    t.model->GetNewScanParameter(&device);
    t.model->SetParameters(app, device);
    t.io->QueueData(Ramp(200));
    ASSERT_TRUE(GetBackgroundToBuffer(&t.item));
    EXPECT_EQ(Reads(), 3u);
}

TEST_F(BackgroundTest, FailedReadLeavesZerosAndCapturesAgain)
{
    SetRequests(100, 100, 2);
    // A check condition with sense 5/0x2400 answers the background read.
    t.io->QueueCheck(ScriptedIo::Sense(5, 0x2400));
    // The call still returns true: a failed read is not a failed job. The front side is left as
    // 200 zero bytes, flagged invalid and ready.
    ASSERT_TRUE(GetBackgroundToBuffer(&t.item));
    EXPECT_TRUE(t.item.blBackgroundInvalid);
    EXPECT_EQ(Front(), Bytes(200, 0));
    EXPECT_TRUE(t.item.blBackgroundReady);

    // Even with the same request, an invalid capture is read again, and success clears the invalid
    // flag.
    t.io->QueueData(Ramp(200));
    ASSERT_TRUE(GetBackgroundToBuffer(&t.item));
    EXPECT_EQ(Reads(), 2u);
    EXPECT_FALSE(t.item.blBackgroundInvalid);
    EXPECT_EQ(Front(), Ramp(200));
}

TEST_F(BackgroundTest, ChainThatCannotBeBuiltIsAFailedCapture)
{
    SetRequests(100, 100, 2);
    static const uint32_t noRecord = 0;
    // A background list whose only entry, 0xFFFF, points at a zero record gives no chain to send.
    // This counts as a failed capture, and no read is made.
    t.model->backgroundList = {{0xFFFF, &noRecord}};
    ASSERT_TRUE(GetBackgroundToBuffer(&t.item));
    EXPECT_TRUE(t.item.blBackgroundInvalid);
    EXPECT_EQ(Reads(), 0u);
}

TEST_F(BackgroundTest, LineArtCapturesNothing)
{
    // Mode 0 at 1 bit is line art. No buffer is allocated, yet the background is still marked
    // ready.
    SetRequests(100, 100, 2, 1, 1, 0, 1);
    ASSERT_TRUE(GetBackgroundToBuffer(&t.item));
    EXPECT_EQ(Reads(), 0u);
    EXPECT_EQ(t.item.pFrontBackground, nullptr);
    EXPECT_TRUE(t.item.blBackgroundReady);
}

TEST_F(BackgroundTest, WiderDeviceDataIsCutToTheApplicationWidth)
{
    // The application is 50 pixels wide and the device 100, so 200 bytes are read. The kept side
    // is 100 bytes (50 x 2 lines) and the test expects it to be the first 100 bytes of the read.
    SetRequests(50, 100, 2);
    t.io->QueueData(Ramp(200));
    ASSERT_TRUE(GetBackgroundToBuffer(&t.item));
    EXPECT_EQ(t.item.dwBackgroundSideSize, 100u);
    EXPECT_EQ(Front(), Ramp(100));
}

TEST_F(BackgroundTest, DeviceWidthFromTheFeederWidth)
{
    // Without feature 19: 2550 base units (1/300 inch) at 100 dpi = 850
    // pixels, rounded down to the grey pixel boundary of 16.
    SCANPARAMETER_UNION p = TestRequest(2, 8, 100, 100, 1, 100);
    p.Ver200.byBackgroundLines = 1;
    t.model->SetParameters(p);
    Bytes inquiryData = TestInquiry({{inquiry::kPixelBoundaryGray, 16}});
    PutDeviceWORD(&inquiryData[inquiry::kBaseRes], 300);
    // The feeder width is stored in two bytes, high byte first: 2550 becomes 0x09 then 0xF6.
    inquiryData[inquiry::kFeederMaxWidth + 1] = 2550 >> 8;
    inquiryData[inquiry::kFeederMaxWidth + 2] = 2550 & 0xFF;
    t.model->SetInquiryData(inquiryData.data());
    // 850 rounded down to a multiple of 16 is 848 (53 x 16), and 848 pixels x 1 line is the read
    // size checked below.
    t.io->QueueData(Ramp(848));
    ASSERT_TRUE(GetBackgroundToBuffer(&t.item));
    EXPECT_EQ(GetDeviceDWORD(t.io->blocks[0].data() + 7), 848u);
}

TEST_F(BackgroundTest, DuplexArrangements)
{
    struct Case {
        uint32_t arrangement;
        size_t reads;
        uint32_t firstSize;
    } cases[] = {{0, 2, 40}, {4, 2, 40}, {6, 2, 40}, {7, 2, 40}, {9, 2, 40}, {2, 1, 80}, {1, 1, 80}};
    for (const Case &c : cases) {
        EngineTestItem item;
        item.model->features.insert(kFeatureBackgroundStages);
        item.model->duplexMode = c.arrangement;
        // demuxBlock 10 sets the size of the alternating blocks that arrangement 1 splits apart.
        item.model->demuxBlock = 10;
        SCANPARAMETER_UNION p = TestRequest(2, 8, 20, 100, 4);
        p.Ver200.byBackgroundLines = 2;
        item.model->SetParameters(p);
        if (c.reads == 2) {
            item.io->QueueData(Ramp(40, 0));
            item.io->QueueData(Ramp(40, 100));
        } else {
            item.io->QueueData(Ramp(80, 0));
        }
        ASSERT_TRUE(GetBackgroundToBuffer(&item.item));
        ASSERT_EQ(item.io->blocks.size(), c.reads) << c.arrangement;
        EXPECT_EQ(GetDeviceDWORD(item.io->blocks[0].data() + 7), c.firstSize);
        const Bytes front(item.item.pFrontBackground, item.item.pFrontBackground + 40);
        const Bytes rear(item.item.pRearBackground, item.item.pRearBackground + 40);
        if (c.arrangement == 1) {
            // Blocks of 10 bytes, front first.
            Bytes f, r;
            // The 80-byte read is cut into eight 10-byte blocks. Even blocks go to the front (0-9,
            // 20-29, 40-49, 60-69) and odd blocks to the rear.
            for (int b = 0; b < 8; ++b)
                for (int i = 0; i < 10; ++i)
                    (b % 2 ? r : f).push_back(static_cast<uint8_t>(b * 10 + i));
            EXPECT_EQ(front, f);
            EXPECT_EQ(rear, r);
        } else if (c.reads == 1) {
            EXPECT_EQ(front, Ramp(40, 0));
            EXPECT_EQ(rear, Ramp(40, 40));
        } else {
            EXPECT_EQ(front, Ramp(40, 0)) << c.arrangement;
            EXPECT_EQ(rear, Ramp(40, 100)) << c.arrangement;
        }
    }
}

TEST_F(BackgroundTest, RearOnlyKeepsTheRearSideAsFront)
{
    // With application method 5 and device method 4 in arrangement 4, two sides are read. Only the
    // second (value 90) is kept, stored as the front, and no rear buffer is kept.
    SetRequests(20, 20, 2, 5, 4);
    t.model->duplexMode = 4;
    t.io->QueueData(Bytes(40, 10));
    t.io->QueueData(Bytes(40, 90));
    ASSERT_TRUE(GetBackgroundToBuffer(&t.item));
    EXPECT_EQ(Front(), Bytes(40, 90));
    EXPECT_EQ(t.item.pRearBackground, nullptr);
    ASSERT_TRUE(CountingPaddingValues(&t.item));
    // Both the front entry 0 and the rear entry 3 of the padding take the kept side's value.
    EXPECT_EQ(t.item.PaddingValues[0], 90);
    EXPECT_EQ(t.item.PaddingValues[3], 90);
}

TEST_F(BackgroundTest, MeasuredPaddingAveragesTheMiddleHalf)
{
    // 2000 pixels: pixels 500 to 1499 are averaged and the sum divided by 1000.
    SetRequests(2000, 2000, 1);
    Bytes line(2000, 255);
    for (int p = 500; p < 1500; ++p)
        line[p] = p < 1000 ? 100 : 50;
    t.io->QueueData(line);
    ASSERT_TRUE(GetBackgroundToBuffer(&t.item));
    ASSERT_TRUE(CountingPaddingValues(&t.item));
    EXPECT_EQ(t.item.PaddingValues[0], 75);
}

TEST_F(BackgroundTest, MeasuredColourPaddingPerSideAndPlane)
{
    // Colour lines are kept as three planes of PixelNum bytes.
    SetRequests(8, 8, 1, 4, 4, 4, 24);
    t.model->duplexMode = 4;
    Bytes front, rear;
    for (uint8_t plane : {10, 20, 30})
        front.insert(front.end(), 8, plane);
    for (uint8_t plane : {40, 50, 60})
        rear.insert(rear.end(), 8, plane);
    t.io->QueueData(front);
    t.io->QueueData(rear);
    ASSERT_TRUE(GetBackgroundToBuffer(&t.item));
    ASSERT_TRUE(CountingPaddingValues(&t.item));
    // Entries 0-2 are the front planes and entries 3-5 the rear planes, in plane order.
    EXPECT_EQ(Bytes(t.item.PaddingValues, t.item.PaddingValues + 6), (Bytes{10, 20, 30, 40, 50, 60}));
}

TEST_F(BackgroundTest, PaddingFromTheGammaTables)
{
    struct Case {
        uint32_t mode;
        uint8_t filter;
        bool feature59;
        uint8_t entry220; // of table 2
        Bytes front;
    } cases[] = {
        {0, 2, false, 220, {0x00, 220, 220}},  // line art: entry >= 0x81 gives 0
        {0, 2, false, 0x80, {0xFF, 220, 220}}, // below 0x81 gives 0xFF
        {0, 2, true, 0x80, {0x00, 220, 220}},  // inverted with feature 59
        {2, 2, false, 123, {123, 220, 220}},
        {4, 0, false, 123, {220, 123, 220}},
        {6, 2, false, 123, {123, 0x80, 0x80}},
        {7, 2, false, 123, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        EngineTestItem item;
        // No background is captured here, so the padding comes from entry 220 of the gamma tables.
        // Tables left untouched give 220 at that entry, as the expected values show.
        SCANPARAMETER_UNION p = TestRequest(c.mode, c.mode == 4 ? 24 : 8, 100, 100, 1);
        p.Ver200.ColorFilter = c.filter;
        item.model->SetParameters(p);
        if (c.feature59)
            item.model->features.insert(kFeatureBackgroundPadding);
        item.GammaTable(2)[220] = c.entry220;
        ASSERT_TRUE(CountingPaddingValues(&item.item));
        const Bytes values(item.item.PaddingValues, item.item.PaddingValues + 6);
        // The rear three values must equal the front three in every case.
        EXPECT_EQ(Bytes(values.begin(), values.begin() + 3), c.front) << c.mode;
        EXPECT_EQ(Bytes(values.begin() + 3, values.end()), c.front);
    }
    // Filter 0 weighs the three tables 1 : 3 : 2.
    EngineTestItem item;
    SCANPARAMETER_UNION p = TestRequest(2, 8, 100, 100, 1);
    item.model->SetParameters(p);
    item.GammaTable(1)[220] = 60;
    item.GammaTable(2)[220] = 120;
    item.GammaTable(3)[220] = 30;
    ASSERT_TRUE(CountingPaddingValues(&item.item));
    EXPECT_EQ(item.item.PaddingValues[0], (60 + 360 + 60) / 6);
}

TEST_F(BackgroundTest, ClearFreesAndForcesANewCapture)
{
    SetRequests(100, 100, 2);
    t.io->QueueData(Ramp(200));
    ASSERT_TRUE(GetBackgroundToBuffer(&t.item));
    // The flag is lowered first, so that the check after the clear proves the clear itself set it.
    t.item.blGammaChanged = false;
    DoClearBackground(&t.item);
    EXPECT_EQ(t.item.pFrontBackground, nullptr);
    EXPECT_EQ(t.item.dwBackgroundSideSize, 0u);
    // Entry 0 of the key becomes -1, so the next job cannot match the old request.
    EXPECT_EQ(t.item.BackgroundValues[0], -1);
    EXPECT_TRUE(t.item.blGammaChanged);
    // After the clear, ScanBackgroundToBuffer returns true on the same item, as a new capture is
    // wanted.
    EXPECT_TRUE(ScanBackgroundToBuffer(&t.item));
}
