// The application-read thread against hand-written packets in a real read
// pipe: one JFIF stream per JPEG page, the status lists, the callback's
// answers, end-of-file carry-over between two threads, raw pages of fixed
// length, request sizes bounded by the application buffer.
#include "engine/APReadThread.h"

#include "JpegOracle.h"
#include "TestLine.h"
#include "WorkerTestJob.h"
#include "support/KwThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <mutex>

using namespace workertest;

namespace {

constexpr uint32_t kJpegGrey = 0x06000002;
constexpr uint32_t kGrey = 2;
constexpr uint16_t kCtrlFixedLength = 0x2;
constexpr uint8_t kSof0[] = {0xFF, 0xC0};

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
    const struct {
        const char *what;
        bool withData;
        uint32_t width;
        int32_t status;
        bool firstLineOnly;  // the second line's writer takes any width
    } cases[] = {
        {"width 0: no stream can be built", true, 0, -2005, true},
        {"no data: too short for a stream", false, 64, -2999, false},
    };
    for (const auto &c : cases) {
        if (QTX_TEST_LINE == 2 && c.firstLineOnly)
            continue;
        SCOPED_TRACE(c.what);
        deliveries.clear();
        Scan(kJpegGrey, 8, 64, 32);
        if (c.withData)
            PutInPackets(GreyJpeg(64, 32, 5), 500);
        PutEnd(PIPE_PACKET_EOP, c.width, 32, 64);
        RunThread();

        ASSERT_EQ(deliveries.size(), 1u);
        EXPECT_EQ(deliveries[0].statuses, List({c.status}));
        EXPECT_FALSE(deliveries[0].hasData);
        EXPECT_EQ(deliveries[0].size, 0xFFFFFFFFu);
        EXPECT_EQ(deliveries[0].lines, -1);
        Take(pipe);  // the end of cycle
    }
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
    EXPECT_FALSE(item().blSplitPageEnded) << "the page has not ended yet";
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
    EXPECT_EQ(item().blSplitPageEnded, ByLine(false, true)) << "for the page end's end-of-file flow";
}

// A continuation that expects nothing (all lines came before the end of
// file), or fewer lines than already came: one -2999 delivery, no read.
TEST_F(APReadThreadTest, InconsistentContinuationDeliversOneError)
{
    for (uint32_t delivered : {128u, 129u, 138u}) {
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
        EXPECT_EQ(deliveries[0].lines, -1);
        EXPECT_EQ(deliveries[0].pixels, -1);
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

#if QTX_TEST_LINE == 1
// An infrared-and-ultraviolet scan (first line only: the second refuses
// IR/UV modes): the third page of a sheet is the UV page, delivered as
// 8-bit data of PixelNum bytes a line.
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
#endif

// A raw grey page of fixed length: its height and image size come from
// the delivered totals; the second line keeps the width, bytes per line
// and mode bits of the page's page-information packet, where the first
// takes PixelNum, the totals and the mode bits of its ScanMode.
TEST_F(APReadThreadTest, FixedLengthPageInformation)
{
    Scan(kGrey, 8, 1000, 100, kCtrlFixedLength);
    PutPageInfo(pipe, PageInfo(999, 77, 12345, 999, 0x40));
    const Bytes page = Pattern(100000, 4);
    PutInPackets(page, 10000);
    Put(pipe, Header(PIPE_PACKET_EOP));
    pipe->IncreasePageCount();
    Put(pipe, Header(PIPE_PACKET_END_JOB));
    RunThread();

    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].statuses, List({-2022}));
    EXPECT_EQ(deliveries[0].data, page);
    EXPECT_EQ(deliveries[0].lines, 100);
    EXPECT_EQ(deliveries[0].pixels, 1000);
    EXPECT_EQ(item().dwPageHeight, 100u);
    EXPECT_EQ(item().dwPageImageSize, 100000u);
    EXPECT_EQ(item().dwPageWidth, ByLine(1000u, 999u));
    EXPECT_EQ(item().dwPageBytesPerLine, ByLine(1000u, 999u));
    EXPECT_EQ(item().dwPageModeBits, ByLine(0x10u, 0x40u));
    EmptyPipe();  // the end of page is left for the page end
}

