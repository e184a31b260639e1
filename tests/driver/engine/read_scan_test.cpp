// The page read-out against hand-written packets in real pipes: page ends
// and padding, the no-wait rule, page information, duplex sheets with the
// multifeed styles, errors and broken pipes, continuous scans.
#include "engine/ReadScan.h"

#include "WorkerTestJob.h"

#include <gtest/gtest.h>

using namespace workertest;

namespace {

// Each Read buffer starts full of this value, so any byte the request did not touch stays 0xEE
// rather than reading as data, zero padding or page padding.
constexpr uint8_t kFill = 0xEE;   // what a request's buffer holds before
// Read places kGuardSize of these right after the requested size and checks them afterwards; a
// changed one means the request wrote beyond dwBufferSize.
constexpr uint8_t kGuard = 0xA5;  // bytes after the buffer
constexpr size_t kGuardSize = 64;
constexpr uint32_t kGrey = 2;
constexpr uint32_t kColour = 4;
// EOPPadding treats this mode like 8-bit grey: a length of 3 gets three bytes of 220.
constexpr uint32_t kJpegGrey = 0x06000002;

// One request's outcome: the return value, the parameter block as ReadScanInternal left it, and a
// copy of only the requested bytes, without the guard.
struct Result {
    bool ret;
    READSCAN_PARAM param;
    Bytes data;  // the buffer as the request left it
};

// Each test gets one job whose front and rear pipes are wired in as both that side's read pipe and
// its current pipe, with a grey 8-bit front-feeder scan of 1000 by 1000. Tests change the scan
// through Scan and fill the pipes with the workertest helpers before calling Read.
class ReadScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        item().pFrontReadPipe = item().pCurrentReadPipe = front;
        item().pRearReadPipe = item().pCurrentRearReadPipe = rear;
        // Runs after the pipes are assigned; a test that needs another mode or method calls Scan
        // again, which replaces this request.
        Scan(kGrey, 8, kScanMethodFeederFront);
    }

    CScannerManagerScannerItem &item() { return job.item; }

    // Replaces the job's scan with a 1000 by 1000 request in the given mode, bits and method.
    void Scan(uint32_t mode, uint8_t bits, uint16_t method)
    {
        job.SetScan(Request(mode, bits, 1000, 1000, method));
    }

    // Allocates size plus 64 bytes, fills the first size with kFill and the rest with kGuard, and
    // tells ReadScanInternal only size. For Read(4096) the vector holds 4160 bytes, of which 4096
    // come back in data.
    Result Read(uint32_t size)
    {
        std::vector<uint8_t> buffer(size + kGuardSize, kFill);
        std::fill(buffer.begin() + size, buffer.end(), kGuard);
        Result r = {};
        r.param.pBuffer = buffer.data();
        r.param.dwBufferSize = size;
        r.ret = ReadScanInternal(&item(), &r.param);
        // Reports only the first changed guard byte, so one overrun gives one failure however many
        // bytes it spans.
        for (size_t i = size; i < buffer.size(); ++i) {
            if (buffer[i] != kGuard) {
                ADD_FAILURE() << "byte " << i << " past the buffer was written";
                break;
            }
        }
        r.data.assign(buffer.begin(), buffer.begin() + size);
        return r;
    }

    // What the page start does for the rear page of a sheet.
    void StartRearPage()
    {
        // Sets the per-page state a rear page starts with. bPageADFStatus must be 1, because 0
        // makes a request return zeros without reading, as the no-paper test shows.
        item().dwReaderState = kReaderRearPage;
        item().blRearPageOfSheet = true;
        item().bPageADFStatus = 1;
        item().dwLastPacketSize = 0;
        item().blPadToEnd = false;
        item().blMessagePending = false;
        item().lReadMessage = 0;
        item().blNotEnoughData = false;
    }

    // Declared before front and rear, so the job already exists when their initializers call
    // NewPipe.
    WorkerTestJob job;
    CExtPipe *front = job.NewPipe();
    CExtPipe *rear = job.NewPipe();
};

// Appends whole copies of pixel only while a whole copy still fits, so the result can be shorter
// than n: Repeat(10, {220, 221, 222}) gives 9 bytes, while Repeat(3096, ...) gives exactly 1032
// pixels.
Bytes Repeat(size_t n, std::initializer_list<uint8_t> pixel)
{
    Bytes b;
    while (b.size() + pixel.size() <= n)
        b.insert(b.end(), pixel);
    return b;
}

