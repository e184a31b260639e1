// BarcodeDetection - the exported barcode search: checks the page and the
// region, then lets Barcode hand them to the outside engine.
//
// It writes no log lines of its own (Barcode does). The record, the region
// and the result pointer must be there; a missing one is refused before
// anything is read. The page's depth and row length are checked so the
// bitmap built from it never reads or writes past a row.
#include "frame/Barcode.h"

#include "interface/InterfaceFrame.h"

#include <cstdint>

namespace {

constexpr int32_t kUnchecked = -1;

// A region extent above the page's, compared unsigned; -1 is not checked.
bool Exceeds(int32_t extent, uint32_t page)
{
    return extent != kUnchecked && static_cast<uint32_t>(extent) > page;
}

LF_MSG Detect(void* pSrc, void** ppResult, NIDATA* pNi, BarcodeRegion* pRegion, LF_STATUS& status)
{
    if (pNi == nullptr || pRegion == nullptr) {
        status = SS_BADNIDATA;
        return ERR_BADVALUE;
    }
    if (ppResult == nullptr || pSrc == nullptr) {
        status = SS_ILLEGALINPUTBUFFER;
        return ERR_ILLEGALINPUTBUFFER;
    }
    const NIDATA_INIMAGE& in = pNi->InImage;
    if (Exceeds(pRegion->Pixel, in.Pixel) || Exceeds(pRegion->Line, in.Line)) {
        status = SS_ILLEGALDATA;
        return ERR_BADVALUE;
    }
    if (in.BitsPerPixel != 1 && in.BitsPerPixel != 8 && in.BitsPerPixel != 24) {
        status = SS_BITSUNSUPPORTED;
        return ERR_BADVALUE;
    }
    if (const LF_STATUS refusal = LFRecordRefusal(in); refusal != SS_SUCCESS) {
        status = refusal;
        return ERR_BADVALUE;
    }
    const LFPackedSource source(pNi->InImage, pSrc);
    if (source.Data() == nullptr) {
        status = SS_LOWMEMORY;
        return ERR_LOWMEMORY;
    }
    status = SS_SUCCESS;
    const LF_MSG msg = Barcode(source.Data(), ppResult, pNi, pRegion, &status);
    if (msg == ERR_LOWMEMORY)
        status = SS_LOWMEMORY;
    return msg;
}

}  // namespace

extern "C" LF_MSG BarcodeDetection(void* pSrc, void** ppResult, NIDATA* pNi, BarcodeRegion* pRegion,
                                   LF_STATUS* pStatus)
{
    return LFGuardExport(pStatus, [&] {
        LF_STATUS status = SS_SUCCESS;
        const LF_MSG msg = Detect(pSrc, ppResult, pNi, pRegion, status);
        if (pStatus != nullptr)
            *pStatus = status;
        return msg;
    });
}