// The same page with CtrlMode bit 1 clear is of unknown length: each
// delivery reports its own lines, and in the second line only the
// read-out's end of page ends the page, with the page information's
// height; the first line completes it by the byte count.
TEST_F(APReadThreadTest, UnknownLengthRawPageEndsAtItsEndOfPage)
{
    Scan(kGrey, 8, 1000, 100);
    ASSERT_TRUE(item().blZeroFillAtPageEnd);
    item().dwBlockSize = 25000;
    PutInPackets(Pattern(100000, 4), 10000);
    PutEnd(PIPE_PACKET_EOP, 1000, 96, 1000);
    RunThread();

    ASSERT_EQ(deliveries.size(), ByLine(4u, 5u));
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(deliveries[i].size, 25000u);
        EXPECT_EQ(deliveries[i].lines, 25);
        EXPECT_EQ(deliveries[i].pixels, 1000);
        EXPECT_EQ(deliveries[i].statuses, i == 3 ? ByLine(List({-2022}), List({})) : List({}));
    }
    if (QTX_TEST_LINE == 2) {
        const Delivery &end = deliveries[4];
        EXPECT_EQ(end.statuses, List({-2022}));
        EXPECT_EQ(end.size, 0u);
        EXPECT_EQ(end.lines, 96) << "the page information's height";
        EXPECT_EQ(end.pixels, 1000);
        Take(pipe);  // the end of cycle
    } else {
        EmptyPipe();  // the page information and the end were not needed
    }
}

// A grey JPEG page of unknown length (LineNum -1) whose lines the
// application fixed: the stream is built from entropy data with the
// tables of the page-information packet, and its SOF0 takes the page
// information's 480 lines. The first line wraps no page of height -1.
TEST_F(APReadThreadTest, JpegPageOfUnknownLengthIsWrapped)
{
    const PIPE_PAGE_INFO info = PageInfo(640, 480, 0, 640);
    std::array<unsigned int, 64> luma{};
    std::copy(info.bLumaQuantTable, info.bLumaQuantTable + 64, luma.begin());
    qtxtest::JpegEncodeOptions options;
    options.quant_table[0] = luma.data();
    const Bytes encoded = qtxtest::EncodeJpeg(qtxtest::TestPattern(640, 480, 1, 11), options);
    const Bytes entropy = qtxtest::EntropyData(encoded);
    ASSERT_FALSE(entropy.empty());

    Scan(kJpegGrey, 8, 640, 0xFFFFFFFF, kCtrlFixedLength);
    PutInPackets(entropy, 16384);
    PutPageInfo(pipe, info);
    Put(pipe, Header(PIPE_PACKET_EOP));
    pipe->IncreasePageCount();
    Put(pipe, Header(PIPE_PACKET_END_JOB));
    RunThread();

    ASSERT_EQ(deliveries.size(), 1u);
    const Delivery &d = deliveries[0];
    if (QTX_TEST_LINE == 1) {
        EXPECT_EQ(d.statuses, List({-2005}));
        EXPECT_FALSE(d.hasData);
    } else {
        EXPECT_EQ(d.statuses, List({-2022}));
        EXPECT_EQ(d.lines, 480);
        EXPECT_EQ(d.pixels, 640);
        ASSERT_TRUE(d.hasData);
        const auto sof0 = std::search(d.data.begin(), d.data.end(), std::begin(kSof0), std::end(kSof0));
        ASSERT_NE(sof0, d.data.end());
        ASSERT_GT(d.data.end() - sof0, 9);
        EXPECT_EQ((sof0[5] << 8) | sof0[6], 480) << "SOF0 lines";
        EXPECT_TRUE(Decoded(d.data).pixels == Decoded(encoded).pixels);
    }
    Take(pipe);  // the end of cycle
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
