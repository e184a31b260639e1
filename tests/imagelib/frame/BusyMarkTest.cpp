// A busy mark keeps a second caller out until the first releases it.
#include "DebugFixture.h"

#include "frame/BusyMark.h"

#include <atomic>
#include <thread>

namespace {

class BusyMarkTest : public DebugFolderTest {};

TEST_F(BusyMarkTest, SecondCallerWaitsAndLogsOnce)
{
    // Logging must be on at level 1 so that a blocked Take writes its wait line to DebugLog.Log,
    // which the second half of the test polls for.
    nDebugLevel = 1;
    LFBusyMark mark;
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    auto worker = [&] {
        for (int i = 0; i < 200; ++i) {
            mark.Take("JPGJpeg", 1, "jpgDecoderRun", 5);
            // inside counts the callers between Take and Release, and most keeps its peak, so a
            // peak of 1 means the two threads never held the mark at once in 400 takes.
            const int now = ++inside;
            if (now > most)
                most = now;
            --inside;
            mark.Release();
        }
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    EXPECT_EQ(most.load(), 1);
    EXPECT_FALSE(mark.IsSet());

    mark.Take("JPGJpeg", 1, "jpgDecoderRun", 5);
    std::thread waiter([&] { mark.Take("JPGJpeg", 7, "jpgDecoderRun", 5); mark.Release(); });
    // Release waits until the waiter, tagged 7, has logged that it is waiting, so the mark is
    // known to be contended before it is freed.
    while (Text("DebugLog.Log").find("[JPGJpeg:7] jpgDecoderRun Waiting...\n") == std::string::npos)
        std::this_thread::yield();
    mark.Release();
    waiter.join();
    const std::string log = Text("DebugLog.Log");
    const std::string line = "[JPGJpeg:7] jpgDecoderRun Waiting...\n";
    // The line was already found once while polling, so an equal first and last position means it
    // was written exactly once, however long the waiter spun.
    EXPECT_EQ(log.find(line), log.rfind(line)) << "one line per wait";
}

}  // namespace
