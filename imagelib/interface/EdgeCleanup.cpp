// EdgeCleanup - the exported edge clean-up: paints the page margins in the
// background colour through the background module's CleanEdge, into the
// block the caller's *ppDes already holds (or in place when that is pSrc).
//
// It logs its entry and "Out=<message>" only. The source and the record
// must be there; a missing ppDes counts as a missing output block.
#include "background/Background.h"

#include "interface/InterfaceFrame.h"

#include <cstdint>

namespace {

// The checks in their order; false with the codes set in `call`.
bool Accepts(LFPageCall& call)
{
    if (call.pSrc == nullptr)
        return call.Fail(ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER);
    if (call.pNi == nullptr)
        return call.Fail(ERR_BADVALUE, SS_BADNIDATA);
    const uint8_t bits = call.pNi->InImage.BitsPerPixel;
    if (bits != 1 && bits != 8 && bits != 24)
        return call.Fail(ERR_BADVALUE, SS_BITSUNSUPPORTED);
    return call.CheckRecord();
}

}  // namespace

extern "C" LF_MSG EdgeCleanup(void* pSrc, void** ppDes, NIDATA* pNi, void*, LF_STATUS* pStatus)
{
    return LFRunBriefFrame(__func__, pSrc, ppDes, pNi, pStatus, Accepts, [](LFPageCall& c) {
        c.msg = CleanEdge(c.pSrc, c.ppDes != nullptr ? *c.ppDes : nullptr, c.pNi, &c.status);
    });
}
