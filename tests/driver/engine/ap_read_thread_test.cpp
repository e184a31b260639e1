// The application-read thread against hand-written packets in a real read
// pipe: one JFIF stream per JPEG page, the status lists, the callback's
// answers, end-of-file carry-over between two threads, raw pages of fixed
// length, request sizes bounded by the application buffer.
#include "engine/APReadThread.h"

#include "JpegOracle.h"
#include "WorkerTestJob.h"
#include "support/KwThread.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace workertest;

namespace {

constexpr uint32_t kJpegGrey = 0x06000002;
constexpr uint32_t kGrey = 2;
constexpr uint16_t kCtrlFixedLength = 0x2;

struct Delivery {
    bool hasData;
    Bytes data;
    uint32_t size;
    int32_t lines;
    int32_t pixels;
    std::vector<int32_t> statuses;  // the list up to its first zero
    uint32_t pageHeight;            // the page information at the call
    uint32_t pageModeBits;
};

// The callback reaches the test through these (one thread at a time).
std::mutex g_lock;
std::vector<Delivery> *g_deliveries = nullptr;
KWLONG g_answer = 0;
CScannerManagerScannerItem *g_item = nullptr;

KWLONG RecordDelivery(DWORD, DWORD *, BYTE *ptr, DWORD size, KWLONG lines, KWLONG pixels, STATUSLIST_VER200 *list)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Delivery d = {};
    d.hasData = ptr != nullptr;
    if (ptr != nullptr)
        d.data.assign(ptr, ptr + size);
    d.size = size;
    d.lines = lines;
    d.pixels = pixels;
    EXPECT_EQ(list->Version, 200);
    EXPECT_EQ(list->Size, 48);
    for (int i = 0; i < 6; ++i) {
        const int32_t code = list->Status[i];  // a copy: the record is packed
        if (code == 0)
            break;
        d.statuses.push_back(code);
    }
    d.pageHeight = g_item->dwPageHeight;
    d.pageModeBits = g_item->dwPageModeBits;
    g_deliveries->push_back(d);
    return g_answer;
}

std::vector<int32_t> List(std::initializer_list<int32_t> codes)
{
    return codes;
}

class APReadThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pipe = job.NewPipe();
        item().pFrontReadPipe = pipe;
        item().pfnImageBack = RecordDelivery;
        item().lPagesStarted = 1;
        g_deliveries = &deliveries;
        g_answer = 0;
        g_item = &item();
        UseApBuffer(1 << 20);
    }
    void TearDown() override
    {
        g_deliveries = nullptr;
        g_item = nullptr;
    }

    CScannerManagerScannerItem &item() { return job.item; }

    void UseApBuffer(size_t size)
    {
        apBuffer.reset(new uint8_t[size]);
        item().pAPBuffer = apBuffer.get();
        item().qwAPBufferSize = size;
    }

    void Scan(uint32_t mode, uint8_t bits, uint32_t pixels, uint32_t lines, uint16_t ctrlMode = 0)
    {
        SCANPARAMETER_UNION u = Request(mode, bits, pixels, lines, kScanMethodFeederFront);
        u.Ver200.CtrlMode = ctrlMode;
        job.SetScan(u);
        // What KWStartScan decides for the page.
        const uint32_t family = mode >> 24;
        item().blZeroFillAtPageEnd = (ctrlMode & kCtrlFixedLength) == 0 || (family >= 1 && family <= 7);
    }

    // The read-out's state at a new sheet, as the page start leaves it.
    void StartPage()
    {
        item().dwReaderState = kReaderFrontPage;
        item().dwPreviousPacketType = PIPE_PACKET_EOP;
        item().pCurrentReadPipe = pipe;
        item().bPageADFStatus = 1;
        item().dwPacketRemain = 0;
        item().blPadToEnd = false;
        item().blMessagePending = false;
        item().blNotEnoughData = false;
        item().lStatus = 0;
        item().lMessage = 0;
    }

    // Runs one read thread to its end.
    void RunThread()
    {
        StartPage();
        unsigned long id = 0;
        ASSERT_TRUE(CreateKwThread(&item().hAPReadThread, APReadThread, &item(), &id));
        ASSERT_TRUE(WaitKwThread(&item().hAPReadThread));
        DestroyKwThread(&item().hAPReadThread);
    }

    void PutInPackets(const Bytes &data, size_t packetSize, int32_t message = 0)
    {
        for (size_t at = 0; at < data.size(); at += packetSize) {
            const size_t n = std::min(packetSize, data.size() - at);
            PutImage(pipe, Slice(data, at, at + n - 1), false, at == 0 ? message : 0);
        }
    }

    void PutEnd(int32_t type, uint32_t width, uint32_t height, uint32_t bytesPerLine)
    {
        PutPageInfo(pipe, PageInfo(width, height, 0, bytesPerLine));
        Put(pipe, Header(type));
        if (type == PIPE_PACKET_EOP)
            pipe->IncreasePageCount();
        Put(pipe, Header(PIPE_PACKET_END_JOB));
    }

    // Drops what a test left in the pipe.
    void EmptyPipe()
    {
        if (const int64_t held = Held(pipe))
            TakeBytes(pipe, static_cast<size_t>(held));
    }

    WorkerTestJob job;
    CExtPipe *pipe = nullptr;
    std::unique_ptr<uint8_t[]> apBuffer;
    std::vector<Delivery> deliveries;
};

