// The bus as libusb 0.1 shows it: the usb_busses list of struct usb_bus
// with their struct usb_device entries and descriptors. Objects of devices
// that stay present are kept across searches (hosts hold pointers from
// their own snapshots); objects of devices that go away are kept alive but
// unlisted, so a stale pointer never dangles.
#pragma once

#include <usb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vscan {

// What the bus shows of one scanner.
struct BusDeviceSpec {
    std::string bus;
    std::string device;
    uint16_t vendor = 0;
    uint16_t product = 0;
    bool interruptEndpoint = true;
    uint8_t bulkAttributes = 0x02;

    bool SameDescriptors(const BusDeviceSpec &o) const
    {
        return vendor == o.vendor && product == o.product && interruptEndpoint == o.interruptEndpoint &&
               bulkAttributes == o.bulkAttributes;
    }
};

namespace endpoint {
constexpr uint8_t kBulkIn = 0x81;
constexpr uint8_t kBulkOut = 0x02;
constexpr uint8_t kInterruptIn = 0x83;
}  // namespace endpoint

// A bulk data phase goes in packets of this size; a shorter one ends it.
constexpr uint16_t kBulkPacketSize = 512;

constexpr uint8_t kConfigurationValue = 1;
constexpr uint8_t kStringManufacturer = 1;
constexpr uint8_t kStringProduct = 2;
constexpr uint8_t kStringSerial = 3;

class Bus {
public:
    // Makes usb_busses list exactly these busses; returns how many were
    // added or removed.
    int FindBusses(std::vector<std::string> names);
    // Makes each listed bus hold exactly the given devices of that bus, in
    // order; returns how many devices were added or removed.
    int FindDevices(const std::vector<BusDeviceSpec> &devices);

    // The bus and device names of an object this bus made (listed or not);
    // false for a pointer the bus does not know.
    bool Identify(const struct usb_device *dev, std::string &bus, std::string &device) const;
    bool IsListed(const struct usb_device *dev) const;
    // True for objects made here; usb_free_dev and friends leave them alone.
    bool Owns(const struct usb_device *dev) const;
    bool Owns(const struct usb_bus *bus) const;

    // The raw descriptors as a device sends them (little-endian).
    static std::vector<uint8_t> DeviceDescriptorBytes(const struct usb_device *dev);
    static std::vector<uint8_t> ConfigDescriptorBytes(const struct usb_device *dev);

private:
    struct Entry {
        struct usb_device *dev;
        BusDeviceSpec spec;
    };
    static struct usb_device *MakeDevice(const BusDeviceSpec &spec, struct usb_bus *bus);
    static struct usb_bus *MakeBus(const std::string &name);
    void Relink();

    std::vector<struct usb_bus *> busses_;
    std::vector<std::vector<Entry>> devices_;  // per entry of busses_
    std::vector<struct usb_bus *> retiredBusses_;
    std::vector<Entry> retiredDevices_;
};

}  // namespace vscan
