// A test folder with the driver and image-library doubles in the library
// folders, a device list naming them and a bus of scanners, so that
// sane_open runs its whole path against the doubles.
#pragma once

#include "BackendPathsFixture.h"
#include "DeviceDiscovery.h"
#include "FakeUsbBus.h"
#include "MockDriver.h"
#include "MockLegacyDriver.h"
#include "MockLumenforge.h"
#include "mardosk_qtxseries.h"

#include <string>

// Ids of the doubles in the test device list.
const uint16_t kVendor = 0x3F1D;
const uint16_t kMockProduct = 0x0A01;
const uint16_t kLegacyProduct = 0x0B01;
const uint16_t kLegacyNoTuneProduct = 0x0B02;

// A feeder-and-flatbed device with duplex and an ultrasonic sensor, sizes
// in 1/300 inch (A4 on the glass, a longer feeder).
DEVICEABILITY_VER200 TypicalAbility();

class OpenTest : public BackendPathsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Places library `target` under `name` in library folder 0 or 1.
    void InstallLibrary(int folder, const std::string &name, const std::string &target);
    // Lists the bus devices (call after adding them to usb_).
    void ListDevices();
    // Opens the first listed device (or `name`) and expects GOOD.
    Kwellan_Scanner *OpenOrFail(const std::string &name = "");
    // Sets an option of the open handle and expects GOOD.
    void SetWord(int option, SANE_Word value);
    void SetString(int option, const char *text);

    FakeUsbBus usb_;
    SANE_Handle handle_ = nullptr;
};
