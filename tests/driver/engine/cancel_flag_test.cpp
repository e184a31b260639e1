// The cancel flag of a job: a cancel set on one thread ends the poll of a
// worker on another, and a clear is seen by the next poll.
#include "engine/CancelFlag.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(CancelFlag, ACancelEndsAWorkersPollAndAClearIsSeenAfterwards)
{
    CancelFlag flag;
    EXPECT_FALSE(flag.IsCancelled());

    std::atomic<bool> polling{false};
    std::thread worker([&] {
        polling = true;
        while (!flag.IsCancelled())
            std::this_thread::yield();
    });
    while (!polling)
        std::this_thread::yield();
    flag.SetCancel();
    worker.join();
    EXPECT_TRUE(flag.blCancel);

    std::thread clearer([&] { flag.ClearCancel(); });
    clearer.join();
    EXPECT_FALSE(flag.IsCancelled());
}

TEST(CancelFlag, TheSectionGuardsTheFlagForCallersThatTakeItThemselves)
{
    CancelFlag flag;
    std::thread setter;
    {
        KwSectionLock lock(&flag.CancelSection);
        setter = std::thread([&] { flag.SetCancel(); });
        // The setter cannot get in while the section is held.
        for (int i = 0; i < 100; ++i)
            std::this_thread::yield();
        EXPECT_FALSE(flag.blCancel);
    }
    setter.join();
    EXPECT_TRUE(flag.IsCancelled());
}

}  // namespace
