// The host side of the scanner's wire protocol, written against the libusb
// 0.1 API the way the driver's transport uses it: find the scanner, open
// and claim it, send a 12-byte command by vendor control transfer, move the
// data phase on the bulk pipes and read the 3-byte status.
#pragma once

#include <usb.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vscantest {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kControlId = 0x1234;
constexpr int kTimeoutMs = 1000;

// The first device on the bus whose bus and file names match ("" any).
struct usb_device *FindDevice(const std::string &bus = "", const std::string &file = "");

// A 12-byte command block with the control id in bytes 1-2.
std::array<uint8_t, 12> Block(uint8_t opcode, uint16_t id = kControlId);
std::array<uint8_t, 12> ReadBlock(uint16_t type, uint32_t size, uint16_t id = kControlId);
std::array<uint8_t, 12> SendBlock(uint16_t type, uint32_t size, uint16_t id = kControlId);

struct Result {
    int commandResult = 0;  // usb_control_msg
    int dataResult = 0;     // last bulk transfer of the data phase
    int statusResult = 0;   // usb_bulk_read of the status
    Bytes data;             // data-in bytes as read
    std::array<uint8_t, 3> status{};
    int reads = 0;          // bulk reads the data phase took
    bool ok() const { return commandResult == 12 && dataResult >= 0 && statusResult == 3; }
};

class HostLink {
public:
    // Opens and claims the device (usb_find_* must have run).
    explicit HostLink(struct usb_device *dev);
    ~HostLink();
    HostLink(const HostLink &) = delete;
    HostLink &operator=(const HostLink &) = delete;

    bool open() const { return handle_ != nullptr; }
    usb_dev_handle *handle() const { return handle_; }

    // Only the command phase: the 12 bytes by vendor control transfer.
    int SendCommand(const std::array<uint8_t, 12> &block, int timeoutMs = kTimeoutMs);

    // One whole exchange: command, data (in: dataIn bytes read until all
    // arrived; out: dataOut in one write), status.
    Result Exchange(const std::array<uint8_t, 12> &block, size_t dataIn, const Bytes &dataOut = {},
                    int timeoutMs = kTimeoutMs);

    // The two INQUIRY commands of the host: 5 bytes, then the stated length.
    Result Inquiry(Bytes &data);

private:
    usb_dev_handle *handle_ = nullptr;
};

// Opens the bus from scratch: usb_init, usb_find_busses, usb_find_devices.
void ScanBus();

}  // namespace vscantest
