// The libusb 0.1 interface the hosts call: bus search, open and close,
// configuration and interface claims, the control, bulk and interrupt
// transfers, string and descriptor reads. Results follow libusb 0.1: a
// byte count or 0, else a negative errno value with errno set.
#include "Hub.h"
#include "LibUsbError.h"

#include <usb.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace {

using vscan::Fail;
using vscan::Hub;
using Lock = std::unique_lock<std::mutex>;

// Together with request 4, value 0, index 0 and exactly kCommandSize bytes, this is the only
// control transfer usb_control_msg passes to the wire as a command.
constexpr int kCommandRequestType = USB_TYPE_VENDOR | USB_RECIP_DEVICE | USB_ENDPOINT_OUT;  // 0x40
constexpr int kCommandRequest = 4;
constexpr uint16_t kLanguageEnglishUs = 0x0409;

// Runs a call with the hub locked; an allocation failure inside becomes
// -ENOMEM, any other exception -EIO (no exception leaves the library).
template <typename Body>
int Guarded(const char *what, Body body)
{
    // The body's own return value, a count or a negative error, passes through unchanged.
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return Fail(ENOMEM, "%s", what);
    } catch (...) {
        return Fail(EIO, "%s", what);
    }
}

// The scanner behind an open handle; null with err set when the handle is
// unknown (EINVAL) or its scanner has left the bus (ENODEV).
Hub::Slot *SlotOf(Hub &hub, usb_dev_handle *h, int &err)
{
    // A handle counts as open only while it is in the hub's set, so a closed or never-opened
    // pointer is refused without being read.
    if (h == nullptr || hub.handles().count(h) == 0) {
        err = EINVAL;
        return nullptr;
    }
    // The handle keeps only its bus and file names, so after a profile reload it finds the new
    // scanner at the same key, or ENODEV when that key is gone.
    Hub::Slot *slot = hub.SlotFor(h->bus, h->file);
    if (slot == nullptr)
        err = ENODEV;
    return slot;
}

// Runs body(hub, slot, lock) for the scanner behind an open handle, with
// the hub locked; a bad handle or a scanner gone fails with what.
template <typename Body>
int OnScanner(usb_dev_handle *h, const char *what, Body body)
{
    Hub &hub = Hub::Instance();
    return Guarded(what, [&] {
        // The lock is taken inside Guarded, so an exception unwinds it, and it is handed to body
        // so that a waiting read can release it.
        auto lock = hub.Lock();
        int err = 0;
        Hub::Slot *slot = SlotOf(hub, h, err);
        if (slot == nullptr)
            return Fail(err, "%s", what);
        return body(hub, *slot, lock);
    });
}

std::string StringOf(const vscan::ScannerProfile &p, int index)
{
    switch (index) {
    case vscan::kStringManufacturer:
        return p.manufacturer;
    case vscan::kStringProduct:
        return p.productName;
    case vscan::kStringSerial:
        return p.serial;
    default:
        return {};
    }
}

// A string descriptor as the device sends it: length, type 3, UTF-16LE
// (index 0: the one language the device speaks).
bool StringDescriptor(const vscan::ScannerProfile &p, int index, std::vector<uint8_t> &d)
{
    d.clear();
    // Index 0 is the language list: length 4, type, then the language id low byte first.
    if (index == 0) {
        d = {4, USB_DT_STRING, static_cast<uint8_t>(kLanguageEnglishUs & 0xFF), static_cast<uint8_t>(kLanguageEnglishUs >> 8)};
        return true;
    }
    if (index < vscan::kStringManufacturer || index > vscan::kStringSerial)
        return false;
    // Capped at 126 characters so that the length byte, 2 + 2 * size, stays within 254. "ABC"
    // gives 8, 3, 'A', 0, 'B', 0, 'C', 0, each byte of the text widened on its own.
    const std::string s = StringOf(p, index).substr(0, 126);
    d.push_back(static_cast<uint8_t>(2 + 2 * s.size()));
    d.push_back(USB_DT_STRING);
    for (char c : s) {
        d.push_back(static_cast<uint8_t>(c));
        d.push_back(0);
    }
    return true;
}

int CopyOut(const std::vector<uint8_t> &from, void *to, int size)
{
    // Copies at most size bytes; a longer descriptor is cut short and the count copied is
    // returned.
    const int n = std::min(size, static_cast<int>(from.size()));
    if (n > 0)
        std::memcpy(to, from.data(), static_cast<size_t>(n));
    return n;
}

