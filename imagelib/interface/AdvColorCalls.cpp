// AdvColorCalls - the exported colour keep and drop: a colour page into
// grey or black and white in the caller's block with one colour kept
// (AdvColorKeep) or dropped (AdvColorDrop) by the colour module, and
// AdvColorDrop2, which sends the page by the chosen output's AdvDrop to
// the plain drop (1) or to the automatic colour dropout (0x41 fast, 0x81
// quality; the output block is then allocated when *ppDes is empty).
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
constexpr char kUnit[] = "Interface";

// AdvColorDrop2's roads by the chosen output's AdvDrop.
constexpr uint8_t kPlainDrop = 1;
constexpr uint8_t kAutoDropFast = 0x41;
constexpr uint8_t kAutoDropQuality = 0x81;
constexpr int32_t kDropoutFastMode = 2;  // fast, the strength as the caller set it
constexpr int32_t kDropoutQualityMode = 0;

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

// The checks every colour call makes: source, record, colour page, 24
// bits; the input dumped first.
bool AcceptsColourPage(LFPageCall& c, const char* inputDump)
{
    if (c.pSrc != nullptr && c.pNi != nullptr && LFSourceDumpable(c.pNi->InImage)) {
        const NIDATA_INIMAGE& in = c.pNi->InImage;
        MDBG_IMG(c.pSrc, static_cast<int32_t>(in.Pixel), static_cast<int32_t>(in.Line),
                 in.ScanMode & kLFScanModeBits, in.XRes, inputDump);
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
    return c.CheckRecord();
}

// The grey or black-and-white output of a colour call, when there is one.
void DumpColourOutput(const NIDATA* pNi, void** ppDes, const char* name)
{
    const NIDATA_OUTIMAGE& out = pNi->OutImage;
    if ((out.OutMode == kOutModeBlackAndWhite || out.OutMode == kOutModeGray) && ppDes != nullptr &&
        *ppDes != nullptr)
        MDBG_IMG(*ppDes, static_cast<int32_t>(out.ImageWidth),
                 static_cast<int32_t>(out.ImageHeight), out.OutMode, pNi->InImage.XRes, name);
}

LF_MSG RunColourCall(const ColourCall& kind, const char* pFunction, void* pSrc, void** ppDes,
                     NIDATA* pNi, LF_STATUS* pStatus)
{
    LFPageCall call(pFunction, pSrc, ppDes, pNi, pStatus);
    call.Log(kLogLevel, __LINE__, " in: \n");
    const auto accepts = [&kind](LFPageCall& c) { return AcceptsColourPage(c, kind.inputDump); };
    bool ran = false;
    const LF_MSG msg = LFRunChecked(call, accepts, [&](LFPageCall& c) {
        NIDATA_OUTIMAGE& out = c.pNi->OutImage;
        if (kind.keep && out.OutMode == kOutModeBlackAndWhite)
            KeepSettings(out.BW);
        else if (kind.keep && out.OutMode == kOutModeGray)
            KeepSettings(out.Gray);
        // The converters read rows packed.
        const LFPackedSource source(c.pNi->InImage, c.pSrc);
        if (!c.Packed(source))
            return;
        void* block = c.ppDes != nullptr ? *c.ppDes : nullptr;
        c.msg = kind.run(source.Data(), block, c.pNi, &c.status);
        ran = true;
    });
    if (!ran)
        return msg;
    call.Log(kLogLevel, __LINE__, " out(Success) \n");
    DumpColourOutput(pNi, ppDes, kind.outputDump);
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

extern "C" LF_MSG AdvColorDrop2(void* pSrc, void** ppDes, NIDATA* pNi, void* pColorList,
                                LF_STATUS* pStatus)
{
    LFPageCall call(__func__, pSrc, ppDes, pNi, pStatus);
    call.Log(kLogLevel, __LINE__, " in: \n");
    const char* road = nullptr;
    const auto accepts = [&road](LFPageCall& c) {
        if (!AcceptsColourPage(c, "AdvColorDrop2_in.tif"))
            return false;
        const NIDATA_OUTIMAGE& out = c.pNi->OutImage;
        const uint8_t advDrop = out.OutMode == kOutModeBlackAndWhite ? out.BW.AdvDrop
                                : out.OutMode == kOutModeGray        ? out.Gray.AdvDrop
                                                                     : 0;
        road = advDrop == kPlainDrop         ? "AdvColorDrop2-DoAdvColorDrop"
               : advDrop == kAutoDropFast    ? "AdvColorDrop2-AutoColorDropout-Fast Mode"
               : advDrop == kAutoDropQuality ? "AdvColorDrop2-AutoColorDropout-Quality Mode"
                                             : nullptr;
        if (road == nullptr) {
            c.Log(kLogLevel, __LINE__, " out(Fail-ERR_NOTSUPPORT) \n");
            return c.Fail(ERR_NOTSUPPORT, SS_FUNCTIONUNSPPORTED);
        }
        // The dropout writes through the block pointer.
        if (advDrop != kPlainDrop && c.ppDes == nullptr)
            return c.Fail(ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER);
        return true;
    };
    bool ran = false;
    const LF_MSG msg = LFRunChecked(call, accepts, [&](LFPageCall& c) {
        NIDATA_OUTIMAGE& out = c.pNi->OutImage;
        const bool bw = out.OutMode == kOutModeBlackAndWhite;
        const uint8_t advDrop = bw ? out.BW.AdvDrop : out.Gray.AdvDrop;
        MDBG(kLogLevel, "", "", "[%s:%d] %s in: \n", kUnit, __LINE__, road);
        const LFPackedSource source(c.pNi->InImage, c.pSrc);
        if (!c.Packed(source))
            return;
        ran = true;
        if (advDrop == kPlainDrop) {
            c.msg = DoAdvColorDrop(source.Data(), c.ppDes != nullptr ? *c.ppDes : nullptr, c.pNi,
                                   &c.status);
            return;
        }
        const uint8_t filter = bw ? out.BW.ColorFilter : out.Gray.ColorFilter;
        MDBG(kLogLevel, "", "",
             "[%s:%d] %s : IsFastMode = %d, mode = %d , BW.AdvDrop= %d , "
             "Gray.AdvDrop= %d ,OutImage.OutMode= %d, OutImage.BW.DropThreshold= %d, "
             "OutImage.Gray.DropThreshold= %d  \n",
             kUnit, __LINE__, c.pFunction, 0, filter, out.BW.AdvDrop, out.Gray.AdvDrop, out.OutMode,
             out.BW.DropThreshold, out.Gray.DropThreshold);
        // The packed record's sizes go through aligned locals.
        uint32_t width = out.ImageWidth, height = out.ImageHeight;
        uint8_t* block = static_cast<uint8_t*>(*c.ppDes);
        const NIDATA_INIMAGE& in = c.pNi->InImage;
        c.msg = AutoColorDropout(
            source.Data(), static_cast<int32_t>(in.Pixel), static_cast<int32_t>(in.Line), in.XRes,
            filter, advDrop == kAutoDropFast ? kDropoutFastMode : kDropoutQualityMode,
            static_cast<const uint8_t*>(pColorList), &block, &width, &height, c.pNi, &c.status);
        *c.ppDes = block;
        out.ImageWidth = width;
        out.ImageHeight = height;
    });
    if (!ran)
        return msg;
    MDBG(kLogLevel, "", "", "[%s:%d] %s out: \n", kUnit, __LINE__, road);
    call.Log(kLogLevel, __LINE__, " out(Success) \n");
    DumpColourOutput(pNi, ppDes, "AdvColorDrop2_out.tif");
    return msg;
}
