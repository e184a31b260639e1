// The NVM exports: read and write the whole record or one tagged field,
// initialise the record of a new device, test that the NVM keeps writes.
// INQUIRY byte 89 tells which operations the scanner has.
#include "api/ExportFrame.h"
#include "device/InquiryLayout.h"
#include "device/IoObject.h"
#include "device/ItemCommands.h"
#include "device/NvmAccess.h"
#include "device/NvmRecord.h"
#include "device/Scanner.h"
#include "support/DriverLine.h"

#include <cstddef>
#include <cstring>
#include <ctime>

namespace {

// KWInitializeNVM writes these two defaults; the power-off value is written only when the scanner
// announces that field, and 0 otherwise.
constexpr uint16_t kInitialPowerSavingTime = 15;
constexpr uint16_t kInitialPowerOffTime = 240;
// The exports return this code directly rather than through FailExport, so the item's status is
// not consulted for it.
constexpr KWLONG kParameterError = -QUIB_PARAMETER_CHECK_ERROR;

// The initialisation record's fields (its first word 200).
constexpr uint32_t kInitSerialAt = 4;
// These fields are read only when the caller's record starts with KW_RECORD_VERSION. The serial
// number is copied as 24 raw bytes.
constexpr uint32_t kInitSerialSize = 24;
constexpr uint32_t kInitCcdTypeAt = 47;
constexpr uint32_t kInitFunctionIndexAt = 54;

// The test checks a mask against INQUIRY byte kNvmOperations. Without a scanner object it returns
// false, so every NVM operation is then refused with a parameter error.
bool Announces(const CScannerManagerScannerItem &item, uint8_t operation)
{
    return item.pScanner &&
           (item.pScanner->InquiryData()[inquiry::kNvmOperations] & operation) != 0;
}

// The whole record read inside the I/O bracket.
void ReadWholeRecord(CScannerManagerScannerItem &item)
{
    // If the read fails, FailExport throws, and the bracket's destructor ends the I/O lock during
    // unwinding.
    IoBracket bracket(item);
    if (!ReadNVMDataInternal(&item, nullptr, nullptr, 0))
        FailExport();
}

// A copy of the model's record: its bytes and version (1 or 2).
struct RecordCopy {
    uint8_t bytes[sizeof(NVMDATA_VER200)] = {};
    uint8_t version = 0;
};

RecordCopy CopyOfModelRecord(CScannerManagerScannerItem &item)
{
    RecordCopy copy;
    const void *record = item.pScanner->GetNvmDataPointer();
    copy.version = item.pScanner->GetNvmVersion();
    // Without a record pointer the bytes stay zero, but the version is still set.
    if (record)
        std::memcpy(copy.bytes, record, nvm::RecordSize(copy.version));
    return copy;
}

// The offset of a field in a record of the version.
uint32_t At(uint8_t version, size_t offset100, size_t offset200)
{
    // Version 1 uses the version-100 layout; any other version, 0 included, uses the version-200
    // offsets.
    return static_cast<uint32_t>(version == 1 ? offset100 : offset200);
}

void PutWord(uint8_t *record, uint32_t offset, uint16_t value)
{
    // memcpy lets the word sit at any offset, including odd ones such as the init record's fields;
    // the value keeps host byte order.
    std::memcpy(record + offset, &value, sizeof value);
}

uint16_t GetWord(const uint8_t *record, uint32_t offset)
{
    uint16_t value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

// The six date words: born month, day, year, first-scan month, day, year.
uint32_t DatesAt(uint8_t version)
{
    // The six words lie 2 bytes apart from BornMonth; KWTestNVM writes 1 to 6 into them, and
    // KWInitializeNVM sets only the first three.
    return At(version, offsetof(NVMDATA_VER100, BornMonth), offsetof(NVMDATA_VER200, BornMonth));
}

} // namespace

// For tag 0 the caller receives the scanner object's own record pointer, not a copy of it. The
// last pointer parameter is not used.
KWLONG KWReadNVMData(DWORD, DWORD *phDevice, void **ppData, KWLONG lTag, DWORD *)
{
    return RunDeviceExport(
        "=> KWReadNVMData", "<= KWReadNVMData", ExitLine::Ret, phDevice,
        [&](CScannerManagerScannerItem &item) -> KWLONG {
            DbgPrintf(1, " Tag=%d", lTag);
            // Tags from 0 to nvm::kLastTag pass. The range is checked before ppData, so a bad tag
            // is refused even with a null pointer.
            if (lTag < 0 || lTag > nvm::kLastTag) {
                DbgPrintf(1, "Unknow Tag.");
                return kParameterError;
            }
            if (!ppData)
                return kParameterError;
            if (lTag == 0) {
                if (!Announces(item, inquiry::kNvmReadWhole)) {
                    DbgPrintf(1, " Not support read whole NVRAM.");
                    return kParameterError;
                }
                // A failed read throws, so the frame returns the item's status and *ppData is left
                // unset.
                ReadWholeRecord(item);
                *ppData = item.pScanner->GetNvmDataPointer();
                return 0;
            }
            if (!Announces(item, inquiry::kNvmReadTag)) {
                DbgPrintf(1, " Not support read specific tag NVRAM.");
                return kParameterError;
            }
            if (!ReadNVMTag(&item, lTag, ppData))
                FailExport();
            return 0;
        });
}

KWLONG KWWriteNVMData(DWORD, DWORD *phDevice, KWLONG lTag, KWLONG lType, void *pData,
                      KWLONG lWriteToDevice)
{
    return RunDeviceExport(
        "=> KWWriteNVMData", "<= KWWriteNVMData", ExitLine::Ret, phDevice,
        [&](CScannerManagerScannerItem &item) -> KWLONG {
            DbgPrintf(1, " Tag=%ld Type=%d WriteToDevice=%d", static_cast<long>(lTag), lType,
                      lWriteToDevice);
            // Negative tags are refused, but a tag above nvm::kLastTag returns 0 with nothing
            // written, unlike KWReadNVMData, which refuses it.
            if (lTag < 0) {
                DbgPrintf(1, "Unknow Tag.");
                return kParameterError;
            }
            if (lTag > nvm::kLastTag)
                return 0;
            if (!pData)
                return kParameterError;
            if (lTag == 0) {
                if (!Announces(item, inquiry::kNvmWriteWhole)) {
                    DbgPrintf(1, " Not support write whole NVRAM.");
                    return kParameterError;
                }
                // The caller's data is checked against the model's current version. The model
                // takes the data before any device write, and it keeps the data when
                // lWriteToDevice is 0 or when that write fails.
                const uint8_t version = item.pScanner->GetNvmVersion();
                if (!CheckUserNVMData(pData, version))
                    return kParameterError;
                item.pScanner->SetNvmData(pData, version);
                if (lWriteToDevice &&
                    !WriteNVMDataInternalWithDTQ(&item, item.pScanner->GetNvmDataPointer(), version,
                                                 nvm::kDtq))
                    FailExport();
                return 0;
            }
            if (!Announces(item, inquiry::kNvmWriteTag)) {
                DbgPrintf(1, " Not support write specific tag NVRAM.");
                return kParameterError;
            }
            if (!WriteNVMTag(&item, lTag, lType, pData, lWriteToDevice != 0))
                FailExport();
            return 0;
        });
}

// A fresh record of the version just read: the edge offsets kept, today as
// the manufacture date, the given serial number, CCD type and function
// index, default power settings, every counter 0. The header carries the
// version read and the current control id.
KWLONG KWInitializeNVM(DWORD APID, DWORD *phDevice, const void *pInitData)
{
    // The entry line carries only the name. Init data that is null or of another version gives an
    // empty serial number and a CCD type and function index of 0.
    return RunDeviceExport(
        "=> InitializeNVM", "<= InitializeNVM", ExitLine::Ret, phDevice,
        [&](CScannerManagerScannerItem &item) -> KWLONG {
            char serial[kInitSerialSize] = {};
            uint8_t ccdType = 0;
            uint8_t functionIndex = 0;
            const uint8_t *init = static_cast<const uint8_t *>(pInitData);
            if (init && GetWord(init, 0) == KW_RECORD_VERSION) {
                std::memcpy(serial, init + kInitSerialAt, sizeof serial);
                ccdType = init[kInitCcdTypeAt];
                functionIndex = init[kInitFunctionIndexAt];
            }

            void *read = nullptr;
            // The nested export reads the whole record, and its nonzero status is returned
            // unchanged. Its success also shows that pScanner exists, which CopyOfModelRecord
            // needs.
            const KWLONG status = KWReadNVMData(APID, phDevice, &read, 0, nullptr);
            if (status != 0)
                return status;
            const RecordCopy old = CopyOfModelRecord(item);
            const uint8_t v = old.version;

            uint8_t record[sizeof(NVMDATA_VER200)] = {};
            // The record starts from zeros: the first word is the current control id, and the
            // version byte is copied from the record just read.
            PutWord(record, 0, CScannerManager::GetCtrlID());
            record[nvm::kVersionByteOffset] = old.bytes[nvm::kVersionByteOffset];
            // The record's size field as it was read.
            if constexpr (kNvmWriteKeepsReadSize)
                std::memcpy(record + nvm::kSizeOffset, old.bytes + nvm::kSizeOffset,
                            nvm::HeaderSize(v) - nvm::kSizeOffset);
            const uint32_t edges = At(v, offsetof(NVMDATA_VER100, LeadingEdgeFletbed),
                                      offsetof(NVMDATA_VER200, LeadingEdgeFletbed));
            // These are six words from LeadingEdgeFletbed, copied unchanged from the old record.
            std::memcpy(record + edges, old.bytes + edges, 6 * sizeof(uint16_t));

            const time_t now = std::time(nullptr);
            struct tm today = {};
            localtime_r(&now, &today);
            const uint32_t born = DatesAt(v);
            // tm_mon counts months from 0 and tm_year counts years from 1900, hence the added 1
            // and 1900.
            PutWord(record, born, static_cast<uint16_t>(today.tm_mon + 1));
            PutWord(record, born + 2, static_cast<uint16_t>(today.tm_mday));
            PutWord(record, born + 4, static_cast<uint16_t>(today.tm_year + 1900));
            PutWord(record,
                    At(v, offsetof(NVMDATA_VER100, PowerSavingTime),
                       offsetof(NVMDATA_VER200, PowerSavingTime)),
                    kInitialPowerSavingTime);
            std::memcpy(record + At(v, offsetof(NVMDATA_VER100, SN), offsetof(NVMDATA_VER200, SN)),
                        serial, sizeof serial);
            record[At(v, offsetof(NVMDATA_VER100, CCDType), offsetof(NVMDATA_VER200, CCDType))] =
                ccdType;
            // A version-1 record takes the function index in its ButtonNumber field.
            record[At(v, offsetof(NVMDATA_VER100, ButtonNumber),
                      offsetof(NVMDATA_VER200, FunctionIndex))] = functionIndex;
            const bool powerOff = Announces(item, inquiry::kNvmPowerOffTime);
            PutWord(record,
                    At(v, offsetof(NVMDATA_VER100, PowerOffTime), offsetof(NVMDATA_VER200, PowerOffTime)),
                    powerOff ? kInitialPowerOffTime : 0);

            if (!WriteNVMDataInternalWithDTQ(&item, record, v, nvm::kDtq))
                FailExport();
            return 0;
        },
        EntryLine::NameOnly);
}

// Writes test dates 1 to 6, reads them back and writes the saved record
// back, whatever happened between.
KWLONG KWTestNVM(DWORD APID, DWORD *phDevice)
{
    return RunDeviceExport(
        "=> TestNVM", "<= TestNVM", ExitLine::Ret, phDevice,
        [&](CScannerManagerScannerItem &item) -> KWLONG {
            void *read = nullptr;
            KWLONG status = KWReadNVMData(APID, phDevice, &read, 0, nullptr);
            if (status != 0)
                return status;
            const RecordCopy saved = CopyOfModelRecord(item);
            const uint8_t v = saved.version;
            const uint32_t dates = DatesAt(v);

            RecordCopy test = saved;
            for (uint16_t i = 0; i < 6; ++i)
                PutWord(test.bytes, dates + 2 * i, static_cast<uint16_t>(i + 1));
            if (!WriteNVMDataInternalWithDTQ(&item, test.bytes, v, nvm::kDtq)) {
                // The failure is recorded and not thrown, so the restore write below still runs;
                // throwing here would leave the test dates in the NVM.
                status = StatusAfterFailure(item);
            } else {
                status = KWReadNVMData(APID, phDevice, &read, 0, nullptr);
                if (status == 0) {
                    const RecordCopy back = CopyOfModelRecord(item);
                    // The loop stops at the first word that differs from the value written, giving
                    // an unknown error.
                    for (uint16_t i = 0; i < 6 && status == 0; ++i)
                        if (GetWord(back.bytes, dates + 2 * i) != i + 1)
                            status = -QUIB_UNKNOW_ERROR;
                }
            }
            // The restore runs on every path. Its failure sets the status only when no earlier
            // step failed, so the first failure is the one returned.
            if (!WriteNVMDataInternalWithDTQ(&item, saved.bytes, v, nvm::kDtq) && status == 0)
                status = StatusAfterFailure(item);
            // The model keeps what the scanner holds again.
            item.pScanner->SetNvmData(saved.bytes, v);
            return status;
        });
}
