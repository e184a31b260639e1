// MDBG from two threads at once (the JPEG decoder logs from the driver's
// read thread while the front-end's thread logs too).
#include "DebugFixture.h"

#include <sstream>
#include <string>
#include <thread>

namespace {

class MdbgThreads : public DebugFolderTest {};

TEST_F(MdbgThreads, EveryLineArrivesWholeAndEachNameStartsOnce)
{
    nDebugLevel = 1;
    constexpr int kLines = 300;
    auto writer = [](int id) {
        for (int i = 0; i < kLines; ++i) {
            MDBG(1, "", nullptr, "[t%d:%d] line\n", id, i);
            MDBG(1, (i % 2 ? "odd.log" : "even.log"), nullptr, "t%d %d\n", id, i);
        }
    };
    std::thread a(writer, 1), b(writer, 2);
    a.join();
    b.join();

    const std::string text = Text("DebugLog.Log");
    std::istringstream lines(text);
    std::string line;
    int count = 0, starts = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("Start time", 0) == 0)
            ++starts;
        else if (line.rfind("[t", 0) == 0 && line.size() > 5 && line.compare(line.size() - 5, 5, " line") == 0)
            ++count;
    }
    EXPECT_EQ(count, 2 * kLines);
    // The shared log may have been started by an earlier test of this
    // process (a name starts once per process); the two names below are
    // first used here, by both threads at once.
    EXPECT_LE(starts, 1);
    for (const char* name : {"odd.log", "even.log"}) {
        const std::string log = Text(name);
        ASSERT_NE(log.find("Start time"), std::string::npos) << name;
        EXPECT_EQ(log.find("Start time"), log.rfind("Start time")) << name;
    }
}

}  // namespace
