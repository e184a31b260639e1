// The scan request exports: KWSetParameter, KWSetGamma, KWSetHWProcess.
//
// Between jobs they store what the caller asks for (the scan parameters
// and hardware image-process records in the model, the gamma tables in the
// item); while a job runs they only compare the request with what the job
// started with and log the difference. Only KWSetParameter talks to the
// scanner: outside a job it checks the lamp first.
#include "api/ScanRequest.h"

#include "api/ExportFrame.h"
#include "device/InquiryLayout.h"
#include "device/IoObject.h"
#include "device/ItemCommands.h"
#include "device/Scanner.h"
#include "support/ByteOrder.h"
#include "support/DriverLine.h"
#include "engine/ScanChecks.h"
#include "support/EntryExitLog.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Every refused request in this file returns this one value, whether the pointer is null, the
// record's version is wrong, the side or head is out of range, or the table size does not fit the
// store.
constexpr KWLONG kParameterError = -QUIB_PARAMETER_CHECK_ERROR;
// The gamma store holds four channel tables per head (channel 0 and filters 1 to 3), so a head
// takes four times the per-channel length, and that product must equal wGammaHeadSize.
constexpr uint32_t kGammaChannels = 4;
// Heads are numbered 1 and 2; head 0 is not stored itself and means both heads.
constexpr uint32_t kGammaHeads = 2;
constexpr uint32_t kGammaEntries = 256; // entries of a caller's table
// Sides 0 to 2 are accepted, and the side goes unchanged to the model as the index of the record
// to set.
constexpr DWORD kLastSide = 2;

// A crop margin: sign in bit 7 of its low byte, magnitude in bits 0-6.
int SignedMargin(WORD margin)
{
    // Only the low byte is read and its high bit is the sign. For example, 0x85 gives -5, 0x05
    // gives 5, and bits 8 to 15 are ignored.
    const int magnitude = margin & 0x7F;
    return (margin & 0x80) ? -magnitude : magnitude;
}

