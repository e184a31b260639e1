// The calibration service exports: KWSendRawDataControl keeps the raw-data
// control record, KWSendControlRawData runs one control exchange (SEND
// 0x93, READ 0x99), KWShadingCalibration runs it with a request built from
// the kept record, and KWReadFlashRAMInfo reports the last calibration
// value scaled by that record's mode.
#include "api/CalibrationExports.h"

#include "api/ExportExchange.h"
#include "device/DataTypes.h"
#include "kwdriver.h"
#include "support/ByteOrder.h"
#include "support/DebugLog.h"

#include <cstring>

namespace {


// The control block is the caller's request record copied byte for byte, so its length follows
// that record type; its first six bytes are then overwritten before sending.
constexpr uint32_t kControlBlockSize = sizeof(CONTROLREQUEST_VER200); // 20
// Only bytes 4 to 13 of the 36-byte reply are decoded: the fifth word starts at 4 + 2 * 4 = 12.
constexpr uint32_t kControlReplySize = 36;
constexpr uint32_t kControlReplyValues = 4; // five big-endian words from here
// The result record's Size field always gets this fixed value, whatever the caller's record looks
// like.
constexpr WORD kControlResultSize = 20;
constexpr uint32_t kCalibrationBlockSize = 8;

// These fixed values go into every flash-info record; none of them is read from the device.
constexpr BYTE kFlashInfo[2] = {1, 4};
constexpr DWORD kFlashSignature = 0x00AABBCC;

// Header of the blocks the scanner takes: two zero bytes, 1, the length.
void PutBlockHeader(uint8_t *block, uint8_t length)
{
    // The length is one byte, so the 20-byte control block carries 20 in byte 3 and the 8-byte
    // calibration block carries 8.
    block[0] = 0;
    block[1] = 0;
    block[2] = 1;
    block[3] = length;
}

// The calibration target passes through when the scanner knows it.
BYTE ShadingTarget(BYTE target)
{
    // Only 0, 1 and 5 pass through; any other target, such as 2 or 7, is sent as 1.
    return target == 0 || target == 1 || target == 5 ? target : 1;
}

// The kept calibration value in the unit the raw-data control mode asks for.
WORD ScaledCalibrationValue(WORD value, BYTE mode)
{
    // Modes 0 and 1 divide by 8, so 800 becomes 100. Modes 3 and 4 triple the value, and the
    // product is cut back to WORD width. Mode 2 and every other mode leave the value unchanged.
    if (mode == 0 || mode == 1)
        return static_cast<WORD>(value >> 3);
    if (mode == 3 || mode == 4)
        return static_cast<WORD>(value * 3);
    return value;
}

} // namespace

KWLONG KWSendRawDataControl(DWORD, DWORD *phDevice, const RAWDATACONTROL_VER200 *pControl)
{
    return RunDeviceExport("=> KWSendRawDataControl", "<= KWSendRawDataControl", ExitLine::Ret,
                           phDevice, [&](CScannerManagerScannerItem &item) -> KWLONG {
        if (!pControl)
            FailExport(-QUIB_PARAMETER_CHECK_ERROR);
        // Only a current-version record is kept. Until one is, KWShadingCalibration and
        // KWReadFlashRAMInfo read whatever item.RawDataControl already holds.
        if (pControl->Version != KW_RECORD_VERSION) {
            DbgPrintf(1, "Not support version = %d", pControl->Version);
            FailExport(-QUIB_PARAMETER_CHECK_ERROR);
        }
        // The whole record stays on the item until the next call replaces it.
        std::memcpy(&item.RawDataControl, pControl, sizeof item.RawDataControl);
        return 0;
    });
}

