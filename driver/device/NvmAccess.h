// Reading and writing the scanner's NVM record, whole or one tagged field,
// through a scanner item. The model keeps the record in host order
// (CScanner::SetNvmData / GetNvmDataPointer). Each returns true on
// success; on failure the reason is in the item's lStatus: the transport's
// status after a failed exchange, -2005 for a request the record cannot
// take, -2999 for a record the device describes wrongly.
#pragma once

#include "device/ScannerDeviceState.h"
#include "kwdriver.h"

#include <cstdint>

extern "C" {
// Reads the whole record into the model (the caller holds the I/O
// bracket). *pVersion gets 1 or 2; pBuffer, when given, gets the smaller
// of bufferSize and the record's size.
KW_API bool ReadNVMDataInternal(ScannerDeviceState *pItem, void *pBuffer, uint8_t *pVersion,
                                uint32_t bufferSize);
// Reads tag 1 to 12 into the model's record; *ppField points at the field.
KW_API bool ReadNVMTag(ScannerDeviceState *pItem, int32_t tag, void **ppField);
// Writes the value (its length given by the element type 1 to 6) into the
// model's record and, with send, to the scanner. The caller's value is
// left in wire order.
KW_API bool WriteNVMTag(ScannerDeviceState *pItem, int32_t tag, int32_t type, void *pValue,
                        bool send);
// Writes a whole record (host order, version 1 or 2) to the scanner.
KW_API bool WriteNVMDataInternalWithDTQ(ScannerDeviceState *pItem, const void *pRecord,
                                        uint8_t version, uint16_t dtq);
// True when the record's Version is version x 100 (100 or 200).
KW_API bool CheckUserNVMData(const void *pRecord, uint8_t version);
}