// Logs the request after the UV+IR swap, so the log shows the exact record that is stored or
// compared.
void LogScanParameter(const SCANPARAMETER_VER200 &p)
{
    DbgPrintf(2, "======= Union version = %i =======", p.Version);
    DbgPrintf(2, "AP.ScanParameter.Size    = %i", p.Size);
    DbgPrintf(2, "AP.ScanParameter.BaseRes = %i", p.BaseRes);
    DbgPrintf(2, "AP.ScanParameter.Left = %i", p.Left);
    DbgPrintf(2, "AP.ScanParameter.Top = %i", p.Top);
    DbgPrintf(2, "AP.ScanParameter.Width = %i", p.Width);
    DbgPrintf(2, "AP.ScanParameter.Length = %i", p.Length);
    DbgPrintf(2, "AP.ScanParameter.XRes = %i", p.XRes);
    DbgPrintf(2, "AP.ScanParameter.YRes = %i", p.YRes);
    DbgPrintf(2, "AP.ScanParameter.PixelNum = %i", p.PixelNum);
    DbgPrintf(2, "AP.ScanParameter.LineNum = %i", p.LineNum);
    DbgPrintf(2, "AP.ScanParameter.BytesPerLine = %i", p.BytesPerLine);
    DbgPrintf(2, "AP.ScanParameter.ScanMode     = 0x%08X", p.ScanMode);
    DbgPrintf(2, "AP.ScanParameter.ScanMethod = %i", p.ScanMethod);
    DbgPrintf(2, "AP.ScanParameter.Compression  = 0x%04X", p.Compression);
    DbgPrintf(2, "AP.ScanParameter.BitsPerPixel = %i", p.BitsPerPixel);
    DbgPrintf(2, "AP.ScanParameter.SpeedMode = %i", p.SpeedMode);
    DbgPrintf(2, "AP.ScanParameter.Contrast = %i", p.Contrast);
    DbgPrintf(2, "AP.ScanParameter.Brightness = %i", p.Brightness);
    DbgPrintf(2, "AP.ScanParameter.DitherIndex = %i", p.DitherIndex);
    DbgPrintf(2, "AP.ScanParameter.Highlight = %i", p.Highlight);
    DbgPrintf(2, "AP.ScanParameter.Shadow = %i", p.Shadow);
    DbgPrintf(2, "AP.ScanParameter.ColorFilter = %i", p.ColorFilter);
    DbgPrintf(2, "AP.ScanParameter.Invert = %i", p.Invert);
    DbgPrintf(2, "AP.ScanParameter.CtrlMode = %i", p.CtrlMode);
    DbgPrintf(2, "AP.ScanParameter.CacheMode = %i", p.CacheMode);
    DbgPrintf(2, "AP.ScanParameter.CacheSize = %i", p.CacheSize);
    DbgPrintf(2, "AP.ScanParameter.JobPages = %i", p.JobPages);
    DbgPrintf(2, "AP.ScanParameter.DetectFeedLength = %i", p.DetectFeedLength);
    DbgPrintf(2, "AP.ScanParameter.byBackgroundLines = %i", p.byBackgroundLines);
    DbgPrintf(2, "AP.ScanParameter.Threshold = %i", p.Threshold);
    DbgPrintf(2, "AP.ScanParameter.TuneScanLengthBottom = %i", p.TuneScanLengthBottom);
    DbgPrintf(2, "AP.ScanParameter.TuneScanLengthTop = %i", p.TuneScanLengthTop);
    DbgPrintf(2, "AP.ScanParameter.TuneScanLengthLeft = %i", p.TuneScanLengthLeft);
    DbgPrintf(2, "AP.ScanParameter.TuneScanLengthRight = %i", p.TuneScanLengthRight);
    DbgPrintf(2, "AP.ScanParameter.ExtParam0 = 0x%08X", p.ExtParam0);
    DbgPrintf(2, "AP.ScanParameter.ExtParam1 = 0x%08X", p.ExtParam1);
    DbgPrintf(2, "AP.ScanParameter.ExtParam2 = 0x%08X", p.ExtParam2);
    DbgPrintf(2, "AP.ScanParameter.ExtParam3 = 0x%08X", p.ExtParam3);
    DbgPrintf(2, "AP.ScanParameter.ExtParam4 = 0x%08X", p.ExtParam4);
}

// The name/value table lets one loop print every field. Margins are printed through SignedMargin,
// so a stored 0x83 shows as -3, and the two resize fields are narrowed to int for %i.
void LogHWImageProcParm(const HWIMAGEPROCPARAMETER_UNION &p)
{
    const char *const prefix = "AP.HWImageProcParam.";
    DbgPrintf(2, "======= Union version = %i =======", p.Version);
    const struct {
        const char *name;
        int value;
    } fields[] = {
        {"AutoColor", p.AutoColor},
        {"BlurLevel", p.BlurLevel},
        {"SharpenLevel", p.SharpenLevel},
        {"RemoveBG", p.RemoveBG},
        {"BlankDetect", p.BlankDetect},
        {"Hori_MagSwitch", p.Hori_MagSwitch},
        {"Ver_MagSwitch", p.Ver_MagSwitch},
        {"WatermarkSwitch", p.WatermarkSwitch},
        {"ImageMode", p.ImageMode},
        {"AutoOrientation", p.AutoOrientation},
        {"CropDeskew", p.CropDeskew},
        {"CropDeskewMarginBottom", SignedMargin(p.CropDeskewMarginBottom)},
        {"CropDeskewMarginRight", SignedMargin(p.CropDeskewMarginRight)},
        {"CropDeskewMarginTop", SignedMargin(p.CropDeskewMarginTop)},
        {"CropDeskewMarginLeft", SignedMargin(p.CropDeskewMarginLeft)},
        {"Rotate", p.Rotate},
        {"ImageWidthResize", static_cast<int>(p.ImageWidthResize)},
        {"ImageHeightResize", static_cast<int>(p.ImageHeightResize)},
        {"CropBgPaddingR", p.CropBgPaddingR},
        {"CropBgPaddingG", p.CropBgPaddingG},
        {"CropBgPaddingB", p.CropBgPaddingB},
    };
    // %-23s pads each name to 23 columns so the '=' signs line up; the longest name,
    // CropDeskewMarginBottom, has 22 characters.
    for (const auto &f : fields)
        DbgPrintf(2, "%s%-23s= %i", prefix, f.name, f.value);
}

