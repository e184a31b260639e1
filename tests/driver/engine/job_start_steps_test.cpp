// The device steps of the job start that depend on the request and the
// model: what goes out before the worker threads run (NVM read, host image,
// MEDIA CHECK, window, hardware image-process blocks) and the JPEG tables
// the job computes. Each job is started and ended again at once.
#include "StartedJob.h"
#include "TestLine.h"
#include "device/NvmRecord.h"
#include "engine/JobStartEnd.h"
#include "pipeline/JfifQuantTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kStartPixels = 256;
constexpr uint32_t kStartLines = 40;
constexpr uint16_t kDataTypeHW = 0x98;
constexpr uint32_t kHWBlockSize = 68;
constexpr size_t kImageKindByte = 39;

using Bytes = std::vector<uint8_t>;

// A job whose start the test watches: the SENDs and the window it writes,
// an NVM record to read and one sheet in the feeder.
class WatchedStart : public StartedJob {
public:
    std::vector<Bytes> hwBlocks;  // SEND 0x98, in order
    Bytes window;                 // the last SET WINDOW

    WatchedStart()
    {
        sheets = {{TestBytes(kStartPixels * kStartLines, 5)}};
        answerFirst = [this, lampAndDuplex = answerFirst](const ScriptedIo::Exchange &e, ScriptedIo::Reply *r) {
            if (e.Opcode() == KW_OP_SEND && e.DataType() == kDataTypeHW) {
                std::lock_guard<std::mutex> lock(m_mutex);
                hwBlocks.emplace_back(e.dataOut, e.dataOut + e.outLength);
            } else if (e.Opcode() == KW_OP_SET_WINDOW) {
                std::lock_guard<std::mutex> lock(m_mutex);
                window.assign(e.dataOut, e.dataOut + e.outLength);
            } else if (e.Opcode() == KW_OP_READ && e.DataType() == nvm::kReadType) {
                // A version-2 record of the size the header states.
                r->data.assign(sizeof(NVMDATA_VER200), 0);
                r->data[nvm::kVersionByteOffset] = 2;
                PutDeviceWORD(r->data.data() + 3, sizeof(NVMDATA_VER200));
                return true;
            }
            return lampAndDuplex(e, r);
        };
    }

    // A request of the given mode (8 or 24 bits a pixel by the mode's low
    // byte) and method at a resolution.
    void Ask(uint32_t scanMode, uint16_t method, uint16_t resolution = 300, uint32_t pixels = kStartPixels,
             uint32_t lines = kStartLines)
    {
        const uint8_t bits = (scanMode & 0xFF) == 4 ? 24 : 8;
        SCANPARAMETER_UNION u = TestRequest(scanMode, bits, pixels, lines, method, resolution);
        t.model->SetParameters(u);
    }

    // Starts and ends the job; the commands of both, image reads left out.
    std::string StartAndEnd()
    {
        CScannerManagerScannerItem &item = t.item;
        started = StartJob(&item);
        status = item.lStatus;
        sensorADFStatus = item.bSensorADFStatus;
        std::memcpy(lumaTable, item.DQT_Y, sizeof lumaTable);
        std::memcpy(chromaTable, item.DQT_C, sizeof chromaTable);
        EXPECT_TRUE(EndJob(&item));
        return CommandShape();
    }

    bool started = false;
    int32_t status = 0;
    uint8_t sensorADFStatus = 0;
    uint8_t lumaTable[64] = {};
    uint8_t chromaTable[64] = {};

private:
    std::mutex m_mutex;
};

bool StartsWith(const std::string &s, const std::string &head)
{
    return s.compare(0, head.size(), head) == 0;
}

size_t Count(const std::string &s, const std::string &word)
{
    size_t n = 0;
    for (size_t at = s.find(word); at != std::string::npos; at = s.find(word, at + 1))
        ++n;
    return n;
}

// A hardware image-process record with bytes first, first + 1, ...
HWIMAGEPROCPARAMETER_UNION HWRecord(uint8_t first)
{
    HWIMAGEPROCPARAMETER_UNION r;
    uint8_t *b = reinterpret_cast<uint8_t *>(&r);
    for (size_t i = 0; i < sizeof r; ++i)
        b[i] = static_cast<uint8_t>(first + i);
    return r;
}

// The 68-byte block the device expects for a record and a side: copied
// bytes, 16- and 32-bit values turned big-endian, zero elsewhere.
Bytes HWBlock(const HWIMAGEPROCPARAMETER_UNION &record, uint16_t side)
{
    const uint8_t *r = reinterpret_cast<const uint8_t *>(&record);
    Bytes b(kHWBlockSize, 0);
    b[2] = 0x64;
    b[3] = 0x44;
    b[4] = static_cast<uint8_t>(side);
    b[5] = static_cast<uint8_t>(side >> 8);
    for (int i = 0; i < 11; ++i)
        b[6 + i] = r[4 + i];
    for (int i = 0; i < 4; ++i) {  // little-endian in the record
        b[17 + 2 * i] = r[15 + 2 * i + 1];
        b[18 + 2 * i] = r[15 + 2 * i];
    }
    b[25] = r[23];
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 4; ++k)
            b[26 + 4 * i + k] = r[24 + 4 * i + 3 - k];
    for (int i = 0; i < 3; ++i)
        b[34 + i] = r[32 + i];
    return b;
}

