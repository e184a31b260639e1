// The image-process thread with real chains between real pipes: the
// simplex loop (pass-through, chain failure, cancel), the duplex loop with
// a bare-byte rear side and with rear packets, the IR/UV loop, broken
// pipes. Whole jobs run on a thread of their own through the thread entry.
#include "engine/ImageProcessThread.h"

#include "pipeline/GeometryStages.h"
#include "pipeline/ImageProcess.h"
#include "pipeline/ImageProcessStageTable.h"
#include "pipeline/ScaleParameter.h"
#include "support/KwThread.h"

#include "StageTestSupport.h"
#include "WorkerTestJob.h"

#include <gtest/gtest.h>

using namespace workertest;

namespace {

// A chain of one ModifyWidth stage: lines of from bytes become lines of to
// bytes (cut, or padded with zeros).
std::unique_ptr<CImageProcess> WidthChain(uint32_t from, uint32_t to)
{
    CImageProcess_Parameter_ModifyWidth p = {from, to, 0};
    const CImageProcess_InitializeParameter list[] = {{kStageModifyWidth, &p}};
    auto chain = std::make_unique<CImageProcess>();
    // Initialize's result goes through EXPECT_TRUE, not ASSERT_TRUE, because gtest's ASSERT macros
    // can only be used in functions returning void, and this helper returns the chain.
    EXPECT_TRUE(chain->Initialize(1, list));
    return chain;
}

std::unique_ptr<CImageProcess> EmptyChain()
{
    auto chain = std::make_unique<CImageProcess>();
    // A chain initialized with zero stages and a null list; the first test checks that it hands
    // every packet on byte for byte.
    EXPECT_TRUE(chain->Initialize(0, nullptr));
    return chain;
}

// Reference model of the ModifyWidth stage, used to build the expected rear and IR/UV output. Only
// whole lines of from bytes are taken, and a trailing partial line is dropped. Each line is cut to
// its first to bytes or padded with zeros. Example: 250 input bytes with from 100 and to 101 give
// two lines of 100 bytes plus one zero, 202 bytes in all; the last 50 bytes are ignored.
Bytes ModifyWidth(const Bytes &in, size_t from, size_t to)
{
    Bytes out;
    // The test at + from <= in.size() admits only complete lines, so at + i never reads past the
    // end of in.
    for (size_t at = 0; at + from <= in.size(); at += from) {
        for (size_t i = 0; i < to; ++i)
            out.push_back(i < from ? in[at + i] : 0);
    }
    return out;
}

// Runs the thread entry on a thread of its own until it has passed on the
// job's last packet.
class ThreadRun {
public:
    // Starts the thread entry at once. Tests take the output packets inside the same block, then
    // let the destructor join, so every check after the block sees a finished thread.
    explicit ThreadRun(CScannerManagerScannerItem *pItem)
    {
        unsigned long id = 0;
        EXPECT_TRUE(CreateKwThread(&m_thread, ImageProcesingThread, pItem, &id));
    }
    // Joining here means a test cannot leave the block while the thread still uses the pipes or
    // the chain owned by the test.
    ~ThreadRun() { WaitKwThread(&m_thread); }

private:
    pthread_t m_thread = 0;
};

class ImageProcessThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts with one front input pipe and one output pipe, which serves both as
        // the image-process output and as the read pipe. Tests that need more pipes add them on
        // top.
        item().pFrontIPInputPipe = in;
        item().pFrontIPOutputPipe = item().pFrontReadPipe = out;
        job.SetScan(Request(2, 8, 100, 100, kScanMethodFeederFront));
    }
    CScannerManagerScannerItem &item() { return job.item; }

    // job must be declared before in and out: members are initialized in declaration order, and
    // both pipes come from job.NewPipe().
    WorkerTestJob job;
    CExtPipe *in = job.NewPipe();
    CExtPipe *out = job.NewPipe();
};

