// The backend's debug domain and sane_init.
#include "BackendDebug.h"
#include "mardosk_qtxseries.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The debug level is global, so TearDown unsets the variable and runs InitBackendDebug again;
// otherwise a level set by one test would still apply in the tests after it.
class DebugLevel : public ::testing::Test {
protected:
    void TearDown() override
    {
        unsetenv("SANE_DEBUG_MARDOSK_QTXSERIES");
        InitBackendDebug();
    }
};

TEST_F(DebugLevel, PrintsUpToTheEnvironmentLevelWithTheDomainPrefix)
{
    setenv("SANE_DEBUG_MARDOSK_QTXSERIES", "2", 1);
    InitBackendDebug();
    EXPECT_EQ(g_DebugLevel, 2);

    ::testing::internal::CaptureStderr();
    // With level 2, DBG prints a message only when its level is 2 or lower, so levels 2 and 1
    // appear and level 3 is dropped. Each printed line gets the domain prefix.
    DBG(2, "shown %d\n", 7);
    DBG(3, "hidden\n");
    DBG(1, "also shown\n");
    std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "[mardosk_qtxseries] shown 7\n[mardosk_qtxseries] also shown\n");
}

TEST_F(DebugLevel, AbsentOrMalformedLevelIsZero)
{
    // A nullptr entry stands for the variable being unset. Empty, non-numeric and negative values
    // all give level 0, at which even a level-1 message prints nothing.
    for (const char *value : {(const char *)nullptr, "", "abc", "-4"}) {
        if (value == nullptr)
            unsetenv("SANE_DEBUG_MARDOSK_QTXSERIES");
        else
            setenv("SANE_DEBUG_MARDOSK_QTXSERIES", value, 1);
        InitBackendDebug();
        EXPECT_EQ(g_DebugLevel, 0) << (value ? value : "(unset)");
        ::testing::internal::CaptureStderr();
        DBG(1, "quiet\n");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
}

TEST_F(DebugLevel, SaneInitReadsTheLevelAndLogsItsEntry)
{
    // BackendInit reads the variable itself, without a separate InitBackendDebug call. The three
    // sane_init lines are searched for inside the captured output because other lines may surround
    // them.
    setenv("SANE_DEBUG_MARDOSK_QTXSERIES", "256", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(BackendInit(nullptr, nullptr), SANE_STATUS_GOOD);
    std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_DebugLevel, 256);
    EXPECT_NE(out.find("[mardosk_qtxseries] =>sane_init()\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[mardosk_qtxseries] sane_init: (Version: 1.0 Build: 300)\n"), std::string::npos);
    EXPECT_NE(out.find("[mardosk_qtxseries] <=sane_init(), status = SANE_STATUS_GOOD\n"), std::string::npos);
}

// A null version pointer is accepted. Only the second call, which passes a pointer, writes the
// packed code, whose major and build parts the last two checks unpack.
TEST(SaneInit, WritesVersionOnlyWhenAsked)
{
    EXPECT_EQ(BackendInit(nullptr, nullptr), SANE_STATUS_GOOD);
    SANE_Int version = 0;
    EXPECT_EQ(BackendInit(&version, nullptr), SANE_STATUS_GOOD);
    EXPECT_EQ(version, 0x0100012C);
    EXPECT_EQ(SANE_VERSION_MAJOR(version), 1);
    EXPECT_EQ(SANE_VERSION_BUILD(version), 300);
}

}  // namespace
