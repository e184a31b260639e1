// A start-up profile with a mistake leaves the bus empty and says why, so
// a typo cannot pass for the default scanner.
#include "Fixture.h"

namespace vscantest {
namespace {

TEST(BrokenEnvProfileTest, LeavesTheBusEmptyAndRecordsWhy)
{
    usb_init();
    usb_find_busses();
    EXPECT_EQ(usb_find_devices(), 0);
    EXPECT_EQ(vscan_has_error("profile not loaded"), 1);
    EXPECT_EQ(vscan_has_error("broken.profile:3:"), 1);
}

}  // namespace
}  // namespace vscantest
