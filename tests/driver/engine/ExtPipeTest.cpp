// CExtPipe on one or two threads: sizing, mode choice from meminfo, the
// no-wait read, growth and its limits, the page-count throttle, the broken
// state, the end of the writer, and the packet records.
#include "pipeline/ExtPipe.h"
#include "pipeline/PipeMemoryInfo.h"
#include "pipeline/PipePacket.h"

#include "BoundedCall.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <numeric>
#include <thread>

using namespace qtxtest;

namespace {

constexpr int64_t kMiB = 1024 * 1024;

// Every test runs against a meminfo file of its own.
class PipeTest : public ::testing::Test {
protected:
    void SetUp() override { SetFreeMemoryKb(8 * 1024 * 1024); }  // 8 GiB
    void TearDown() override { SetPipeMemInfoPath(nullptr); }

    void SetFreeMemoryKb(int64_t kb)
    {
        WriteFile(meminfo_, "MemTotal:       16000000 kB\nMemFree:        " + std::to_string(kb) +
                                " kB\nMemAvailable:   99999999 kB\nBuffers:        0 kB\nCached:         0 kB\n");
        SetPipeMemInfoPath(meminfo_.c_str());
    }

    static BatchScanSettingsRecord Settings(int64_t hardLimit = 1024 * kMiB, uint32_t divider = 2)
    {
        BatchScanSettingsRecord s;
        s.PipeMemoryUsageDivider = divider;
        s.PipeDiskModeHardLimit = hardLimit;
        return s;
    }

    // A pipe in file mode: free memory below any rounded minimum.
    std::unique_ptr<CExtPipe> FilePipe(int64_t minimum, int64_t maximum)
    {
        SetFreeMemoryKb(1);
        auto pipe = std::make_unique<CExtPipe>(Settings(), minimum, maximum);
        SetFreeMemoryKb(8 * 1024 * 1024);
        return pipe;
    }

    TempDir dir_;
    std::string meminfo_ = dir_.file("meminfo");
};

std::vector<uint8_t> Pattern(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    uint32_t s = seed * 2654435761u + 1;
    for (auto &b : v) {
        s = s * 1103515245u + 12345u;
        b = static_cast<uint8_t>(s >> 16);
    }
    return v;
}

bool WriteAll(CExtPipe &pipe, const std::vector<uint8_t> &v)
{
    return pipe.Write(static_cast<uint32_t>(v.size()), v.data());
}

std::vector<uint8_t> ReadN(CExtPipe &pipe, size_t n)
{
    std::vector<uint8_t> v(n);
    EXPECT_TRUE(pipe.Read(static_cast<uint32_t>(n), v.data()));
    return v;
}

// Brings a pipe of 4 MiB (two blocks) into the state where the writer has
// caught up with the reader in the middle of a block: full, data and room
// meeting at one position. Returns the data held.
std::vector<uint8_t> FillUpToTheReader(CExtPipe &pipe, uint32_t seed, int64_t leaveFree = 0)
{
    EXPECT_TRUE(pipe.Write(static_cast<uint32_t>(kMiB), nullptr));
    EXPECT_TRUE(pipe.Read(static_cast<uint32_t>(kMiB), nullptr));
    const std::vector<uint8_t> held = Pattern(static_cast<size_t>(4 * kMiB - leaveFree), seed);
    EXPECT_TRUE(WriteAll(pipe, held));
    EXPECT_EQ(pipe.GetSizes().free, leaveFree);
    return held;
}

// True when the future is still pending after a while: the call blocks.
template <typename T>
bool StillBlocked(std::future<T> &f)
{
    return f.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout;
}

// Waits until a writer has registered its wait for room in the pipe. A
// thread that starts late would otherwise find the state the test changes
// next and not wait at all. The limit only keeps a broken pipe from
// hanging the test.
bool WriterWaits(const CExtPipe &pipe)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (pipe.GetSizes().writerWaitSize == 0) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// How long a read of an ended writer's pipe may take before the test
// gives up on it: such a read never waits.
constexpr std::chrono::seconds kEndedWriterReadLimit(10);

}  // namespace

