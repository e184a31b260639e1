// IoObjects: the table of transports the scanner manager walks when it
// builds its device list. Each row lists a transport's enumeration and its
// factory; a row of null pointers ends the table.
#pragma once

#include "device/DeviceInformation.h"
#include "kwdriver.h"

#include <cstdint>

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
