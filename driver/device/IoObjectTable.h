// IoObjects: the table of transports the scanner manager walks when it
// builds its device list. Each row lists a transport's enumeration and its
// factory; a row of null pointers ends the table.
#pragma once

#include "device/DeviceInformation.h"
#include "kwdriver.h"

#include <cstdint>
#include <memory>

class IoObject;

// Fills *pRecords with an array of records (new[]; the caller delete[]s it)
// and *pCount with their number; none and 0 when nothing is found.
typedef void (*IoEnumerateFunc)(KwDrvDeviceInformation **pRecords, int32_t *pCount);
// Creates and opens the transport object of one record, or returns none.
typedef IoObject *(*IoCreateFunc)(const KwDrvDeviceInformation *pRecord);

struct IoObjectTableRow {
    IoEnumerateFunc GetDeviceList;
    IoCreateFunc Create;
};

extern "C" KW_API const IoObjectTableRow IoObjects[];

// The records of a row's enumeration, owned; *pCount of them.
inline std::unique_ptr<KwDrvDeviceInformation[]> EnumerateTransport(const IoObjectTableRow &row,
                                                                    int32_t *pCount)
{
    KwDrvDeviceInformation *records = nullptr;
    *pCount = 0;
    row.GetDeviceList(&records, pCount);
    return std::unique_ptr<KwDrvDeviceInformation[]>(records);
}
