// AutoResolution - the exported resolution choice for a 300-dpi page: the
// page-analysis module's ARMain picks 200 or 300 dpi (400 or 600 for black
// and white after its analysis) and produces the page at it in
// OutImage.OutMode. On success the chosen dpi is written through pStatus
// instead of a status code, and OutImage.ImageWidth/ImageHeight hold the
// output size. A status code the module hands up (the resampler's, or its
// own refusal of a size) goes out as the status beside a message.
//
// It logs at level 1 (not the frame's lines) and dumps "AutoResolution_in.tif"
// and "AutoResolution_out.tif". A missing record or output-pointer address
// is refused before anything is read; a missing pStatus is accepted (the
// call works on a status of its own).
#include "blankpage/BlankPage.h"

#include "interface/InterfaceFrame.h"

#include <climits>
#include <cstdint>

namespace {

constexpr uint32_t kLogLevel = 1;
constexpr uint16_t kScanDpi = 300;
constexpr int32_t kAnalysisFailed = -2;

// The page as ARMain reads it: rows of Pixel bytes (8 bits) or 3 x Pixel.
void DumpInput(const void* pSrc, const NIDATA_INIMAGE& in)
{
    if (in.Pixel > INT32_MAX || in.Line > INT32_MAX)
        return;
    if (in.BitsPerPixel != 8 && in.BitsPerPixel != 24)
        return;
    MDBG_IMG(pSrc, static_cast<int32_t>(in.Pixel), static_cast<int32_t>(in.Line),
             in.BitsPerPixel == 8 ? LF_DUMP_GRAY : LF_DUMP_COLOR, in.XRes, "AutoResolution_in.tif");
}

// The module answers with message codes (ERR_..., -4000 and below) or
// passes a status code up; this is the message such a status goes with.
bool IsStatusCode(int32_t result)
{
    return result < 0 && result > ERR_UNKNOWN;
}

LF_MSG MessageOfStatus(int32_t status)
{
    switch (status) {
    case SS_LOWMEMORY:
        return ERR_LOWMEMORY;
    case SS_ILLEGALINPUTBUFFER:
        return ERR_ILLEGALINPUTBUFFER;
    case SS_BADSCANMODE:
        return ERR_NOTSUPPORT;
    default:
        return ERR_ILLEGALDATA;
    }
}

void Resolve(LFPageCall& call)
{
    call.Log(kLogLevel, __LINE__, " AutoResolution in\n");
    if (call.pNi == nullptr) {
        call.Log(kLogLevel, __LINE__, " Error!!Bad value: pNi=%p\n", static_cast<void*>(call.pNi));
        call.Fail(ERR_BADVALUE, SS_BADNIDATA);
        return;
    }
    NIDATA& ni = *call.pNi;
    const NIDATA_INIMAGE& in = ni.InImage;
    if (call.pSrc != nullptr && LFSourceDumpable(in))
        DumpInput(call.pSrc, in);
    if (in.XRes != kScanDpi) {
        call.Fail(ERR_NOTSUPPORT, SS_FUNCTIONUNSPPORTED);
        return;
    }
    if (call.pSrc == nullptr || call.ppDes == nullptr) {
        call.Fail(ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER);
        return;
    }
    if (!call.CheckRecord())
        return;
    const LFPackedSource source(ni.InImage, call.pSrc);
    if (!call.Packed(source))
        return;
    call.status = SS_SUCCESS;

    // The packed record's fields are copied in and out, never pointed at.
    int32_t outWidth = static_cast<int32_t>(ni.OutImage.ImageWidth);
    int32_t outHeight = static_cast<int32_t>(ni.OutImage.ImageHeight);
    int32_t dpi = call.status;
    // Sides past 2^31 - 1 arrive negative, and the module refuses them.
    const int32_t result =
        ARMain(source.Data(), static_cast<int32_t>(in.Pixel), static_cast<int32_t>(in.Line),
               kScanDpi, in.BitsPerPixel, in.CurPages, call.ppDes, &outWidth, &outHeight,
               ni.OutImage.OutMode, &ni, &dpi);
    ni.OutImage.ImageWidth = static_cast<uint32_t>(outWidth);
    ni.OutImage.ImageHeight = static_cast<uint32_t>(outHeight);
    call.status = dpi;
    if (result == 0) {
        call.Log(kLogLevel, __LINE__, " AutoResolution out(Success: %ld dpi)\n",
                 static_cast<long>(dpi));
        MDBG_IMG(*call.ppDes, outWidth, outHeight, ni.OutImage.OutMode, dpi,
                 "AutoResolution_out.tif");
        call.msg = ERR_SUCCESS;
    } else if (result == kAnalysisFailed) {
        call.Log(kLogLevel, __LINE__, " AutoResolution out(low memory)\n");
        call.msg = ERR_LOWMEMORY;
    } else {
        call.Log(kLogLevel, __LINE__, " AutoResolution out(Error code: %id)\n", result);
        if (IsStatusCode(result))
            call.Fail(MessageOfStatus(result), result);
        else
            call.msg = result;
    }
}

}  // namespace

extern "C" LF_MSG AutoResolution(void* pSrc, void** ppDes, NIDATA* pNi, void*, LF_STATUS* pStatus)
{
    return LFRunOwnLines(__func__, pSrc, ppDes, pNi, pStatus, Resolve);
}
