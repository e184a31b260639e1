// InterfaceFrame - the shared steps of the exported per-page functions.
#include "interface/InterfaceFrame.h"

#include "frame/debug.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

namespace {

constexpr const char* kUnit = "Interface";

// Lets small codes such as ScanType be printed through %p.
void* AsPointer(unsigned value)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(value));
}

}  // namespace

LFPageCall::LFPageCall(const char* pFunction_, void* pSrc_, void** ppDes_, NIDATA* pNi_,
                       LF_STATUS* pStatus_)
    : pFunction(pFunction_), pSrc(pSrc_), ppDes(ppDes_), pNi(pNi_), pStatus(pStatus_)
{}

void LFPageCall::Log(uint32_t ulLevel, int nLine, const char* pFormat, ...) const
{
    // With debugging off, the prefix is not formatted at all.
    if (nDebugLevel == 0)
        return;
    char prefix[160];
    // snprintf cuts a prefix that is too long to 159 characters.
    std::snprintf(prefix, sizeof prefix, "[%s:%d] %s", kUnit, nLine, pFunction);
    va_list args;
    va_start(args, pFormat);
    MDBGv(ulLevel, "", prefix, pFormat, args);
    va_end(args);
}

// Each call overwrites the earlier codes. It always returns false, so a check can `return
// Fail(...)`.
bool LFPageCall::Fail(LF_MSG msg_, LF_STATUS status_)
{
    msg = msg_;
    status = status_;
    return false;
}

void LFPageCall::LogIn() const
{
    Log(LF_LV_INTERFACE, __LINE__, " In\n");
}

void LFPageCall::LogPointers() const
{
    Log(LF_LV_INTERFACE, __LINE__, " In: pSrc=%p, pDes=%p, pNi=%p\n", pSrc,
        static_cast<void*>(ppDes), static_cast<void*>(pNi));
}

bool LFPageCall::CheckNidata()
{
    if (pNi != nullptr)
        return true;
    Log(LF_LV_INTERFACE, __LINE__, " Error!!Bad value: pNi=%p\n", static_cast<void*>(pNi));
    return Fail(ERR_BADVALUE, SS_BADNIDATA);
}

void LFPageCall::DumpNamed(const char* pName, const void* pData, uint32_t width, uint32_t height,
                           const char* pSuffix) const
{
    // Dumps are written only when the LF_DEBUG_DUMPS bit of nDebugLevel is set.
    if (pNi == nullptr || pData == nullptr || (nDebugLevel & LF_DEBUG_DUMPS) == 0)
        return;
    char name[192];
    // Only the page's last four digits are used. For example, CurPages 12345 gives
    // "LFDeskewCropCont_2345_pSrc.tif".
    const int n = std::snprintf(name, sizeof name, "LF%s_%04u_%s.tif", pName,
                                static_cast<unsigned>(pNi->InImage.CurPages % 10000), pSuffix);
    // A negative result or a truncated name means the dump is skipped.
    if (n < 0 || static_cast<size_t>(n) >= sizeof name)
        return;  // a name that does not fit is not dumped
    MDBG_IMGLv(1, pData, static_cast<int32_t>(width), static_cast<int32_t>(height),
               pNi->InImage.XRes, pNi->InImage.YRes, pNi->InImage.ScanMode & kLFScanModeBits, name);
}

void LFPageCall::DumpSource(const void* pData, const char* pSuffix) const
{
    if (pNi == nullptr)
        return;
    Dump(pData, pNi->InImage.Pixel, pNi->InImage.Line, pSuffix);
    LogSourceDetails();
}

void LFPageCall::LogSourceDetails() const
{
    if (pNi == nullptr)
        return;
    Log(LF_LV_DETAIL, __LINE__, " In: pNi->InImage.ScanType=%p, pNi->InImage.ScanMode=%p\n",
        AsPointer(pNi->InImage.ScanType), AsPointer(pNi->InImage.ScanMode));
    Log(LF_LV_DETAIL, __LINE__, " In: pNi->InImage.CurPages=%d\n", pNi->InImage.CurPages);
}

bool LFPageCall::CheckBuffers(bool needSource, bool needDestination)
{
    // Each pointer that is asked for must be non-null; a pointer that is not asked for is not
    // looked at.
    if ((!needSource || pSrc != nullptr) && (!needDestination || ppDes != nullptr))
        return true;
    Log(LF_LV_INTERFACE, __LINE__, " Error!!Illegal input buffer: pSrc=%p, pDes=%p\n", pSrc,
        static_cast<void*>(ppDes));
    return Fail(ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER);
}

