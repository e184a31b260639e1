/*
 * Builds and keeps up to date the bus tree that a libusb 0.1 host walks. Buses and devices are
 * calloc'd `usb_bus` and `usb_device` objects; each device has one configuration, one interface
 * and two or three endpoints. FindBusses and FindDevices compare the current lists with the
 * requested names or specs, reuse objects that still match and create new ones. Objects that go
 * away move to retired lists instead of being freed. Both then call Relink, which rewrites the
 * prev, next and devices pointers and the global usb_busses head from the vectors. Identify and
 * Owns search live and retired objects, IsListed only live ones. The two descriptor helpers turn
 * the structs into the little-endian bytes a device sends.
 */
#include "Bus.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vscan {
namespace {

// Used only for the interrupt endpoint; the bulk endpoints get kBulkPacketSize and an interval of
// 0.
constexpr uint16_t kInterruptPacketSize = 8;
constexpr uint8_t kInterruptInterval = 16;

// calloc leaves every field that is not set explicitly at zero, such as string indexes and unused
// pointers. Failure throws bad_alloc, so callers never get null.
template <typename T>
T *Zeroed(size_t n = 1)
{
    void *p = std::calloc(n, sizeof(T));
    if (p == nullptr)
        throw std::bad_alloc();
    return static_cast<T *>(p);
}

// Copies at most LIBUSB_PATH_MAX bytes and writes the terminator after them, so a longer name is
// cut short. The destination needs LIBUSB_PATH_MAX + 1 bytes.
void CopyName(char *to, const std::string &from)
{
    const size_t n = std::min(from.size(), static_cast<size_t>(LIBUSB_PATH_MAX));
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

// Links only what changed: a host may walk an unchanged list on another
// thread while a search runs.
template <typename T>
void Set(T &field, T value)
{
    // For example, when a search keeps the same order, Relink stores nothing at all.
    if (field != value)
        field = value;
}

// Low byte first: 0x0200 is pushed as 00 02.
void Put16(std::vector<uint8_t> &b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

// location is the name's leading decimal digits: "003" gives 3, and a name with no leading digits
// gives 0.
struct usb_bus *Bus::MakeBus(const std::string &name)
{
    struct usb_bus *b = Zeroed<struct usb_bus>();
    CopyName(b->dirname, name);
    b->location = static_cast<uint32_t>(std::strtoul(name.c_str(), nullptr, 10));
    return b;
}

// devnum is parsed the same way as a bus location and cut to 8 bits, so "300" becomes 44.
struct usb_device *Bus::MakeDevice(const BusDeviceSpec &spec, struct usb_bus *bus)
{
    struct usb_device *d = Zeroed<struct usb_device>();
    CopyName(d->filename, spec.device);
    d->bus = bus;
    d->devnum = static_cast<uint8_t>(std::strtoul(spec.device.c_str(), nullptr, 10));

    struct usb_device_descriptor &dd = d->descriptor;
    dd.bLength = USB_DT_DEVICE_SIZE;
    dd.bDescriptorType = USB_DT_DEVICE;
    dd.bcdUSB = 0x0200;
    dd.bDeviceClass = USB_CLASS_PER_INTERFACE;
    dd.bMaxPacketSize0 = 64;
    dd.idVendor = spec.vendor;
    dd.idProduct = spec.product;
    dd.bcdDevice = 0x0100;
    dd.iManufacturer = kStringManufacturer;
    dd.iProduct = kStringProduct;
    dd.iSerialNumber = kStringSerial;
    dd.bNumConfigurations = 1;

    // The address table lists the interrupt endpoint last, so it exists only when there are 3
    // endpoints and is recognised by index 2.
    const int endpoints = spec.interruptEndpoint ? 3 : 2;
    struct usb_endpoint_descriptor *ep = Zeroed<struct usb_endpoint_descriptor>(static_cast<size_t>(endpoints));
    const uint8_t addresses[3] = {endpoint::kBulkIn, endpoint::kBulkOut, endpoint::kInterruptIn};
    for (int i = 0; i < endpoints; ++i) {
        ep[i].bLength = USB_DT_ENDPOINT_SIZE;
        ep[i].bDescriptorType = USB_DT_ENDPOINT;
        ep[i].bEndpointAddress = addresses[i];
        const bool interrupt = i == 2;
        ep[i].bmAttributes = interrupt ? USB_ENDPOINT_TYPE_INTERRUPT : spec.bulkAttributes;
        ep[i].wMaxPacketSize = interrupt ? kInterruptPacketSize : kBulkPacketSize;
        ep[i].bInterval = interrupt ? kInterruptInterval : 0;
    }
    struct usb_interface_descriptor *alt = Zeroed<struct usb_interface_descriptor>();
    alt->bLength = USB_DT_INTERFACE_SIZE;
    alt->bDescriptorType = USB_DT_INTERFACE;
    alt->bNumEndpoints = static_cast<uint8_t>(endpoints);
    alt->bInterfaceClass = USB_CLASS_VENDOR_SPEC;
    alt->bInterfaceSubClass = USB_CLASS_VENDOR_SPEC;
    alt->bInterfaceProtocol = USB_CLASS_VENDOR_SPEC;
    alt->endpoint = ep;
    struct usb_interface *itf = Zeroed<struct usb_interface>();
    itf->altsetting = alt;
    itf->num_altsetting = 1;
    struct usb_config_descriptor *cfg = Zeroed<struct usb_config_descriptor>();
    cfg->bLength = USB_DT_CONFIG_SIZE;
    cfg->bDescriptorType = USB_DT_CONFIG;
    // With the interrupt endpoint this is 9 + 9 + 3 × 7 = 39 bytes; without it, 32 bytes.
    cfg->wTotalLength = static_cast<uint16_t>(USB_DT_CONFIG_SIZE + USB_DT_INTERFACE_SIZE + USB_DT_ENDPOINT_SIZE * endpoints);
    cfg->bNumInterfaces = 1;
    cfg->bConfigurationValue = kConfigurationValue;
    cfg->bmAttributes = 0xC0;  // self-powered
    cfg->MaxPower = 1;
    cfg->interface = itf;
    d->config = cfg;
    return d;
}

// The vectors are the source of truth: their order becomes the list order, each bus's devices
// pointer becomes its first entry, and usb_busses becomes null when there are no buses.
void Bus::Relink()
{
    for (size_t i = 0; i < busses_.size(); ++i) {
        Set(busses_[i]->prev, i > 0 ? busses_[i - 1] : nullptr);
        Set(busses_[i]->next, i + 1 < busses_.size() ? busses_[i + 1] : nullptr);
        std::vector<Entry> &list = devices_[i];
        for (size_t j = 0; j < list.size(); ++j) {
            Set(list[j].dev->prev, j > 0 ? list[j - 1].dev : nullptr);
            Set(list[j].dev->next, j + 1 < list.size() ? list[j + 1].dev : nullptr);
        }
        Set(busses_[i]->devices, list.empty() ? nullptr : list.front().dev);
    }
    Set(usb_busses, busses_.empty() ? nullptr : busses_.front());
}

// Takes names by value because it sorts and de-duplicates them, which makes the new bus order the
// sorted name order ("10" sorts before "2"). Example: with old buses {001, 002} and names {002,
// 003}, 003 is added and 001 retired, so the result is 2.
int Bus::FindBusses(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    int changes = 0;
    std::vector<struct usb_bus *> busses;
    std::vector<std::vector<Entry>> devices;
    for (const std::string &name : names) {
        // Matched slots are nulled within this loop, so the null check keeps them from being read
        // again.
        auto it = std::find_if(busses_.begin(), busses_.end(), [&](struct usb_bus *b) { return b != nullptr && name == b->dirname; });
        if (it != busses_.end()) {
            const size_t i = static_cast<size_t>(it - busses_.begin());
            busses.push_back(busses_[i]);
            // A reused bus keeps its device list and objects; its slot is nulled so that only
            // removed buses remain non-null.
            devices.push_back(std::move(devices_[i]));
            busses_[i] = nullptr;
        } else {
            busses.push_back(MakeBus(name));
            devices.emplace_back();
            ++changes;
        }
    }
    // Each bus still present here was not requested. It and its devices move to the retired lists,
    // so Identify and Owns keep recognising pointers a host still holds.
    for (size_t i = 0; i < busses_.size(); ++i) {
        if (busses_[i] == nullptr)
            continue;
        retiredBusses_.push_back(busses_[i]);
        for (Entry &e : devices_[i])
            retiredDevices_.push_back(e);
        ++changes;
    }
    busses_ = std::move(busses);
    devices_ = std::move(devices);
    Relink();
    return changes;
}

// Rebuilds each live bus's list in the order of specs; specs naming a bus that is not listed are
// ignored. A device is reused only when its name and descriptors both match. A changed vendor, for
// example, gives a new object and retires the old one, counting 2.
int Bus::FindDevices(const std::vector<BusDeviceSpec> &specs)
{
    int changes = 0;
    for (size_t i = 0; i < busses_.size(); ++i) {
        std::vector<Entry> &old = devices_[i];
        std::vector<Entry> now;
        for (const BusDeviceSpec &spec : specs) {
            if (spec.bus != busses_[i]->dirname)
                continue;
            auto it = std::find_if(old.begin(), old.end(), [&](const Entry &e) {
                return e.dev != nullptr && e.spec.device == spec.device && e.spec.SameDescriptors(spec);
            });
            if (it != old.end()) {
                now.push_back(*it);
                // Marks the old entry as taken. A second spec with the same device name then gets
                // a new object instead of sharing this one.
                it->dev = nullptr;
            } else {
                now.push_back(Entry{MakeDevice(spec, busses_[i]), spec});
                ++changes;
            }
        }
        for (Entry &e : old) {
            if (e.dev == nullptr)
                continue;
            // Unlinks the retired device from its neighbours so it no longer points into the live
            // list.
            e.dev->next = e.dev->prev = nullptr;
            retiredDevices_.push_back(e);
            ++changes;
        }
        old = std::move(now);
    }
    Relink();
    return changes;
}

// Searches live lists first, then retired ones. The names come from the spec recorded when the
// object was made.
bool Bus::Identify(const struct usb_device *dev, std::string &bus, std::string &device) const
{
    for (size_t i = 0; i < busses_.size(); ++i) {
        for (const Entry &e : devices_[i]) {
            if (e.dev == dev) {
                bus = e.spec.bus;
                device = e.spec.device;
                return true;
            }
        }
    }
    for (const Entry &e : retiredDevices_) {
        if (e.dev == dev) {
            bus = e.spec.bus;
            device = e.spec.device;
            return true;
        }
    }
    return false;
}

// Unlike Identify, a retired device gives false here.
bool Bus::IsListed(const struct usb_device *dev) const
{
    for (const std::vector<Entry> &list : devices_) {
        for (const Entry &e : list) {
            if (e.dev == dev)
                return true;
        }
    }
    return false;
}

bool Bus::Owns(const struct usb_device *dev) const
{
    std::string b, d;
    return Identify(dev, b, d);
}

bool Bus::Owns(const struct usb_bus *bus) const
{
    return std::find(busses_.begin(), busses_.end(), bus) != busses_.end() ||
           std::find(retiredBusses_.begin(), retiredBusses_.end(), bus) != retiredBusses_.end();
}

// 18 bytes, in the field order of the standard USB device descriptor.
std::vector<uint8_t> Bus::DeviceDescriptorBytes(const struct usb_device *dev)
{
    const struct usb_device_descriptor &d = dev->descriptor;
    std::vector<uint8_t> b;
    b.push_back(d.bLength);
    b.push_back(d.bDescriptorType);
    Put16(b, d.bcdUSB);
    b.push_back(d.bDeviceClass);
    b.push_back(d.bDeviceSubClass);
    b.push_back(d.bDeviceProtocol);
    b.push_back(d.bMaxPacketSize0);
    Put16(b, d.idVendor);
    Put16(b, d.idProduct);
    Put16(b, d.bcdDevice);
    b.push_back(d.iManufacturer);
    b.push_back(d.iProduct);
    b.push_back(d.iSerialNumber);
    b.push_back(d.bNumConfigurations);
    return b;
}

// Reads only the first configuration, interface and alternate setting. For objects made by
// MakeDevice, the length equals wTotalLength.
std::vector<uint8_t> Bus::ConfigDescriptorBytes(const struct usb_device *dev)
{
    const struct usb_config_descriptor &c = dev->config[0];
    std::vector<uint8_t> b;
    b.push_back(c.bLength);
    b.push_back(c.bDescriptorType);
    Put16(b, c.wTotalLength);
    b.push_back(c.bNumInterfaces);
    b.push_back(c.bConfigurationValue);
    b.push_back(c.iConfiguration);
    b.push_back(c.bmAttributes);
    b.push_back(c.MaxPower);
    const struct usb_interface_descriptor &a = c.interface[0].altsetting[0];
    b.push_back(a.bLength);
    b.push_back(a.bDescriptorType);
    b.push_back(a.bInterfaceNumber);
    b.push_back(a.bAlternateSetting);
    b.push_back(a.bNumEndpoints);
    b.push_back(a.bInterfaceClass);
    b.push_back(a.bInterfaceSubClass);
    b.push_back(a.bInterfaceProtocol);
    b.push_back(a.iInterface);
    // bNumEndpoints drives this loop, so it must match the length of the endpoint array, as
    // MakeDevice sets it.
    for (int i = 0; i < a.bNumEndpoints; ++i) {
        const struct usb_endpoint_descriptor &e = a.endpoint[i];
        b.push_back(e.bLength);
        b.push_back(e.bDescriptorType);
        b.push_back(e.bEndpointAddress);
        b.push_back(e.bmAttributes);
        Put16(b, e.wMaxPacketSize);
        b.push_back(e.bInterval);
    }
    return b;
}

}  // namespace vscan
