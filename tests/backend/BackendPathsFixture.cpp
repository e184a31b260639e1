/*
 * Points the shared backend path settings at files inside the fixture's directory for each test
 * and puts the saved settings back afterward, so the write helpers always target the first file of
 * each list.
 */
#include "BackendPathsFixture.h"

void BackendPathsTest::SetUp()
{
    // Copy taken before any change, so that TearDown can restore it.
    saved_ = ActiveBackendPaths();
    BackendPaths &paths = ActiveBackendPaths();
    paths.deviceListFiles = {dir_.file("local-DeviceList.conf"), dir_.file("etc-DeviceList.conf")};
    paths.usbIdsFiles = {dir_.file("usb.ids"), dir_.file("misc-usb.ids"), dir_.file("hwdata-usb.ids")};
    paths.libraryFolders = {dir_.path() + "/local-lib/", dir_.path() + "/lib/"};
    paths.drvLogFolder = dir_.file("DrvLog");
}

void BackendPathsTest::TearDown()
{
    ActiveBackendPaths() = saved_;
}

void BackendPathsTest::WriteDeviceList(const std::string &text)
{
    // Writes only the first listed file, element 0.
    qtxtest::WriteFile(ActiveBackendPaths().deviceListFiles[0], text);
}

void BackendPathsTest::WriteUsbIds(const std::string &text)
{
    qtxtest::WriteFile(ActiveBackendPaths().usbIdsFiles[0], text);
}
