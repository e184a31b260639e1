// KWReadPushButton: the state of the scanner's buttons, handed out as the
// item's button record (valid until the next call).
#include "api/ExportExchange.h"
#include "kwdriver.h"

#include <cstring>

namespace {

constexpr WORD kButtonRecordSize = sizeof(PUSHBUTTON_VER200);

} // namespace

KWLONG KWReadPushButton(DWORD, DWORD *phDevice, PUSHBUTTON_VER200 **ppButton)
{
    return RunDeviceExport("=> KWReadPushButton", "<= KWReadPushButton", ExitLine::Ret, phDevice,
                           [&](CScannerManagerScannerItem &item) -> KWLONG {
        if (!ppButton)
            FailExport(-QUIB_PARAMETER_CHECK_ERROR);
        PUSHBUTTON_VER200 &record = item.Button.record;
        // During a job the device belongs to the I/O thread: zeros, no I/O.
        if (item.blJobActive) {
            std::memset(&record, 0, sizeof record);
            *ppButton = &record;
            return 0;
        }
        // The record goes out whether or not the read worked.
        *ppButton = &record;
        ExportIoBracket bracket(item);
        std::memset(&record, 0, sizeof record);
        const bool ok = bracket.io().GetButtonStatus(record.ButtonStatus);
        record.Version = KW_RECORD_VERSION;
        record.Size = kButtonRecordSize;
        bracket.Check(ok);
        return 0;
    });
}