qtxtest::RawImage Decoded(const Bytes &stream)
{
    const qtxtest::JpegDecodeResult r = qtxtest::DecodeJpeg(stream);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.warnings, 0);
    return r.image;
}

Bytes GreyJpeg(int width, int height, unsigned seed)
{
    return qtxtest::EncodeJpeg(qtxtest::TestPattern(width, height, 1, seed));
}

// A grey JPEG page read in several requests is one delivery: a complete
// stream that decodes to the scanner's picture, at the page's end.
TEST_F(APReadThreadTest, JpegPageIsOneStreamAtTheEndOfPage)
{
    for (uint32_t blockSize : {1024u, 0u}) {
        SCOPED_TRACE(blockSize);
        deliveries.clear();
        const Bytes scanned = GreyJpeg(256, 128, 3);
        ASSERT_GT(scanned.size(), 3 * 1024u);
        Scan(kJpegGrey, 8, 256, 128);
        item().dwBlockSize = blockSize;
        PutInPackets(scanned, 700);
        PutEnd(PIPE_PACKET_EOP, 256, 128, 256);
        RunThread();

        ASSERT_EQ(deliveries.size(), 1u);
        const Delivery &d = deliveries[0];
        EXPECT_EQ(d.statuses, List({-2022}));
        EXPECT_EQ(d.lines, 128);
        EXPECT_EQ(d.pixels, 256);
        ASSERT_TRUE(d.hasData);
        EXPECT_EQ(d.size, d.data.size());
        EXPECT_EQ(item().dwPageImageSize, d.size);
        const qtxtest::RawImage got = Decoded(d.data);
        const qtxtest::RawImage want = Decoded(scanned);
        EXPECT_EQ(got.width, 256);
        EXPECT_EQ(got.height, 128);
        EXPECT_TRUE(got.pixels == want.pixels);
        EXPECT_EQ(item().JFIFRecord.buffer, nullptr) << "the stream is freed when the thread ends";
        EXPECT_FALSE(item().blEOFPagePart);
        EXPECT_EQ(pipe->GetSizes().data, 28) << "only the end of cycle is left for the page end";
        Take(pipe);
    }
}

// A message met early in a JPEG page travels with the page's delivery.
TEST_F(APReadThreadTest, JpegMessageIsReportedWithThePage)
{
    const Bytes scanned = GreyJpeg(64, 32, 5);
    Scan(kJpegGrey, 8, 64, 32);
    PutInPackets(scanned, 200, -QUIB_MULTI_FEED);
    PutEnd(PIPE_PACKET_EOP, 64, 32, 64);
    RunThread();

    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].statuses, List({-3101, -2022}));
    EXPECT_TRUE(Decoded(deliveries[0].data).pixels == Decoded(scanned).pixels);
}

// An error in the page: one delivery with the error and no data.
TEST_F(APReadThreadTest, ErrorEndsThePageWithItsStatus)
{
    const Bytes scanned = GreyJpeg(64, 32, 5);
    Scan(kJpegGrey, 8, 64, 32);
    PutInPackets(scanned, 200);
    PutStatus(pipe, -QUIB_PAPER_JAM);
    RunThread();

    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].statuses, List({-2013}));
    EXPECT_FALSE(deliveries[0].hasData);
    EXPECT_EQ(deliveries[0].size, 0u);
}

