// Hosts call the stand-in from several threads: the backend searches the
// bus while the driver's I/O thread talks to a scanner, and two scanners
// can be busy at once.
#include "Fixture.h"

#include <atomic>
#include <thread>

namespace vscantest {
namespace {

class ThreadsTest : public VscanTest {};

TEST_F(ThreadsTest, TwoScannersAndABusSearchAtOnce)
{
    LoadOnEmptyBus("scanners = 2\nchunk = 3\n");
    usb_find_busses();
    usb_find_devices();
    constexpr int kRounds = 200;
    std::atomic<int> failures{0};
    std::atomic<bool> done{false};
    auto talk = [&](const char *file) {
        HostLink link(FindDevice("001", file));
        if (!link.open()) {
            ++failures;
            return;
        }
        for (int i = 0; i < kRounds; ++i) {
            const Result r = link.Exchange(ReadBlock(0x69, 262), 262);
            if (!r.ok() || r.status[2] != 0 || r.data[2] != 2)
                ++failures;
        }
    };
    std::thread searcher([&] {
        while (!done)
            usb_find_devices();
    });
    std::thread first(talk, "005");
    std::thread second(talk, "006");
    first.join();
    second.join();
    done = true;
    searcher.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(vscan_exchange_count(), 2u * kRounds);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ThreadsTest, AWaitingReadGetsTheDataACommandQueues)
{
    Open();
    std::atomic<int> got{0};
    std::thread reader([&] {
        char data[16];
        got = usb_bulk_read(link().handle(), 0x81, data, sizeof data, 5000);
    });
    ASSERT_EQ(link().SendCommand(ReadBlock(0xA0, 5)), 12);
    reader.join();
    EXPECT_EQ(got, 5);
}

}  // namespace
}  // namespace vscantest