// The hex dump of a caller's record: its Size, but never past the record.
void DumpRecord(const void *record, WORD size, size_t recordSize)
{
    // Size is the caller's own claim, so it is clamped to the structure. A Size of 0xFFFF dumps
    // only sizeof the record, while a smaller Size dumps only that many bytes.
    DbgDump(2, record, static_cast<uint32_t>(std::min<size_t>(size, recordSize)));
}

// Reports a request as "on" when any byte from the start of AutoColor up to the first byte of
// CropDeskew is nonzero, or when Rotate or either resize is nonzero. Margins and padding colours
// alone do not count. Its answer only selects the log line in KWSetHWProcess.
bool HWProcessRequested(const HWIMAGEPROCPARAMETER_UNION &p)
{
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&p);
    // The loop walks raw bytes between two offsets, so it depends on the fields from AutoColor to
    // CropDeskew lying in declaration order inside the union.
    for (size_t i = offsetof(HWIMAGEPROCPARAMETER_UNION, AutoColor);
         i <= offsetof(HWIMAGEPROCPARAMETER_UNION, CropDeskew); ++i)
        if (bytes[i] != 0)
            return true;
    return p.Rotate != 0 || p.ImageWidthResize != 0 || p.ImageHeightResize != 0;
}

} // namespace

bool TransToUnionScanParameter(SCANPARAMETER_UNION *pUnion, const SCANPARAMETER_VER200 *pRecord)
{
    // Both record types go through the same version-200 copy, so they refuse the same wrong
    // versions.
    return CopyVersion200Record(pUnion, pRecord);
}

bool TransToUnionHWImageProcParm(HWIMAGEPROCPARAMETER_UNION *pUnion,
                                 const HWIMAGEPROCPARAMETER_UNION *pRecord)
{
    return CopyVersion200Record(pUnion, pRecord);
}

KWLONG IntenalSetGamma(CScannerManagerScannerItem *pItem, const uint8_t *pTable, uint32_t length,
                       uint32_t bits, uint32_t filter, uint32_t head)
{
    // Logs entry and exit at level 2 without a result, because the recursive calls for head 0
    // would otherwise log one result per head and channel.
    EntryExitLog log("=> IntenalSetGamma", "<= IntenalSetGamma", EntryExitLog::Result::kNone, 2);
    DbgPrintf(2, " Size=%d   bits=%d   Filter=%d   head=%d", length, bits, filter, head);
    KWLONG result = 0;
    // Head and filter are checked before anything is stored: a filter
    // past the four channels would write past the store.
    if (head > kGammaHeads) {
        DbgPrintf(1, "Illegal head =%d", head);
        result = kParameterError;
    } else if (filter >= kGammaChannels) {
        DbgPrintf(1, "Illegal Filter =%d", filter);
        result = kParameterError;
    } else if (!pItem->pGammaStore || length * kGammaChannels != pItem->wGammaHeadSize) {
        result = kParameterError; // no store of this table size
    } else if (head == 0) {
        // Each recursive call repeats every check with a concrete head, and the loops stop at the
        // first nonzero result. A nonzero filter is written to heads 1 and 2, and filter 0 becomes
        // channels 1 to 3 on both heads, which is six calls, so channel 0 is never reached this
        // way.
        for (uint32_t h = 1; h <= kGammaHeads && result == 0; ++h) {
            if (filter != 0) {
                result = IntenalSetGamma(pItem, pTable, length, bits, filter, h);
                continue;
            }
            for (uint32_t channel = 1; channel < kGammaChannels && result == 0; ++channel)
                result = IntenalSetGamma(pItem, pTable, length, bits, channel, h);
        }
    } else {
        // The offset is one head block per earlier head plus one table per lower channel. For
        // length 512, head 2 and filter 3, that is 1*4*512 + 3*512 = 3584.
        uint8_t *target = pItem->pGammaStore + (head - 1) * kGammaChannels * length + filter * length;
        const bool differs = std::memcmp(target, pTable, length) != 0;
        // During a job the store is never touched. Outside a job a table is copied only when it
        // differs, so blGammaChanged marks a real change rather than a repeated call.
        if (pItem->blJobActive) {
            if (differs)
                DbgPrintf(1, "WARNING: GammaTable set different value in job");
        } else if (differs) {
            std::memcpy(target, pTable, length);
            pItem->blGammaChanged = true;
        }
    }
    return result;
}

