// The device list handed to callers (KWGetDeviceList) and the list of
// TCP/IP device names that KWInitializeDevice collects.
#pragma once

#include "kwdriver.h"

// Frees a device-list store with every buffer of its entries; none is ignored.
void FreeDeviceListStore(DEVLISTSTORE *pStore);
// Frees the store that a KWGetDeviceList without a driver left behind.
void ReleaseOrphanDeviceList();

// Adds a device name to the TCP/IP list unless it is listed already.
void AddInIPAddressList(const char *pszDeviceName);
void DeleteIPAddressList();
