// GrayQuality - the exported grey conversion: a grey or colour page into
// 8-bit grey in the caller's block (in place when the caller passes its
// page as both, as the SANE backend does), through the colour module's
// grey-quality roads.
//
// It logs at level 1: its entry, and the roads their own lines. The
// record, the source and the caller's block must be there; a missing one
// is refused rather than read.
#include "colour/Colour.h"

#include "interface/InterfaceFrame.h"

#include <cstdint>

namespace {

constexpr uint32_t kLogLevel = 1;

// The checks in their order; false with the codes set in `call`.
bool Accepts(LFPageCall& call)
{
    if (call.pNi == nullptr)
        return call.Fail(ERR_BADVALUE, SS_BADNIDATA);
    const NIDATA_INIMAGE& in = call.pNi->InImage;
    if (call.pSrc != nullptr && LFSourceDumpable(in))
        MDBG_IMG(call.pSrc, static_cast<int32_t>(in.Pixel), static_cast<int32_t>(in.Line),
                 in.ScanMode & kLFScanModeBits, in.XRes, "gray_in.tif");
    if (call.pSrc == nullptr || call.ppDes == nullptr || *call.ppDes == nullptr)
        return call.Fail(ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER);
    if ((in.ScanMode & kLFScanModeBits) <= kLFBlackAndWhiteScanMode)
        return call.Fail(ERR_BADVALUE, SS_BADSCANMODE);
    if (in.BitsPerPixel != 8 && in.BitsPerPixel != 24)
        return call.Fail(ERR_BADVALUE, SS_BITSUNSUPPORTED);
    return call.CheckRecord();
}

}  // namespace

extern "C" LF_MSG GrayQuality(void* pSrc, void** ppDes, NIDATA* pNi, void*, LF_STATUS* pStatus)
{
    LFPageCall call(__func__, pSrc, ppDes, pNi, pStatus);
    call.Log(kLogLevel, __LINE__, " in \n");
    return LFRunChecked(call, Accepts, [](LFPageCall& c) {
        const LFPackedSource source(c.pNi->InImage, c.pSrc);
        if (c.Packed(source))
            c.msg = GrayQualityConvert(source.Data(), *c.ppDes, c.pNi, &c.status);
    });
}
