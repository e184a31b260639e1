// The detector on two threads at once: each thread's answers are those of
// a run alone, and a termination on a third thread, which releases the
// engine's tables, waits for a running detection. Run under
// ThreadSanitizer.
#include "DetectPages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace aopages;

namespace {

// Each thread repeats its detection this many times, so the two threads overlap across several
// calls instead of one.
constexpr int kRounds = 3;

const PageKind kFirst = {&qtxtest::font_files::kLiberationSans, 12, 8};
const PageKind kSecond = {&qtxtest::font_files::kLiberationSerif, 10, 8};

// Runs Detect kRounds times on one page and angle type and keeps every answer in order; ExpectSame
// then compares each one with a single run.
std::vector<Detection> Rounds(const DetectPage& page, int32_t angleType)
{
    std::vector<Detection> answers;
    for (int r = 0; r < kRounds; ++r)
        answers.push_back(Detect(page, angleType));
    return answers;
}

void ExpectSame(const std::vector<Detection>& got, const Detection& want, const char* what)
{
    for (const Detection& d : got) {
        EXPECT_EQ(d.code, want.code) << what;
        EXPECT_EQ(d.angle, want.angle) << what;
    }
}

}  // namespace

class DetectThreads : public ContourPositionOnly {};

TEST_F(DetectThreads, TwoPagesAtOnceGiveTheirSequentialAnswers)
{
    const DetectPage& first = LatinPage(kFirst, 90);
    const DetectPage& second = LatinPage(kSecond, 180);
    // The lone answers are taken before any thread starts and serve as the reference for the
    // threaded runs.
    const Detection firstAlone = Detect(first, kWholeDegrees);
    const Detection secondAlone = Detect(second, kQuarters);
    ASSERT_EQ(firstAlone.code, 0);
    ASSERT_EQ(secondAlone.code, 0);
    // 23040 is 180 degrees at 128 units per degree, the same scale the page tests use.
    EXPECT_EQ(secondAlone.angle, 23040);

    AOFreeDatabase(g_ao_s_LangSupport);
    std::vector<Detection> a, b;
    std::thread ta([&] { a = Rounds(first, kWholeDegrees); });
    std::thread tb([&] { b = Rounds(second, kQuarters); });
    ta.join();
    tb.join();
    ExpectSame(a, firstAlone, "first page");
    ExpectSame(b, secondAlone, "second page");
}

TEST_F(DetectThreads, TerminationWaitsForARunningDetection)
{
    const DetectPage& page = LatinPage(kFirst, 270);
    const Detection alone = Detect(page, kQuarters);
    ASSERT_EQ(alone.code, 0);
    // 34560 is 270 degrees at 128 units per degree.
    EXPECT_EQ(alone.angle, 34560);

    // Atomic because the main thread polls it while the detector thread sets it.
    std::atomic<bool> done{false};
    std::vector<Detection> answers;
    std::thread detector([&] {
        answers = Rounds(page, kQuarters);
        done = true;
    });
    int terminations = 0;
    // Keeps calling TerminateLib while the detector runs; answers matching the lone run show no
    // termination disturbed a detection in progress.
    while (!done) {
        TerminateLib();
        ++terminations;
        std::this_thread::yield();
    }
    detector.join();
    EXPECT_GE(terminations, 1);
    ExpectSame(answers, alone, "page");
}
