// DoFilter - the exported spatial filter: blur, sharpen or unsharp mask of
// a grey or colour page by OutImage.Filter (1, 2, 3; any other value does
// nothing), with OutImage.Mask (at most 15) as the setting. The page keeps
// the input's bytes per line, at least its packed row.
//
// The filter writes its status into the frame's own, so a call without
// pStatus still filters; the frame writes it back when pStatus is given.
#include "background/Background.h"

#include "interface/InterfaceFrame.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr uint8_t kMaxSetting = 15;

using PageFilter = LF_MSG (*)(const void*, void**, int32_t, int32_t, int32_t, int32_t, int32_t,
                              int32_t, uint8_t, LF_STATUS*);

// The page filter of OutImage.Filter, or NULL for none.
PageFilter FilterFor(uint8_t filter)
{
    switch (filter) {
    case 1:
        return fBlur;
    case 2:
        return fSharpen;
    case 3:
        return fUnsharpMask;
    default:
        return nullptr;
    }
}

}  // namespace

extern "C" LF_MSG DoFilter(void* pSrc, void** ppDes, NIDATA* pNi, void*, LF_STATUS* pStatus)
{
    LFPageChecks checks;
    checks.grayOrColour = checks.depth8or24 = true;
    return LFRunPageFrame(__func__, pSrc, ppDes, pNi, pStatus, checks, [](LFPageCall& c) {
        const NIDATA_INIMAGE& in = c.pNi->InImage;
        if (const PageFilter filter = FilterFor(c.pNi->OutImage.Filter)) {
            const uint8_t setting = std::min(c.pNi->OutImage.Mask.FilterMaskSize, kMaxSetting);
            c.msg = filter(c.pSrc, c.ppDes, in.BitsPerPixel, LFClampToInt32(in.Pixel),
                           LFClampToInt32(in.Line), LFSourceBytesPerLine(in), in.XRes, in.YRes,
                           setting, &c.status);
        }
        c.pNi->OutImage.ImageWidth = in.Pixel;
        c.pNi->OutImage.ImageHeight = in.Line;
    });
}