TEST_F(ImageProcessThreadTest, AnEmptyChainPassesEveryPacketUnchanged)
{
    auto chain = EmptyChain();
    item().pFrontImageProcess = chain.get();
    // Two pages: 3000 + 2000 = 5000 image bytes, then 700, matching the third value of each page's
    // PageInfo.
    PutImage(in, Pattern(3000, 1));
    PutImage(in, Pattern(2000, 2), true);
    PutPageEnd(in, PageInfo(100, 50, 5000, 100));
    PutImage(in, Pattern(700, 3), true);
    PutPageEnd(in, PageInfo(100, 7, 700, 100), true);
    // What went in, byte for byte (taken out and put back).
    const Bytes input = TakeBytes(in, static_cast<size_t>(Held(in)));
    // The bytes are written back unchanged, so the thread reads exactly the stream that the
    // comparison below expects.
    ASSERT_TRUE(in->Write(static_cast<uint32_t>(input.size()), input.data()));

    std::vector<Packet> packets;
    {
        ThreadRun run(&item());
        packets = TakeJob(out);
    }
    Bytes output;
    // Rebuilds the raw stream as each header's bytes followed by its payload, so equality with the
    // input also shows that no header field, status included, was altered.
    for (const Packet &p : packets) {
        const auto *h = reinterpret_cast<const uint8_t *>(&p.header);
        output.insert(output.end(), h, h + sizeof p.header);
        output.insert(output.end(), p.payload.begin(), p.payload.end());
    }
    EXPECT_EQ(output, input);
    // The input's page count falls to zero because each page end is consumed, and it rises by the
    // same two on the output.
    EXPECT_EQ(in->GetSizes().pageCount, 0u);
    EXPECT_EQ(out->GetSizes().pageCount, 2u) << "each page end moved on";
    EXPECT_EQ(item().lStatus.load(), 0);
}

TEST_F(ImageProcessThreadTest, AChainFailureOnTheSecondImagePacketGivesOneStatusReportThenOnlyControlPackets)
{
    // One source pixel per line widened to 65536: a block of more than
    // 65536 lines would need more than 4 GiB of output, which the stage
    // refuses with -2006.
    const CImageProcess_Parameter_Scale scale = ScaleRecord(1, 0, 65536, 0, 2, 8, true, 1, 1);
    const CImageProcess_InitializeParameter list[] = {{kStageNearestScale, &scale}};
    CImageProcess chain;
    ASSERT_TRUE(chain.Initialize(1, list));
    item().pFrontImageProcess = &chain;

    // One byte is one source line. Widened to 65536 it becomes the 65536 bytes of 0x5A checked on
    // packets[0].
    PutImage(in, Bytes(1, 0x5A));
    // 65537 lines times 65536 bytes exceeds 4 GiB, so this packet makes the chain fail.
    PutImage(in, Bytes(65537, 1));
    PutImage(in, Bytes(10, 2), true);
    PutPageEnd(in, PageInfo(65536, 1, 65536, 65536));
    PutImage(in, Bytes(5, 3), true);
    PutPageEnd(in, PageInfo(65536, 5, 5 * 65536, 65536), true);

    std::vector<Packet> packets;
    {
        ThreadRun run(&item());
        packets = TakeJob(out);
    }
    // Eight packets: the good image, one status report, and then page info, end of page and end of
    // job for each of the two pages. The 10-byte and 5-byte images after the failure produce no
    // packets.
    ASSERT_EQ(packets.size(), 8u);
    EXPECT_EQ(packets[0].payload, Bytes(65536, 0x5A)) << "the first packet went through the chain";
    EXPECT_EQ(packets[1].header.type, PIPE_PACKET_IMAGE);
    EXPECT_EQ(packets[1].header.dwSize, 0u);
    // The report is an image packet with no payload, carrying the negated allocation-failure code
    // as its status.
    EXPECT_EQ(packets[1].header.lStatusLong, -QUIB_ALLOCATE_MEMORY_FAILED);
    const std::vector<int32_t> types = Types(packets);
    EXPECT_EQ(std::vector<int32_t>(types.begin() + 2, types.end()),
              (std::vector<int32_t>{PIPE_PACKET_PAGE_INFO, PIPE_PACKET_EOP, PIPE_PACKET_END_JOB,
                                    PIPE_PACKET_PAGE_INFO, PIPE_PACKET_EOP, PIPE_PACKET_END_JOB}));
    EXPECT_EQ(Held(in), 0) << "the dropped image data was read";
}

