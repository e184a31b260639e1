// PunchHoleRemoval - the exported punch-hole removal: the page of pNi's
// InImage through PHRMain at the default sensitivity (50), into *ppDes.
// Its argument errors and module failure write their own "Out:" lines in
// place of the frame's exit line; a module failure keeps the output size
// fields as they were.
#include "punchhole/PunchHole.h"

#include "interface/InterfaceFrame.h"

#include <cstdint>

namespace {

// The sensitivity handed to PHRMain on every call; the exported call has no argument that changes
// it.
constexpr int32_t kSensitiveLevel = 50;

// The argument checks after pNi and pStatus; false with the codes set.
bool Accepts(LFPageCall& call)
{
    // Run calls this only after it has checked that pNi and pStatus are not null, so pNi is read
    // here without a test.
    const NIDATA_INIMAGE& in = call.pNi->InImage;
    if (call.pSrc == nullptr || call.ppDes == nullptr) {
        call.Log(LF_LV_INTERFACE, __LINE__, " Out: Error!!Illegal input buffer: pSrc=%p, pDes=%p\n",
                 call.pSrc, static_cast<void*>(call.ppDes));
        return call.Fail(ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER);
    }
    // Only the masked scan modes above the black-and-white mode pass, so a black-and-white page is
    // refused together with any lower value.
    if ((in.ScanMode & kLFScanModeBits) <= kLFBlackAndWhiteScanMode) {
        call.Log(LF_LV_INTERFACE, __LINE__, " Out: Error!!Bad value: pNi->InImage.ScanMode=0x%d\n",
                 in.ScanMode);
        return call.Fail(ERR_BADVALUE, SS_BADSCANMODE);
    }
    if (in.BitsPerPixel != 8 && in.BitsPerPixel != 24) {
        call.Log(LF_LV_INTERFACE, __LINE__,
                 " Out: Error!!Bad value: pNi->InImage.BitsPerPixel=0x%d\n", in.BitsPerPixel);
        return call.Fail(ERR_BADVALUE, SS_BITSUNSUPPORTED);
    }
    // No Fail is called on this path: the message and status come from CheckRecord itself, and
    // this line only logs the fields it judged.
    if (!call.CheckRecord()) {
        call.Log(LF_LV_INTERFACE, __LINE__,
                 " Out: Error!!Bad value: pNi->InImage.ScanMode=0x%d, BitsPerPixel=0x%d, "
                 "BytesPerLine=%d\n",
                 in.ScanMode, in.BitsPerPixel, static_cast<int>(in.BytesPerLine));
        return false;
    }
    return true;
}

LF_MSG Run(LFPageCall& call)
{
    call.Log(LF_LV_INTERFACE, __LINE__, " In: pSrc=%p, pDes=%p, pNi=%p, pStatus=%p\n", call.pSrc,
             static_cast<void*>(call.ppDes), static_cast<void*>(call.pNi),
             static_cast<void*>(call.pStatus));
    // pStatus may be the null argument here, so status is written only when it is present; the
    // codes are still returned through call.msg.
    if (call.pNi == nullptr || call.pStatus == nullptr) {
        call.Log(LF_LV_INTERFACE, __LINE__, " Out: Error!!Bad value: pNi=%p, pStatus=%p\n",
                 static_cast<void*>(call.pNi), static_cast<void*>(call.pStatus));
        call.Fail(ERR_BADVALUE, SS_BADNIDATA);
        if (call.pStatus != nullptr)
            *call.pStatus = call.status;
        return call.msg;
    }
    NIDATA_INIMAGE& in = call.pNi->InImage;
    NIDATA_OUTIMAGE& out = call.pNi->OutImage;
    call.Log(LF_LV_INTERFACE, __LINE__, " In: BackgroundColor=%d\n", in.BackgroundColor);
    // The dump runs before the argument checks, so a page that is refused later is still dumped
    // when LFSourceDumpable allows it.
    if (LFSourceDumpable(in))
        call.DumpSource(call.pSrc);
    if (!Accepts(call)) {
        *call.pStatus = call.status;
        return call.msg;
    }
    const LFPackedSource source(in, call.pSrc);
    // PHRMain reads the rows from source.Data(). A failed pack ends the call with the codes that
    // Packed set.
    if (!call.Packed(source)) {
        *call.pStatus = call.status;
        return call.msg;
    }
    const LF_MSG result = PHRMain(
        source.Data(), static_cast<int32_t>(in.Pixel), static_cast<int32_t>(in.Line), in.XRes,
        in.ScanMode & kLFScanModeBits, in.BackgroundColor, kSensitiveLevel, call.ppDes);
    // On a module failure the output width and height are left untouched, so the log reports the
    // values they held before the call.
    if (result != 0) {
        call.Fail(result, SS_PROCESSFAIL);
        *call.pStatus = call.status;
        call.Log(LF_LV_INTERFACE, __LINE__,
                 " Out: Msg=%d, Status=%d, OutImage.ImageWidth=%d, OutImage.ImageHeight=%d\n",
                 call.msg, call.status, static_cast<int>(out.ImageWidth),
                 static_cast<int>(out.ImageHeight));
        return call.msg;
    }
    // A successful removal keeps the page's size, so the output dimensions are copied straight
    // from the input.
    out.ImageWidth = in.Pixel;
    out.ImageHeight = in.Line;
    call.LogResults();
    call.LogDestination();
    return call.Finish();
}

}  // namespace

extern "C" LF_MSG PunchHoleRemoval(void* pSrc, void** ppDes, NIDATA* pNi, void*, LF_STATUS* pStatus)
{
    return LFGuardExport(pStatus, [&] {
        LFPageCall call(__func__, pSrc, ppDes, pNi, pStatus);
        return Run(call);
    });
}