// A page whose stream the writer refuses ends with the writer's status.
TEST_F(APReadThreadTest, WriterFailureIsAnErrorDelivery)
{
    Scan(kJpegGrey, 8, 64, 32);
    PutInPackets(GreyJpeg(64, 32, 5), 500);
    PutEnd(PIPE_PACKET_EOP, 0, 32, 64);  // width 0: no stream can be built
    RunThread();

    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].statuses, List({-2005}));
    EXPECT_FALSE(deliveries[0].hasData);
    EXPECT_EQ(deliveries[0].size, 0xFFFFFFFFu);
    EXPECT_EQ(deliveries[0].lines, -1);
}

// An end of file mid-page: the first thread delivers the part with -2038,
// the next one the rest of the page with -2022.
TEST_F(APReadThreadTest, EndOfFileSplitsThePageAcrossTwoThreads)
{
    const Bytes part1 = GreyJpeg(128, 48, 7);
    const Bytes part2 = GreyJpeg(128, 80, 8);
    Scan(kJpegGrey, 8, 128, 128, kCtrlFixedLength);

    PutInPackets(part1, 400);
    PutEnd(PIPE_PACKET_EOF, 128, 48, 128);
    RunThread();
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].statuses, List({-2038}));
    EXPECT_EQ(deliveries[0].lines, 48);
    EXPECT_TRUE(item().blEOFPagePart);
    EXPECT_EQ(item().dwEOFLinesDelivered, 48u);
    EXPECT_EQ(item().dwEOFPartLines, 48u);
    EXPECT_TRUE(Decoded(deliveries[0].data).pixels == Decoded(part1).pixels);
    Take(pipe);  // the end of cycle

    PutInPackets(part2, 400);
    PutEnd(PIPE_PACKET_EOP, 128, 80, 128);
    RunThread();
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[1].statuses, List({-2022}));
    EXPECT_EQ(deliveries[1].lines, 80) << "the rest of the page";
    EXPECT_EQ(deliveries[1].pageHeight, 80u);
    EXPECT_TRUE(Decoded(deliveries[1].data).pixels == Decoded(part2).pixels);
    EXPECT_FALSE(item().blEOFPagePart);
    EXPECT_EQ(item().dwEOFLinesDelivered, 0u);
}

// A continuation that expects nothing (all lines came before the end of
// file), or fewer lines than already came: one -2999 delivery, no read.
TEST_F(APReadThreadTest, InconsistentContinuationDeliversOneError)
{
    for (uint32_t delivered : {128u, 129u}) {
        SCOPED_TRACE(delivered);
        deliveries.clear();
        Scan(kJpegGrey, 8, 128, 128, kCtrlFixedLength);
        item().blEOFPagePart = true;
        item().dwEOFLinesDelivered = delivered;
        PutInPackets(GreyJpeg(64, 32, 5), 500);
        RunThread();
        ASSERT_EQ(deliveries.size(), 1u);
        EXPECT_EQ(deliveries[0].statuses, List({-2999}));
        EXPECT_FALSE(deliveries[0].hasData);
        EXPECT_EQ(deliveries[0].size, 0xFFFFFFFFu);
        EXPECT_GT(pipe->GetSizes().data, 0) << "nothing was read";
        EmptyPipe();
    }
}

// The callback's answer: 2 cancels before the thread ends, 1 and other
// non-zero values only stop it.
TEST_F(APReadThreadTest, CallbackAnswers)
{
    const uint32_t bytesPerLine = 100, lines = 40;
    const Bytes page = Pattern(bytesPerLine * lines, 3);
    for (KWLONG answer : {0, 1, 2, 7}) {
        SCOPED_TRACE(answer);
        deliveries.clear();
        EmptyPipe();
        item().blCancel = false;
        Scan(kGrey, 8, bytesPerLine, lines, kCtrlFixedLength);
        item().dwBlockSize = bytesPerLine * 10;
        g_answer = answer;
        PutInPackets(page, 1000);
        PutEnd(PIPE_PACKET_EOP, bytesPerLine, lines, bytesPerLine);
        RunThread();

        ASSERT_EQ(deliveries.size(), answer == 0 ? 4u : 1u);
        EXPECT_EQ(item().blCancel, answer == 2);
        if (answer == 0) {
            Bytes all;
            for (const Delivery &d : deliveries) {
                EXPECT_EQ(d.lines, 10);
                EXPECT_EQ(d.pixels, 100);
                all.insert(all.end(), d.data.begin(), d.data.end());
            }
            EXPECT_EQ(all, page);
            EXPECT_EQ(deliveries.back().statuses, List({-2022}));
            EXPECT_TRUE(deliveries.front().statuses.empty());
        }
    }
}

