// Device discovery: the USB walk of sane_get_devices, the device list file
// (model token, vendor id, product id, type) and the vendor names of
// usb.ids. Every text buffer here is kDiscoveryTextSize bytes.
#pragma once

#include <sane/sane.h>

#include <cstddef>
#include <cstdint>

struct usb_bus;

enum { kDiscoveryTextSize = 128 };

// Looks the id pair up in the device list file. Returns 1 with the model
// token and the type text (or "Scanner") filled when a line matches, else 0.
// Both outputs are kDiscoveryTextSize bytes, cleared by the caller.
int GetConnectedScannerName(char *model, char *type, unsigned vendorId, unsigned productId);

// The vendor name usb.ids gives for the id (the last matching line), or
// "Unknown"; cut to fit `size` bytes with its terminating NUL.
void GetVendorName(char *vendor, size_t size, unsigned vendorId);

// Replaces the device list by the devices of `busses` that the device list
// file names. GOOD or NO_MEM (no list then).
SANE_Status BuildDeviceList(struct usb_bus *busses);

// Walks the USB bus and rebuilds the device list from it.
SANE_Status RefreshDeviceList();

// The USB ids of device list entry `index`; false when there is none.
bool GetDeviceListIds(uint32_t index, uint16_t *vid, uint16_t *pid);

// Frees the device list and every entry.
void FreeDeviceList();

SANE_Status BackendGetDevices(const SANE_Device ***device_list, SANE_Bool local_only);
