// The virtual scanner's bus as driver tests use it: a bus that holds only
// one profile's scanners, and the transcript of what went over the wire.
// The test program links the stand-in libusb.
#pragma once

#include "support/BuildIdentity.h"
#include "vscan.h"

#include <usb.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// The profile's scanners take the product id of the driver build under
// test unless they name their own.
inline std::string WithBuildProduct(const std::string &profile)
{
    char line[32];
    std::snprintf(line, sizeof line, "product = 0x%04X\n", kBuildUsbProductId);
    return line + profile;
}

// The devices of an earlier profile are searched away first, then the bus
// is searched again with the profile's scanners, as a front-end does
// before it loads the driver.
inline void UseVscanProfile(const std::string &profile)
{
    ASSERT_EQ(vscan_load_profile_text("scanners = 0"), 0) << vscan_last_error();
    usb_init();
    usb_find_busses();
    usb_find_devices();
    ASSERT_EQ(vscan_load_profile_text(WithBuildProduct(profile).c_str()), 0) << vscan_last_error();
    usb_find_busses();
    usb_find_devices();
}

inline std::vector<vscan_exchange> VscanExchanges()
{
    std::vector<vscan_exchange> all(vscan_exchange_count());
    for (size_t i = 0; i < all.size(); ++i)
        vscan_exchange_get(i, &all[i]);
    return all;
}