// Checks that ep names an endpoint of the scanner with the transfer type.
bool HasEndpoint(const usb_dev_handle *h, int ep, int type)
{
    // Only configuration 0, interface 0, alternate setting 0 is searched; an address found with
    // another transfer type is refused as well.
    const struct usb_interface_descriptor &a = h->device->config[0].interface[0].altsetting[0];
    for (int i = 0; i < a.bNumEndpoints; ++i) {
        if (a.endpoint[i].bEndpointAddress == ep)
            return (a.endpoint[i].bmAttributes & USB_ENDPOINT_TYPE_MASK) == type;
    }
    return false;
}

// True when another open handle of the same device has claimed the
// interface (any interface when it is -1): usbfs then answers -EBUSY.
bool ClaimedByAnother(Hub &hub, const usb_dev_handle *h, int interface)
{
    for (const usb_dev_handle *other : hub.handles()) {
        // Handles count as the same device by matching bus and file names; the calling handle
        // itself never counts, so claiming twice on one handle succeeds.
        if (other != h && other->bus == h->bus && other->file == h->file && other->claimedInterface >= 0 &&
            (interface < 0 || other->claimedInterface == interface))
            return true;
    }
    return false;
}

void NoteUnclaimed(Hub &hub, const usb_dev_handle *h, const char *what)
{
    // Only the transcript records this; the transfer still goes ahead.
    if (h->claimedInterface < 0)
        hub.transcript().Error(h->bus + ":" + h->file, std::string(what) + " on an unclaimed interface");
}

}  // namespace

#pragma GCC visibility push(default)

// libusb 0.1's global bus list head, handed out by usb_get_busses under the hub lock.
struct usb_bus *usb_busses = nullptr;

