// AdvColorCalls - the exported colour keep and drop: a colour page into
// grey or black and white in the caller's block with one colour kept
// (AdvColorKeep) or dropped (AdvColorDrop) by the colour module.
//
// AdvColorKeep first turns the chosen output's channel filter into a
// reference colour with a tolerance of 20 degrees and leaves those
// settings in the caller's record. Both log at level 1 and dump their
// input and output. A missing ppDes counts as a missing output block,
// which the module answers.
#include "colour/Colour.h"

#include "interface/InterfaceFrame.h"

#include <cstdint>

namespace {

constexpr uint32_t kLogLevel = 1;
constexpr uint8_t kKeptTolerance = 20;  // degrees
constexpr uint8_t kFull = 255;

struct ColourCall {
    const char* inputDump;
    const char* outputDump;
    LF_MSG (*run)(const void*, void*, NIDATA*, LF_STATUS*);
    bool keep;
};

// A channel filter (1 R, 2 G, 3 B) becomes that pure colour as reference.
template <typename Record>
void KeepSettings(Record& record)
{
    record.AdvDrop = kJudgedConversion;
    const uint8_t filter = record.ColorFilter;
    if (filter < 1 || filter > 3)
        return;
    record.ColorFilter = kReferenceColourFilter;
    record.RDropValue = filter == 1 ? kFull : 0;
    record.GDropValue = filter == 2 ? kFull : 0;
    record.BDropValue = filter == 3 ? kFull : 0;
    record.DropTolerance = kKeptTolerance;
}

LF_MSG RunColourCall(const ColourCall& kind, const char* pFunction, void* pSrc, void** ppDes,
                     NIDATA* pNi, LF_STATUS* pStatus)
{
    LFPageCall call(pFunction, pSrc, ppDes, pNi, pStatus);
    call.Log(kLogLevel, __LINE__, " in: \n");
    const auto accepts = [&kind](LFPageCall& c) {
        if (c.pSrc != nullptr && c.pNi != nullptr) {
            const NIDATA_INIMAGE& in = c.pNi->InImage;
            MDBG_IMG(c.pSrc, static_cast<int32_t>(in.Pixel), static_cast<int32_t>(in.Line),
                     in.ScanMode & kLFScanModeBits, in.XRes, kind.inputDump);
        }
        if (c.pSrc == nullptr) {
            c.Log(kLogLevel, __LINE__, " out(Fail-ERR_ILLEGALINPUTBUFFER) \n");
            return c.Fail(ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER);
        }
        if (c.pNi == nullptr) {
            c.Log(kLogLevel, __LINE__, " out(Fail-ERR_BADVALUE) \n");
            return c.Fail(ERR_BADVALUE, SS_BADNIDATA);
        }
        if (c.pNi->InImage.ScanMode < kLFColourScanMode) {
            c.Log(kLogLevel, __LINE__, " out(Fail-ERR_BADVALUE) \n");
            return c.Fail(ERR_BADVALUE, SS_NOTCOLORINPUT);
        }
        c.status = SS_SUCCESS;
        if (c.pNi->InImage.BitsPerPixel != 24)
            return c.Fail(ERR_BADVALUE, SS_BITSUNSUPPORTED);
        return true;
    };
    bool ran = false;
    const LF_MSG msg = LFRunChecked(call, accepts, [&](LFPageCall& c) {
        NIDATA_OUTIMAGE& out = c.pNi->OutImage;
        if (kind.keep && out.OutMode == kOutModeBlackAndWhite)
            KeepSettings(out.BW);
        else if (kind.keep && out.OutMode == kOutModeGray)
            KeepSettings(out.Gray);
        void* block = c.ppDes != nullptr ? *c.ppDes : nullptr;
        c.msg = kind.run(c.pSrc, block, c.pNi, &c.status);
        ran = true;
    });
    if (!ran)
        return msg;
    call.Log(kLogLevel, __LINE__, " out(Success) \n");
    const NIDATA_OUTIMAGE& out = pNi->OutImage;
    if ((out.OutMode == kOutModeBlackAndWhite || out.OutMode == kOutModeGray) && ppDes != nullptr &&
        *ppDes != nullptr)
        MDBG_IMG(*ppDes, static_cast<int32_t>(out.ImageWidth),
                 static_cast<int32_t>(out.ImageHeight), out.OutMode, pNi->InImage.XRes,
                 kind.outputDump);
    return msg;
}

}  // namespace

extern "C" LF_MSG AdvColorKeep(void* pSrc, void** ppDes, NIDATA* pNi, void*, LF_STATUS* pStatus)
{
    static const ColourCall kKeep{"AdvColorKeep_in.tif", "AdvColorKeep_out.tif", DoAdvColorKeep,
                                  true};
    return RunColourCall(kKeep, __func__, pSrc, ppDes, pNi, pStatus);
}

extern "C" LF_MSG AdvColorDrop(void* pSrc, void** ppDes, NIDATA* pNi, void*, LF_STATUS* pStatus)
{
    static const ColourCall kDrop{"AdvColorDrop_in.tif", "AdvColorDrop_out.tif", DoAdvColorDrop,
                                  false};
    return RunColourCall(kDrop, __func__, pSrc, ppDes, pNi, pStatus);
}
