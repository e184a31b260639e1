// The rest of what libusb 0.1 exports: its operating-system layer, the
// descriptor parsers and the free functions. No host of this system calls
// them; they answer as the real library would on a bus that holds only the
// stand-in's scanners, and they never free the objects of the stand-in's
// own bus list.
#include "Hub.h"
#include "LibUsbError.h"

#include <usb.h>

#include <cstdlib>
#include <cstring>

namespace {

using vscan::Hub;

// Frees an array of count configurations as usb_parse_configuration builds them: each alternate
// setting's endpoint and extra buffers, then each interface's altsetting array, then the
// configuration's interface and extra, and last the array itself. A null interface or altsetting
// pointer skips that level, and a null config does nothing.
void FreeConfiguration(struct usb_config_descriptor *config, int count)
{
    if (config == nullptr)
        return;
    for (int c = 0; c < count; ++c) {
        struct usb_config_descriptor &cfg = config[c];
        for (int i = 0; cfg.interface != nullptr && i < cfg.bNumInterfaces; ++i) {
            struct usb_interface &itf = cfg.interface[i];
            for (int a = 0; itf.altsetting != nullptr && a < itf.num_altsetting; ++a) {
                std::free(itf.altsetting[a].endpoint);
                std::free(itf.altsetting[a].extra);
            }
            std::free(itf.altsetting);
        }
        std::free(cfg.interface);
        std::free(cfg.extra);
    }
    std::free(config);
}

// Builds a doubly linked list of calloc'd buses, one per name in order, with dirname copied from
// the name and location read from its decimal digits ("001" gives 1). An empty names gives null. A
// failed allocation stops the list at the buses made so far. The caller owns every node.
struct usb_bus *NewBusList(const std::vector<std::string> &names)
{
    struct usb_bus *head = nullptr;
    struct usb_bus *tail = nullptr;
    for (const std::string &name : names) {
        auto *b = static_cast<struct usb_bus *>(std::calloc(1, sizeof(struct usb_bus)));
        if (b == nullptr)
            break;
        std::strncpy(b->dirname, name.c_str(), LIBUSB_PATH_MAX);
        b->location = static_cast<uint32_t>(std::strtoul(name.c_str(), nullptr, 10));
        b->prev = tail;
        (tail != nullptr ? tail->next : head) = b;
        tail = b;
    }
    return head;
}

// Reads a little-endian 16-bit value: bytes 0x34, 0x12 give 0x1234.
uint16_t Le16(const unsigned char *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

#pragma GCC visibility push(default)

extern "C" {

void usb_os_init(void)
{
    // Only makes sure the hub exists; no bus is searched here.
    Hub::Instance();
}

int usb_os_find_busses(struct usb_bus **busses)
{
    if (busses == nullptr)
        return -EINVAL;
    Hub &hub = Hub::Instance();
    auto lock = hub.Lock();
    // Bus "001" always comes first, and each bus named by a profile scanner is added once, in
    // profile order. Two scanners on "002" give "001", "002". The names are compared as text, so
    // "2" and "002" count as different buses.
    std::vector<std::string> names{"001"};
    for (const vscan::ScannerProfile &s : hub.profile().scanners) {
        bool known = false;
        for (const std::string &n : names)
            known = known || n == s.bus;
        if (!known)
            names.push_back(s.bus);
    }
    *busses = NewBusList(names);
    return 0;
}

int usb_os_find_devices(struct usb_bus *bus, struct usb_device **devices)
{
    if (bus == nullptr || devices == nullptr)
        return -EINVAL;
    // The stand-in's device objects live in its own bus list; a separate
    // search finds no further devices.
    *devices = nullptr;
    return 0;
}

int usb_os_determine_children(struct usb_bus *bus)
{
    (void)bus;
    return 0;
}

int usb_os_open(usb_dev_handle *dev)
{
    // Opening and closing need no operating-system work; only a null handle fails.
    return dev != nullptr ? 0 : -EINVAL;
}

int usb_os_close(usb_dev_handle *dev)
{
    return dev != nullptr ? 0 : -EINVAL;
}

void usb_destroy_configuration(struct usb_device *dev)
{
    if (dev == nullptr)
        return;
    Hub &hub = Hub::Instance();
    auto lock = hub.Lock();
    // Devices in the hub's own bus list keep their configurations. Other devices have theirs
    // freed, with bNumConfigurations taken as the array's count.
    if (hub.bus().Owns(dev))
        return;
    FreeConfiguration(dev->config, dev->descriptor.bNumConfigurations);
    // Cleared so that a second call frees nothing again.
    dev->config = nullptr;
}

void usb_free_dev(struct usb_device *dev)
{
    if (dev == nullptr)
        return;
    Hub &hub = Hub::Instance();
    {
        // The lock is held only for the ownership test and released before
        // usb_destroy_configuration, which takes the lock itself.
        auto lock = hub.Lock();
        if (hub.bus().Owns(dev))
            return;
    }
    usb_destroy_configuration(dev);
    std::free(dev->children);
    std::free(dev);
}

void usb_free_bus(struct usb_bus *bus)
{
    if (bus == nullptr)
        return;
    Hub &hub = Hub::Instance();
    auto lock = hub.Lock();
    // A bus the hub's list owns is left alone. Any other bus is freed without its devices.
    if (!hub.bus().Owns(bus))
        std::free(bus);
}

void usb_fetch_and_parse_descriptors(usb_dev_handle *udev)
{
    // The stand-in's devices carry their descriptors from the bus search.
    (void)udev;
}

// Copies little-endian fields from source into dest by a description of
// 'b' (byte), 'w' (16 bits) and 'd' (32 bits), aligning each field in dest
// to its size; returns the number of source bytes used.
int usb_parse_descriptor(unsigned char *source, char *description, void *dest)
{
    if (source == nullptr || description == nullptr || dest == nullptr)
        return -EINVAL;
    unsigned char *sp = source;
    auto *base = static_cast<unsigned char *>(dest);
    size_t at = 0;
    // Characters other than b, w and d are passed over and neither read nor place a byte.
    for (const char *c = description; *c != '\0'; ++c) {
        if (*c == 'b') {
            base[at++] = *sp++;
        } else if (*c == 'w') {
            // Rounds the destination offset up to even. For "bwd", b lands at 0, w at 2 to 3 and d
            // at 4 to 7, and 7 source bytes are reported used.
            at = (at + 1) & ~size_t{1};
            const uint16_t w = Le16(sp);
            std::memcpy(base + at, &w, sizeof w);
            at += 2;
            sp += 2;
        } else if (*c == 'd') {
            at = (at + 3) & ~size_t{3};
            const uint32_t d = static_cast<uint32_t>(sp[0] | sp[1] << 8 | sp[2] << 16) | static_cast<uint32_t>(sp[3]) << 24;
            std::memcpy(base + at, &d, sizeof d);
            at += 4;
            sp += 4;
        }
    }
    return static_cast<int>(sp - source);
}

// Parses one raw configuration descriptor with its interface and endpoint
// descriptors (the buffer holds wTotalLength bytes); other descriptors are
// skipped. Returns the bytes parsed, or -1 for a malformed buffer.
int usb_parse_configuration(struct usb_config_descriptor *config, unsigned char *buffer)
{
    // The first descriptor must be a configuration descriptor at least the standard size long.
    if (config == nullptr || buffer == nullptr || buffer[0] < USB_DT_CONFIG_SIZE || buffer[1] != USB_DT_CONFIG)
        return -1;
    std::memset(config, 0, sizeof *config);
    config->bLength = buffer[0];
    config->bDescriptorType = buffer[1];
    config->wTotalLength = Le16(buffer + 2);
    config->bNumInterfaces = buffer[4];
    config->bConfigurationValue = buffer[5];
    config->iConfiguration = buffer[6];
    config->bmAttributes = buffer[7];
    config->MaxPower = buffer[8];
    const size_t total = config->wTotalLength;
    // wTotalLength bounds the walk; a total shorter than the header, or more interfaces than
    // USB_MAXINTERFACES, fails before anything is allocated.
    if (total < config->bLength || config->bNumInterfaces > USB_MAXINTERFACES)
        return -1;
    config->interface = static_cast<struct usb_interface *>(
        std::calloc(config->bNumInterfaces > 0 ? config->bNumInterfaces : 1, sizeof(struct usb_interface)));
    if (config->interface == nullptr)
        return -1;

    size_t at = config->bLength;
    struct usb_interface_descriptor *current = nullptr;
    int endpointsSeen = 0;
    // Steps from descriptor to descriptor by each one's own length. A length under 2, or one
    // running past total, ends the walk; what was parsed so far stays.
    while (at + 2 <= total) {
        const unsigned char length = buffer[at];
        const unsigned char type = buffer[at + 1];
        if (length < 2 || at + length > total)
            break;
        // Byte 2 of an interface descriptor picks its interface, and each occurrence adds one
        // alternate setting. A number at or beyond bNumInterfaces is skipped.
        if (type == USB_DT_INTERFACE && length >= USB_DT_INTERFACE_SIZE && buffer[at + 2] < config->bNumInterfaces) {
            struct usb_interface &itf = config->interface[buffer[at + 2]];
            void *grown = std::realloc(itf.altsetting, sizeof(struct usb_interface_descriptor) * static_cast<size_t>(itf.num_altsetting + 1));
            // When realloc fails, the old array stays in itf and parsing stops.
            if (grown == nullptr)
                break;
            itf.altsetting = static_cast<struct usb_interface_descriptor *>(grown);
            current = &itf.altsetting[itf.num_altsetting++];
            std::memset(current, 0, sizeof *current);
            std::memcpy(current, buffer + at, USB_DT_INTERFACE_SIZE);
            // Endpoint counting restarts, so the endpoint descriptors that follow fill this
            // setting's array.
            endpointsSeen = 0;
            // An endpoint count above USB_MAXENDPOINTS, or a failed allocation, leaves the setting
            // without endpoints, so the endpoint descriptors that follow are skipped.
            if (current->bNumEndpoints > USB_MAXENDPOINTS)
                current->bNumEndpoints = 0;
            if (current->bNumEndpoints > 0) {
                current->endpoint = static_cast<struct usb_endpoint_descriptor *>(
                    std::calloc(current->bNumEndpoints, sizeof(struct usb_endpoint_descriptor)));
                if (current->endpoint == nullptr)
                    current->bNumEndpoints = 0;
            }
        } else if (type == USB_DT_ENDPOINT && length >= USB_DT_ENDPOINT_SIZE && current != nullptr &&
                   endpointsSeen < current->bNumEndpoints) {
            // Only reached for endpoints after an interface and within its declared count; extra
            // endpoint descriptors are ignored.
            struct usb_endpoint_descriptor &ep = current->endpoint[endpointsSeen++];
            ep.bLength = buffer[at];
            ep.bDescriptorType = buffer[at + 1];
            ep.bEndpointAddress = buffer[at + 2];
            ep.bmAttributes = buffer[at + 3];
            ep.wMaxPacketSize = Le16(buffer + at + 4);
            ep.bInterval = buffer[at + 6];
            // Nine-byte endpoint descriptors also carry bRefresh and bSynchAddress; seven-byte
            // ones leave them zero from calloc.
            if (length >= 9) {
                ep.bRefresh = buffer[at + 7];
                ep.bSynchAddress = buffer[at + 8];
            }
        }
        at += length;
    }
    // Reports wTotalLength even when the walk stopped early.
    return static_cast<int>(total);
}

}  // extern "C"

#pragma GCC visibility pop