extern "C" {

void usb_init(void)
{
    // Creates the hub on the first call, which reads the start-up profile.
    Hub::Instance();
}

void usb_set_debug(int level)
{
    Hub &hub = Hub::Instance();
    auto lock = hub.Lock();
    usb_debug = level;
}

int usb_find_busses(void)
{
    Hub &hub = Hub::Instance();
    return Guarded("usb_find_busses", [&] {
        auto lock = hub.Lock();
        return hub.FindBusses();
    });
}

int usb_find_devices(void)
{
    Hub &hub = Hub::Instance();
    return Guarded("usb_find_devices", [&] {
        auto lock = hub.Lock();
        return hub.FindDevices();
    });
}

struct usb_bus *usb_get_busses(void)
{
    Hub &hub = Hub::Instance();
    auto lock = hub.Lock();
    return usb_busses;
}

usb_dev_handle *usb_open(struct usb_device *dev)
{
    Hub &hub = Hub::Instance();
    usb_dev_handle *result = nullptr;
    Guarded("usb_open", [&] {
        auto lock = hub.Lock();
        std::string bus, file;
        // A device the bus cannot identify is EINVAL; one identified but no longer configured or
        // listed is ENODEV.
        if (dev == nullptr || !hub.bus().Identify(dev, bus, file))
            return Fail(EINVAL, "usb_open: unknown device");
        Hub::Slot *slot = hub.SlotFor(bus, file);
        if (slot == nullptr || !hub.bus().IsListed(dev))
            return Fail(ENODEV, "usb_open: device %s:%s is gone", bus.c_str(), file.c_str());
        // A nonzero failOpen in the profile is used directly as the errno of the failure.
        if (slot->scanner->profile().failOpen != 0)
            return Fail(slot->scanner->profile().failOpen, "usb_open: cannot open device %s:%s", bus.c_str(), file.c_str());
        // The handle is only valid once it is in the hub's set; every later call checks that set.
        auto *h = new usb_dev_handle;
        h->device = dev;
        h->bus = bus;
        h->file = file;
        hub.handles().insert(h);
        result = h;
        return 0;
    });
    // result stays null on every failure path, because Guarded's return value is not used here.
    return result;
}

int usb_close(usb_dev_handle *dev)
{
    Hub &hub = Hub::Instance();
    return Guarded("usb_close", [&] {
        auto lock = hub.Lock();
        // The set entry is removed before the delete, so a second close of the same pointer is
        // EINVAL and the pointer is not freed twice.
        if (dev == nullptr || hub.handles().erase(dev) == 0)
            return Fail(EINVAL, "usb_close: unknown handle");
        delete dev;
        return 0;
    });
}

struct usb_device *usb_device(usb_dev_handle *dev)
{
    Hub &hub = Hub::Instance();
    auto lock = hub.Lock();
    // Unknown handles give null instead of being read.
    return dev != nullptr && hub.handles().count(dev) != 0 ? dev->device : nullptr;
}

int usb_set_configuration(usb_dev_handle *dev, int configuration)
{
    return OnScanner(dev, "usb_set_configuration", [&](Hub &hub, Hub::Slot &slot, Lock &) {
        // The order of checks decides the errno: the profile's fault first, then EBUSY while
        // another handle holds any interface, then EINVAL for any value but kConfigurationValue.
        if (slot.scanner->profile().failSetConfiguration != 0)
            return Fail(slot.scanner->profile().failSetConfiguration, "could not set config %d", configuration);
        if (ClaimedByAnother(hub, dev, -1))
            return Fail(EBUSY, "could not set config %d", configuration);
        if (configuration != vscan::kConfigurationValue)
            return Fail(EINVAL, "could not set config %d", configuration);
        dev->configuration = configuration;
        return 0;
    });
}

int usb_claim_interface(usb_dev_handle *dev, int interface)
{
    return OnScanner(dev, "usb_claim_interface", [&](Hub &hub, Hub::Slot &slot, Lock &) {
        if (slot.scanner->profile().failClaimInterface != 0)
            return Fail(slot.scanner->profile().failClaimInterface, "could not claim interface %d", interface);
        // Only interface 0 exists, so any other number is EINVAL even when it is free.
        if (interface != 0)
            return Fail(EINVAL, "could not claim interface %d", interface);
        if (ClaimedByAnother(hub, dev, interface))
            return Fail(EBUSY, "could not claim interface %d", interface);
        dev->claimedInterface = interface;
        return 0;
    });
}

int usb_release_interface(usb_dev_handle *dev, int interface)
{
    Hub &hub = Hub::Instance();
    return Guarded("usb_release_interface", [&] {
        auto lock = hub.Lock();
        int err = 0;
        // Not run through OnScanner: a handle whose scanner has left the bus (ENODEV) can still
        // release, and only an unknown handle fails.
        if (SlotOf(hub, dev, err) == nullptr && err == EINVAL)
            return Fail(err, "could not release interface %d", interface);
        // Releasing an interface this handle did not claim is EINVAL; success marks it unclaimed
        // with -1.
        if (dev->claimedInterface != interface)
            return Fail(EINVAL, "could not release interface %d", interface);
        dev->claimedInterface = -1;
        return 0;
    });
}

int usb_set_altinterface(usb_dev_handle *dev, int alternate)
{
    return OnScanner(dev, "usb_set_altinterface", [&](Hub &, Hub::Slot &, Lock &) {
        // Only alternate setting 0 is accepted.
        if (alternate != 0)
            return Fail(EINVAL, "could not set alt intf %d", alternate);
        dev->altSetting = alternate;
        return 0;
    });
}

int usb_control_msg(usb_dev_handle *dev, int requesttype, int request, int value, int index, char *bytes, int size,
                    int timeout)
{
    (void)timeout;  // a command is taken at once
    return OnScanner(dev, "error sending control message", [&](Hub &hub, Hub::Slot &slot, Lock &) {
        // Anything else is recorded in the transcript and refused with EPIPE, as a stalled control
        // endpoint would be.
        if (requesttype != kCommandRequestType || request != kCommandRequest || value != 0 || index != 0 ||
            size != static_cast<int>(vscan::kCommandSize) || bytes == nullptr) {
            char what[160];
            std::snprintf(what, sizeof what,
                          "control transfer (type 0x%02X, request %d, value %d, index %d, %d bytes) is not a command",
                          static_cast<unsigned>(requesttype) & 0xFF, request, value, index, size);
            hub.transcript().Error(slot.key, what);
            return Fail(EPIPE, "error sending control message");
        }
        const int n = slot.wire->Command(reinterpret_cast<const uint8_t *>(bytes));
        // A command can make data ready, so reads waiting on changed are woken.
        hub.changed().notify_all();
        return n;
    });
}

int usb_bulk_write(usb_dev_handle *dev, int ep, const char *bytes, int size, int timeout)
{
    (void)timeout;  // the scanner takes data-out bytes at once
    return OnScanner(dev, "usb_bulk_write", [&](Hub &hub, Hub::Slot &slot, Lock &) {
        // The direction bit is cleared, so 0x82 is checked as 0x02, and the descriptor must list
        // that as a bulk endpoint.
        ep &= ~USB_ENDPOINT_IN;
        if (!HasEndpoint(dev, ep, USB_ENDPOINT_TYPE_BULK))
            return Fail(ENOENT, "error writing to bulk endpoint %d", ep);
        // A null buffer is allowed only with size 0.
        if (size < 0 || (bytes == nullptr && size > 0))
            return Fail(EINVAL, "error writing to bulk endpoint %d", ep);
        NoteUnclaimed(hub, dev, "bulk write");
        const int n = slot.wire->BulkWrite(reinterpret_cast<const uint8_t *>(bytes), size);
        hub.changed().notify_all();
        // A negative result from the wire, -e, is reported as errno e; otherwise the count written
        // is returned.
        return n < 0 ? Fail(-n, "error writing to bulk endpoint %d", ep) : n;
    });
}

int usb_bulk_read(usb_dev_handle *dev, int ep, char *bytes, int size, int timeout)
{
    return OnScanner(dev, "usb_bulk_read", [&](Hub &hub, Hub::Slot &slot, Lock &lock) {
        // The direction bit is set, so 2 is checked as 0x82.
        ep |= USB_ENDPOINT_IN;
        if (!HasEndpoint(dev, ep, USB_ENDPOINT_TYPE_BULK))
            return Fail(ENOENT, "error reading from bulk endpoint 0x%x", static_cast<unsigned>(ep));
        if (size <= 0 || bytes == nullptr)
            return Fail(EINVAL, "error reading from bulk endpoint 0x%x", static_cast<unsigned>(ep));
        NoteUnclaimed(hub, dev, "bulk read");
        // The wire may wait with the lock released; it stays alive (the hub
        // retires replaced wires instead of destroying them).
        vscan::Wire *wire = slot.wire.get();
        // The timeout and the hub lock go to the wire, which may wait on changed until data, a
        // reset or the timeout arrives.
        const int n = wire->BulkRead(reinterpret_cast<uint8_t *>(bytes), size, timeout, hub.wireSettings(), lock,
                                     hub.changed());
        hub.changed().notify_all();
        // Wakes other waiters, since a read can change what they are waiting for.
        return n < 0 ? Fail(-n, "error reading from bulk endpoint 0x%x", static_cast<unsigned>(ep)) : n;
    });
}

int usb_interrupt_write(usb_dev_handle *dev, int ep, const char *bytes, int size, int timeout)
{
    (void)bytes;
    (void)size;
    (void)timeout;
    return OnScanner(dev, "usb_interrupt_write", [&](Hub &, Hub::Slot &, Lock &) {
        // The scanner has no interrupt-out endpoint.
        return Fail(ENOENT, "error writing to interrupt endpoint %d", ep);
    });
}

int usb_interrupt_read(usb_dev_handle *dev, int ep, char *bytes, int size, int timeout)
{
    return OnScanner(dev, "usb_interrupt_read", [&](Hub &hub, Hub::Slot &slot, Lock &lock) {
        ep |= USB_ENDPOINT_IN;
        if (!HasEndpoint(dev, ep, USB_ENDPOINT_TYPE_INTERRUPT))
            return Fail(ENOENT, "error reading from interrupt endpoint 0x%x", static_cast<unsigned>(ep));
        if (size <= 0 || bytes == nullptr)
            return Fail(EINVAL, "error reading from interrupt endpoint 0x%x", static_cast<unsigned>(ep));
        vscan::Wire *wire = slot.wire.get();
        // bytes is never passed on, so an interrupt read here delivers no data.
        const int n = wire->InterruptRead(timeout, hub.wireSettings(), lock, hub.changed());
        // The wire's result is always reported as a failure, a negative -e becoming errno e.
        return Fail(-n, "error reading from interrupt endpoint 0x%x", static_cast<unsigned>(ep));
    });
}

int usb_get_string(usb_dev_handle *dev, int index, int langid, char *buf, size_t buflen)
{
    (void)langid;  // the scanner has one language
    return OnScanner(dev, "error sending control message", [&](Hub &, Hub::Slot &slot, Lock &) {
        std::vector<uint8_t> d;
        if (!StringDescriptor(slot.scanner->profile(), index, d))
            return Fail(EPIPE, "error sending control message");
        // At most 255 bytes, and never more than buflen, are copied; the return value is the count
        // copied.
        return CopyOut(d, buf, static_cast<int>(std::min<size_t>(buflen, 255)));
    });
}

int usb_get_string_simple(usb_dev_handle *dev, int index, char *buf, size_t buflen)
{
    return OnScanner(dev, "error sending control message", [&](Hub &, Hub::Slot &slot, Lock &) {
        if (buf == nullptr || buflen == 0)
            return Fail(EINVAL, "usb_get_string_simple: no buffer");
        std::vector<uint8_t> d;
        // Index 0 is refused because the language list is not text.
        if (index == 0 || !StringDescriptor(slot.scanner->profile(), index, d))
            return Fail(EPIPE, "error sending control message");
        // The descriptor's UTF-16 as ASCII, '?' for anything else.
        size_t n = 0;
        // Reads the UTF-16 units after the two header bytes and stops one byte early to leave room
        // for the NUL. With buflen 3, "ABC" comes back as "AB" and 2.
        for (size_t i = 2; i + 1 < d.size() && n + 1 < buflen; i += 2)
            buf[n++] = (d[i + 1] == 0 && d[i] < 0x80) ? static_cast<char>(d[i]) : '?';
        buf[n] = '\0';
        return static_cast<int>(n);
    });
}

int usb_get_descriptor_by_endpoint(usb_dev_handle *udev, int ep, unsigned char type, unsigned char index, void *buf,
                                   int size)
{
    return OnScanner(udev, "error sending control message", [&](Hub &, Hub::Slot &slot, Lock &) {
        if (ep != 0 || buf == nullptr || size < 0)
            return Fail(EINVAL, "error sending control message");
        std::vector<uint8_t> d;
        // Only index 0 of the device and configuration descriptors exists; string descriptors come
        // from StringDescriptor, and every other request is EPIPE.
        if (type == USB_DT_DEVICE && index == 0)
            d = vscan::Bus::DeviceDescriptorBytes(udev->device);
        else if (type == USB_DT_CONFIG && index == 0)
            d = vscan::Bus::ConfigDescriptorBytes(udev->device);
        else if (type != USB_DT_STRING || !StringDescriptor(slot.scanner->profile(), index, d))
            return Fail(EPIPE, "error sending control message");
        // The reply is cut to size bytes.
        return CopyOut(d, buf, size);
    });
}

int usb_get_descriptor(usb_dev_handle *udev, unsigned char type, unsigned char index, void *buf, int size)
{
    // Always asks on endpoint 0.
    return usb_get_descriptor_by_endpoint(udev, 0, type, index, buf, size);
}

int usb_resetep(usb_dev_handle *dev, unsigned int ep)
{
    (void)ep;
    return OnScanner(dev, "usb_resetep", [&](Hub &, Hub::Slot &, Lock &) {
        // Accepted as a no-op once the handle checks pass.
        return 0;
    });
}

int usb_clear_halt(usb_dev_handle *dev, unsigned int ep)
{
    (void)ep;
    return OnScanner(dev, "usb_clear_halt", [&](Hub &, Hub::Slot &, Lock &) {
        // Accepted as a no-op once the handle checks pass.
        return 0;
    });
}

int usb_reset(usb_dev_handle *dev)
{
    return OnScanner(dev, "could not reset", [&](Hub &hub, Hub::Slot &slot, Lock &) {
        // Resets the scanner's wire and wakes any read waiting on changed.
        slot.wire->Reset("usb_reset");
        hub.changed().notify_all();
        return 0;
    });
}

int usb_get_driver_np(usb_dev_handle *dev, int interface, char *name, unsigned int namelen)
{
    (void)name;
    (void)namelen;
    return OnScanner(dev, "could not get bound driver", [&](Hub &, Hub::Slot &, Lock &) {
        // No kernel driver is bound to the scanner's interface.
        return Fail(ENODATA, "could not get bound driver for interface %d", interface);
    });
}

int usb_detach_kernel_driver_np(usb_dev_handle *dev, int interface)
{
    return OnScanner(dev, "could not detach kernel driver", [&](Hub &, Hub::Slot &, Lock &) {
        // ENODATA, as for usb_get_driver_np, for any interface.
        return Fail(ENODATA, "could not detach kernel driver from interface %d", interface);
    });
}

char *usb_strerror(void)
{
    Hub &hub = Hub::Instance();
    auto lock = hub.Lock();
    // usb_error_type 0 means no failure has been recorded; otherwise the last message in
    // usb_error_str is returned, read under the hub lock.
    if (usb_error_type == 0)
        return const_cast<char *>("No error");
    return usb_error_str;
}

}  // extern "C"

#pragma GCC visibility pop
