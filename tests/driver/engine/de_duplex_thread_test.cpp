// The de-duplex thread against hand-written interleaved packets: the byte
// ranges of each side in arrangements 1 to 3, packets passed on, page
// counts, the rear output's growth while the length is unknown, and the
// jobs whose image data must stop.
#include "engine/DeDuplexThread.h"

#include "pipeline/PipeMemoryInfo.h"
#include "support/KwThread.h"

#include "TempDir.h"
#include "WorkerTestJob.h"

#include <gtest/gtest.h>

#include <thread>

using namespace workertest;

namespace {

constexpr uint32_t kBlock = 300;  // B; not a multiple of 256, so every block's bytes differ

// A job with the de-duplex thread's pipes: input, front and rear output.
struct DeDuplexJob : WorkerTestJob {
    DeDuplexJob(uint32_t block, uint32_t arrangement, uint32_t deviceLines)
    {
        item.pFrontIOPipe = NewPipe();
        item.pFrontDeDuplexPipe = item.pFrontReadPipe = NewPipe();
        item.pRearDeDuplexPipe = item.pRearReadPipe = NewPipe();
        item.dwDeMuxBlockSize = block;
        item.blDeMuxDuplex = true;
        item.dwDuplexMode = arrangement;
        SetScan(Request(2, 8, 100, deviceLines, kScanMethodDuplex));
    }
};

// An interleaved image packet: payload.size() bytes, effective of them image data.
void PutInterleaved(CExtPipe *pipe, const Bytes &payload, uint32_t effective, bool last)
{
    PIPE_PACKET_HEADER h = Header(PIPE_PACKET_IMAGE, static_cast<uint32_t>(payload.size()));
    h.dwEffectiveSize = effective;
    h.blLastImagePacket = last;
    Put(pipe, h, payload);
}

class DeDuplexTest : public ::testing::Test {
protected:
    CScannerManagerScannerItem &item() { return job.item; }