TEST_F(PipeTest, SizingRoundsToBlocksAndStartsTheRing)
{
    struct Case {
        int64_t minimum, maximum;
        int64_t roundedMin, roundedMax, total;
    } cases[] = {
        {0, 0, 2 * kMiB, 2 * kMiB, 4 * kMiB},              // two blocks at least
        {3 * kMiB, 5 * kMiB, 4 * kMiB, 6 * kMiB, 4 * kMiB},
        {4 * kMiB, 4 * kMiB, 6 * kMiB, 6 * kMiB, 6 * kMiB},  // a whole size gains a block
        {8 * kMiB, 8 * kMiB, 10 * kMiB, 10 * kMiB, 10 * kMiB},  // a 10 MiB minimum: five blocks
        {10 * kMiB, 2 * kMiB, 12 * kMiB, 12 * kMiB, 12 * kMiB}, // maximum raised to the minimum
    };
    for (const Case &c : cases) {
        CExtPipe pipe(Settings(), c.minimum, c.maximum);
        const CExtPipe::Sizes s = pipe.GetSizes();
        EXPECT_FALSE(s.fileMode);
        EXPECT_EQ(s.requestedMinimum, c.minimum);
        EXPECT_EQ(s.minimum, c.roundedMin) << c.minimum;
        EXPECT_EQ(s.maximum, c.roundedMax) << c.maximum;
        EXPECT_EQ(s.total, c.total) << c.minimum << " " << c.maximum;
        EXPECT_EQ(s.free, s.total);
        EXPECT_EQ(s.data, 0);
        EXPECT_EQ(s.blockSize, 2 * kMiB);
    }
}

TEST_F(PipeTest, ThresholdFromMeminfoByKey)
{
    // MemAvailable sits between MemFree and Buffers, as on current kernels;
    // SwapCached must not count as Cached.
    WriteFile(meminfo_, "MemTotal: 16000000 kB\nMemFree: 1000 kB\nMemAvailable: 5000 kB\nBuffers: 200 kB\n"
                        "Cached: 300 kB\nSwapCached: 999999 kB\n");
    EXPECT_EQ(ReadPipeFreeMemoryKb(meminfo_.c_str()), 1500);
    EXPECT_EQ(CExtPipe(Settings(1024 * kMiB, 2), 0, 0).GetSizes().memoryThreshold, 1500 * 512);
    EXPECT_EQ(CExtPipe(Settings(1024 * kMiB, 4), 0, 0).GetSizes().memoryThreshold, 1500 * 256);
    // The hard limit caps it.
    WriteFile(meminfo_, "MemFree: 8000000 kB\nBuffers: 0 kB\nCached: 0 kB\n");
    EXPECT_EQ(CExtPipe(Settings(64 * kMiB), 0, 0).GetSizes().memoryThreshold, 64 * kMiB);
    // Unreadable, or without MemFree: the hard limit.
    WriteFile(meminfo_, "Buffers: 100 kB\n");
    EXPECT_EQ(ReadPipeFreeMemoryKb(meminfo_.c_str()), -1);
    EXPECT_EQ(CExtPipe(Settings(96 * kMiB), 0, 0).GetSizes().memoryThreshold, 96 * kMiB);
    const std::string missing = dir_.file("missing");
    SetPipeMemInfoPath(missing.c_str());
    EXPECT_EQ(CExtPipe(Settings(80 * kMiB), 0, 0).GetSizes().memoryThreshold, 80 * kMiB);
}

