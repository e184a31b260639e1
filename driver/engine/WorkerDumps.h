// Raw dumps of the worker threads: written only above debug level 2, named
// after the device's serial number made safe for a file name.
#pragma once

#include "engine/ScannerItem.h"
#include "support/DebugLog.h"
#include "support/TrustedPath.h"

#include <cstdint>

// Debug level above which the worker threads dump their data.
constexpr uint32_t kRawDumpLevel = 2;

inline bool RawDumpsOn()
{
    return gdwDebugLevel > kRawDumpLevel;
}

// The serial number of the item's device as the first part of dump names.
struct DumpSerial {
    char text[80];
    explicit DumpSerial(const CScannerManagerScannerItem *pItem)
    {
        SanitizeFileNamePart(pItem->DeviceInformation.szSerialNumber, text, sizeof text);
    }
};

// Room for any dump name the workers build: the serial and a short tail.
constexpr size_t kDumpNameSize = 128;