// A request by method with hardware processing on and the two records.
std::function<void(WatchedStart &)> UseHW(uint16_t method, const HWIMAGEPROCPARAMETER_UNION &front,
                                          const HWIMAGEPROCPARAMETER_UNION &rear)
{
    return [=](WatchedStart &j) {
        j.Ask(2, method);
        j.t.model->SetAPHWImageProcParm(front, CScanner::kFrontSide);
        j.t.model->SetAPHWImageProcParm(rear, CScanner::kRearSide);
        j.t.model->SetHWImageProcessSet(true);
    };
}

TEST(JobStartSteps, DeviceStepsByRequestAndModel)
{
    const HWIMAGEPROCPARAMETER_UNION front = HWRecord(1);
    const HWIMAGEPROCPARAMETER_UNION rear = HWRecord(101);
    struct Case {
        const char *what;
        std::function<void(WatchedStart &)> arrange;
        const char *commandsStart;  // the start's commands up to the window
        std::vector<Bytes> hwBlocks;
    } cases[] = {
        {"plain feeder job", [](WatchedStart &j) { j.Ask(2, kScanMethodFeederFront); },
         "RESERVE2 MEDIA READA0 WINDOW", {}},
        {"NVM read per job (feature 29)",
         [](WatchedStart &j) {
             j.Ask(2, kScanMethodFeederFront);
             j.t.model->features.insert(kFeatureNvmPerJob);
         },
         "RESERVE2 READ69 READ69 MEDIA READA0 WINDOW", {}},
        {"host image: sent after the reserve, no MEDIA CHECK",
         [](WatchedStart &j) {
             CScannerManagerScannerItem &item = j.t.item;
             item.bHostImageMode = 1;
             item.SendImageBlock[2] = 100;
             item.SendImageBlock[3] = 36;
             item.pSendBuffer = new uint8_t[6]{1, 2, 3, 4, 5, 6};
             item.dwSendBufferLength = 6;
             j.Ask(2, kScanMethodFeederFront);
         },
         "RESERVE2 SEND9A SEND00 READA0 WINDOW", {}},
        {"hardware blocks, simplex: the front record", UseHW(kScanMethodFeederFront, front, rear),
         "RESERVE2 MEDIA READA0 WINDOW SEND98", {HWBlock(front, 0)}},
        {"hardware blocks, rear side only: the rear record", UseHW(kScanMethodFeederRear, front, rear),
         "RESERVE2 MEDIA READA0 WINDOW SEND98", {HWBlock(rear, 1)}},
        {"hardware blocks, duplex with two records: both sides", UseHW(kScanMethodDuplex, front, rear),
         "RESERVE2 MEDIA READA0 WINDOW SEND98 SEND98 READB2", {HWBlock(front, 0), HWBlock(rear, 1)}},
        {"hardware blocks, duplex with equal records: one block", UseHW(kScanMethodDuplex, front, front),
         "RESERVE2 MEDIA READA0 WINDOW SEND98 READB2", {HWBlock(front, 0)}},
        {"records stored but hardware processing off",
         [&](WatchedStart &j) {
             j.Ask(2, kScanMethodFeederFront);
             j.t.model->SetAPHWImageProcParm(front, CScanner::kFrontSide);
         },
         "RESERVE2 MEDIA READA0 WINDOW", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WatchedStart job;
        c.arrange(job);
        const std::string commands = job.StartAndEnd();
        EXPECT_TRUE(job.started) << job.status;
        EXPECT_TRUE(StartsWith(commands, c.commandsStart)) << commands;
        EXPECT_EQ(Count(commands, "SEND98"), c.hwBlocks.size()) << commands;
        EXPECT_EQ(job.hwBlocks, c.hwBlocks);
        EXPECT_EQ(job.sensorADFStatus, 1);
        EXPECT_TRUE(StartsWith(commands.substr(commands.rfind(' ') + 1), "RELEASE2")) << commands;
    }
}

// A host image that the device refuses fails the start as an I/O failure;
// the image stays for another try.
TEST(JobStartSteps, RefusedHostImageFailsTheStart)
{
    WatchedStart job;
    CScannerManagerScannerItem &item = job.t.item;
    item.bHostImageMode = 1;
    item.SendImageBlock[3] = 36;
    item.pSendBuffer = new uint8_t[6]{1, 2, 3, 4, 5, 6};
    item.dwSendBufferLength = 6;
    job.sendFailures = {0x00};
    job.Ask(2, kScanMethodFeederFront);
    const std::string commands = job.StartAndEnd();
    EXPECT_FALSE(job.started);
    EXPECT_NE(job.status, 0);
    EXPECT_EQ(item.dwSendBufferLength, 6u);
    EXPECT_TRUE(StartsWith(commands, "RESERVE2 SEND9A SEND00")) << commands;
    EXPECT_EQ(Count(commands, "WINDOW"), 0u) << commands;
}

// The JPEG tables: their quality follows the horizontal resolution in
// steps, their kind and subsampling the JPEG mode. Each row also names a
// wrong choice whose tables differ at that page size, so a match names
// the choice.
TEST(JobStartSteps, JpegTablesByResolutionAndMode)
{
    constexpr uint32_t kGrey = 0x06000002;
    struct Choice {
        int32_t quality, kind, subsampling;
    };
    struct Case {
        uint32_t mode;
        uint16_t xRes;
        uint32_t pixels, lines;
        Choice right, wrong;
    } cases[] = {
        {kGrey, 75, 4000, 4000, {2, kJfifKindGrey, 0}, {3, kJfifKindGrey, 0}},
        {kGrey, 100, 4000, 4000, {2, kJfifKindGrey, 0}, {3, kJfifKindGrey, 0}},
        {kGrey, 101, 4000, 4000, {3, kJfifKindGrey, 0}, {2, kJfifKindGrey, 0}},
        {kGrey, 300, 4000, 4000, {3, kJfifKindGrey, 0}, {5, kJfifKindGrey, 0}},
        {kGrey, 301, 4000, 4000, {5, kJfifKindGrey, 0}, {3, kJfifKindGrey, 0}},
        {kGrey, 500, 4000, 4000, {5, kJfifKindGrey, 0}, {6, kJfifKindGrey, 0}},
        {kGrey, 501, 4000, 4000, {6, kJfifKindGrey, 0}, {5, kJfifKindGrey, 0}},
        {kGrey, 600, 4000, 4000, {6, kJfifKindGrey, 0}, {2, kJfifKindGrey, 0}},
        {kGrey, 601, 4000, 4000, {2, kJfifKindGrey, 0}, {6, kJfifKindGrey, 0}},
        {kGrey, 1200, 4000, 4000, {2, kJfifKindGrey, 0}, {6, kJfifKindGrey, 0}},
        {0x03000004, 300, 1600, 1600, {3, kJfifKindColour, 3}, {3, kJfifKindColour, 0}},
        {0x04000004, 300, 1600, 1600, {3, kJfifKindColour, 1}, {3, kJfifKindColour, 0}},
        {0x05000004, 300, 1600, 1600, {3, kJfifKindColour, 0}, {3, kJfifKindColour, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << "mode 0x" << c.mode << std::dec << ", XRes " << c.xRes);
        uint8_t luma[64], chroma[64], wrongLuma[64], wrongChroma[64];
        const int32_t w = static_cast<int32_t>(c.pixels), h = static_cast<int32_t>(c.lines);
        ASSERT_EQ(KWJFIFGetQuantTb(c.right.quality, c.right.kind, c.right.subsampling, w, h, luma, chroma), 1);
        ASSERT_EQ(KWJFIFGetQuantTb(c.wrong.quality, c.wrong.kind, c.wrong.subsampling, w, h, wrongLuma,
                                   wrongChroma),
                  1);
        ASSERT_NE(Bytes(luma, luma + 64), Bytes(wrongLuma, wrongLuma + 64));

        WatchedStart job;
        job.Ask(c.mode, kScanMethodFeederFront, c.xRes, c.pixels, c.lines);
        job.StartAndEnd();
        EXPECT_TRUE(job.started) << job.status;
        EXPECT_EQ(Bytes(job.lumaTable, job.lumaTable + 64), Bytes(luma, luma + 64));
        EXPECT_EQ(Bytes(job.chromaTable, job.chromaTable + 64), Bytes(chroma, chroma + 64));
    }
}

// Infrared and ultraviolet requests mark the window's image-kind byte on
// models with the IR/UV feature; other models get the window unchanged. The
// second line never marks it.
TEST(JobStartSteps, InfraredModesMarkTheWindow)
{
    struct Case {
        uint32_t scanMode;
        uint8_t mark;
    } cases[] = {{0x02, 0},
                 {0x08000002, ByLine<uint8_t>(1, 0)},
                 {0x09000006, ByLine<uint8_t>(2, 0)},
                 {0x0A000002, ByLine<uint8_t>(3, 0)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << "mode 0x" << c.scanMode);
        WatchedStart plain;
        plain.Ask(c.scanMode, kScanMethodFeederFront);
        plain.StartAndEnd();
        WatchedStart marked;
        marked.t.model->features.insert(kFeatureIrUv);
        marked.Ask(c.scanMode, kScanMethodFeederFront);
        marked.StartAndEnd();
        EXPECT_TRUE(plain.started) << plain.status;
        EXPECT_TRUE(marked.started) << marked.status;
        ASSERT_GT(plain.window.size(), kImageKindByte);
        EXPECT_EQ(plain.window[kImageKindByte] & 3, 0);
        Bytes expected = plain.window;
        expected[kImageKindByte] |= c.mark;
        EXPECT_EQ(marked.window, expected);
    }
}

}  // namespace
