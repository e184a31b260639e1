// lThreshold - the exported binarisation call: a gray or colour page into
// the caller's one-bit block, in place when the caller passes its page as
// both source and destination (the SANE backend's line-art mode).
//
// It logs its entry and "Out=<message>" only: no argument-error lines, no
// dumps (the engine dumps its own input). The record, the source and the
// caller's block must be there; a missing one is refused rather than read.
#include "threshold/Threshold.h"

#include "interface/InterfaceFrame.h"

#include <cstdint>

namespace {

// The checks in their order; false with the codes set in `call`.
bool Accepts(LFPageCall& call)
{
    if (call.pNi == nullptr)
        return call.Fail(ERR_BADVALUE, SS_BADNIDATA);
    if (call.pSrc == nullptr || call.ppDes == nullptr || *call.ppDes == nullptr)
        return call.Fail(ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER);
    const NIDATA_INIMAGE& in = call.pNi->InImage;
    if ((in.ScanMode & kLFScanModeBits) <= kLFBlackAndWhiteScanMode)
        return call.Fail(ERR_BADVALUE, SS_BADSCANMODE);
    if (in.BitsPerPixel != 8 && in.BitsPerPixel != 24)
        return call.Fail(ERR_BADVALUE, SS_BITSUNSUPPORTED);
    // An empty page has no mean to take; a side past 2^31 - 1 does not fit
    // the converters' row lengths.
    if (in.Pixel == 0 || in.Line == 0 || in.Pixel > INT32_MAX || in.Line > INT32_MAX)
        return call.Fail(ERR_BADVALUE, SS_ILLEGALDATA);
    return call.CheckRecord();
}

}  // namespace

extern "C" LF_MSG lThreshold(void* pSrc, void** ppDes, NIDATA* pNi, void*, LF_STATUS* pStatus)
{
    return LFRunBriefFrame(__func__, pSrc, ppDes, pNi, pStatus, Accepts, [](LFPageCall& c) {
        c.msg = DoScanEye(*c.ppDes, c.pSrc, c.pNi, static_cast<int32_t>(c.pNi->InImage.Line),
                          &c.status);
    });
}
