// BlankPageDetection - the exported blank-page test: whether a page holds
// anything but paper, by the page-analysis module's blank_page2 at the
// caller's OutImage.BlankThreshold. A blank page answers message 0 with
// status SS_BLANKPAGE, a page with content message 0 with SS_SUCCESS; the
// output size is the page's own. ppDes is not used.
//
// It logs at level 1 (not the frame's lines) and dumps its input as
// "Blank_in.tif". The depth comes from the mode bits of InImage.ScanMode
// (a grey page decoded from JPEG keeps bit 7 and is still read one byte a
// pixel), and BitsPerPixel must agree with it. A missing record is refused before anything is read;
// a missing pStatus is accepted.
#include "blankpage/BlankPage.h"

#include "interface/InterfaceFrame.h"

#include <climits>
#include <cstdint>

namespace {

constexpr uint32_t kLogLevel = 1;
constexpr char kUnit[] = "Interface";
constexpr double kUnusedArgument = 1.0;

// The module's results.
constexpr int32_t kBlank = 1;
constexpr int32_t kNotBlank = 0;

// 1 for black and white, 8 for grey, 24 for colour; other mode bits pass
// as they are, and the module refuses them.
uint8_t ModuleDepth(uint8_t ScanMode)
{
    const uint32_t depth = LFScanModeDepth(ScanMode);
    return depth != 0 ? static_cast<uint8_t>(depth) : ScanMode & kLFScanModeBits;
}

// Only a page of a depth the module reads is dumped; 1-bit rows whole, so
// padded lines stay aligned.
void DumpInput(const void* pSrc, const NIDATA_INIMAGE& in, uint8_t depth)
{
    int64_t width = in.Pixel;
    int32_t mode = LF_DUMP_GRAY;
    if (depth == 1) {
        width = int64_t{in.BytesPerLine} * 8;
        mode = LF_DUMP_BW;
    } else if (depth == 24) {
        mode = LF_DUMP_COLOR;
    } else if (depth != 8) {
        return;
    }
    if (width > INT32_MAX || in.Line > INT32_MAX)
        return;
    MDBG_IMG(pSrc, static_cast<int32_t>(width), static_cast<int32_t>(in.Line), mode, in.XRes,
             "Blank_in.tif");
}

void Detect(LFPageCall& call)
{
    if (call.pNi == nullptr) {
        call.Log(kLogLevel, __LINE__, " Error!!Bad value: pNi=%p\n", static_cast<void*>(call.pNi));
        call.Fail(ERR_BADVALUE, SS_BADNIDATA);
        return;
    }
    NIDATA& ni = *call.pNi;
    const NIDATA_INIMAGE& in = ni.InImage;
    call.Log(kLogLevel, __LINE__, " in(new): TH= %d \n", ni.OutImage.BlankThreshold);
    const uint8_t depth = ModuleDepth(in.ScanMode);
    if (call.pSrc == nullptr) {
        call.Fail(ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER);
        return;
    }
    // The mode's depth is the record's own: one that disagrees is refused.
    if (!call.CheckRecord())
        return;
    const LFPackedSource source(ni.InImage, call.pSrc);
    if (!call.Packed(source))
        return;
    DumpInput(source.Data(), in, depth);
    call.status = SS_SUCCESS;
    MDBG(kLogLevel, "", nullptr,
         "[%s:%d]  pNi->InImage.BytesPerLine=%d, pNi->InImage.Pixel=%d, pNi->InImage.Line=%d, "
         "pNi->InImage.XRes=%d,mode=%d\n",
         kUnit, __LINE__, static_cast<int>(in.BytesPerLine), static_cast<int>(in.Pixel),
         static_cast<int>(in.Line), in.XRes, depth);
    // Sides past 2^31 - 1 arrive negative, and the module refuses them.
    const int32_t result =
        blank_page2(source.Data(), static_cast<int32_t>(in.BytesPerLine),
                    static_cast<int32_t>(in.Pixel), static_cast<int32_t>(in.Line), in.XRes, depth,
                    ni.OutImage.BlankThreshold, kUnusedArgument, &ni);
    ni.OutImage.ImageWidth = in.Pixel;
    ni.OutImage.ImageHeight = in.Line;
    switch (result) {
    case kNotBlank:
        call.Log(kLogLevel, __LINE__, " out(Success-Not blank) \n");
        call.msg = ERR_SUCCESS;
        break;
    case kBlank:
        call.status = SS_BLANKPAGE;
        call.Log(kLogLevel, __LINE__, " out(Success-blank) \n");
        call.msg = ERR_SUCCESS;
        break;
    case ERR_LOWMEMORY:
        call.Log(kLogLevel, __LINE__, " out(Fail-low memory) \n");
        call.msg = ERR_LOWMEMORY;
        break;
    default:
        call.Log(kLogLevel, __LINE__, " out(Fail-unknow) \n");
        call.msg = ERR_UNKNOWN;
        break;
    }
}

}  // namespace

extern "C" LF_MSG BlankPageDetection(void* pSrc, void** ppDes, NIDATA* pNi, void*,
                                     LF_STATUS* pStatus)
{
    return LFRunOwnLines(__func__, pSrc, ppDes, pNi, pStatus, Detect);
}
