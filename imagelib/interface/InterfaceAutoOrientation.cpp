// InterfaceAutoOrientation - the exported AutoOrientation: the page's
// reading orientation found by the DetectAngle hook (quantised to quarter
// turns) and the page turned upright into *ppDes by RotateImage. The
// status tells the turn: -1019 none, -1022 a quarter, -1021 a half, -1020
// three quarters (counter-clockwise).
//
// A record that breaks the page record rule (frame/ImageView.h) is refused
// with -4003 before anything is read; the page is read at its stride, and
// the turned page has packed rows. A turn that hands back nothing (an
// angle a foreign detector made up) answers -4000 / -1015, never 0.
//
// Both hooks must be set, though RotateAngle is never called through. The
// call keeps no state and takes no lock. It logs at level 1: a start line,
// and an end line on every path that reaches the detection; the early
// refusals and a failed turn skip it. With dumps on, the source and the
// result are dumped as "AutoOri<page>.tif" and "AutoOri<page>_Out.tif";
// page 1 first clears the earlier series from the debug folder.
#include "frame/Angle.h"
#include "frame/debug.h"
#include "interface/InterfaceFrame.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace {

constexpr const char* kUnit = "Interface";
constexpr uint32_t kLogLevel = 1;
constexpr int32_t kQuantisedAngle = 0;  // DetectAngle angle type: quarter turns

// The dump mode of a depth, or 0 for a depth that is not dumped.
int32_t DumpMode(uint32_t bits)
{
    return bits == 1 ? LF_DUMP_BW : bits == 8 ? LF_DUMP_GRAY : bits == 24 ? LF_DUMP_COLOR : 0;
}

void EraseEarlierDumps()
{
    const int folder = LFOpenDebugFolder();
    if (folder < 0)
        return;
    // "AutoOri0001.tif", "AutoOri0002.tif", ... up to the first gap, then
    // the "_Out" series likewise; a link ends a series and stays.
    for (const char* pSuffix : {"", "_Out"}) {
        LFEraseDumpSeries(folder, [pSuffix](int32_t number, char* pName, size_t size) {
            std::snprintf(pName, size, "AutoOri%.4d%s.tif", number, pSuffix);
        });
    }
    close(folder);
}

// Before the analysis: housekeeping on page 1, then the source's dump.
void DumpSource(const void* pSrc, const NIDATA_INIMAGE& in)
{
    if ((nDebugLevel & LF_DEBUG_DUMPS) == 0)
        return;
    if (in.CurPages == 1)
        EraseEarlierDumps();
    const int32_t mode = DumpMode(in.BitsPerPixel);
    if (mode == 0)
        return;
    char name[64];
    std::snprintf(name, sizeof name, "AutoOri%.4d.tif", in.CurPages);
    // A one-bit dump reads width / 8 bytes a row: give it the whole row.
    const uint64_t width = mode == LF_DUMP_BW ? uint64_t{in.BytesPerLine} * 8 : in.Pixel;
    MDBG_IMG(pSrc, LFClampToInt32(width), LFClampToInt32(in.Line), mode, in.XRes, name);
}

void DumpResult(const void* pDes, const NIDATA& ni)
{
    const int32_t mode = DumpMode(ni.InImage.BitsPerPixel);
    if ((nDebugLevel & LF_DEBUG_DUMPS) == 0 || mode == 0)
        return;
    char name[64];
    std::snprintf(name, sizeof name, "AutoOri%.4d_Out.tif", ni.InImage.CurPages);
    MDBG_IMG(pDes, static_cast<int32_t>(ni.OutImage.ImageWidth),
             static_cast<int32_t>(ni.OutImage.ImageHeight), mode, ni.InImage.XRes, name);
}

LF_STATUS StatusOfTurn(int32_t angle)
{
    if (angle == kLFThreeQuarterTurn.Units())
        return SS_ROTATE270;
    if (angle == kLFHalfTurn.Units())
        return SS_ROTATE180;
    if (angle == kLFQuarterTurn.Units())
        return SS_ROTATE90;
    return SS_ROTATE0;
}

void LogEnd()
{
    MDBG(kLogLevel, "", nullptr, "[%s:%d] AutoOrientation() end.\n", kUnit, __LINE__);
}

