// Points the backend's fixed paths (device list, usb.ids, library folders,
// the driver's debug folder) at files of a temporary folder for one test
// and puts the real paths back afterwards.
#pragma once

#include "BackendPaths.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>

class BackendPathsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the device list file (or usb.ids) the backend then reads.
    void WriteDeviceList(const std::string &text);
    void WriteUsbIds(const std::string &text);

    qtxtest::TempDir dir_;
    BackendPaths saved_;
};