TEST_F(ImageProcessThreadTest, ACancelSeenAtTheCycleEndDropsTheImageDataOfLaterPages)
{
    auto chain = EmptyChain();
    item().pFrontImageProcess = chain.get();
    // Cancel is set before the loop runs. The loop sees it only at the end of a cycle, so page 1's
    // image still passes and only page 2's image is dropped; both pages' control packets stay.
    item().blCancel = true;
    PutImage(in, Pattern(100), true);
    PutPageEnd(in, PageInfo(100, 1, 100, 100));
    PutImage(in, Pattern(200), true);
    PutPageEnd(in, PageInfo(100, 2, 200, 100), true);

    // The simplex loop is called directly on the test thread. The whole job is already in the
    // input pipe, so it runs to the end without blocking.
    ImageProcessingThread_Simplex(&item());
    const std::vector<Packet> packets = TakeJob(out);
    EXPECT_EQ(Types(packets),
              (std::vector<int32_t>{PIPE_PACKET_IMAGE, PIPE_PACKET_PAGE_INFO, PIPE_PACKET_EOP, PIPE_PACKET_END_JOB,
                                    PIPE_PACKET_PAGE_INFO, PIPE_PACKET_EOP, PIPE_PACKET_END_JOB}));
    EXPECT_EQ(packets[0].payload, Pattern(100));
}

