// Two threads through one small pipe, as the worker threads use it: a
// producer writes packet headers and payloads (1 byte to 600 KiB) as
// separate writes, counts pages and holds back when the pipe is highly
// used; a consumer takes headers with no-wait reads as the read-out does,
// checks every payload and counts pages off. Runs in memory mode (fixed
// and growing ring) and in file mode, and under ThreadSanitizer.
#include "pipeline/ExtPipe.h"
#include "pipeline/PipeMemoryInfo.h"
#include "pipeline/PipePacket.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace qtxtest;

namespace {

constexpr int64_t kStressMiB = 1024 * 1024;
constexpr int kPackets = 1500;
constexpr uint32_t kLargestPayload = 600 * 1024;
constexpr int kPacketsPerPage = 25;

uint8_t PayloadByte(uint32_t sequence, uint32_t i)
{
    return static_cast<uint8_t>((sequence * 131u + i * 7u + (i >> 9)) & 0xFF);
}

uint32_t PayloadSize(std::mt19937 &rng)
{
    switch (rng() % 4) {
    case 0: return 1 + rng() % 64;
    case 1: return 1 + rng() % 4096;
    case 2: return 1 + rng() % (64 * 1024);
    default: return 1 + rng() % kLargestPayload;
    }
}

struct Variant {
    const char *name;
    int64_t freeMemoryKb;  // what meminfo reports
    int64_t minimum, maximum;
    bool enlarge;          // the producer also grows the ring past its maximum
};

class PipeStress : public ::testing::TestWithParam<Variant> {
protected:
    void TearDown() override { SetPipeMemInfoPath(nullptr); }
    TempDir dir_;
};

}  // namespace

TEST_P(PipeStress, PacketsArriveWholeAndInOrder)
{
    const Variant v = GetParam();
    const std::string meminfo = dir_.file("meminfo");
    WriteFile(meminfo, "MemFree: " + std::to_string(v.freeMemoryKb) + " kB\nBuffers: 0 kB\nCached: 0 kB\n");
    SetPipeMemInfoPath(meminfo.c_str());
    BatchScanSettingsRecord settings;
    settings.PipeDiskModeHardLimit = 1024 * kStressMiB;
    CExtPipe pipe(settings, v.minimum, v.maximum);
    pipe.SetMaximumPageCount(3);

    std::thread producer([&] {
        std::mt19937 rng(77);
        std::vector<uint8_t> payload(kLargestPayload);
        for (uint32_t seq = 0; seq < kPackets; ++seq) {
            if (seq % kPacketsPerPage == 0 && pipe.IsHighUsage())
                pipe.WaitToLowUsage();
            const uint32_t size = PayloadSize(rng);
            for (uint32_t i = 0; i < size; ++i)
                payload[i] = PayloadByte(seq, i);
            PIPE_PACKET_HEADER h{};
            h.type = PIPE_PACKET_IMAGE;
            h.dwSize = size;
            h.dwEffectiveSize = seq;
            h.blLastImagePacket = (seq % kPacketsPerPage) == kPacketsPerPage - 1;
            if (v.enlarge && seq % 97 == 0 && pipe.IsBufferFull(size) && pipe.GetSizes().total < 24 * kStressMiB) {
                ASSERT_TRUE(pipe.EnlargeBuffer(size));
            }
            ASSERT_TRUE(pipe.Write(sizeof(h), reinterpret_cast<const uint8_t *>(&h)));
            // The payload in one or two pieces.
            const uint32_t first = (seq % 3 == 0) ? size / 2 : size;
            ASSERT_TRUE(pipe.Write(first, payload.data()));
            if (first < size) {
                ASSERT_TRUE(pipe.Write(size - first, payload.data() + first));
            }
            if (h.blLastImagePacket)
                pipe.IncreasePageCount();
        }
        PIPE_PACKET_HEADER end{};
        end.type = PIPE_PACKET_END_JOB;
        end.blJobEnd = 1;
        ASSERT_TRUE(pipe.Write(sizeof(end), reinterpret_cast<const uint8_t *>(&end)));
    });

    std::vector<uint8_t> payload(kLargestPayload);
    uint32_t expected = 0;
    uint32_t mismatches = 0;
    bool ended = false;
    while (!ended && mismatches == 0) {
        PIPE_PACKET_HEADER h{};
        pipe.blNoWaitRead = 1;
        const bool got = pipe.Read(sizeof(h), reinterpret_cast<uint8_t *>(&h));
        pipe.blNoWaitRead = 0;
        if (!got) {
            std::this_thread::yield();
            continue;
        }
        if (h.type == PIPE_PACKET_END_JOB) {
            ended = h.blJobEnd == 1;
            continue;
        }
        ASSERT_EQ(h.type, PIPE_PACKET_IMAGE);
        ASSERT_EQ(h.dwEffectiveSize, expected);
        ASSERT_GE(h.dwSize, 1u);
        ASSERT_LE(h.dwSize, kLargestPayload);
        // Every fifth payload is dropped unread, the others checked.
        if (expected % 5 == 4) {
            ASSERT_TRUE(pipe.Read(h.dwSize, nullptr));
        } else {
            ASSERT_TRUE(pipe.Read(h.dwSize, payload.data()));
            for (uint32_t i = 0; i < h.dwSize; ++i)
                mismatches += payload[i] != PayloadByte(expected, i);
        }
        if (h.blLastImagePacket)
            pipe.DecreasePageCount();
        ++expected;
    }
    producer.join();
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(expected, static_cast<uint32_t>(kPackets));
    EXPECT_TRUE(ended);
    const CExtPipe::Sizes s = pipe.GetSizes();
    EXPECT_EQ(s.data, 0);
    EXPECT_EQ(s.free, s.total);
    EXPECT_EQ(s.pageCount, 0u);
    EXPECT_FALSE(pipe.IsBroken());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PipeStress,
    ::testing::Values(Variant{"MemoryFixedRing", 8 * 1024 * 1024, 0, 0, false},
                      Variant{"MemoryGrowingRing", 8 * 1024 * 1024, 0, 6 * kStressMiB, true},
                      Variant{"FileMode", 1, 0, 2 * kStressMiB, false}),
    [](const ::testing::TestParamInfo<Variant> &info) { return info.param.name; });
