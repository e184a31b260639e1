// FormLinesRemoval - the exported form-line removal of a black-and-white
// page. It writes log lines of its own, "[RFL] (<line>): ..." at level 1,
// instead of the frame's, and dumps its pages as "FLR_<page>_IN.tif" and
// "FLR_<page>_OUT.tif"; the first page of a run clears the earlier dumps.
#include "background/Background.h"

#include "frame/ImageView.h"
#include "frame/debug.h"
#include "interface/InterfaceFrame.h"

#include <unistd.h>

#include <cstdio>

namespace {

// Level 1 is used both for the "[RFL]" log lines and for the page dumps through MDBG_IMGLv.
constexpr uint32_t kRflLevel = 1;

// Earlier dumps go only from a debug folder the library trusts.
void DeleteEarlierDumps()
{
    // A negative descriptor means there is no usable debug folder, so nothing is erased. Otherwise
    // the folder is closed once both series are done.
    const int folder = LFOpenDebugFolder();
    if (folder < 0)
        return;
    // "FLR_0001_IN.tif", "FLR_0002_IN.tif", ... up to the first gap, then
    // the OUT series likewise.
    for (const char* pKind : {"IN", "OUT"}) {
        // The lambda builds each candidate name from the running number. pKind is captured by
        // value and points at a string literal, so it stays valid for every call.
        LFEraseDumpSeries(folder, [pKind](int32_t number, char* pName, size_t size) {
            std::snprintf(pName, size, "FLR_%.4d_%s.tif", number, pKind);
        });
    }
    close(folder);
}

void DumpPage(const void* pData, const NIDATA_INIMAGE& in, const char* pKind)
{
    char name[48];
    // "%.4d" pads the page number to four digits, so page 7 gives "FLR_0007_IN.tif". A 48-byte
    // buffer holds that with room to spare, and snprintf cuts rather than overruns.
    std::snprintf(name, sizeof name, "FLR_%.4d_%s.tif", in.CurPages, pKind);
    // The sides are clamped to int32_t for the dump, and XRes is passed as both resolutions.
    MDBG_IMGLv(kRflLevel, pData, LFClampToInt32(in.Pixel), LFClampToInt32(in.Line), in.XRes,
               in.XRes, LF_DUMP_BW, name);
}

bool DumpsOn()
{
    // The LF_DEBUG_DUMPS bit is read afresh at each dump point, so it is tested again before the
    // OUT dump.
    return (nDebugLevel & LF_DEBUG_DUMPS) != 0;
}

// Every exit goes through here, so pStatus, when given, and the returned message are always set
// together.
LF_MSG Finish(LF_STATUS* pStatus, LF_STATUS status, LF_MSG msg)
{
    if (pStatus != nullptr)
        *pStatus = status;
    return msg;
}

}  // namespace

