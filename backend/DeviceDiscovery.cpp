// sane_get_devices: walk the USB bus and keep every device that the device
// list file names, each named "libusb:<bus folder>:<device file>".
#include "DeviceDiscovery.h"

#include "BackendDebug.h"
#include "HandleCall.h"
#include "Status.h"
#include "mardosk_qtxseries.h"

#include <usb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The USB ids of each list entry, beside the list.
struct UsbIds {
    uint16_t vid;
    uint16_t pid;
};
// Runs parallel to g_pDeviceList, with the ids of entry i at index i; it has no NULL end, so
// g_NumOfDevices alone gives its length.
UsbIds *g_DeviceIds = nullptr;

// Accepts null, and an entry whose strings are only partly set, because free ignores null;
// NewDeviceEntry relies on that after a failed strdup.
void FreeDeviceEntry(SANE_Device *entry)
{
    if (entry == nullptr)
        return;
    std::free(const_cast<char *>(entry->name));
    std::free(const_cast<char *>(entry->vendor));
    std::free(const_cast<char *>(entry->model));
    std::free(const_cast<char *>(entry->type));
    std::free(entry);
}

SANE_Device *NewDeviceEntry(const char *name, const char *vendor, const char *model, const char *type)
{
    // calloc zeroes every field, so a string that is never set stays null for FreeDeviceEntry.
    SANE_Device *entry = static_cast<SANE_Device *>(std::calloc(1, sizeof(SANE_Device)));
    if (entry == nullptr)
        return nullptr;
    entry->name = strdup(name);
    entry->vendor = strdup(vendor);
    entry->model = strdup(model);
    entry->type = strdup(type);
    if (entry->name == nullptr || entry->vendor == nullptr || entry->model == nullptr || entry->type == nullptr) {
        FreeDeviceEntry(entry);
        return nullptr;
    }
    return entry;
}

// Appends an entry, keeping the array NULL-ended. False when it cannot grow.
bool AppendDeviceEntry(SANE_Device *entry, UsbIds ids)
{
    // The ids array grows first, so a failure of the second realloc leaves it one slot larger than
    // needed, while the count still covers only stored entries. With 2 devices, the ids grow to 3
    // slots and the list to 4 pointers: 3 entries plus the NULL end.
    void *grownIds = std::realloc(g_DeviceIds, (g_NumOfDevices + 1) * sizeof(UsbIds));
    if (grownIds == nullptr)
        return false;
    g_DeviceIds = static_cast<UsbIds *>(grownIds);
    void *grown = std::realloc(g_pDeviceList, (g_NumOfDevices + 2) * sizeof(SANE_Device *));
    if (grown == nullptr)
        return false;
    PassCallEdge(CallEdge::kInListBuild);
    g_pDeviceList = static_cast<SANE_Device **>(grown);
    // The entry is stored and the NULL end moved before the count goes up, so the count never
    // covers a slot that is not filled yet.
    g_DeviceIds[g_NumOfDevices] = ids;
    g_pDeviceList[g_NumOfDevices] = entry;
    g_pDeviceList[g_NumOfDevices + 1] = nullptr;
    ++g_NumOfDevices;
    return true;
}

}  // namespace

// Frees the ids even when the list pointer is null, and resets the count, so a second call, or a
// call with no list, does nothing harmful.
void FreeDeviceList()
{
    if (g_pDeviceList != nullptr) {
        for (uint32_t i = 0; i < g_NumOfDevices; ++i)
            FreeDeviceEntry(g_pDeviceList[i]);
        std::free(g_pDeviceList);
    }
    std::free(g_DeviceIds);
    g_DeviceIds = nullptr;
    g_pDeviceList = nullptr;
    g_NumOfDevices = 0;
}

// index counts from 0 in list order, the same order sane_get_devices hands out.
bool GetDeviceListIds(uint32_t index, uint16_t *vid, uint16_t *pid)
{
    if (index >= g_NumOfDevices || g_DeviceIds == nullptr)
        return false;
    *vid = g_DeviceIds[index].vid;
    *pid = g_DeviceIds[index].pid;
    return true;
}