KWLONG KWSetParameter(DWORD, DWORD *phDevice, const SCANPARAMETER_VER200 *pParameter)
{
    // The null check comes before any I/O. Outside a job the bracket is held from the lamp check
    // until the lambda returns, which covers the parameter check that follows it.
    return RunDeviceExport(
        "=> KWSetParameter", "<= KWSetParameter", ExitLine::Ret, phDevice,
        [&](CScannerManagerScannerItem &item) -> KWLONG {
            if (!pParameter)
                return kParameterError;
            const bool jobActive = item.blJobActive;
            std::unique_ptr<IoBracket> bracket;
            if (!jobActive) {
                bracket = std::make_unique<IoBracket>(item);
                if (!DoLightCheck(&item))
                    FailExport();
            }
            DbgPrintf(1, "======= User set parameter version = %i =======", pParameter->Version);
            DumpRecord(pParameter, pParameter->Size, sizeof *pParameter);

            SCANPARAMETER_UNION request;
            // A record that cannot be converted is refused before anything is logged field by
            // field or stored.
            if (!TransToUnionScanParameter(&request, pParameter))
                return kParameterError;
            // Without IR/UV planes the parameter check refuses the request.
            if (kHasIrUvPlanes && request.Ver200.ScanMode == kScanModeUvIr) {
                DbgPrintf(1, " Set UV+IR as IR+UV !!");
                request.Ver200.ScanMode = kScanModeIrUv;
            }
            LogScanParameter(request.Ver200);

            // During a job the whole union is compared with the stored one and the result is only
            // logged. The call returns 0 either way and leaves the stored parameters unchanged.
            if (jobActive) {
                SCANPARAMETER_UNION stored;
                item.pScanner->GetAPScanParameter(&stored);
                if (std::memcmp(&stored, &request, sizeof request) == 0)
                    DbgPrintf(1, "AP transfer same scan parameter, we bypass it");
                else
                    DbgPrintf(1, "WARNING: AP transfer different scan parameter, we afread it will "
                                 "make error in the next steps.");
                return 0;
            }
            // A refused request stays stored: the job start checks again.
            item.pScanner->SetAPScanParameter(request);
            // The request is already stored at this point, so a refusal here still leaves it in
            // the model for KWStartScan's job start to check.
            return CheckScanParameter(&item) ? 0 : kParameterError;
        });
}