extern "C" LF_MSG FormLinesRemoval(void* pSrc, void** ppDes, NIDATA* pNi, void*, LF_STATUS* pStatus)
{
    return LFGuardExport(pStatus, [&]() -> LF_MSG {
        MDBG(kRflLevel, "", nullptr, "[RFL] (%d): IN  ===> \n", __LINE__);
        if (pNi == nullptr) {
            MDBG(kRflLevel, "", nullptr, "[RFL] (%d): SS_BADNIDATA: OUT  <=== \n", __LINE__);
            return Finish(pStatus, SS_BADNIDATA, ERR_BADVALUE);
        }
        if (pSrc == nullptr) {
            MDBG(kRflLevel, "", nullptr, "[RFL] (%d): SS_ILLEGALINPUTBUFFER: OUT  <=== \n",
                 __LINE__);
            return Finish(pStatus, SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER);
        }
        const NIDATA_INIMAGE& in = pNi->InImage;
        // The whole byte is compared, so a black-and-white mode with any other bit set is refused
        // here.
        if (in.ScanMode != kLFBlackAndWhiteScanMode) {
            MDBG(kRflLevel, "", nullptr, "[RFL] (%d): SS_BITSUNSUPPORTED: OUT  <=== \n", __LINE__);
            return Finish(pStatus, SS_BITSUNSUPPORTED, ERR_BADVALUE);
        }
        // LFRecordRefusal answers SS_SUCCESS for an acceptable record. Any other status is passed
        // back as it is, with ERR_BADVALUE.
        if (const LF_STATUS refusal = LFRecordRefusal(in); refusal != SS_SUCCESS) {
            MDBG(kRflLevel, "", nullptr, "[RFL] (%d): Bad record %d: OUT  <=== \n", __LINE__,
                 refusal);
            return Finish(pStatus, refusal, ERR_BADVALUE);
        }
        // The module reads packed rows.
        const LFPackedSource source(pNi->InImage, pSrc);
        // A null pointer here means the packed copy could not be made, so the call answers with
        // low memory.
        if (source.Data() == nullptr) {
            MDBG(kRflLevel, "", nullptr, "[RFL] (%d): SS_LOWMEMORY: OUT  <=== \n", __LINE__);
            return Finish(pStatus, SS_LOWMEMORY, ERR_LOWMEMORY);
        }
        if (DumpsOn()) {
            // Page 1 clears the earlier FLR series before its own IN dump, so the folder holds
            // only the current run's pages.
            if (in.CurPages == 1)
                DeleteEarlierDumps();
            DumpPage(source.Data(), in, "IN");
        }
        const int32_t width = LFClampToInt32(in.Pixel);
        const int32_t height = LFClampToInt32(in.Line);
        const int32_t bytesPerLine = LFClampToInt32(in.BytesPerLine);
        MDBG(kRflLevel, "", nullptr,
             "[RFL] (%d): pSrc = 0x%p\n[RFL] (%d): InWidth = %d\n[RFL] (%d): InHeight = %d\n"
             "[RFL] (%d): InBytesPerLine = %d\n[RFL] (%d): Resolution = %d\n",
             __LINE__, pSrc, __LINE__, width, __LINE__, height, __LINE__, bytesPerLine, __LINE__,
             in.XRes);

        // Seeded from the record so FLRmain starts from the caller's value. Whatever it writes
        // back is stored in the record below.
        uint16_t outBytesPerLine = pNi->OutImage.BW.BytesPerLine;
        const int32_t result =
            FLRmain(source.Data(), width, height, bytesPerLine, in.XRes, ppDes, &outBytesPerLine);
        pNi->OutImage.BW.BytesPerLine = outBytesPerLine;
        // The sizes are set before the result is checked, so a failing call also leaves the
        // input's width and height in OutImage.
        pNi->OutImage.ImageWidth = in.Pixel;
        pNi->OutImage.ImageHeight = in.Line;
        MDBG(kRflLevel, "", nullptr,
             "[RFL] (%d): pDes = 0x%p\n[RFL] (%d): OutWidth = %d\n[RFL] (%d): OutHeight = %d\n"
             "[RFL] (%d): OutBytesPerLine = %d\n",
             __LINE__, ppDes != nullptr ? *ppDes : nullptr, __LINE__,
             LFClampToInt32(pNi->OutImage.ImageWidth), __LINE__,
             LFClampToInt32(pNi->OutImage.ImageHeight), __LINE__, outBytesPerLine);

        // Only -2 and -4 are treated as failures; any other result from FLRmain falls through to
        // success.
        if (result == -2) {
            MDBG(kRflLevel, "", nullptr, "[RFL] (%d): SS_LOWMEMORY: OUT  <=== \n", __LINE__);
            return Finish(pStatus, SS_LOWMEMORY, ERR_LOWMEMORY);
        }
        if (result == -4) {
            MDBG(kRflLevel, "", nullptr, "[RFL] (%d): SS_ILLEGALDATA: OUT  <=== \n", __LINE__);
            return Finish(pStatus, SS_ILLEGALDATA, ERR_ILLEGALDATA);
        }
        // The page is always one bit deep: a record that claims more would
        // have the dump read past it.
        if (DumpsOn() && in.BitsPerPixel == 1)
            DumpPage(*ppDes, in, "OUT");
        MDBG(kRflLevel, "", nullptr, "[RFL] (%d): Success: OUT  <=== \n", __LINE__);
        return Finish(pStatus, SS_SUCCESS, ERR_SUCCESS);
    });
}