SANE_Status BuildDeviceList(struct usb_bus *busses)
{
    // A list is valid only until the next call: free the old one whole.
    FreeDeviceList();
    // Starting with a single null pointer lets a bus with no listed devices still give an empty,
    // NULL-ended list rather than null.
    g_pDeviceList = static_cast<SANE_Device **>(std::calloc(1, sizeof(SANE_Device *)));
    if (g_pDeviceList == nullptr)
        return SANE_STATUS_NO_MEM;

    for (struct usb_bus *bus = busses; bus != nullptr; bus = bus->next) {
        for (struct usb_device *dev = bus->devices; dev != nullptr; dev = dev->next) {
            char model[kDiscoveryTextSize] = {};
            char type[kDiscoveryTextSize] = {};
            // The device list file is opened and read again for every USB device, and devices it
            // does not name are skipped.
            if (GetConnectedScannerName(model, type, dev->descriptor.idVendor, dev->descriptor.idProduct) == 0)
                continue;

            char name[kDiscoveryTextSize];
            // Bus folder "001" and device file "004" give "libusb:001:004". snprintf returns the
            // length the whole name needs, so a value of 128 or more means the name was cut.
            int length = std::snprintf(name, sizeof name, "libusb:%s:%s", bus->dirname, dev->filename);
            if (length < 0 || static_cast<size_t>(length) >= sizeof name) {
                // A cut name could name another device; leave this one out.
                DBG(1, "sane_get_devices: device name too long, skipped\n");
                continue;
            }
            char vendor[kDiscoveryTextSize];
            // The vendor name comes from usb.ids, or "Unknown", and it fills the buffer whatever
            // happens, so the entry never gets an unset string.
            GetVendorName(vendor, sizeof vendor, dev->descriptor.idVendor);

            SANE_Device *entry = NewDeviceEntry(name, vendor, model, type);
            // On any allocation failure the whole list is dropped, so callers never see part of a
            // list. The entry that could not be appended is freed here because the list does not
            // own it yet.
            if (entry == nullptr || !AppendDeviceEntry(entry, {dev->descriptor.idVendor, dev->descriptor.idProduct})) {
                FreeDeviceEntry(entry);
                FreeDeviceList();
                return SANE_STATUS_NO_MEM;
            }
        }
    }
    return SANE_STATUS_GOOD;
}

SANE_Status RefreshDeviceList()
{
    // Rescans the busses and devices before each walk, so that a device plugged in since the last
    // call is found.
    usb_init();
    usb_find_busses();
    usb_find_devices();
    return BuildDeviceList(usb_get_busses());
}

SANE_Status BackendGetDevices(const SANE_Device ***device_list, SANE_Bool /*local_only*/)
{
    // Counts as a call under way for its whole run, so a sane_exit on another thread waits for it
    // before freeing the list.
    HandleCall call;
    DBG(DBG_ENTRY, "=>sane_get_devices()\n");
    SANE_Status status = SANE_STATUS_INVAL;  // the backend has ended: no list
    const SANE_Device **list = nullptr;
    // Checked only after the call has counted itself, so that either this call sees the end or
    // sane_exit waits for it.
    if (!BackendEnded()) {
        status = RefreshDeviceList();
        list = const_cast<const SANE_Device **>(g_pDeviceList);
    }
    // A signal handler's sane_exit meanwhile frees the list as the call
    // ends: nothing is handed out.
    if (call.End().exited) {
        status = SANE_STATUS_CANCELLED;
        list = nullptr;
    }
    // A null device_list is allowed; the status still tells how the build went.
    if (device_list != nullptr)
        *device_list = list;
    DBG(DBG_ENTRY, "<=sane_get_devices(), status = %s\n", get_error_string(status));
    return status;
}
