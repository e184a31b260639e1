// A test of the stand-in starts from a known bus: the previous test's
// devices are searched away, then the test's profile is loaded.
#pragma once

#include "HostLink.h"
#include "vscan.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vscantest {

// Loads profile text on an emptied bus; the caller then runs the bus search.
inline void LoadOnEmptyBus(const std::string &profile)
{
    ASSERT_EQ(vscan_load_profile_text("scanners = 0"), 0) << vscan_last_error();
    usb_init();
    usb_find_busses();
    usb_find_devices();
    ASSERT_EQ(vscan_load_profile_text(profile.c_str()), 0) << vscan_last_error();
    vscan_transcript_clear();
}

// The transcript's exchanges, in order.
inline std::vector<vscan_exchange> Exchanges()
{
    std::vector<vscan_exchange> all(vscan_exchange_count());
    for (size_t i = 0; i < all.size(); ++i)
        vscan_exchange_get(i, &all[i]);
    return all;
}

inline std::vector<std::string> Errors()
{
    std::vector<std::string> all;
    char text[512];
    for (size_t i = 0; i < vscan_error_count(); ++i) {
        if (vscan_error_get(i, text, sizeof text) == 0)
            all.push_back(text);
    }
    return all;
}

class VscanTest : public ::testing::Test {
protected:
    void SetUp() override { vscan_reset(); }
    void TearDown() override { vscan_reset(); }

    // Loads profile on an emptied bus, searches the bus and opens the first
    // scanner.
    void Open(const std::string &profile = "")
    {
        link_.reset();
        LoadOnEmptyBus(profile);
        usb_find_busses();
        usb_find_devices();
        link_ = std::make_unique<HostLink>(FindDevice());
        ASSERT_TRUE(link_->open());
        vscan_transcript_clear();
    }

    HostLink &link() { return *link_; }

    std::unique_ptr<HostLink> link_;
};

}  // namespace vscantest
