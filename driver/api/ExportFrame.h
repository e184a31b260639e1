// The frame every per-device export runs in: the entry line, the item of
// the handle (-2019 when none; -2001 for a busy device, before any other
// check or device I/O), the body, the status rule for a failed step, the
// exit line. No exception leaves an export.
//
// A body returns its result, or ends at a failed step by throwing a
// StepFailure (FailExport): with a code, that code is the result; without one (0) the
// result is the item's status (GetLastStatusCode). A failed device step
// first copies the transport's status into the item (FailFromTransport).
// std::bad_alloc gives -2006.
#pragma once

#include "api/ScannerManager.h"
#include "device/IoObject.h"
#include "device/ItemCommands.h"
#include "engine/ScanCancel.h"
#include "engine/StepFailure.h"
#include "kwdriver.h"
#include "support/DebugLog.h"
#include "support/KWObj.h"

#include <cstring>
#include <new>

// code 0: the result is the item's status.
[[noreturn]] inline void FailExport(KWLONG code = 0)
{
    throw StepFailure{code};
}

// Copies the object's last status into the item, then fails the step.
[[noreturn]] inline void FailFromTransport(CScannerManagerScannerItem &item, const KWObj &transport)
{
    item.lStatus = transport.GetLastStatus();
    FailExport();
}

// How the exit line is spelled: "<= Name ret=%d" or "<=Name out = %i".
enum class ExitLine { Ret, Out };

// The item of the handle that phDevice points to, or none (also without a
// driver or a handle pointer); *pblBusy tells whether it is busy, read in
// the same step, since only a busy item can be deleted under a running
// export.
CScannerManagerScannerItem *FindExportItem(const DWORD *phDevice, bool *pblBusy);
KWLONG StatusAfterFailure(CScannerManagerScannerItem &item);
void LogExportExit(const char *exitName, ExitLine style, KWLONG result);

// How the entry line is spelled: "=> Name -------> HDevice = %d", or the
// name alone ("=> KWResetDevice").
enum class EntryLine { Handle, NameOnly };

// entryName is the entry line's text before " -------> HDevice = %d"
// ("=> KWStartScan"); exitName the exit line's before " ret=%d"
// ("<= KWStartScan") or " out = %i".
template <typename Body>
KWLONG RunDeviceExport(const char *entryName, const char *exitName, ExitLine style,
                       DWORD *phDevice, Body &&body, EntryLine entry = EntryLine::Handle) noexcept
{
    KWLONG result = 0;
    try {
        if (entry == EntryLine::Handle)
            DbgPrintf(1, "%s -------> HDevice = %d", entryName,
                      phDevice ? static_cast<int>(*phDevice) : 0);
        else
            DbgPrintf(1, "%s", entryName);
        bool busy = false;
        CScannerManagerScannerItem *item = FindExportItem(phDevice, &busy);
        if (!item) {
            result = -QUIB_NOT_FOUND_SCANNER;
        } else if (busy) {
            result = -QUIB_SCANNER_BUSY;
        } else {
            try {
                // A cancel outside a job is this call's alone.
                CallCancelScope cancelScope(*item);
                result = body(*item);
            } catch (const StepFailure &failure) {
                result = failure.code != 0 ? failure.code : StatusAfterFailure(*item);
            } catch (const std::bad_alloc &) {
                result = -QUIB_ALLOCATE_MEMORY_FAILED;
            }
        }
    } catch (...) {
        result = -QUIB_SYSTEM_ERROR;
    }
    LogExportExit(exitName, style, result);
    return result;
}

// The I/O bracket of the item's transport for the rest of a body, closed on
// every path. A bracket that cannot open fails the step with the
// transport's status.
class IoBracket {
public:
    explicit IoBracket(CScannerManagerScannerItem &item) : m_io(item.pIoObject)
    {
        if (!m_io)
            FailExport(-QUIB_NOT_FOUND_SCANNER);
        if (!m_io->IoLockStart()) {
            StoreTransportFailure(&item);
            m_io->IoLockEnd();
            FailExport();
        }
    }
    ~IoBracket() { m_io->IoLockEnd(); }
    IoBracket(const IoBracket &) = delete;
    IoBracket &operator=(const IoBracket &) = delete;

private:
    IoObject *m_io;
};

// Copies a caller's version-200 record into the driver's union of the same
// layout; any other version logs "Not support version = %d" and is refused.
template <typename Union, typename Record>
bool CopyVersion200Record(Union *pUnion, const Record *pRecord)
{
    static_assert(sizeof(Union) == sizeof(Record), "the union has the record's layout");
    if (pRecord->Version != KW_RECORD_VERSION) {
        DbgPrintf(1, "Not support version = %d", pRecord->Version);
        return false;
    }
    std::memcpy(static_cast<void *>(pUnion), pRecord, sizeof(Record));
    return true;
}
