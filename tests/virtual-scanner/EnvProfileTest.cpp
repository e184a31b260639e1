// A process started with QTX_VSCAN_PROFILE naming a profile file sees the
// bus that profile describes from its first libusb call on, and
// vscan_reset returns to it.
#include "Fixture.h"

namespace vscantest {
namespace {

std::vector<std::string> Files()
{
    std::vector<std::string> names;
    for (struct usb_device *d = usb_get_busses()->devices; d != nullptr; d = d->next)
        names.push_back(d->filename);
    return names;
}

TEST(EnvProfileTest, TheStartUpProfileDescribesTheBus)
{
    usb_init();
    EXPECT_EQ(usb_find_busses(), 1);
    EXPECT_EQ(usb_find_devices(), 2);
    EXPECT_EQ(Files(), (std::vector<std::string>{"005", "006"}));
    EXPECT_EQ(vscan_error_count(), 0u);

    ASSERT_EQ(vscan_load_profile_text("scanners = 1"), 0);
    usb_find_devices();
    EXPECT_EQ(Files(), (std::vector<std::string>{"005"}));
    vscan_reset();
    usb_find_devices();
    EXPECT_EQ(Files(), (std::vector<std::string>{"005", "006"}));
}

}  // namespace
}  // namespace vscantest