struct Outcome {
    LF_MSG msg;
    LF_STATUS status;
};

Outcome Orient(void* pSrc, void** ppDes, NIDATA* pNi)
{
    MDBG(kLogLevel, "", nullptr, "[%s:%d] AutoOrientation() start.\n", kUnit, __LINE__);
    if (pSrc == nullptr)
        return {ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER};
    if (DetectAngle == nullptr || RotateAngle == nullptr)
        return {ERR_NOTSUPPORT, SS_FUNCTIONUNSPPORTED};
    // Nothing to read the page from or to write the turned page to.
    if (pNi == nullptr)
        return {ERR_BADVALUE, SS_BADNIDATA};
    if (ppDes == nullptr)
        return {ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER};

    NIDATA& ni = *pNi;
    const NIDATA_INIMAGE& in = ni.InImage;
    // A record whose rows do not fit their stride, or whose mode names
    // another depth, is never read; sides past the turn's int32_t neither.
    if (const LF_STATUS refusal = LFRecordRefusal(in); refusal != SS_SUCCESS) {
        LogEnd();
        return {ERR_BADVALUE, refusal};
    }
    const int32_t stride = LFSourceBytesPerLine(in);
    if (in.Pixel > INT32_MAX || in.Line > INT32_MAX || stride == INT32_MAX) {
        LogEnd();
        return {ERR_BADVALUE, SS_ILLEGALDATA};
    }
    DumpSource(pSrc, in);

    // The detector reads no other depth and the turn would write nothing:
    // refused as the detector refuses a page it cannot read.
    if (DumpMode(in.BitsPerPixel) == 0) {
        LogEnd();
        return {ERR_BADVALUE, SS_BITSUNSUPPORTED};
    }

    const NIDATA_AO& ao = ni.OutImage.AO;
    int32_t angle = 0;
    const LF_MSG found = DetectAngle(
        pSrc, &angle, in.BitsPerPixel, LFClampToInt32(in.Pixel), LFClampToInt32(in.Line), stride,
        in.XRes, nullptr, nullptr, kQuantisedAngle, uint32_t{ao.AOMode}, int32_t{ao.AreaLeft},
        int32_t{ao.AreaTop}, int32_t{ao.AreaRight}, int32_t{ao.AreaBottom});
    if (found != ERR_SUCCESS) {
        LF_STATUS status = SS_SUCCESS;
        if (found == ERR_ILLEGALDATA)  // no orientation found
            status = SS_ORIENTATIONNOTFOUND;
        else if (found == ERR_BADVALUE)
            status = SS_BITSUNSUPPORTED;
        LogEnd();
        return {found, status};
    }

    // The turn writes its outputs only when it turned: an angle it does
    // not know (a foreign detector's) leaves them, and is no success.
    constexpr int32_t kUnwritten = -1;
    int32_t bytesPerLine = kUnwritten;
    int32_t width = kUnwritten;
    int32_t height = kUnwritten;
    const int32_t turned =
        RotateImage(pSrc, ppDes, in.BitsPerPixel, LFClampToInt32(in.Pixel), LFClampToInt32(in.Line),
                    stride, &bytesPerLine, &width, &height, angle);
    if (turned == SS_LOWMEMORY)
        return {ERR_LOWMEMORY, SS_LOWMEMORY};
    if (turned != 0 || width == kUnwritten) {
        LogEnd();
        return {ERR_UNKNOWN, SS_PROCESSFAIL};
    }
    ni.OutImage.ImageWidth = static_cast<uint32_t>(width);
    ni.OutImage.ImageHeight = static_cast<uint32_t>(height);
    if (in.BitsPerPixel == 1)
        ni.OutImage.BW.BytesPerLine = static_cast<uint16_t>(bytesPerLine);
    DumpResult(*ppDes, ni);
    LogEnd();
    return {ERR_SUCCESS, StatusOfTurn(angle)};
}

}  // namespace

extern "C" LF_MSG AutoOrientation(void* pSrc, void** ppDes, NIDATA* pNi, void*, LF_STATUS* pStatus)
{
    return LFGuardExport(pStatus, [&] {
        const Outcome outcome = Orient(pSrc, ppDes, pNi);
        if (pStatus != nullptr)
            *pStatus = outcome.status;
        return outcome.msg;
    });
}