    DeDuplexJob job{kBlock, 1, 100};
    CExtPipe *in = job.item.pFrontIOPipe;
    CExtPipe *front = job.item.pFrontDeDuplexPipe;
    CExtPipe *rear = job.item.pRearDeDuplexPipe;
};

TEST_F(DeDuplexTest, SplitsEachArrangementIntoTheSidesByteRanges)
{
    const uint32_t B = kBlock;
    struct Range {
        uint32_t from, to;  // [from, to]
    };
    struct Case {
        const char *name;
        uint32_t arrangement;
        uint32_t size, effective;
        bool last;
        std::vector<Range> front, rear;
    };
    const Case cases[] = {
        {"arrangement 1", 1, 4 * B, 4 * B, false, {{0, B - 1}, {2 * B, 3 * B - 1}}, {{B, 2 * B - 1}, {3 * B, 4 * B - 1}}},
        {"odd effective size", 1, 4 * B + 2, 4 * B + 1, false, {{0, B - 1}, {2 * B, 3 * B - 1}},
         {{B, 2 * B - 1}, {3 * B, 4 * B - 1}}},
        {"arrangement 2, last packet", 2, 4 * B, 2 * B + 200, true, {{0, B - 1}, {2 * B, 2 * B + 99}},
         {{B, 2 * B - 1}, {2 * B + 100, 2 * B + 199}}},
        {"arrangement 3, last packet", 3, 4 * B, 2 * B + 200, true, {{0, B - 1}, {2 * B, 2 * B + 99}},
         {{B, 2 * B - 1}, {3 * B, 3 * B + 99}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DeDuplexJob local(B, c.arrangement, 100);
        CScannerManagerScannerItem &it = local.item;
        const Bytes payload = Pattern(c.size, 1);
        PutInterleaved(it.pFrontIOPipe, payload, c.effective, c.last);
        PutJobEnd(it.pFrontIOPipe);

        RunDeDuplex(&it);
        Bytes wantFront, wantRear;
        for (const Range &r : c.front)
            wantFront = Join({wantFront, Slice(payload, r.from, r.to)});
        for (const Range &r : c.rear)
            wantRear = Join({wantRear, Slice(payload, r.from, r.to)});
        const std::vector<Packet> packets = TakeJob(it.pFrontDeDuplexPipe);
        ASSERT_EQ(packets.size(), 2u);
        EXPECT_EQ(packets[0].header.dwSize, c.effective / 2);
        EXPECT_EQ(packets[0].header.dwEffectiveSize, c.effective / 2);
        EXPECT_EQ(packets[0].header.blLastImagePacket, c.last);
        EXPECT_EQ(packets[0].payload, wantFront);
        EXPECT_EQ(Held(it.pRearDeDuplexPipe), int64_t(wantRear.size())) << "bare bytes, no header";
        EXPECT_EQ(TakeBytes(it.pRearDeDuplexPipe, wantRear.size()), wantRear);
        EXPECT_EQ(Held(it.pFrontIOPipe), 0) << "the padding after the split is dropped";
    }
}

// A packet that ends inside a pair (the next sheet's first data after the
// READ that ended a sheet, in arrangement 2): its unfinished pair waits for
// the page's next packet, so neither side takes the other's bytes; an end
// of page drops what waits.
TEST_F(DeDuplexTest, APairSplitAcrossPacketsKeepsItsSides)
{
    const uint32_t B = kBlock;
    for (const uint32_t cut : {2 * B + 200, B - 10, 3 * B + 1}) {
        SCOPED_TRACE(cut);
        DeDuplexJob local(B, 2, 100);
        CScannerManagerScannerItem &it = local.item;
        const Bytes stream = Pattern(4 * B + 160, 3);
        PutInterleaved(it.pFrontIOPipe, Slice(stream, 0, cut - 1), cut, false);
        // The page end's packet: the whole READ, the page's bytes first.
        PutInterleaved(it.pFrontIOPipe, Join({Slice(stream, cut, 4 * B + 159), Pattern(500, 9)}), 4 * B + 160 - cut,
                       true);
        Put(it.pFrontIOPipe, Header(PIPE_PACKET_EOP));
        it.pFrontIOPipe->IncreasePageCount();
        PutInterleaved(it.pFrontIOPipe, Pattern(B + 7, 5), B + 7, false);  // dropped at the end of page
        Put(it.pFrontIOPipe, Header(PIPE_PACKET_EOP));
        it.pFrontIOPipe->IncreasePageCount();
        PutInterleaved(it.pFrontIOPipe, Pattern(2 * B, 6), 2 * B, true);
        PutJobEnd(it.pFrontIOPipe);

        RunDeDuplex(&it);
        const Bytes wantFront = Join({Slice(stream, 0, B - 1), Slice(stream, 2 * B, 3 * B - 1),
                                      Slice(stream, 4 * B, 4 * B + 79)});
        const Bytes wantRear = Join({Slice(stream, B, 2 * B - 1), Slice(stream, 3 * B, 4 * B - 1),
                                     Slice(stream, 4 * B + 80, 4 * B + 159)});
        const std::vector<Packet> packets = TakeJob(it.pFrontDeDuplexPipe);
        Bytes gotFront;
        uint32_t frontSizes = 0;
        size_t i = 0;
        for (; i < packets.size() && packets[i].header.type == PIPE_PACKET_IMAGE; ++i) {
            EXPECT_GT(packets[i].header.dwSize, 0u) << "no empty image packet: it would read as a status report";
            frontSizes += packets[i].header.dwSize;
            gotFront = Join({gotFront, packets[i].payload});
        }
        EXPECT_EQ(gotFront, wantFront);
        EXPECT_EQ(frontSizes, wantFront.size());
        ASSERT_LT(i + 3, packets.size());
        EXPECT_EQ(packets[i].header.type, PIPE_PACKET_EOP);
        EXPECT_EQ(packets[i + 1].header.type, PIPE_PACKET_EOP) << "what waited is dropped, not sent";
        EXPECT_EQ(packets[i + 2].header.type, PIPE_PACKET_IMAGE);
        EXPECT_EQ(packets[i + 2].payload, Slice(Pattern(2 * B, 6), 0, B - 1)) << "the next page starts afresh";
        EXPECT_EQ(TakeBytes(it.pRearDeDuplexPipe, wantRear.size()), wantRear);
        EXPECT_EQ(TakeBytes(it.pRearDeDuplexPipe, B), Slice(Pattern(2 * B, 6), B, 2 * B - 1));
    }
}

TEST_F(DeDuplexTest, OtherPacketsPassToTheFrontOnlyAndPageEndsMoveTheirCount)
{
    PutStatus(in, -2013);
    PutInterleaved(in, Pattern(2 * kBlock), 2 * kBlock, true);
    const PIPE_PAGE_INFO info = PageInfo(100, 3, 300, 100);
    PutPageInfo(in, info);
    Put(in, Header(PIPE_PACKET_EOP));
    in->IncreasePageCount();
    Put(in, Header(PIPE_PACKET_END_JOB));
    Put(in, Header(PIPE_PACKET_EOP));  // a page end without image data before it
    in->IncreasePageCount();
    PutJobEnd(in);

    {
        pthread_t thread = 0;
        unsigned long id = 0;
        ASSERT_TRUE(CreateKwThread(&thread, DeDuplexThread, &item(), &id));
        WaitKwThread(&thread);
    }
    const std::vector<Packet> packets = TakeJob(front);
    EXPECT_EQ(Types(packets), (std::vector<int32_t>{PIPE_PACKET_IMAGE, PIPE_PACKET_IMAGE, PIPE_PACKET_PAGE_INFO,
                                                    PIPE_PACKET_EOP, PIPE_PACKET_END_JOB, PIPE_PACKET_EOP,
                                                    PIPE_PACKET_END_JOB}));
    EXPECT_EQ(packets[0].header.lStatusLong, -2013);
    EXPECT_EQ(packets[0].header.dwSize, 0u);
    const auto *raw = reinterpret_cast<const uint8_t *>(&info);
    EXPECT_EQ(packets[2].payload, Bytes(raw, raw + sizeof info));
    EXPECT_EQ(Held(rear), int64_t{kBlock}) << "only the image packet's rear share";
    EXPECT_EQ(in->GetSizes().pageCount, 1u);
    EXPECT_EQ(front->GetSizes().pageCount, 1u);
}

TEST_F(DeDuplexTest, WhileTheLengthIsUnknownTheRearOutputGrowsPastItsMaximum)
{
    CExtPipe *small = job.NewPipe(0, 0);
    item().pRearDeDuplexPipe = small;
    job.SetScan(Request(2, 8, 100, 0xFFFFFFFF, kScanMethodDuplex));
    const int64_t total = small->GetSizes().total;
    const Bytes filler(static_cast<size_t>(total - 1000), 0);
    ASSERT_TRUE(small->Write(static_cast<uint32_t>(filler.size()), filler.data()));
    const uint32_t effective = 2 * 100 * kBlock;  // a rear share of 30000 bytes
    PutInterleaved(in, Pattern(effective), effective, true);
    PutJobEnd(in);

    RunDeDuplex(&item());
    EXPECT_GT(small->GetSizes().total, total);
    EXPECT_EQ(Held(small), int64_t(filler.size()) + effective / 2);
    EXPECT_EQ(TakeJob(front)[0].header.lStatusLong, 0);
}

// Jobs whose image data stops: a rear output that cannot grow (a
// file-backed pipe), no block size, a cancel. The readers then never wait
// for rear bytes that do not come.
TEST_F(DeDuplexTest, StoppedImageDataLeavesStatusReportsAndControlPacketsOnly)
{
    qtxtest::TempDir dir;
    const std::string meminfo = dir.file("meminfo");
    qtxtest::WriteFile(meminfo, std::string("MemFree: 1 kB\n"));
    SetPipeMemInfoPath(meminfo.c_str());
    CExtPipe *filePipe = job.NewPipe(0, 0);
    SetPipeMemInfoPath(nullptr);
    ASSERT_TRUE(filePipe->GetSizes().fileMode);

    struct Case {
        const char *name;
        uint32_t block;
        bool unknownLengthInFile;
        bool cancel;
        int32_t firstStatus;  // of the first image packet's report; 0: passed normally
    };
    const Case cases[] = {
        {"rear cannot grow", kBlock, true, false, -QUIB_ALLOCATE_MEMORY_FAILED},
        {"no block size", 0, false, false, -QUIB_PARAMETER_CHECK_ERROR},
        {"cancel", kBlock, false, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DeDuplexJob local(c.block, 1, c.unknownLengthInFile ? 0xFFFFFFFF : 100);
        CScannerManagerScannerItem &it = local.item;
        it.blCancel = c.cancel;
        if (c.unknownLengthInFile) {
            it.pRearDeDuplexPipe = filePipe;
            const int64_t room = filePipe->GetSizes().free;
            const Bytes filler(static_cast<size_t>(room - 100), 0);
            ASSERT_TRUE(filePipe->Write(static_cast<uint32_t>(filler.size()), filler.data()));
        }
        PutInterleaved(it.pFrontIOPipe, Pattern(2 * kBlock), 2 * kBlock, true);
        PutPageEnd(it.pFrontIOPipe, PageInfo(100, 3, 300, 100));
        PutInterleaved(it.pFrontIOPipe, Pattern(2 * kBlock), 2 * kBlock, true);
        PutPageEnd(it.pFrontIOPipe, PageInfo(100, 3, 300, 100), true);
        const int64_t rearBefore = Held(it.pRearDeDuplexPipe);

        RunDeDuplex(&it);
        const std::vector<Packet> packets = TakeJob(it.pFrontDeDuplexPipe);
        const std::vector<int32_t> control = {PIPE_PACKET_PAGE_INFO, PIPE_PACKET_EOP, PIPE_PACKET_END_JOB};
        std::vector<int32_t> want;
        if (c.cancel) {
            want = {PIPE_PACKET_IMAGE};  // the first page, before the cancel was seen
        } else {
            want = {PIPE_PACKET_IMAGE};
            EXPECT_EQ(packets[0].header.lStatusLong, c.firstStatus);
            EXPECT_EQ(packets[0].header.dwSize, 0u);
        }
        want.insert(want.end(), control.begin(), control.end());
        want.insert(want.end(), control.begin(), control.end());
        EXPECT_EQ(Types(packets), want) << "the second page's image data is dropped";
        EXPECT_EQ(Held(it.pRearDeDuplexPipe) - rearBefore, c.cancel ? int64_t{kBlock} : 0);
        EXPECT_EQ(Held(it.pFrontIOPipe), 0);
    }
}

// A cancel during the job, after the thread has started: the first line
// sees it at the next end of cycle and drops the later pages' image data;
// the second keeps the flag it read at its start and passes them on.
TEST_F(DeDuplexTest, ACancelDuringTheJobDropsLaterImagesOnlyOnTheFirstLine)
{
    std::thread worker([this] { RunDeDuplex(&item()); });
    PutInterleaved(in, Pattern(2 * kBlock), 2 * kBlock, true);
    // The first page's front part shows that the thread has started.
    EXPECT_EQ(Take(front).header.type, PIPE_PACKET_IMAGE);
    item().SetCancel();
    PutPageEnd(in, PageInfo(100, 3, 300, 100));
    const Bytes second = Pattern(2 * kBlock, 2);
    PutInterleaved(in, second, 2 * kBlock, true);
    PutPageEnd(in, PageInfo(100, 3, 300, 100), true);
    const std::vector<Packet> rest = TakeJob(front);
    worker.join();

    const std::vector<int32_t> control = {PIPE_PACKET_PAGE_INFO, PIPE_PACKET_EOP, PIPE_PACKET_END_JOB};
    std::vector<int32_t> want = control;
    if (QTX_TEST_LINE == 2)
        want.push_back(PIPE_PACKET_IMAGE);
    want.insert(want.end(), control.begin(), control.end());
    EXPECT_EQ(Types(rest), want);
    if (QTX_TEST_LINE == 2 && rest.size() > 3) {
        EXPECT_EQ(rest[3].payload, Slice(second, 0, kBlock - 1));
    }
    EXPECT_EQ(Held(rear), int64_t{QTX_TEST_LINE == 2 ? 2 * kBlock : kBlock});
    EXPECT_EQ(Held(in), 0);
}

}  // namespace
