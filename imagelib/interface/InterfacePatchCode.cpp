// InterfacePatchCode - the exported PatchCode call: creates a patch-code
// sheet when *plCreateType holds a patch type, reads the patch type of the
// source page otherwise. The module's running mark is set for the whole
// call.
#include "interface/InterfaceFrame.h"
#include "frame/debug.h"
#include "patchcode/PatchCode.h"

#include <algorithm>
#include <limits>

namespace {

// The inclusive range of *plCreateType that selects creating a sheet; any other value, or a null
// plCreateType, selects reading the source page.
constexpr int32_t kPatchTypeFirst = -1034;
constexpr int32_t kPatchTypeLast = -1025;

// The page's sizes as the module's 32-bit arguments; a size past 2^31 - 1
// becomes -1, which the module refuses.
int32_t SizeArgument(int64_t value)
{
    // Only the upper bound needs a check, so a negative size passes through unchanged; for
    // example, 3,000,000,000 pixels becomes -1.
    return value > std::numeric_limits<int32_t>::max() ? -1 : static_cast<int32_t>(value);
}

// The module writes the new sheet through call.ppDes, its stride into bytesPerLine, and its
// message and status into call. Only a 1-bit sheet's stride is stored in OutImage.BW, while the
// output sizes are copied from the input whatever the module answers.
void Create(LFPageCall& call, int32_t type)
{
    NIDATA& ni = *call.pNi;
    const NIDATA_INIMAGE& in = ni.InImage;
    int32_t bytesPerLine = 0;
    call.msg = pcrPatchCodeCreator(type, call.ppDes, &bytesPerLine, in.BitsPerPixel,
                                   SizeArgument(in.Pixel), SizeArgument(in.Line), in.XRes, in.YRes,
                                   &call.status);
    if (in.BitsPerPixel == 1)
        ni.OutImage.BW.BytesPerLine = static_cast<uint16_t>(bytesPerLine);
    ni.OutImage.ImageWidth = in.Pixel;
    ni.OutImage.ImageHeight = in.Line;
}

void Read(LFPageCall& call)
{
    const NIDATA_INIMAGE& in = call.pNi->InImage;
    // Bytes a row needs with no padding, rounded up to whole bytes: 24 bits x 100 pixels gives
    // (2400 + 7) / 8 = 300, and 1 bit x 10 pixels gives 17 / 8 = 2.
    const int64_t packed = (int64_t{in.BitsPerPixel} * in.Pixel + 7) / 8;
    // The caller's stride as a signed number: a huge one counts as none.
    const int64_t bytesPerLine = std::max<int64_t>(packed, static_cast<int32_t>(in.BytesPerLine));
    // The reader gets the larger of the packed width and the caller's stride, so a stride of 0 or
    // one too short for the row is replaced by the packed width.
    call.msg = pcrPatchCodeReader(call.pSrc, in.BitsPerPixel, SizeArgument(in.Pixel),
                                  SizeArgument(in.Line), SizeArgument(bytesPerLine), in.XRes,
                                  in.YRes, &call.status);
}

}  // namespace

extern "C" LF_MSG PatchCode(void* pSrc, void** ppDes, NIDATA* pNi, int32_t* plCreateType,
                            LF_STATUS* pStatus)
{
    // pcrRun and pcrStop enclose Guard, so the module's running mark is set whichever branch is
    // taken inside; Finish gives the call's answer.
    LFPageCall call(__func__, pSrc, ppDes, pNi, pStatus);
    call.LogIn();
    pcrRun();
    call.Guard([&](LFPageCall& c) {
        c.Log(LF_LV_INTERFACE, __LINE__, " In: pSrc=%p, pDes=%p, pNi=%p, plCreateType=%p\n", pSrc,
              static_cast<void*>(ppDes), static_cast<void*>(pNi), static_cast<void*>(plCreateType));
        if (!c.CheckNidata())
            return;
        // Dumping the source needs a buffer, which a creation may lack.
        if (pSrc != nullptr && LFSourceDumpable(pNi->InImage))
            c.DumpSource(pSrc);
        const bool create = plCreateType != nullptr && *plCreateType >= kPatchTypeFirst &&
                            *plCreateType <= kPatchTypeLast;
        const int32_t type = create ? *plCreateType : 0;
        bool ready = true;
        // The checks run in order: a read needs pSrc, a creation needs ppDes, and both need 1, 8
        // or 24 bits. CheckRecord applies only to reads. Each failure leaves ready as Fail
        // answers.
        if (!create && pSrc == nullptr) {
            c.Log(LF_LV_INTERFACE, __LINE__, " Error!!Illegal input buffer: pSrc=%p\n", pSrc);
            ready = c.Fail(ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER);
        } else if (create && ppDes == nullptr) {
            c.Log(LF_LV_INTERFACE, __LINE__, " Error!!Illegal input buffer: pDes=%p\n",
                  static_cast<void*>(ppDes));
            ready = c.Fail(ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER);
        } else if (const unsigned bits = pNi->InImage.BitsPerPixel;
                   bits != 1 && bits != 8 && bits != 24) {
            c.Log(LF_LV_INTERFACE, __LINE__, " Error!!Bad value: pNi->InImage.BitsPerPixel=0x%d\n",
                  bits);
            ready = c.Fail(ERR_BADVALUE, SS_BITSUNSUPPORTED);
        } else if (!create) {
            ready = c.CheckRecord();
        }
        if (ready) {
            if (create)
                Create(c, type);
            else
                Read(c);
        }
        // The Out line is logged on every path past CheckNidata, even when no work was done.
        c.Log(LF_LV_INTERFACE, __LINE__,
              " Out: CreateType=%d, OutImage.ImageWidth=%d, OutImage.ImageHeight=%d\n", type,
              static_cast<int>(pNi->OutImage.ImageWidth),
              static_cast<int>(pNi->OutImage.ImageHeight));
        // The destination is logged only after a creation that ran and gave a non-negative
        // message.
        if (create && ready && c.msg >= 0)
            c.LogDestination();
    });
    pcrStop();
    return call.Finish();
}