// Duplex loop, bare-byte rear side: the rear chain makes each 100-byte line
// shorter or longer by one byte; the last image packet evens the sides out.
TEST_F(ImageProcessThreadTest, DuplexSidesEndThePageEquallyLong)
{
    struct Case {
        const char *name;
        uint32_t rearLine;       // rear output bytes per 100-byte line
        uint32_t frontZeros;     // zeros after the front output of the last packet
        uint32_t rearZeros;      // zeros after the rear output
    };
    // With 99-byte rear lines the rear gives 9900 bytes against 10000 front bytes, so 100 zeros
    // are added to the rear. With 101-byte lines the rear gives 10100, so the front's last packet
    // gets 100 zeros.
    const Case cases[] = {
        {"rear 100 bytes shorter", 99, 0, 100},
        {"rear 100 bytes longer", 101, 100, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WorkerTestJob local;
        CScannerManagerScannerItem &it = local.item;
        CExtPipe *frontIn = local.NewPipe();
        CExtPipe *rearIn = local.NewPipe();
        CExtPipe *frontOut = local.NewPipe();
        CExtPipe *rearOut = local.NewPipe();
        it.pFrontIPInputPipe = frontIn;
        it.pRearIPInputPipe = rearIn;
        it.pFrontIPOutputPipe = it.pFrontReadPipe = frontOut;
        it.pRearIPOutputPipe = rearOut;
        it.blRearPage = true;
        local.SetScan(Request(2, 8, 100, 100, kScanMethodDuplex));
        auto frontChain = EmptyChain();
        auto rearChain = WidthChain(100, c.rearLine);
        it.pFrontImageProcess = frontChain.get();
        it.pRearImageProcess = rearChain.get();

        const Bytes front = Pattern(10000, 1);
        const Bytes rear = Pattern(10000, 101);
        PutImage(frontIn, Slice(front, 0, 4999));
        PutImage(frontIn, Slice(front, 5000, 9999), true);
        // The rear side is written as bare bytes with no packet headers, unlike the front.
        ASSERT_TRUE(rearIn->Write(10000, rear.data()));
        PutPageEnd(frontIn, PageInfo(100, 100, 10000, 100), true);
        frontIn->IncreasePageCount();

        std::vector<Packet> packets;
        {
            ThreadRun run(&it);
            packets = TakeJob(frontOut);
        }
        ASSERT_EQ(packets.size(), 5u);
        EXPECT_EQ(packets[0].header.dwSize, 5000u);
        // Only the last front packet grows; the first keeps its 5000 bytes.
        EXPECT_EQ(packets[1].header.dwSize, 5000u + c.frontZeros);
        EXPECT_EQ(packets[1].header.dwEffectiveSize, 5000u) << "the other header fields stay";
        EXPECT_EQ(ImageBytes(packets), Join({front, Bytes(c.frontZeros, 0)}));
        // Example: 100 × 99 + 100 = 10000 bytes, or 100 × 101 + 0 = 10100 bytes.
        const size_t rearSize = 100 * c.rearLine + c.rearZeros;
        EXPECT_EQ(Held(rearOut), int64_t(rearSize)) << "only bytes, no headers";
        EXPECT_EQ(TakeBytes(rearOut, rearSize), Join({ModifyWidth(rear, 100, c.rearLine), Bytes(c.rearZeros, 0)}));
        EXPECT_EQ(frontOut->GetSizes().pageCount, 1u);
    }
}

// Duplex loop in the arrangements whose rear side comes in packets: each
// side is its own stream, a cycle at a time.
TEST_F(ImageProcessThreadTest, DuplexWithRearPacketsRunsEachSideAsItsOwnStream)
{
    CExtPipe *rearIn = job.NewPipe();
    CExtPipe *rearOut = job.NewPipe();
    item().pRearIPInputPipe = rearIn;
    item().pRearIPOutputPipe = rearOut;
    item().blRearPage = true;
    // blEOFDuplexRearPipe is set so the rear side is read as its own packet stream.
    item().blEOFDuplexRearPipe = true;
    job.SetScan(Request(2, 8, 100, 100, kScanMethodDuplex));
    auto frontChain = EmptyChain();
    auto rearChain = WidthChain(100, 50);
    item().pFrontImageProcess = frontChain.get();
    item().pRearImageProcess = rearChain.get();

    // Each sheet puts a full page on both sides. Then one end-of-job header is copied to both
    // pipes, with blJobEnd set only on the second sheet, so both streams end together.
    for (int sheet = 0; sheet < 2; ++sheet) {
        PutImage(in, Pattern(1000, sheet), true);
        PutPageInfo(in, PageInfo(100, 10, 1000, 100));
        Put(in, Header(PIPE_PACKET_EOP));
        in->IncreasePageCount();
        PutImage(rearIn, Pattern(2000, 50 + sheet), true);
        PutPageInfo(rearIn, PageInfo(100, 20, 2000, 100));
        Put(rearIn, Header(PIPE_PACKET_EOP));
        rearIn->IncreasePageCount();
        PIPE_PACKET_HEADER cycle = Header(PIPE_PACKET_END_JOB);
        cycle.blJobEnd = sheet == 1;
        Put(in, cycle);
        Put(rearIn, cycle);
    }

    std::vector<Packet> frontPackets, rearPackets;
    {
        ThreadRun run(&item());
        frontPackets = TakeJob(out);
        rearPackets = TakeJob(rearOut);
    }
    const std::vector<int32_t> twoSheets = {PIPE_PACKET_IMAGE, PIPE_PACKET_PAGE_INFO, PIPE_PACKET_EOP,
                                            PIPE_PACKET_END_JOB, PIPE_PACKET_IMAGE, PIPE_PACKET_PAGE_INFO,
                                            PIPE_PACKET_EOP, PIPE_PACKET_END_JOB};
    EXPECT_EQ(Types(frontPackets), twoSheets);
    EXPECT_EQ(Types(rearPackets), twoSheets);
    EXPECT_EQ(ImageBytes(frontPackets), Join({Pattern(1000, 0), Pattern(1000, 1)}));
    // Each rear page of 2000 bytes is 20 lines of 100. Narrowed to 50, that is 1000 bytes, as
    // checked on rearPackets[0].
    EXPECT_EQ(ImageBytes(rearPackets),
              Join({ModifyWidth(Pattern(2000, 50), 100, 50), ModifyWidth(Pattern(2000, 51), 100, 50)}));
    EXPECT_EQ(rearPackets[0].header.dwSize, 1000u);
    // All four page counts moved: both inputs drained to zero and both outputs reached two.
    EXPECT_EQ(in->GetSizes().pageCount, 0u);
    EXPECT_EQ(rearIn->GetSizes().pageCount, 0u);
    EXPECT_EQ(out->GetSizes().pageCount, 2u);
    EXPECT_EQ(rearOut->GetSizes().pageCount, 2u);
}

#if QTX_TEST_LINE == 1 // the second line has no IR/UV path
// An IR job without UV planes and without a special mode alternates the
// front chain (normal pages) and the IR/UV chain (IR pages).
TEST_F(ImageProcessThreadTest, IRUVPagesAlternateBetweenTheNormalAndTheIRUVChain)
{
    item().blIRUV = true;
    job.SetScan(Request(2, 8, 2, 100, kScanMethodFeederFront));
    // The two chains differ in output width, 2 against 3 bytes per 4-byte line, so each payload
    // shows which chain handled its page.
    auto normal = WidthChain(4, 2);
    auto iruv = WidthChain(4, 3);
    item().pFrontImageProcess = normal.get();
    item().pIRUVImageProcess = iruv.get();
    for (int page = 0; page < 3; ++page) {
        // Each page is 40 bytes, ten 4-byte lines, with a pattern seed of its own so the pages
        // differ.
        PutImage(in, Pattern(40, page * 40), true);
        PutPageEnd(in, PageInfo(4, 10, 40, 4, 0x10), page == 2);
    }

    std::vector<Packet> packets;
    {
        ThreadRun run(&item());
        packets = TakeJob(out);
    }
    // Three pages of four packets each: image, page info, end of page and end of job. That puts
    // the image packets at 0, 4 and 8.
    ASSERT_EQ(packets.size(), 12u);
    EXPECT_EQ(packets[0].payload, ModifyWidth(Pattern(40, 0), 4, 2)) << "page 1: front chain";
    EXPECT_EQ(packets[4].payload, ModifyWidth(Pattern(40, 40), 4, 3)) << "page 2: IR/UV chain";
    EXPECT_EQ(packets[8].payload, ModifyWidth(Pattern(40, 80), 4, 2)) << "page 3: front chain";
    // The page information tells what the chain made of the page.
    PIPE_PAGE_INFO info;
    // packets[5] is page 2's page info, the page that went through the IR/UV chain.
    ASSERT_EQ(packets[5].payload.size(), sizeof info);
    std::memcpy(&info, packets[5].payload.data(), sizeof info);
    EXPECT_EQ(Fields(info), (PageFields{2, 15, 30, 7, 2, 0x400}));
    EXPECT_EQ(out->GetSizes().pageCount, 2u) << "the cycle ends moved the counts; the job's end none";
}
#endif

TEST_F(ImageProcessThreadTest, ABrokenInputEndsTheJobDownstreamWith2023)
{
    auto chain = EmptyChain();
    item().pFrontImageProcess = chain.get();
    // NewPipe(0, 0) makes a small pipe. The 5 MiB write fails on it and leaves the pipe broken
    // before the loop reads it.
    CExtPipe *small = job.NewPipe(0, 0);
    item().pFrontIPInputPipe = small;
    Bytes huge(5 * 1024 * 1024);
    EXPECT_FALSE(small->Write(static_cast<uint32_t>(huge.size()), huge.data()));

    ImageProcessingThread_Simplex(&item());
    EXPECT_EQ(item().lStatus.load(), kBrokenPipeStatus);
    const std::vector<Packet> packets = TakeJob(out);
    // The broken input gives exactly two packets, an image packet and the job's end, and both
    // carry the broken-pipe status downstream.
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].header.type, PIPE_PACKET_IMAGE);
    EXPECT_EQ(packets[0].header.lStatusLong, kBrokenPipeStatus);
    EXPECT_EQ(packets[1].header.lStatusLong, kBrokenPipeStatus);
}

TEST_F(ImageProcessThreadTest, ABrokenOutputStillDrainsTheInputToTheJobsEnd)
{
    auto chain = EmptyChain();
    item().pFrontImageProcess = chain.get();
    Bytes nothing;
    // Reading 64 MiB from the empty output pipe fails and breaks it, so the loop then has no
    // working output.
    EXPECT_FALSE(out->Read(64 * 1024 * 1024, nothing.data())) << "a read that can never be served breaks it";
    PutImage(in, Pattern(100), true);
    PutPageEnd(in, PageInfo(100, 1, 100, 100));
    PutImage(in, Pattern(100), true);
    PutPageEnd(in, PageInfo(100, 1, 100, 100), true);

    // Even without an output the loop keeps reading its input to the job's end, which the Held
    // check below confirms.
    ImageProcessingThread_Simplex(&item());
    EXPECT_EQ(item().lStatus.load(), kBrokenPipeStatus);
    EXPECT_EQ(Held(in), 0) << "no writer upstream stays blocked";
}

}  // namespace
