// AutoColorDetection - the exported colour detection: tells whether a
// colour page really holds colour and, when it does not, converts it into
// the caller's block as OutImage.OutMode asks (AutoColor); a colour page is
// copied into the block unchanged.
//
// Without ppDes (or with an empty block) it only detects. A missing record
// answers SS_ILLEGALDATA, not SS_BADNIDATA; a missing pStatus is accepted.
#include "colour/Colour.h"

#include "interface/InterfaceFrame.h"

#include <cstdint>
#include <cstring>

namespace {

// The checks in their order; false with the codes set in `call`.
bool Accepts(LFPageCall& call)
{
    if (call.pSrc == nullptr)
        return call.Fail(ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER);
    if (call.pNi == nullptr)
        return call.Fail(ERR_BADVALUE, SS_ILLEGALDATA);
    if (call.pNi->InImage.ScanMode < kLFColourScanMode)
        return call.Fail(ERR_BADVALUE, SS_NOTCOLORINPUT);
    call.status = SS_SUCCESS;
    call.Log(LF_LV_INTERFACE, __LINE__, " ACThreshold=%d\n", call.pNi->OutImage.ACThreshold);
    if (call.pNi->InImage.BitsPerPixel != 24)
        return call.Fail(ERR_BADVALUE, SS_BITSUNSUPPORTED);
    return call.CheckRecord();
}

void Detect(LFPageCall& call)
{
    const NIDATA_INIMAGE& in = call.pNi->InImage;
    const LFPackedSource source(call.pNi->InImage, call.pSrc);
    if (!call.Packed(source))
        return;
    void* block = call.ppDes != nullptr ? *call.ppDes : nullptr;
    call.msg =
        AutoColor(source.Data(), block, call.pNi, call.pNi->OutImage.ACThreshold, &call.status);
    if (call.msg < 0)
        call.msg = ERR_ILLEGALDATA;
    else if (call.status == SS_COLORPAGE && block != nullptr && block != call.pSrc)
        std::memcpy(block, source.Data(), uint64_t{in.Line} * in.BytesPerLine);
}

}  // namespace

extern "C" LF_MSG AutoColorDetection(void* pSrc, void** ppDes, NIDATA* pNi, void*,
                                     LF_STATUS* pStatus)
{
    LFPageCall call(__func__, pSrc, ppDes, pNi, pStatus);
    call.LogIn();
    const LF_MSG msg = LFRunChecked(call, Accepts, Detect);
    call.Log(LF_LV_INTERFACE, __LINE__, " Out=%d, Status=%d\n", msg, call.status);
    return msg;
}
