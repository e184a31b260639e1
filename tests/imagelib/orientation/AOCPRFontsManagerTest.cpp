// Font-position table manager: one build for any number of requests, the
// release, a failed build tried again, requests nested inside a build,
// the release at library termination, and the table's own heap.
#include "orientation/recognition/AOContourPositionRecognition.h"
#include "orientation/records/AOTableAllocate.h"

#include "frame/Public.h"

#include "AllocatorHooks.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts the table's allocations through the seam, fails them when asked
// and runs a nested action inside one.
struct SeamState {
    // Counts every call into the seam, failed ones included; the tests compare it with the number
    // of table builds they expect.
    int allocations = 0;
    bool fail = false;
    // Runs before the real allocation, so a request made from it reaches the manager while a build
    // is still under way.
    void (*inside)() = nullptr;
};
// Global because the seam is a plain function pointer with no context; SetUp and TearDown reset it
// so no test sees another's settings.
SeamState seam;

// Counts first, then runs any nested action, then returns nullptr when told to fail or else passes
// the same arguments to AllocateMemoryInternal.
void* CountingAllocate(void* pBlock, uint32_t ulSize, uint16_t wFlags)
{
    ++seam.allocations;
    if (seam.inside != nullptr)
        seam.inside();
    return seam.fail ? nullptr : AllocateMemoryInternal(pBlock, ulSize, wFlags);
}

class AOCPRFontsManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Releasing before the seam goes in drops any table an earlier test built, so the first
        // GET here must build through CountingAllocate, counted from 0.
        AOCPR_FontsDataManager(AOCPR_FONTS_RELEASE);
        saved_ = g_aoTableAllocate;
        seam = SeamState{};
        g_aoTableAllocate = CountingAllocate;
    }
    void TearDown() override
    {
        // The saved allocator is back and the seam cleared before the last release, leaving no
        // table and no hook for the next test.
        g_aoTableAllocate = saved_;
        seam = SeamState{};
        AOCPR_FontsDataManager(AOCPR_FONTS_RELEASE);
    }

    AOTableAllocateFunc saved_ = nullptr;
};

TEST_F(AOCPRFontsManager, BuildsOnceAndReleasesOnRequest)
{
    AOCPR_FontPosition* first = AOCPR_FontsDataManager(AOCPR_FONTS_GET);
    ASSERT_NE(first, nullptr);
    // A second GET answers the same pointer, and the count stays 1.
    EXPECT_EQ(AOCPR_FontsDataManager(AOCPR_FONTS_GET), first);
    EXPECT_EQ(seam.allocations, 1);
    EXPECT_STREQ(first[0].name, "NUM_2_ARIAL");
    // Argument 7 answers the current pointer without building: the table here, nullptr once
    // released.
    EXPECT_EQ(AOCPR_FontsDataManager(7), first);

    EXPECT_EQ(AOCPR_FontsDataManager(AOCPR_FONTS_RELEASE), nullptr);
    EXPECT_EQ(AOCPR_FontsDataManager(7), nullptr);
    // Releasing an empty manager also answers nullptr.
    EXPECT_EQ(AOCPR_FontsDataManager(AOCPR_FONTS_RELEASE), nullptr);

    EXPECT_NE(AOCPR_FontsDataManager(AOCPR_FONTS_GET), nullptr);
    EXPECT_EQ(seam.allocations, 2);
}

TEST_F(AOCPRFontsManager, FailedBuildIsTriedAgainByTheNextRequest)
{
    seam.fail = true;
    // A failed build keeps nothing, and 7 then triggers no new attempt: the count stays 1.
    EXPECT_EQ(AOCPR_FontsDataManager(AOCPR_FONTS_GET), nullptr);
    EXPECT_EQ(AOCPR_FontsDataManager(7), nullptr);
    EXPECT_EQ(seam.allocations, 1);

    seam.fail = false;
    EXPECT_NE(AOCPR_FontsDataManager(AOCPR_FONTS_GET), nullptr);
    EXPECT_EQ(seam.allocations, 2);
}

// Global because the lambda given to seam.inside must capture nothing to convert to a function
// pointer.
std::vector<AOCPR_FontPosition*> nestedAnswers;

TEST_F(AOCPRFontsManager, RequestsInsideABuildAnswerTheCurrentPointer)
{
    nestedAnswers.clear();
    // Both nested requests are expected to answer nullptr, to start no second build and to leave
    // the outer build's table in place.
    seam.inside = [] {
        nestedAnswers.push_back(AOCPR_FontsDataManager(AOCPR_FONTS_GET));
        nestedAnswers.push_back(AOCPR_FontsDataManager(AOCPR_FONTS_RELEASE));
    };
    AOCPR_FontPosition* table = AOCPR_FontsDataManager(AOCPR_FONTS_GET);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(seam.allocations, 1) << "a nested request built a second table";
    EXPECT_EQ(nestedAnswers, (std::vector<AOCPR_FontPosition*>{nullptr, nullptr}));
    EXPECT_EQ(AOCPR_FontsDataManager(7), table) << "a nested request released the table";
}

TEST_F(AOCPRFontsManager, TerminateLibReleasesTheTable)
{
    ASSERT_NE(AOCPR_FontsDataManager(AOCPR_FONTS_GET), nullptr);
    // After TerminateLib the table is gone, so the next GET builds again for a count of 2.
    EXPECT_EQ(TerminateLib(), ERR_SUCCESS);
    EXPECT_EQ(AOCPR_FontsDataManager(7), nullptr);
    EXPECT_NE(AOCPR_FontsDataManager(AOCPR_FONTS_GET), nullptr);
    EXPECT_EQ(seam.allocations, 2);
}

// The table comes from the C heap whatever allocator a caller installed.
class AOCPRFontsHeap : public FailingAllocator {
protected:
    void SetUp() override
    {
        AOCPR_FontsDataManager(AOCPR_FONTS_RELEASE);
        FailingAllocator::SetUp();
    }
    void TearDown() override
    {
        AOCPR_FontsDataManager(AOCPR_FONTS_RELEASE);
        FailingAllocator::TearDown();
    }
};

TEST_F(AOCPRFontsManager, NullOutputIsRefusedBeforeAllocating)
{
    // A count of 0 shows the null output is refused before any allocation.
    EXPECT_EQ(AOCPR_InitFontsPosition(nullptr), -1);
    EXPECT_EQ(seam.allocations, 0);
}

TEST_F(AOCPRFontsHeap, InstalledAllocatorIsNotUsed)
{
    ASSERT_EQ(g_aoTableAllocate, &AllocateMemoryInternal);
    // The build still succeeds although the installed allocator is set to fail, and that allocator
    // records no allocation and no live block.
    FailAllocation(1);
    EXPECT_NE(AOCPR_FontsDataManager(AOCPR_FONTS_GET), nullptr);
    EXPECT_EQ(Allocations(), 0);
    EXPECT_EQ(LiveBlocks(), 0u);
}

}  // namespace