// Free memory below the rounded minimum: one file of the rounded maximum
// that never grows; the ring wraps at the file's end.
TEST_F(PipeTest, FileModeBelowTheThreshold)
{
    auto pipe = FilePipe(3 * kMiB, 5 * kMiB);
    CExtPipe::Sizes s = pipe->GetSizes();
    EXPECT_TRUE(s.fileMode);
    EXPECT_EQ(s.minimum, 6 * kMiB);
    EXPECT_EQ(s.maximum, 6 * kMiB);
    EXPECT_EQ(s.total, 6 * kMiB);
    EXPECT_EQ(s.blockSize, 6 * kMiB);

    for (uint32_t round = 0; round < 3; ++round) {
        const std::vector<uint8_t> v = Pattern(static_cast<size_t>(4 * kMiB), round);
        ASSERT_TRUE(WriteAll(*pipe, v));
        EXPECT_EQ(ReadN(*pipe, v.size()), v) << round;
    }
    s = pipe->GetSizes();
    EXPECT_EQ(s.total, 6 * kMiB);
    EXPECT_FALSE(pipe->EnlargeBuffer(100));
}

TEST_F(PipeTest, ZeroNullAndNoWaitReads)
{
    CExtPipe pipe(Settings(), 0, 0);
    EXPECT_TRUE(pipe.Read(0, nullptr));

    // A header that has only partly arrived: the no-wait read fails and
    // takes nothing.
    PIPE_PACKET_HEADER header{};
    header.type = PIPE_PACKET_PAGE_INFO;
    header.dwSize = sizeof(PIPE_PAGE_INFO);
    const auto *bytes = reinterpret_cast<const uint8_t *>(&header);
    ASSERT_TRUE(pipe.Write(10, bytes));
    pipe.blNoWaitRead = 1;
    PIPE_PACKET_HEADER got{};
    EXPECT_FALSE(pipe.Read(sizeof(got), reinterpret_cast<uint8_t *>(&got)));
    EXPECT_EQ(pipe.GetSizes().data, 10);
    ASSERT_TRUE(pipe.Write(sizeof(header) - 10, bytes + 10));
    EXPECT_TRUE(pipe.Read(sizeof(got), reinterpret_cast<uint8_t *>(&got)));
    pipe.blNoWaitRead = 0;
    EXPECT_EQ(got.type, PIPE_PACKET_PAGE_INFO);
    EXPECT_EQ(got.dwSize, 150u);

    // A null source advances the writer; a null destination drops bytes.
    ASSERT_TRUE(pipe.Write(100, nullptr));
    ASSERT_TRUE(WriteAll(pipe, {1, 2, 3}));
    EXPECT_TRUE(pipe.Read(100, nullptr));
    EXPECT_EQ(ReadN(pipe, 3), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(pipe.GetSizes().data, 0);
}

// Growth only when a write does not fit, up to the maximum; past it, or
// in file mode, a write that can never fit breaks the pipe instead of
// waiting for ever, and wakes a waiting reader.
TEST_F(PipeTest, GrowthAndWritesThatCanNeverFit)
{
    CExtPipe pipe(Settings(), 0, 10 * kMiB);
    ASSERT_EQ(pipe.GetSizes().total, 4 * kMiB);
    ASSERT_TRUE(WriteAll(pipe, Pattern(static_cast<size_t>(3 * kMiB), 1)));
    EXPECT_EQ(pipe.GetSizes().total, 4 * kMiB);  // fitted: no growth
    const std::vector<uint8_t> more = Pattern(static_cast<size_t>(5 * kMiB), 2);
    ASSERT_TRUE(WriteAll(pipe, more));
    EXPECT_EQ(pipe.GetSizes().total, 8 * kMiB);
    EXPECT_EQ(ReadN(pipe, static_cast<size_t>(3 * kMiB)), Pattern(static_cast<size_t>(3 * kMiB), 1));
    EXPECT_EQ(ReadN(pipe, more.size()), more);

    auto reader = std::async(std::launch::async, [&pipe] {
        uint8_t b;
        return pipe.Read(1, &b);
    });
    ASSERT_TRUE(StillBlocked(reader));
    EXPECT_FALSE(pipe.Write(static_cast<uint32_t>(13 * kMiB), nullptr));
    EXPECT_FALSE(reader.get());
    EXPECT_TRUE(pipe.IsBroken());
    EXPECT_FALSE(pipe.Write(1, nullptr));

    auto file = FilePipe(0, 0);
    EXPECT_FALSE(file->Write(static_cast<uint32_t>(2 * kMiB + 1), nullptr));
    EXPECT_TRUE(file->IsBroken());
}

// A ring whose writer has caught up with the reader inside one block
// cannot grow there: a write that fits the ring waits for the reader.
TEST_F(PipeTest, FullRingMeetingInOneBlockWaitsWithoutGrowing)
{
    CExtPipe pipe(Settings(), 0, 10 * kMiB);
    const std::vector<uint8_t> full = FillUpToTheReader(pipe, 3);

    const std::vector<uint8_t> small = Pattern(4096, 4);
    auto writer = std::async(std::launch::async, [&] { return WriteAll(pipe, small); });
    ASSERT_TRUE(StillBlocked(writer));
    EXPECT_EQ(ReadN(pipe, 8192), std::vector<uint8_t>(full.begin(), full.begin() + 8192));
    EXPECT_TRUE(writer.get());
    EXPECT_EQ(pipe.GetSizes().total, 4 * kMiB);
    EXPECT_EQ(ReadN(pipe, full.size() - 8192), std::vector<uint8_t>(full.begin() + 8192, full.end()));
    EXPECT_EQ(ReadN(pipe, small.size()), small);
}

// The same state, with a write larger than the ring but within the
// maximum: it grows once the reader has left the shared block instead of
// waiting for room the ring can never have.
TEST_F(PipeTest, LargeWriteGrowsOnceTheReaderMovesOn)
{
    CExtPipe pipe(Settings(), 0, 10 * kMiB);
    const std::vector<uint8_t> full = FillUpToTheReader(pipe, 5);

    const std::vector<uint8_t> large = Pattern(static_cast<size_t>(5 * kMiB), 6);
    auto writer = std::async(std::launch::async, [&] { return WriteAll(pipe, large); });
    ASSERT_TRUE(StillBlocked(writer));
    std::vector<uint8_t> got;
    for (int i = 0; i < 4; ++i) {
        const std::vector<uint8_t> part = ReadN(pipe, static_cast<size_t>(kMiB));
        got.insert(got.end(), part.begin(), part.end());
    }
    EXPECT_EQ(got, full);
    EXPECT_TRUE(writer.get());
    EXPECT_GT(pipe.GetSizes().total, 4 * kMiB);
    EXPECT_EQ(ReadN(pipe, large.size()), large);
}

// EnlargeBuffer past the maximum while the writer sits behind unread data
// in the reader's block: the data keeps its order.
TEST_F(PipeTest, EnlargeBufferInTheReadersBlockKeepsTheData)
{
    CExtPipe pipe(Settings(), 0, 0);
    const std::vector<uint8_t> first = FillUpToTheReader(pipe, 7, 100);
    ASSERT_TRUE(pipe.IsBufferFull(200));

    ASSERT_TRUE(pipe.EnlargeBuffer(200));
    CExtPipe::Sizes s = pipe.GetSizes();
    EXPECT_EQ(s.total, 6 * kMiB);
    EXPECT_EQ(s.free, 2 * kMiB + 100);
    const std::vector<uint8_t> second = Pattern(static_cast<size_t>(2 * kMiB + 100), 8);
    ASSERT_TRUE(WriteAll(pipe, second));
    ASSERT_TRUE(pipe.EnlargeBuffer(1));  // a full ring whose positions meet
    const std::vector<uint8_t> third = Pattern(static_cast<size_t>(2 * kMiB), 9);
    ASSERT_TRUE(WriteAll(pipe, third));

    EXPECT_EQ(ReadN(pipe, first.size()), first);
    EXPECT_EQ(ReadN(pipe, second.size()), second);
    EXPECT_EQ(ReadN(pipe, third.size()), third);
}

// The page-count throttle: a writer held back by a full page cache and
// short room wakes only when both room and pages are back.
TEST_F(PipeTest, PageThrottleWakesOnlyWhenRoomAndPagesHold)
{
    for (bool pagesFirst : {false, true}) {
        SCOPED_TRACE(pagesFirst ? "pages first" : "room first");
        CExtPipe pipe(Settings(), 0, 0);  // 2 MiB ~ 2 MiB in a 4 MiB ring
        pipe.SetMaximumPageCount(1);
        ASSERT_TRUE(pipe.Write(static_cast<uint32_t>(3 * kMiB), nullptr));
        pipe.IncreasePageCount();
        pipe.IncreasePageCount();
        ASSERT_TRUE(pipe.IsHighUsage());

        auto writer = std::async(std::launch::async, [&pipe] { pipe.WaitToLowUsage(); });
        ASSERT_TRUE(WriterWaits(pipe));
        // The low mark of this pipe is its 2 MiB minimum; one page may stay.
        EXPECT_EQ(pipe.GetSizes().writerWaitSize, 2 * kMiB);
        EXPECT_EQ(pipe.GetSizes().writerWaitPages, 1u);
        if (pagesFirst)
            pipe.DecreasePageCount();
        else
            ASSERT_TRUE(pipe.Read(static_cast<uint32_t>(2 * kMiB), nullptr));
        // Half the condition back: the wake-up keeps the wait registered.
        EXPECT_NE(pipe.GetSizes().writerWaitSize, 0);
        EXPECT_TRUE(StillBlocked(writer));
        if (pagesFirst)
            ASSERT_TRUE(pipe.Read(static_cast<uint32_t>(2 * kMiB), nullptr));
        else
            pipe.DecreasePageCount();
        writer.get();
        const CExtPipe::Sizes after = pipe.GetSizes();
        EXPECT_EQ(after.pageCount, 1u);
        EXPECT_EQ(after.writerWaitSize, 0);
        EXPECT_EQ(after.writerWaitPages, 0u);
    }
}

TEST_F(PipeTest, PageCountsAndUsage)
{
    CExtPipe pipe(Settings(), 4 * kMiB, 4 * kMiB);  // 6 MiB ~ 6 MiB
    // The reader may count a page off before the writer has counted it in.
    pipe.DecreasePageCount();
    EXPECT_EQ(pipe.GetSizes().pageCount, 0u);
    pipe.IncreasePageCount();
    EXPECT_EQ(pipe.GetSizes().pageCount, 0u);
    pipe.IncreasePageCount();
    EXPECT_EQ(pipe.GetSizes().pageCount, 1u);
    pipe.DecreasePageCount();
    EXPECT_FALSE(pipe.IsHighUsage());
    ASSERT_TRUE(pipe.Write(1, nullptr));
    EXPECT_TRUE(pipe.IsHighUsage());  // room below the minimum

    // Maximum equal to minimum: the writer waits for the whole minimum.
    auto writer = std::async(std::launch::async, [&pipe] { pipe.WaitToLowUsage(); });
    ASSERT_TRUE(StillBlocked(writer));
    ASSERT_TRUE(pipe.Read(1, nullptr));
    writer.get();

    CExtPipe limited(Settings(), 0, 20 * kMiB);
    limited.SetMaximumPageCount(2);
    limited.IncreasePageCount();
    EXPECT_FALSE(limited.IsHighUsage());
    limited.IncreasePageCount();
    EXPECT_TRUE(limited.IsHighUsage());
    limited.DecreasePageCount();
    EXPECT_FALSE(limited.IsHighUsage());
}

// A file that can no longer be written breaks the pipe: Write fails and a
// reader waiting for the data wakes with false.
TEST_F(PipeTest, FileWriteFailureBreaksThePipe)
{
    auto pipe = FilePipe(0, 4 * kMiB);
    auto reader = std::async(std::launch::async, [&pipe] {
        std::vector<uint8_t> v(100);
        return pipe->Read(100, v.data());
    });
    ASSERT_TRUE(StillBlocked(reader));

    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = static_cast<rlim_t>(kMiB);
    std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = WriteAll(*pipe, Pattern(static_cast<size_t>(2 * kMiB), 10));
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_FALSE(written);
    EXPECT_FALSE(reader.get());
    EXPECT_TRUE(pipe->IsBroken());
    EXPECT_FALSE(pipe->Write(1, nullptr));
}

// Once the writer has ended, a reader gets what the pipe holds and then
// false at once, also one that was waiting; nothing of a read it cannot
// serve is consumed, and a last write after the end is still taken. A
// reader that waits on regardless ends the program (BoundedCall) instead
// of leaving it to the test runner's timeout.
TEST_F(PipeTest, ReadersOfAnEndedWriterNeverWait)
{
    for (const bool file : {false, true}) {
        SCOPED_TRACE(file ? "file" : "memory");
        auto pipe = file ? FilePipe(0, 4 * kMiB) : std::make_unique<CExtPipe>(Settings(), 0, 0);
        const auto readPastTheData = [&pipe] {
            return BoundedCall("a read past an ended writer's data", kEndedWriterReadLimit,
                               [&pipe] { return pipe->Read(1, nullptr); });
        };
        const std::vector<uint8_t> held = Pattern(10, 3);
        ASSERT_TRUE(WriteAll(*pipe, held));
        auto reader = std::async(std::launch::async, [&pipe] {
            std::vector<uint8_t> v(100);
            return pipe->Read(100, v.data());
        });
        ASSERT_TRUE(StillBlocked(reader));
        EXPECT_FALSE(pipe->IsWriterEnded());
        pipe->MarkWriterEnded();
        EXPECT_FALSE(BoundedCall("the reader waiting when the writer ended", kEndedWriterReadLimit,
                                 [&reader] { return reader.get(); }));
        EXPECT_TRUE(pipe->IsWriterEnded());
        EXPECT_FALSE(pipe->IsBroken());
        EXPECT_EQ(pipe->GetSizes().data, 10);
        EXPECT_EQ(ReadN(*pipe, 10), held);
        EXPECT_FALSE(readPastTheData());

        const std::vector<uint8_t> last = Pattern(28, 4);
        ASSERT_TRUE(WriteAll(*pipe, last));
        EXPECT_EQ(ReadN(*pipe, 28), last);
        EXPECT_FALSE(readPastTheData());
    }
}

TEST(PipePacket, RecordsHaveTheirFixedLayout)
{
    PIPE_PACKET_HEADER h{};
    h.type = PIPE_PACKET_EOP;
    h.bADFStatus = 1;
    h.dwSize = 0x01020304;
    h.lMessageStatusLong = -3101;
    h.blLastImagePacket = 1;
    uint8_t raw[sizeof(h)];
    std::memcpy(raw, &h, sizeof(h));
    EXPECT_EQ(raw[0], 2);
    EXPECT_EQ(raw[4], 1);
    EXPECT_EQ(raw[8], 0x04);  // host (little-endian) order
    EXPECT_EQ(raw[25], 1);
    EXPECT_EQ(PIPE_PACKET_IMAGE, 0);
    EXPECT_EQ(PIPE_PACKET_EOF, 1);
    EXPECT_EQ(PIPE_PACKET_END_JOB, 3);
    EXPECT_EQ(PIPE_PACKET_PAGE_INFO, 5);
    EXPECT_EQ(PIPE_PACKET_MICR, 6);
    EXPECT_EQ(kPipeMicrPayloadSize, 92u);
}
