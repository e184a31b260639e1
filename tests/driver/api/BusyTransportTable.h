// A transport table for the busy-device tests: the USB enumeration against
// the virtual scanner, with the records of chosen serial numbers marked busy
// and given the text their busy name ends with. The records keep their
// identification and link kind; the factory is the USB transport's.
#pragma once

#include "device/IoObjectTable.h"
#include "device/UsbIo.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#if QTX_DRIVER_LINE == 2

struct BusyMark {
    std::string serial;  // the INQUIRY serial number of the device to mark
    std::string text;    // the block after szSerialNumber; up to 128 bytes, no NUL needed
};

inline std::vector<BusyMark>& BusyMarks()
{
    static std::vector<BusyMark> marks;
    return marks;
}

inline void EnumerateWithBusyMarks(KwDrvDeviceInformation** pRecords, int32_t* pCount)
{
    CUsbIO::GetDeviceList(pRecords, pCount);
    for (int32_t i = 0; i < *pCount; ++i) {
        KwDrvDeviceInformation& record = (*pRecords)[i];
        for (const BusyMark& mark : BusyMarks()) {
            if (mark.serial != record.szSerialNumber)
                continue;
            record.blBusy = 1;
            std::memset(record.szReserved, 0, sizeof record.szReserved);
            std::memcpy(record.szReserved, mark.text.data(),
                        std::min(mark.text.size(), sizeof record.szReserved));
        }
    }
}

inline const IoObjectTableRow kBusyTransports[] = {
    {&EnumerateWithBusyMarks, &CUsbIO::Create},
    {nullptr, nullptr},
};

#endif
