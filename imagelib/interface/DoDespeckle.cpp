// DoDespeckle - the exported despeckle of a black-and-white page by the
// page-analysis module's window count (Noise.ratio, Noise.dotsNumber,
// Noise.isZeroBlack). The output has rows of (Pixel + 7) / 8 bytes with 0
// for black; *ppDes equal to pSrc works in place, an empty *ppDes gets a
// new block, a caller's block is grown when short.
//
// It writes no log line and no dump. A missing record or output-pointer
// address is refused before anything is read; a missing pStatus is
// accepted.
#include "blankpage/BlankPage.h"

#include "interface/InterfaceFrame.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char kDespeckleMode = 'b';
constexpr int32_t kNoMemory = -2;
constexpr int32_t kBadMode = -4;

void Despeckle(LFPageCall& call)
{
    if (call.pNi == nullptr) {
        call.Fail(ERR_BADVALUE, SS_BADNIDATA);
        return;
    }
    if (call.pSrc == nullptr || call.ppDes == nullptr) {
        call.Fail(ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER);
        return;
    }
    NIDATA& ni = *call.pNi;
    // The whole byte: a mode with higher bits set is refused too. The rows
    // are read as one bit a pixel, whatever a mode of 0 leaves open.
    if (ni.InImage.ScanMode > kLFBlackAndWhiteScanMode || ni.InImage.BitsPerPixel != 1) {
        call.Fail(ERR_BADVALUE, SS_BITSUNSUPPORTED);
        return;
    }
    if (!call.CheckRecord())
        return;
    const LFPackedSource source(ni.InImage, call.pSrc);
    if (!call.Packed(source))
        return;
    // In place on a padded page: the packed copy is despeckled in place
    // and its rows land in the caller's block, which is never grown.
    void* copy = source.Data();
    const bool inPlace = source.Copied() && *call.ppDes == call.pSrc;
    const int32_t result =
        noiseRemoval(source.Data(), inPlace ? &copy : call.ppDes, ni.InImage.Pixel, ni.InImage.Line,
                     ni.OutImage.Noise.ratio, ni.OutImage.Noise.dotsNumber, kDespeckleMode,
                     ni.OutImage.Noise.isZeroBlack != 0 ? 1 : 0);
    if (inPlace && result == 0)
        std::memcpy(call.pSrc, copy, (uint64_t{ni.InImage.Pixel} + 7) / 8 * ni.InImage.Line);
    ni.OutImage.BW.BytesPerLine = static_cast<uint16_t>((uint64_t{ni.InImage.Pixel} + 7) / 8);
    ni.OutImage.ImageWidth = ni.InImage.Pixel;
    ni.OutImage.ImageHeight = ni.InImage.Line;
    if (result == kBadMode)
        call.Fail(ERR_ILLEGALDATA, SS_ILLEGALDATA);
    else if (result == kNoMemory)
        call.Fail(ERR_LOWMEMORY, SS_LOWMEMORY);
}

}  // namespace

extern "C" LF_MSG DoDespeckle(void* pSrc, void** ppDes, NIDATA* pNi, void*, LF_STATUS* pStatus)
{
    return LFRunOwnLines(__func__, pSrc, ppDes, pNi, pStatus, Despeckle);
}
