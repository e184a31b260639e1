// ZTTrackedFixture - the failing, counting allocator with the utility
// module's record tree emptied before and after each test, so a test sees
// only the records its own calls made.
#pragma once

#include "AllocatorHooks.h"

#include "frame/ZTresources.h"

class ZTTrackedFixture : public FailingAllocator {
protected:
    void SetUp() override
    {
        FailingAllocator::SetUp();
        ZTFreeMemoryAllocatedInASpecifiedFunction(ZT_KEY_PROCESS);
    }
    void TearDown() override
    {
        ZTFreeMemoryAllocatedInASpecifiedFunction(ZT_KEY_PROCESS);
        FailingAllocator::TearDown();
    }
};