KWLONG KWSetGamma(DWORD, DWORD *phDevice, const BYTE *pTable, DWORD dwSize, DWORD dwBits,
                  DWORD dwFilter, DWORD dwHead)
{
    return RunDeviceExport(
        "=> KWSetGamma", "<= KWSetGamma", ExitLine::Ret, phDevice,
        [&](CScannerManagerScannerItem &item) -> KWLONG {
            DbgPrintf(1, " Size=%d   bits=%d   Filter=%d   head=%d", dwSize, dwBits, dwFilter, dwHead);
            if (!pTable)
                return kParameterError;
            const uint8_t *inq = item.pScanner->InquiryData();
            // The per-channel length comes from the item's store, not from the caller: for
            // example, a head size of 2048 gives 512.
            const uint32_t length = item.wGammaHeadSize / kGammaChannels;
            // A high nibble of 1 in the inquiry's gamma-depth byte marks a 16-bit device. The
            // derived width replaces dwBits, which is only logged.
            const bool sixteenBit = (inq[inquiry::kGammaDepth] >> 4) == 1;
            const uint32_t width = sixteenBit ? 16 : 8;

            const uint8_t *table = pTable;
            std::unique_ptr<uint8_t[]> built;
            // When the caller's size already equals the store's length, the table is passed on as
            // it is, whatever the depth.
            if (dwSize != length) {
                // A 16-bit device takes the first 256 bytes as the high bytes
                // of its entries; anything shorter, or another size on an
                // 8-bit device, would be read past its end.
                if (!sixteenBit || dwSize < kGammaEntries || length != 2 * kGammaEntries)
                    return kParameterError;
                // For example, on a 16-bit device with 512-byte tables, a caller's byte 0x80 at
                // index 5 becomes entry 0x8000, stored as 0x80 then 0x00 at bytes 10 and 11.
                built.reset(new uint8_t[length]);
                // Entry i is the caller's byte i times 256, big-endian.
                for (uint32_t i = 0; i < kGammaEntries; ++i)
                    PutDeviceWORD(&built[2 * i], static_cast<uint16_t>(pTable[i] << 8));
                table = built.get();
            }
            DbgPrintf(1, " Transform *** Size=%d   bits=%d   Filter=%d   head=%d", length, width,
                      dwFilter, dwHead);
            // Filter and head are checked only inside IntenalSetGamma, after any conversion has
            // been built.
            return IntenalSetGamma(&item, table, length, width, dwFilter, dwHead);
        });
}

KWLONG KWSetHWProcess(DWORD, DWORD *phDevice, const HWIMAGEPROCPARAMETER_UNION *pParameter,
                      DWORD dwSide)
{
    return RunDeviceExport(
        "=> KWSetHWProcess", "<= KWSetHWProcess", ExitLine::Ret, phDevice,
        [&](CScannerManagerScannerItem &item) -> KWLONG {
            DbgPrintf(1, " Side=%d", dwSide);
            // The request is refused when the side is above 2, when the item has no hardware image
            // processing, or when the record pointer is null.
            if (dwSide > kLastSide || !item.blHWImageProcess || !pParameter)
                return kParameterError;
            DbgPrintf(1, "======= User set HW process parameter version = %i =======",
                      pParameter->Version);
            DumpRecord(pParameter, pParameter->Size, sizeof *pParameter);
            HWIMAGEPROCPARAMETER_UNION request;
            if (!TransToUnionHWImageProcParm(&request, pParameter))
                return kParameterError;
            LogHWImageProcParm(request);

            CScanner &model = *item.pScanner;
            // The rear side skips record 0, the front side skips record 1, and any other accepted
            // side compares both. During a job nothing is stored.
            if (item.blJobActive) {
                bool differs = false;
                HWIMAGEPROCPARAMETER_UNION stored;
                if (dwSide != CScanner::kRearSide) {
                    model.GetAPHWImageProcParm(&stored, 0);
                    differs |= std::memcmp(&stored, &request, sizeof request) != 0;
                }
                if (dwSide != CScanner::kFrontSide) {
                    model.GetAPHWImageProcParm(&stored, 1);
                    differs |= std::memcmp(&stored, &request, sizeof request) != 0;
                }
                if (differs)
                    DbgPrintf(1, "WARNING: AP transfer different HW image process parameter, we "
                                 "afread it will make error in the next steps.");
                else
                    DbgPrintf(1, "AP transfer same HW image process parameter, we bypass it");
                return 0;
            }
            DbgPrintf(1, HWProcessRequested(request) ? " Turn on HW image process"
                                                     : " Turn off HW image process");
            // The model's flag is raised for every stored record, even one HWProcessRequested
            // calls "off". KWStartJob's reset clears it, and KWStartScan reads it for zero fill at
            // the page end.
            model.SetHWImageProcessSet(true);
            model.SetAPHWImageProcParm(request, static_cast<int>(dwSide));
            return 0;
        });
}
