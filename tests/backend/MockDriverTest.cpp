// The driver double keeps the promises the backend relies on: the stop of
// a page joins the delivery thread, a cancel only raises the flag, a
// callback result of 2 cancels, delivered data lives only during the
// callback, and the feeder status during a job comes without I/O.
#include "MockDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

DWORD g_handle = 1;
std::atomic<int> g_calls{0};
std::atomic<KWLONG> g_answer{0};
std::atomic<bool> g_block{false};
std::vector<uint8_t> g_seen;
STATUSLIST_VER200 g_list;
const BYTE *g_lastPtr = nullptr;

KWLONG Callback(DWORD, DWORD *, BYTE *ptr, DWORD size, KWLONG, KWLONG, STATUSLIST_VER200 *list)
{
    while (g_block.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g_seen.assign(ptr, ptr + size);
    g_list = *list;
    g_lastPtr = ptr;
    ++g_calls;
    return g_answer.load();
}

class MockDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        mockdrv::Reset();
        g_calls = 0;
        g_answer = 0;
        g_block = false;
    }
    void TearDown() override { mockdrv::Reset(); }
};

mockdrv::Delivery MakeDelivery(std::vector<uint8_t> data, std::vector<KWLONG> status)
{
    mockdrv::Delivery d;
    d.data = std::move(data);
    d.statusList = std::move(status);
    return d;
}

TEST_F(MockDriver, StopOfAPageJoinsTheDeliveryThread)
{
    mockdrv::PushPage({MakeDelivery({1, 2, 3}, {-2022})});
    g_block = true;
    ASSERT_EQ(KWStartScan(0, &g_handle, Callback, 0), 0);
    EXPECT_TRUE(mockdrv::DeliveryThreadAlive());
    std::thread release([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        g_block = false;
    });
    ASSERT_EQ(KWStopScan(0, &g_handle, 0), 0);
    // The callback ran to its end before the stop returned.
    EXPECT_EQ(g_calls.load(), 1);
    EXPECT_FALSE(mockdrv::DeliveryThreadAlive());
    release.join();
    EXPECT_EQ(g_seen, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(g_list.Status[0], -2022);
    EXPECT_EQ(g_list.Status[1], 0);
}

TEST_F(MockDriver, CancelOnlyRaisesTheFlag)
{
    mockdrv::PushPage({MakeDelivery({1}, {}), MakeDelivery({2}, {-2022})});
    g_block = true;
    ASSERT_EQ(KWStartScan(0, &g_handle, Callback, 0), 0);
    EXPECT_EQ(KWStopScan(0, &g_handle, 1), 0);
    EXPECT_TRUE(mockdrv::DeliveryThreadAlive());  // not joined by a cancel
    g_block = false;
    EXPECT_EQ(KWStopScan(0, &g_handle, 0), 0);
    EXPECT_LE(g_calls.load(), 1);  // the cancel stops further deliveries
}

TEST_F(MockDriver, CallbackResultTwoCancelsFromTheThread)
{
    mockdrv::PushPage({MakeDelivery({9}, {-2022}), MakeDelivery({8}, {-2022})});
    g_answer = 2;
    ASSERT_EQ(KWStartScan(0, &g_handle, Callback, 0), 0);
    ASSERT_EQ(KWStopScan(0, &g_handle, 0), 0);
    EXPECT_EQ(g_calls.load(), 1);
    EXPECT_EQ(mockdrv::CallbackResults(), std::vector<KWLONG>{2});
    // The thread's cancel and the caller's stop may log in either order.
    std::vector<std::string> calls = mockdrv::Calls();
    ASSERT_EQ(calls.size(), 3u);
    int cancels = 0;
    for (const std::string &call : calls)
        cancels += call.find("KWStopScan(") == 0 && call.find("ctrl=1") != std::string::npos;
    EXPECT_EQ(cancels, 1);
}

TEST_F(MockDriver, FeederStatusDuringAJobIsTheLastOne)
{
    mockdrv::PushSensorStatus(1);
    mockdrv::PushSensorStatus(0);
    KWLONG sensor = 0;
    BYTE status = 0xFF;
    ASSERT_EQ(KWSensorStatus(0, &g_handle, &sensor, &status, 0), 0);
    EXPECT_EQ(status, 1);
    mockdrv::PushPage({});
    ASSERT_EQ(KWStartScan(0, &g_handle, Callback, 0), 0);
    status = 0xFF;
    ASSERT_EQ(KWSensorStatus(0, &g_handle, &sensor, &status, 0), 0);
    EXPECT_EQ(status, 1);  // the queued 0 is not consumed during the job
    ASSERT_EQ(KWStopJob(0, &g_handle), 0);
    ASSERT_EQ(KWSensorStatus(0, &g_handle, &sensor, &status, 0), 0);
    EXPECT_EQ(status, 0);
    EXPECT_NE(mockdrv::Calls()[2].find(",job"), std::string::npos);
}

TEST_F(MockDriver, ScriptedResultsAndUnknownHandles)
{
    mockdrv::PushResult("KWGeneralOperation", 0);
    mockdrv::PushResult("KWGeneralOperation", -2023);
    mockdrv::SetTagValue(1, 200);
    uint16_t word = 0;
    EXPECT_EQ(KWGeneralOperation(0, &g_handle, KW_GENERAL_READ, 1, 7, 1, &word), 0);
    EXPECT_EQ(word, 200);
    EXPECT_EQ(KWGeneralOperation(0, &g_handle, KW_GENERAL_READ, 1, 7, 1, &word), -2023);
    EXPECT_EQ(KWGeneralOperation(0, &g_handle, KW_GENERAL_READ, 1, 7, 1, &word), 0);
    DWORD unknown = 0;
    EXPECT_EQ(KWStartJob(0, &unknown), -QUIB_NOT_FOUND_SCANNER);
}

}  // namespace