// A cancel in page mode also releases the I/O thread waiting for the next page.
TEST_F(APReadThreadTest, CancelFromTheCallbackReleasesAPageModeWait)
{
    job.model->features.insert(60);
    SCANPARAMETER_UNION u = Request(kGrey, 8, 100, 10, kScanMethodFeederFront);
    u.Ver200.CtrlMode = 0x1 | kCtrlFixedLength;
    job.SetScan(u);
    item().blZeroFillAtPageEnd = false;
    g_answer = 2;
    PutInPackets(Pattern(1000), 1000);
    PutEnd(PIPE_PACKET_EOP, 100, 10, 100);
    RunThread();
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_TRUE(item().blCancel);
    EXPECT_TRUE(item().blPageModeReleasePending) << "the I/O thread is released to see the cancel";
}

// Raw pages of fixed length: a short page comes at its full length,
// padded; the request never exceeds the application buffer.
TEST_F(APReadThreadTest, RawFixedLengthPages)
{
    const uint32_t bytesPerLine = 64, lines = 50;
    struct Case {
        uint32_t blockSize;
        size_t apBuffer;
        size_t scannedLines;
        std::vector<uint32_t> sizes;
    } cases[] = {
        {0, 1 << 20, 50, {3200}},
        {0, 1 << 20, 20, {3200}},             // short page: padded to its length
        {1000, 1 << 20, 50, {1000, 1000, 1000, 200}},
        {0, 1024, 50, {1024, 1024, 1024, 128}},  // bounded by the buffer
        {0, 1024, 20, {1024, 1024, 1024, 128}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.blockSize << "/" << c.apBuffer << "/" << c.scannedLines);
        deliveries.clear();
        EmptyPipe();
        UseApBuffer(c.apBuffer);
        Scan(kGrey, 8, bytesPerLine, lines, kCtrlFixedLength);
        item().dwBlockSize = c.blockSize;
        const Bytes scanned = Pattern(bytesPerLine * c.scannedLines, 9);
        PutInPackets(scanned, 640);
        PutEnd(PIPE_PACKET_EOP, bytesPerLine, static_cast<uint32_t>(c.scannedLines), bytesPerLine);
        RunThread();

        std::vector<uint32_t> sizes;
        Bytes all;
        for (const Delivery &d : deliveries) {
            sizes.push_back(d.size);
            EXPECT_EQ(d.data.size(), d.size);
            all.insert(all.end(), d.data.begin(), d.data.end());
        }
        EXPECT_EQ(sizes, c.sizes);
        ASSERT_EQ(all.size(), bytesPerLine * lines);
        EXPECT_TRUE(std::equal(scanned.begin(), scanned.end(), all.begin()));
        EXPECT_EQ(std::count(all.begin() + scanned.size(), all.end(), item().PaddingValues[0]),
                  static_cast<long>(all.size() - scanned.size()))
            << "padded with the padding value";
        EXPECT_EQ(deliveries.back().statuses, List({-2022}));
        EXPECT_EQ(item().dwPageHeight, lines);
        EXPECT_EQ(item().dwPageImageSize, bytesPerLine * lines);
    }
}

// An infrared-and-ultraviolet scan: the third page of a sheet is the UV
// page, delivered as 8-bit data of PixelNum bytes a line.
TEST_F(APReadThreadTest, UvPageOfAnInfraredScan)
{
    const uint32_t pixels = 40, lines = 10;
    SCANPARAMETER_UNION u = Request(0x0A000004, 24, pixels, lines, kScanMethodFeederFront);
    u.Ver200.CtrlMode = kCtrlFixedLength;
    job.SetScan(u);
    item().blZeroFillAtPageEnd = false;
    item().lPagesStarted = 3;
    item().dwPageModeBits = 0;
    PutInPackets(Pattern(pixels * lines), 1000);
    PutEnd(PIPE_PACKET_EOP, pixels, lines, pixels);
    RunThread();
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].size, pixels * lines);
    EXPECT_EQ(deliveries[0].lines, 10);
    EXPECT_EQ(deliveries[0].pageModeBits, 0x800u);
}

// Without a callback the thread ends and reads nothing.
TEST_F(APReadThreadTest, NoCallbackNoDelivery)
{
    Scan(kGrey, 8, 10, 10, kCtrlFixedLength);
    item().pfnImageBack = nullptr;
    PutInPackets(Pattern(100), 100);
    RunThread();
    EXPECT_TRUE(deliveries.empty());
    EXPECT_GT(pipe->GetSizes().data, 0);
}

}  // namespace
