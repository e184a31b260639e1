/*
 * Builds the host's side of the wire exchange on libusb 0.1. Free functions find a device on a bus
 * that has already been searched and build 12-byte command blocks. HostLink owns one opened,
 * claimed handle, and Exchange drives each command through three phases: the block by control
 * transfer, the data-in by repeated bulk reads or the data-out by one bulk write, then a status
 * read. Inquiry chains two exchanges, taking its second length from the first reply.
 */
#include "HostLink.h"

namespace vscantest {

namespace {
// Bit 7 set marks an IN endpoint, so these are bulk IN endpoint 1 and bulk OUT endpoint 2.
constexpr int kBulkIn = 0x81;
constexpr int kBulkOut = 0x02;
}  // namespace

void ScanBus()
{
    usb_init();
    usb_find_busses();
    usb_find_devices();
}

// A non-empty name narrows the search. With both names empty this returns the first device of the
// first bus, and nullptr when nothing matches.
struct usb_device *FindDevice(const std::string &bus, const std::string &file)
{
    for (struct usb_bus *b = usb_get_busses(); b != nullptr; b = b->next) {
        if (!bus.empty() && bus != b->dirname)
            continue;
        for (struct usb_device *d = b->devices; d != nullptr; d = d->next) {
            if (file.empty() || file == d->filename)
                return d;
        }
    }
    return nullptr;
}

std::array<uint8_t, 12> Block(uint8_t opcode, uint16_t id)
{
    // Value-initialised, so every byte not set below stays 0. For example, id 0x1234 gives b[1] =
    // 0x12 and b[2] = 0x34.
    std::array<uint8_t, 12> b{};
    b[0] = opcode;
    b[1] = static_cast<uint8_t>(id >> 8);
    b[2] = static_cast<uint8_t>(id);
    return b;
}

namespace {
// Both fields are big-endian: the type goes in bytes 3-4 and the size in bytes 7-10, while bytes
// 5-6 and 11 stay 0. For example, a size of 132 gives 00 00 00 84.
std::array<uint8_t, 12> Typed(uint8_t opcode, uint16_t type, uint32_t size, uint16_t id)
{
    std::array<uint8_t, 12> b = Block(opcode, id);
    b[3] = static_cast<uint8_t>(type >> 8);
    b[4] = static_cast<uint8_t>(type);
    b[7] = static_cast<uint8_t>(size >> 24);
    b[8] = static_cast<uint8_t>(size >> 16);
    b[9] = static_cast<uint8_t>(size >> 8);
    b[10] = static_cast<uint8_t>(size);
    return b;
}
}  // namespace

std::array<uint8_t, 12> ReadBlock(uint16_t type, uint32_t size, uint16_t id)
{
    return Typed(0xA8, type, size, id);
}

std::array<uint8_t, 12> SendBlock(uint16_t type, uint32_t size, uint16_t id)
{
    return Typed(0xAA, type, size, id);
}

// On any failure handle_ ends as nullptr, so open() reports false. A handle already opened is
// closed when configuring or claiming fails.
HostLink::HostLink(struct usb_device *dev)
{
    if (dev == nullptr)
        return;
    handle_ = usb_open(dev);
    if (handle_ == nullptr)
        return;
    if (usb_set_configuration(handle_, 1) < 0 || usb_claim_interface(handle_, 0) < 0) {
        usb_close(handle_);
        handle_ = nullptr;
    }
}

HostLink::~HostLink()
{
    // Interface 0 is released only on a handle the constructor fully opened and claimed.
    if (handle_ != nullptr) {
        usb_release_interface(handle_, 0);
        usb_close(handle_);
    }
}

int HostLink::SendCommand(const std::array<uint8_t, 12> &block, int timeoutMs)
{
    Bytes cmd(block.begin(), block.end());
    // Request type 0x40 means vendor, host-to-device, recipient device. A complete command phase
    // returns 12.
    return usb_control_msg(handle_, 0x40, 4, 0, 0, reinterpret_cast<char *>(cmd.data()), 12, timeoutMs);
}

Result HostLink::Exchange(const std::array<uint8_t, 12> &block, size_t dataIn, const Bytes &dataOut, int timeoutMs)
{
    Result r;
    r.commandResult = SendCommand(block, timeoutMs);
    // A short command ends here with dataResult and statusResult still 0, so ok() fails.
    if (r.commandResult != 12)
        return r;
    if (dataIn > 0) {
        r.data.resize(dataIn);
        size_t got = 0;
        // A bulk read may return fewer bytes than asked, so reads repeat until all have arrived. A
        // result of zero or less returns at once, skipping the status read.
        while (got < dataIn) {
            const int n = usb_bulk_read(handle_, kBulkIn, reinterpret_cast<char *>(r.data.data() + got),
                                        static_cast<int>(dataIn - got), timeoutMs);
            ++r.reads;
            r.dataResult = n;
            if (n <= 0)
                return r;
            got += static_cast<size_t>(n);
        }
    } else if (!dataOut.empty()) {
        Bytes out = dataOut;
        r.dataResult = usb_bulk_write(handle_, kBulkOut, reinterpret_cast<const char *>(out.data()),
                                      static_cast<int>(out.size()), timeoutMs);
        // Only a negative write result skips the status phase.
        if (r.dataResult < 0)
            return r;
    }
    char status[64];
    r.statusResult = usb_bulk_read(handle_, kBulkIn, status, sizeof status, timeoutMs);
    // Status bytes are kept only when exactly 3 arrive. Otherwise status stays zero, and callers
    // reading status[2] alone see 0.
    if (r.statusResult == 3) {
        for (int i = 0; i < 3; ++i)
            r.status[static_cast<size_t>(i)] = static_cast<uint8_t>(status[i]);
    }
    return r;
}

Result HostLink::Inquiry(Bytes &data)
{
    std::array<uint8_t, 12> b = Block(0xE2);
    b[10] = 5;
    Result head = Exchange(b, 5);
    if (!head.ok())
        return head;
    // Bytes 3-4 of the 5-byte reply give the full length, big-endian.
    const size_t length = static_cast<size_t>(head.data[3] << 8 | head.data[4]);
    b[10] = static_cast<uint8_t>(length);
    // Only the length's low byte fits in byte 10, and the same masked count is read. For example,
    // a length of 300 asks for 44 bytes.
    Result whole = Exchange(b, length & 0xFF);
    data = whole.data;
    return whole;
}

}  // namespace vscantest