KWLONG KWSendControlRawData(DWORD, DWORD *phDevice, const CONTROLREQUEST_VER200 *pRequest,
                            CONTROLRESULT_VER200 *pResult)
{
    return RunDeviceExport("=> SendControlRawData", "<= SendControlRawData", ExitLine::Ret,
                           phDevice, [&](CScannerManagerScannerItem &item) -> KWLONG {
        if (!pRequest || !pResult)
            FailExport(-QUIB_PARAMETER_CHECK_ERROR);
        RefuseWhileJobActive(item);
        // A request with another version is still sent; it is only not kept in LastControlRequest.
        if (pRequest->Version == KW_RECORD_VERSION)
            std::memcpy(&item.LastControlRequest, pRequest, sizeof item.LastControlRequest);

        uint8_t block[kControlBlockSize];
        // Bytes 0 to 3 get the header and bytes 4 to 5 get Value in device byte order; bytes 6 to
        // 19 go to the device as the caller's record has them.
        std::memcpy(block, pRequest, sizeof block);
        PutBlockHeader(block, static_cast<uint8_t>(kControlBlockSize));
        PutDeviceWORD(block + 4, pRequest->Value);

        uint8_t reply[kControlReplySize] = {};
        {
            // The inner scope ends the I/O bracket once the SEND and READ are done, before the
            // reply is decoded. The SEND comes first because the READ fetches the answer to it.
            ExportIoBracket bracket(item);
            bracket.Check(bracket.io().Send(block, sizeof block, kDataTypeControlBlock));
            bracket.Check(bracket.io().Read(reply, sizeof reply, kDataTypeControlReply));
        }
        // The answer is built in item.ControlResult and then copied out, so the item keeps the
        // last control answer.
        CONTROLRESULT_VER200 &result = item.ControlResult;
        result.Version = KW_RECORD_VERSION;
        result.Size = kControlResultSize;
        for (int i = 0; i < 5; ++i)
            result.Values[i] = GetDeviceWORD(reply + kControlReplyValues + 2 * i);
        std::memcpy(pResult, &result, sizeof result);
        return 0;
    });
}

KWLONG KWShadingCalibration(DWORD APID, DWORD *phDevice, BYTE bMode)
{
    return RunDeviceExport("=> ShadingCalibration", "<= ShadingCalibration", ExitLine::Ret,
                           phDevice, [&](CScannerManagerScannerItem &item) -> KWLONG {
        // The request is built only from the kept raw-data control record and bMode. Its answer
        // lands in item.CalibrationResult, whose Values[0] KWReadFlashRAMInfo later scales.
        const RAWDATACONTROL_VER200 &control = item.RawDataControl;
        CONTROLREQUEST_VER200 request = {};
        request.Version = KW_RECORD_VERSION;
        request.Size = sizeof request;
        request.Value = control.Value;
        std::memcpy(request.Param, control.Param, sizeof request.Param);
        request.Control[0] = control.CalibrationMode;
        request.Control[1] = bMode;
        request.Control[2] = 1;
        request.Control[3] = ShadingTarget(control.CalibrationTarget);
        return KWSendControlRawData(APID, phDevice, &request, &item.CalibrationResult);
    });
}

KWLONG KWReadFlashRAMInfo(DWORD, DWORD *phDevice, FLASHRAMINFO_VER200 *pInfo)
{
    return RunDeviceExport("=> ReadFlashRAMInfo", "<= ReadFlashRAMInfo", ExitLine::Ret, phDevice,
                           [&](CScannerManagerScannerItem &item) -> KWLONG {
        if (!pInfo)
            FailExport(-QUIB_PARAMETER_CHECK_ERROR);
        // CalibrationValue pairs the last shading answer with the mode of the control record as it
        // stands now; Values[0] = 800 with mode 1 reports 100.
        FLASHRAMINFO_VER200 info = {};
        info.Version = KW_RECORD_VERSION;
        info.Size = sizeof info;
        std::memcpy(info.Info, kFlashInfo, sizeof info.Info);
        info.Signature = kFlashSignature;
        info.CalibrationValue = ScaledCalibrationValue(item.CalibrationResult.Values[0],
                                                       item.RawDataControl.CalibrationMode);
        std::memcpy(pInfo, &info, sizeof info);
        return 0;
    });
}

bool Internal_DoCalibrationData(IoObject *pIo, uint8_t *pbResult, bool blSend, int32_t *plStatus)
{
    // IoLockEnd is reached on every path, including when IoLockStart fails.
    bool ok = pIo->IoLockStart();
    uint8_t block[kCalibrationBlockSize] = {};
    PutBlockHeader(block, static_cast<uint8_t>(kCalibrationBlockSize));
    // Without blSend, only the READ of the 8-byte answer takes place.
    if (ok && blSend)
        ok = pIo->Send(block, sizeof block, kDataTypeCalibration);
    uint8_t reply[kCalibrationBlockSize] = {};
    if (ok)
        ok = pIo->Read(reply, sizeof reply, kDataTypeCalibrationReply);
    // On failure *pbResult is left untouched, and the status is written only when plStatus is
    // given.
    if (ok)
        *pbResult = reply[4];
    else if (plStatus)
        *plStatus = pIo->GetLastStatus();
    pIo->IoLockEnd();
    return ok;
}