bool LFPageCall::CheckRecord()
{
    // This dereferences pNi, so it must come after CheckNidata, like CheckGrayOrColour and
    // CheckDepth8or24.
    const LF_STATUS refusal = LFRecordRefusal(pNi->InImage);
    return refusal == SS_SUCCESS || Fail(ERR_BADVALUE, refusal);
}

bool LFPageCall::CheckGrayOrColour()
{
    const unsigned mode = pNi->InImage.ScanMode & kLFScanModeBits;
    // Any mode value from 2 to 7 passes, so both grey (2) and colour (4) are accepted.
    if (mode > kLFBlackAndWhiteScanMode)
        return true;
    Log(LF_LV_INTERFACE, __LINE__, " Error!!Bad value: pNi->InImage.ScanMode=%d\n",
        pNi->InImage.ScanMode);
    return Fail(ERR_BADVALUE, SS_BADSCANMODE);
}

bool LFPageCall::CheckDepth8or24()
{
    const unsigned bits = pNi->InImage.BitsPerPixel;
    if (bits == 8 || bits == 24)
        return true;
    Log(LF_LV_INTERFACE, __LINE__, " Error!!Bad value: pNi->InImage.BitsPerPixel=0x%d\n", bits);
    return Fail(ERR_BADVALUE, SS_BITSUNSUPPORTED);
}

// The source is dumped before the buffer and mode checks, so a page those checks refuse can still
// be dumped. The record rule is checked last.
bool LFPageCall::Enter(const LFPageChecks& checks)
{
    LogIn();
    LogPointers();
    if (!CheckNidata())
        return false;
    // A record that breaks the record rule is refused after the checks
    // with codes of their own.
    if (pSrc != nullptr && LFSourceDumpable(pNi->InImage))
        DumpSource(pSrc);
    if (!CheckBuffers(checks.needSource, checks.needDestination))
        return false;
    if (checks.grayOrColour && !CheckGrayOrColour())
        return false;
    if (checks.depth8or24 && !CheckDepth8or24())
        return false;
    return !checks.record || CheckRecord();
}

void LFPageCall::LogResults() const
{
    if (pNi == nullptr)
        return;
    Log(LF_LV_INTERFACE, __LINE__, " Out: OutImage.ImageWidth=%d, OutImage.ImageHeight=%d\n",
        static_cast<int>(pNi->OutImage.ImageWidth), static_cast<int>(pNi->OutImage.ImageHeight));
}

void LFPageCall::LogDestination() const
{
    if (ppDes == nullptr)
        return;
    Log(LF_LV_INTERFACE, __LINE__, " Out: *pDes=%p\n", *ppDes);
    if (msg >= 0 && *ppDes != nullptr && pNi != nullptr)
        Dump(*ppDes, pNi->OutImage.ImageWidth, pNi->OutImage.ImageHeight, "pDes");
}

LF_MSG LFPageCall::Finish()
{
    if (pStatus != nullptr)
        *pStatus = status;
    Log(LF_LV_INTERFACE, __LINE__, " Out: Msg=%d, Status=%d\n", msg, status);
    return msg;
}

LF_MSG LFPageCall::Exit()
{
    if (pNi != nullptr) {
        LogResults();
        LogDestination();
    }
    return Finish();
}

LF_STATUS LFRecordRefusal(const NIDATA_INIMAGE& in)
{
    switch (LFCheckPageRecord(in)) {
    case LFRecordFault::kStride:
        return SS_ILLEGALDATA;
    case LFRecordFault::kDepth:
        return SS_BITSUNSUPPORTED;
    case LFRecordFault::kNone:
        break;
    }
    return SS_SUCCESS;
}

LFPackedSource::LFPackedSource(NIDATA_INIMAGE& in, const void* pSrc)
    : in_(in), savedBytesPerLine_(in.BytesPerLine)
{
    // Only a readable record is read; another leaves Data() NULL.
    if (pSrc == nullptr || LFCheckPageRecord(in) != LFRecordFault::kNone)
        return;
    const LFConstImageView page = LFViewOf(in, static_cast<const uint8_t*>(pSrc));
    // BytesPerLine is rewritten only when packing succeeded and the row fits in 32 bits. The
    // destructor restores the saved value in every case.
    if (page_.Pack(page) && page.RowBytes() <= UINT32_MAX)
        in_.BytesPerLine = static_cast<uint32_t>(page.RowBytes());
}

bool LFEraseRegularFileAt(int folder, const char* pName)
{
    struct stat st;
    // AT_SYMLINK_NOFOLLOW makes a symlink report itself as a link, so S_ISREG fails and the link
    // is kept.
    return fstatat(folder, pName, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
           unlinkat(folder, pName, 0) == 0;
}