// A 1000-byte page followed by its end, read into 4096 bytes, yields the image, blEOP and 3096
// bytes of padding. The padding is 220 (or the colour triple) normally, and zeros when zero fill
// at page end is set or the scan is continuous.
TEST_F(ReadScanTest, PageEndAfter1000Of4096BytesPadsTheRest)
{
    struct Case {
        const char *name;
        uint32_t mode;
        uint8_t bits;
        bool zeroFillAtPageEnd;
        bool continuous;
        Bytes padding;  // the 3096 bytes after the image data
    };
    const Case cases[] = {
        {"grey", kGrey, 8, false, false, Bytes(3096, 220)},
        {"colour", kColour, 24, false, false, Repeat(3096, {220, 221, 222})},
        {"zero fill at page end", kGrey, 8, true, false, Bytes(3096, 0)},
        {"continuous", kGrey, 8, false, true, Bytes(3096, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own job and pipe, so no reader state or leftover packet carries into
        // the next case.
        WorkerTestJob local;
        CExtPipe *pipe = local.NewPipe();
        CScannerManagerScannerItem &it = local.item;
        it.pFrontReadPipe = it.pCurrentReadPipe = pipe;
        local.SetScan(Request(c.mode, c.bits, 1000, 1000, kScanMethodFeederFront));
        it.blZeroFillAtPageEnd = c.zeroFillAtPageEnd;
        it.blContinuousScan = c.continuous;
        // The continuous case starts the reader in the continuous start state, as the continuous
        // test below does.
        if (c.continuous)
            it.dwReaderState = kContinuousReaderStart;
        const Bytes image = Pattern(1000, 1);
        PutImage(pipe, image, true);
        PutPageEnd(pipe, PageInfo(1000, 1, 1000, 1000));

        Bytes buffer(4096, kFill);
        READSCAN_PARAM p = {};
        p.pBuffer = buffer.data();
        p.dwBufferSize = 4096;
        EXPECT_TRUE(ReadScanInternal(&it, &p));
        EXPECT_EQ(p.blEOP, 1);
        EXPECT_EQ(p.blEOF, 0);
        EXPECT_EQ(p.dwEffectiveSize, 1000u);
        EXPECT_EQ(Slice(buffer, 0, 999), image);
        EXPECT_EQ(Slice(buffer, 1000, 4095), c.padding);
        EXPECT_EQ(pipe->GetSizes().pageCount, 0u) << "the reader counts the page off";
        // (A page that ends in zeros is not read further by the read thread.)
        if (c.continuous || c.zeroFillAtPageEnd)
            continue;

        // A later request of the page is padding only.
        std::fill(buffer.begin(), buffer.end(), kFill);
        // Same buffer and parameter block; only the first 3096 bytes, the length of c.padding, are
        // compared.
        EXPECT_TRUE(ReadScanInternal(&it, &p));
        EXPECT_EQ(p.dwEffectiveSize, 0u);
        EXPECT_EQ(Slice(buffer, 0, 3095), c.padding);
    }
}

// Page information followed by an end-of-file packet, with no end-of-page packet, makes the
// request report blEOF and not blEOP while still handing over all 500 bytes.
TEST_F(ReadScanTest, EndOfFileIsReportedAsSuch)
{
    PutImage(front, Pattern(500), true);
    PutPageInfo(front, PageInfo(100, 5, 500, 100));
    Put(front, Header(PIPE_PACKET_EOF));
    const Result r = Read(1000);
    EXPECT_TRUE(r.ret);
    EXPECT_EQ(r.param.blEOF, 1);
    EXPECT_EQ(r.param.blEOP, 0);
    EXPECT_EQ(r.param.dwEffectiveSize, 500u);
}

// EOPPadding repeats the 220/221/222 pixel in the layout of mode and bits and stops before a
// partial pixel. 24-bit colour into 10 bytes writes three 3-byte pixels and leaves byte 10. 48-bit
// colour writes each sample as its value then 0, so 13 bytes take two 6-byte pixels. 16-bit grey
// writes 220, 0 pairs. Colour mode with 8 bits writes 220 everywhere.
TEST(EOPPaddingTest, FillsWholePixelsInThePixelFormatAndLeavesTheRest)
{
    const uint8_t p[3] = {220, 221, 222};
    struct Case {
        uint32_t mode;
        uint32_t bits;
        uint32_t length;
        Bytes expected;  // of length bytes; kFill where nothing may be written
    };
    const Case cases[] = {
        {kColour, 24, 10, {220, 221, 222, 220, 221, 222, 220, 221, 222, kFill}},
        {kColour, 48, 13, {220, 0, 221, 0, 222, 0, 220, 0, 221, 0, 222, 0, kFill}},
        {6, 8, 13, {220, 220, 220, 220, 221, 222, 220, 220, 220, 220, 221, 222, kFill}},
        {kGrey, 16, 5, {220, 0, 220, 0, kFill}},
        {kGrey, 8, 3, {220, 220, 220}},
        {kJpegGrey, 8, 3, {220, 220, 220}},
        {kColour, 8, 4, {220, 220, 220, 220}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " bits " << c.bits);
        Bytes buffer(c.length, kFill);
        EOPPadding(buffer.data(), c.length, c.mode, c.bits, p);
        EXPECT_EQ(buffer, c.expected);
    }
}

// Without a block size the request ends once the pipe is empty. It returns the 1000 bytes present
// with zeros, not page padding, after them, leaves blNotEnoughData clear, and copies the page
// information it passed over into the item. Only the next request, after the end-of-page packet
// arrives, reports the end, and its whole buffer is padding of 220.
TEST_F(ReadScanTest, WithoutBlockSizeAnEmptiedPipeEndsTheRequestAndPageInformationIsTakenOnTheWay)
{
    const Bytes image = Pattern(1000, 3);
    PutImage(front, image);
    PIPE_PAGE_INFO info = PageInfo(1234, 567, 699678, 1234, 0x80);
    PutPageInfo(front, info);

    Result r = Read(4096);
    EXPECT_TRUE(r.ret) << "served with what was there";
    EXPECT_EQ(r.param.dwEffectiveSize, 1000u);
    EXPECT_EQ(r.param.blEOP, 0);
    EXPECT_EQ(Slice(r.data, 0, 999), image);
    EXPECT_EQ(Slice(r.data, 1000, 4095), Bytes(3096, 0));
    EXPECT_FALSE(item().blNotEnoughData);
    // The page information arrived before the end of page and is the page's.
    EXPECT_EQ(item().dwPageWidth, 1234u);
    EXPECT_EQ(item().dwPageHeight, 567u);
    EXPECT_EQ(item().dwPageImageSize, 699678u);
    EXPECT_EQ(item().dwPageBytesPerLine, 1234u);
    EXPECT_EQ(item().dwPageModeBits, 0x80u);
    EXPECT_EQ(item().wPageJPEGDRI, 7);
    EXPECT_EQ(0, std::memcmp(item().DQT_Y, info.bLumaQuantTable, 64));
    EXPECT_EQ(0, std::memcmp(item().DQT_C, info.bChromaQuantTable, 64));

    // The end of page comes with the next request.
    Put(front, Header(PIPE_PACKET_EOP));
    r = Read(4096);
    EXPECT_TRUE(r.ret);
    EXPECT_EQ(r.param.blEOP, 1);
    EXPECT_EQ(r.param.dwEffectiveSize, 0u);
    EXPECT_EQ(r.data, Bytes(4096, 220));
}

TEST_F(ReadScanTest, NeverWritesPastTheRequestAndWithdrawDropsTheRest)
{
    const Bytes image = Pattern(8000, 9);
    PutImage(front, image);
    PutPageEnd(front, PageInfo(100, 80, 8000, 100));
    // Bytes the pipe will still hold once the 8000-byte image packet, header included, is
    // consumed: the page-end packets queued after it.
    const int64_t afterPacket = Held(front) - int64_t{sizeof(PIPE_PACKET_HEADER)} - 8000;

    const Result r = Read(4096);
    EXPECT_TRUE(r.ret);
    EXPECT_EQ(r.param.dwEffectiveSize, 4096u);
    EXPECT_EQ(r.data, Slice(image, 0, 4095));
    // 8000 - 4096 = 3904 bytes of the current packet stay unread.
    EXPECT_EQ(item().dwPacketRemain, 8000u - 4096u);

    // Withdrawing discards exactly those 3904 bytes and clears dwPacketRemain, so the next packet
    // in the pipe is the page information.
    ReadScanWithdrawBuffer(&item());
    EXPECT_EQ(item().dwPacketRemain, 0u);
    EXPECT_EQ(Held(front), afterPacket) << "the rest of the packet is dropped, nothing more";
    EXPECT_EQ(Take(front).header.type, PIPE_PACKET_PAGE_INFO);
}

// A status packet after 1000 image bytes fails the request with that status, yet the 1000 bytes
// are delivered and the rest is zeros. The failure sticks: a later request returns false and zeros
// and leaves the newly queued 100-byte packet in the pipe.
TEST_F(ReadScanTest, AStatusPacketFailsTheRequestAndEveryLaterOne)
{
    const Bytes image = Pattern(1000, 5);
    PutImage(front, image);
    PutStatus(front, -2013);
    Result r = Read(4096);
    EXPECT_FALSE(r.ret);
    EXPECT_EQ(item().lStatus.load(), -2013);
    EXPECT_EQ(r.param.dwEffectiveSize, 1000u);
    EXPECT_EQ(Slice(r.data, 0, 999), image);
    EXPECT_EQ(Slice(r.data, 1000, 4095), Bytes(3096, 0));

    PutImage(front, Pattern(100));
    r = Read(512);
    EXPECT_FALSE(r.ret);
    EXPECT_EQ(r.param.dwEffectiveSize, 0u);
    EXPECT_EQ(r.data, Bytes(512, 0));
    EXPECT_EQ(Held(front), int64_t{sizeof(PIPE_PACKET_HEADER) + 100}) << "nothing read";
}

// A header announcing 5 MiB goes into a 4 MiB pipe that cannot grow, so the payload write fails;
// the reader then ends the request with kBrokenPipeStatus and a zeroed buffer.
TEST_F(ReadScanTest, ABrokenPipeEndsTheJobWith2023)
{
    CExtPipe *small = job.NewPipe(0, 0);  // 4 MiB, cannot grow
    item().pCurrentReadPipe = small;
    PIPE_PACKET_HEADER h = Header(PIPE_PACKET_IMAGE, 5 * 1024 * 1024);
    ASSERT_TRUE(small->Write(sizeof h, reinterpret_cast<const uint8_t *>(&h)));
    Bytes huge(5 * 1024 * 1024);
    EXPECT_FALSE(small->Write(static_cast<uint32_t>(huge.size()), huge.data()));

    const Result r = Read(1024);
    EXPECT_FALSE(r.ret);
    EXPECT_EQ(item().lStatus.load(), kBrokenPipeStatus);
    EXPECT_EQ(r.data, Bytes(1024, 0));
}

// With bPageADFStatus 0 a request succeeds with no data, zeros the buffer and leaves the queued
// packet untouched.
TEST_F(ReadScanTest, NoPaperAtThisPointOfTheScanGivesZerosWithoutReading)
{
    item().bPageADFStatus = 0;
    PutImage(front, Pattern(100));
    const Result r = Read(300);
    EXPECT_TRUE(r.ret);
    EXPECT_EQ(r.param.dwEffectiveSize, 0u);
    EXPECT_EQ(r.data, Bytes(300, 0));
    EXPECT_EQ(Held(front), int64_t{sizeof(PIPE_PACKET_HEADER) + 100});
}

// With zero fill at page end, a request without a block size leaves the bytes after the 1000-byte
// stream at kFill, whereas a 4096 block size zeroes them.
TEST_F(ReadScanTest, AWholePageJpegRequestLeavesTheUndeliveredBytesUnfilled)
{
    Scan(kJpegGrey, 8, kScanMethodFeederFront);
    item().blZeroFillAtPageEnd = true;
    for (uint32_t blockSize : {0u, 4096u}) {
        SCOPED_TRACE(blockSize);
        item().dwBlockSize = blockSize;
        // Reset each round, so the second round starts a new front page after the first round's
        // page end.
        item().dwReaderState = kReaderFrontPage;
        item().blPadToEnd = false;
        const Bytes stream = Pattern(1000, 7);
        PutImage(front, stream, true);
        PutPageEnd(front, PageInfo(100, 10, 1000, 100));
        const Result r = Read(4096);
        EXPECT_TRUE(r.ret);
        EXPECT_EQ(r.param.blEOP, 1);
        EXPECT_EQ(r.param.dwEffectiveSize, 1000u);
        EXPECT_EQ(Slice(r.data, 0, 999), stream);
        EXPECT_EQ(Slice(r.data, 1000, 4095), Bytes(3096, blockSize == 0 ? kFill : 0));
        Take(front);  // the end of cycle the page end reads
    }
}

// A duplex page scan reads the front page, then the rear page (a bare run
// of as many bytes as the front page had); a multifeed on the front is
// passed on by the model's style.
TEST_F(ReadScanTest, DuplexMultifeedStylesPassTheFrontMultifeedToTheRearPage)
{
    // Expected outcome of one 1000-byte rear request: return value, bytes delivered, message, item
    // status and end of page.
    struct RearRequest {
        bool ret;
        uint32_t effective;
        int32_t message;
        int32_t status;
        bool endOfPage;
    };
    struct Case {
        const char *name;
        int32_t style;
        bool asStatus;      // the multifeed is an error report, not a message
        int32_t frontMessage;
        std::vector<RearRequest> rear;  // requests of 1000 bytes
    };
    // Style 0 reports the front multifeed on the front request only. Style 1 reports it on the
    // third rear request, and style 2 does both. When the multifeed comes as a status packet under
    // style 1, the second rear request fails with that status and no bytes.
    const Case cases[] = {
        {"style 0 message", 0, false, -3101,
         {{true, 1000, 0, 0, false}, {true, 1000, 0, 0, false}, {true, 1000, 0, 0, false}, {true, 0, 0, 0, true}}},
        {"style 1 message", 1, false, 0,
         {{true, 1000, 0, 0, false}, {true, 1000, 0, 0, false}, {false, 1000, -3101, 0, false},
          {true, 0, 0, 0, true}}},
        {"style 2 message", 2, false, -3101,
         {{true, 1000, 0, 0, false}, {true, 1000, 0, 0, false}, {false, 1000, -3101, 0, false},
          {true, 0, 0, 0, true}}},
        {"style 1 status", 1, true, 0, {{true, 1000, 0, 0, false}, {false, 0, 0, -3101, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WorkerTestJob local;
        CExtPipe *f = local.NewPipe();
        CExtPipe *r = local.NewPipe();
        CScannerManagerScannerItem &it = local.item;
        it.pFrontReadPipe = it.pCurrentReadPipe = f;
        it.pRearReadPipe = it.pCurrentRearReadPipe = r;
        local.SetScan(Request(kGrey, 8, 1000, 1000, kScanMethodDuplex));
        local.model->multiFeedStyle = c.style;
        it.dwBlockSize = 1000;

        PutImage(f, Pattern(1000, 0));
        if (c.asStatus)
            PutStatus(f, -3101);
        else
            PutImage(f, Pattern(1000, 100), false, -3101);
        PutImage(f, Pattern(1000, 200), true);
        PutPageEnd(f, PageInfo(1000, 3, 3000, 1000));
        // The rear side is a bare run of as many bytes as the front page delivered: three
        // 1000-byte image packets, or two when the middle one is a status packet. The front
        // request's effective size is checked against the same count.
        const size_t rearBytes = c.asStatus ? 2000 : 3000;
        const Bytes rearSide = Pattern(rearBytes, 77);
        ASSERT_TRUE(r->Write(static_cast<uint32_t>(rearBytes), rearSide.data()));

        // The front page, in one request.
        Bytes page(4096, kFill);
        READSCAN_PARAM p = {};
        p.pBuffer = page.data();
        p.dwBufferSize = 4096;
        const bool frontRet = ReadScanInternal(&it, &p);
        // The front request succeeds only when no message is expected on it.
        EXPECT_EQ(frontRet, c.frontMessage == 0);
        EXPECT_EQ(p.lMessageLong, c.frontMessage);
        EXPECT_EQ(p.blEOP, 1);
        EXPECT_EQ(p.dwEffectiveSize, rearBytes);
        EXPECT_EQ(it.lStatus.load(), 0);
        Take(f);  // the end of cycle the page end reads

        // The rear page.
        it.dwReaderState = kReaderRearPage;
        it.blRearPageOfSheet = true;
        it.blPadToEnd = false;
        it.blMessagePending = false;
        Bytes delivered;
        for (size_t i = 0; i < c.rear.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "rear request " << i + 1);
            const RearRequest &want = c.rear[i];
            Bytes buffer(1000, kFill);
            p = {};
            p.pBuffer = buffer.data();
            p.dwBufferSize = 1000;
            EXPECT_EQ(ReadScanInternal(&it, &p), want.ret);
            EXPECT_EQ(p.dwEffectiveSize, want.effective);
            EXPECT_EQ(p.lMessageLong, want.message);
            EXPECT_EQ(it.lStatus.load(), want.status);
            EXPECT_EQ(p.blEOP != 0, want.endOfPage);
            delivered.insert(delivered.end(), buffer.begin(), buffer.begin() + p.dwEffectiveSize);
        }
        // The rear data must arrive in order from the start of the rear side; in the status case
        // only the first 1000 bytes get through.
        EXPECT_EQ(delivered, Bytes(rearSide.begin(), rearSide.begin() + delivered.size()));
    }
}

// With blEOFDuplexRearPipe set, the rear page comes in its own image, page information and
// end-of-page packets rather than as a bare run. Its padding is 223, not the front's 220, and its
// own page information replaces the front's.
TEST_F(ReadScanTest, RearPageInItsOwnPacketsForArrangementsSixAndSeven)
{
    Scan(kGrey, 8, kScanMethodDuplex);
    item().blEOFDuplexRearPipe = true;
    PutImage(front, Pattern(1000), true);
    PutPageEnd(front, PageInfo(1000, 1, 1000, 1000));
    const Bytes rearImage = Pattern(700, 40);
    PutImage(rear, rearImage, true);
    PutPageInfo(rear, PageInfo(700, 1, 700, 700));
    Put(rear, Header(PIPE_PACKET_EOP));
    // Counts the queued rear page, so the reader counting it off brings the pipe back to 0.
    rear->IncreasePageCount();

    EXPECT_EQ(Read(4096).param.dwEffectiveSize, 1000u);
    Take(front);
    StartRearPage();
    const Result r = Read(4096);
    EXPECT_TRUE(r.ret);
    EXPECT_EQ(r.param.blEOP, 1);
    EXPECT_EQ(r.param.dwEffectiveSize, 700u);
    EXPECT_EQ(Slice(r.data, 0, 699), rearImage);
    EXPECT_EQ(Slice(r.data, 700, 4095), Bytes(3396, 223)) << "the rear padding value";
    EXPECT_EQ(rear->GetSizes().pageCount, 0u);
    EXPECT_EQ(item().dwPageWidth, 700u) << "the rear page's own page information";
}

// In a continuous scan the first page end is found past page information and a MICR packet. The
// MICR record and text and the end-of-page header's bADFStatus are stored in the item, and the
// second page, split over three packets, comes whole from the next request.
TEST_F(ReadScanTest, ContinuousScanSeesEachPageEndPastItsPageInformationAndMicr)
{
    item().blContinuousScan = true;
    item().dwReaderState = kContinuousReaderStart;
    const Bytes first = Pattern(1000, 11);
    const Bytes second = Pattern(500, 22);
    PutImage(front, first);
    PutPageInfo(front, PageInfo(100, 10, 1000, 100));
    Bytes micr(kPipeMicrPayloadSize, 0);
    micr[0] = 42;  // record number
    micr[4] = 3;   // font type
    micr[12] = 'A';
    Put(front, Header(PIPE_PACKET_MICR, kPipeMicrPayloadSize), micr);
    PIPE_PACKET_HEADER eop = Header(PIPE_PACKET_EOP);
    eop.bADFStatus = 0x21;
    Put(front, eop);
    // After a page end the reader takes the next packets as data before it
    // looks at packet types again.
    PutImage(front, Slice(second, 0, 199));
    PutImage(front, Slice(second, 200, 399));
    PutImage(front, Slice(second, 400, 499));
    PutPageInfo(front, PageInfo(100, 5, 500, 100));
    Put(front, Header(PIPE_PACKET_EOP));

    Result r = Read(2048);
    EXPECT_TRUE(r.ret);
    EXPECT_EQ(r.param.blEOP, 1);
    EXPECT_EQ(r.param.dwEffectiveSize, 1000u);
    EXPECT_EQ(Slice(r.data, 0, 999), first);
    // Continuous scans pad with zeros, as in the page-end test's continuous case.
    EXPECT_EQ(Slice(r.data, 1000, 2047), Bytes(1048, 0));
    EXPECT_EQ(item().MICRRecord[0], 42);
    EXPECT_EQ(item().MICRText[0], 'A');
    EXPECT_EQ(item().bSensorADFStatus, 0x21);

    r = Read(2048);
    EXPECT_TRUE(r.ret);
    EXPECT_EQ(r.param.blEOP, 1);
    EXPECT_EQ(r.param.dwEffectiveSize, 500u);
    EXPECT_EQ(Slice(r.data, 0, 499), second);
    EXPECT_EQ(item().dwPageHeight, 5u);
}

}  // namespace
