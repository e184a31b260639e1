// InterfaceFrame - the steps every exported per-page function runs: entry
// and exit lines, the NIDATA check, source and destination dumps, the
// input checks, the dispatch guarded against exceptions and the status
// write. Log lines read "[Interface:<line>] <function> ...".
//
// A plain per-page function is one call:
//
//     LF_MSG DoFilter(void* pSrc, void** ppDes, NIDATA* pNi, void* pExtra, LF_STATUS* pStatus)
//     {
//         LFPageChecks checks;
//         checks.grayOrColour = checks.depth8or24 = true;
//         return LFRunPageFrame(__func__, pSrc, ppDes, pNi, pStatus, checks,
//                               [&](LFPageCall& call) {
//             ... the module; call.Fail(msg, status) on failure ...
//             call.pNi->OutImage.ImageWidth = ...;  // and ImageHeight
//         });
//     }
//
// Calls that log only their entry and result (lThreshold, EdgeCleanup)
// run LFRunBriefFrame; calls with lines of their own (the colour calls,
// GrayQuality) LFRunChecked. Functions whose steps differ (JpegDecoder)
// use the pieces: LFPageCall's Log, LogIn, LogPointers, Fail, CheckNidata,
// DumpSource, CheckBuffers, LogResults, LogDestination, Finish and Guard,
// or LFGuardExport alone. Steps that fail set the codes and return false;
// Finish writes the status (when pStatus is given) and returns the message.
#pragma once

#include "frame/ImageView.h"
#include "frame/PackedPage.h"
#include "frame/debug.h"

#include "lumenforge.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

// InImage.ScanMode: its mode bits (1 black and white, 2 grey, 4 colour),
// the black-and-white mode and the lowest mode of a colour page.
constexpr uint8_t kLFScanModeBits = 7;
constexpr uint8_t kLFBlackAndWhiteScanMode = 1;
constexpr uint8_t kLFColourScanMode = 4;

// The status a page record that breaks the record rule (frame/ImageView.h)
// is refused with, ERR_BADVALUE beside it: SS_ILLEGALDATA for rows that do
// not fit their stride, SS_BITSUNSUPPORTED for a ScanMode naming another
// depth; SS_SUCCESS for a readable record.
LF_STATUS LFRecordRefusal(const NIDATA_INIMAGE& in);

// Whether a source dump (Pixel x Line packed at the depth ScanMode names)
// stays inside the block the record promises: not when the mode names a
// deeper pixel than BitsPerPixel.
inline bool LFSourceDumpable(const NIDATA_INIMAGE& in)
{
    return LFScanModeDepth(in.ScanMode) <= in.BitsPerPixel;
}

// The source of a call as packed rows, for a module that reads rows only
// packed: InImage.BytesPerLine names the packed row while the object lives
// and gets the caller's value back after. Data() is NULL when the copy of
// a padded page could not be had (the call answers the low-memory codes);
// build it only after the record passed CheckRecord.
class LFPackedSource {
public:
    LFPackedSource(NIDATA_INIMAGE& in, const void* pSrc);
    ~LFPackedSource() { in_.BytesPerLine = savedBytesPerLine_; }
    LFPackedSource(const LFPackedSource&) = delete;
    LFPackedSource& operator=(const LFPackedSource&) = delete;

    uint8_t* Data() const { return page_.Data(); }
    // Whether Data() is a copy rather than the caller's block.
    bool Copied() const { return page_.Copied(); }

private:
    NIDATA_INIMAGE& in_;
    const uint32_t savedBytesPerLine_;
    LFPackedPage page_;
};

struct LFPageChecks {
    bool needSource = true;       // missing pSrc: -1018 / -4007
    bool needDestination = true;  // missing ppDes: -1018 / -4007
    bool grayOrColour = false;    // ScanMode & 7 at most 1: -1006 / -4003
    bool depth8or24 = false;      // BitsPerPixel not 8 or 24: -1008 / -4003
    bool record = true;           // the page record rule: -1007 or -1008 / -4003
};

class LFPageCall {
public:
    LFPageCall(const char* pFunction, void* pSrc, void** ppDes, NIDATA* pNi, LF_STATUS* pStatus);

    // One line "[Interface:<line>] <function>" + format.
    void Log(uint32_t ulLevel, int nLine, const char* pFormat, ...) const
        __attribute__((format(printf, 4, 5)));
    // Sets the message and status; returns false for `return call.Fail(...)`.
    bool Fail(LF_MSG msg, LF_STATUS status);

    void LogIn() const;        // "In"
    void LogPointers() const;  // "In: pSrc=%p, pDes=%p, pNi=%p"
    bool CheckNidata();        // no pNi: -1013 / -4003
    // Dumps an input as "LF<function>_XXXX_<suffix>.tif" (XXXX: the page
    // number's last four digits), with the ScanType/ScanMode/CurPages lines.
    void DumpSource(const void* pData, const char* pSuffix = "pSrc") const;
    // The ScanType/ScanMode and CurPages lines alone.
    void LogSourceDetails() const;
    // Dumps an image as "LF<pName>_XXXX_<suffix>.tif", for calls whose
    // dumps carry another function's name.
    void DumpNamed(const char* pName, const void* pData, uint32_t width, uint32_t height,
                   const char* pSuffix) const;
    bool CheckBuffers(bool needSource, bool needDestination);
    // The page record rule: LFRecordRefusal's status with -4003.
    bool CheckRecord();
    // Whether the packed source was had; the low-memory codes when not.
    bool Packed(const LFPackedSource& source)
    {
        return source.Data() != nullptr || Fail(ERR_LOWMEMORY, SS_LOWMEMORY);
    }
    bool CheckGrayOrColour();
    bool CheckDepth8or24();
    // What every page call starts with: the "In" lines, the record, the
    // source's dump, the buffers, scan mode and depth where asked, then the
    // record rule; false when a check failed.
    bool Enter(const LFPageChecks& checks);

    void LogResults() const;      // "Out: OutImage.ImageWidth=..., OutImage.ImageHeight=..."
    void LogDestination() const;  // "Out: *pDes=%p" and the "_pDes" dump after success
    LF_MSG Finish();              // status write, "Out: Msg=%d, Status=%d", the message
    LF_MSG Exit();                // LogResults, LogDestination (with pNi) and Finish

    // Runs body(*this), turning an escaping exception into
    // -4001 / -1012 (memory) or -4000 / -1015.
    template <typename Body>
    void Guard(Body&& body)
    {
        try {
            body(*this);
        } catch (const std::bad_alloc&) {
            Fail(ERR_LOWMEMORY, SS_LOWMEMORY);
        } catch (...) {
            Fail(ERR_UNKNOWN, SS_PROCESSFAIL);
        }
    }

    const char* const pFunction;
    void* const pSrc;
    void** const ppDes;
    NIDATA* const pNi;
    LF_STATUS* const pStatus;
    LF_MSG msg = ERR_SUCCESS;
    LF_STATUS status = SS_SUCCESS;

    // "LF<function>_XXXX_<suffix>.tif" of width x height, with pNi and data.
    void Dump(const void* pData, uint32_t width, uint32_t height, const char* pSuffix) const
    {
        DumpNamed(pFunction, pData, width, height, pSuffix);
    }
};

template <typename Body>
LF_MSG LFRunPageFrame(const char* pFunction, void* pSrc, void** ppDes, NIDATA* pNi,
                      LF_STATUS* pStatus, const LFPageChecks& checks, Body&& body)
{
    LFPageCall call(pFunction, pSrc, ppDes, pNi, pStatus);
    if (call.Enter(checks))
        call.Guard(body);
    return call.Exit();
}

// The middle of a call that writes its own entry and exit lines (the
// colour calls, GrayQuality): accepts(call) runs the checks and returns
// false with the codes set, body(call) the module, guarded; the status is
// written when pStatus is given. Returns the message.
template <typename Checks, typename Body>
LF_MSG LFRunChecked(LFPageCall& call, Checks&& accepts, Body&& body)
{
    if (accepts(call))
        call.Guard(body);
    if (call.pStatus != nullptr)
        *call.pStatus = call.status;
    return call.msg;
}

// The short frame of calls that log only their entry and "Out=<message>"
// (lThreshold, EdgeCleanup): LFRunChecked between the two lines.
template <typename Checks, typename Body>
LF_MSG LFRunBriefFrame(const char* pFunction, void* pSrc, void** ppDes, NIDATA* pNi,
                       LF_STATUS* pStatus, Checks&& accepts, Body&& body)
{
    LFPageCall call(pFunction, pSrc, ppDes, pNi, pStatus);
    call.LogIn();
    const LF_MSG msg = LFRunChecked(call, accepts, body);
    call.Log(LF_LV_INTERFACE, __LINE__, " Out=%d\n", msg);
    return msg;
}

// Removes pName from the debug folder opened as `folder` when it is a
// regular file there (links and other entries are never removed); false
// when nothing was removed.
bool LFEraseRegularFileAt(int folder, const char* pName);

// Removes the numbered dumps nameOf(1, ...), nameOf(2, ...), ... (each
// call writes a name of at most 63 characters) from `folder` until one
// is not removed.
template <typename NameOf>
void LFEraseDumpSeries(int folder, NameOf&& nameOf)
{
    char name[64];
    for (int32_t number = 1; number < std::numeric_limits<int32_t>::max(); ++number) {
        nameOf(number, name, sizeof name);
        if (!LFEraseRegularFileAt(folder, name))
            return;
    }
}

// For exported functions outside the frame: runs body() (which returns the
// message) and turns an escaping exception into a code, writing the status
// when pStatus is given.
template <typename Body>
LF_MSG LFGuardExport(LF_STATUS* pStatus, Body&& body)
{
    LF_MSG msg;
    LF_STATUS status;
    try {
        return body();
    } catch (const std::bad_alloc&) {
        msg = ERR_LOWMEMORY;
        status = SS_LOWMEMORY;
    } catch (...) {
        msg = ERR_UNKNOWN;
        status = SS_PROCESSFAIL;
    }
    if (pStatus != nullptr)
        *pStatus = status;
    return msg;
}

// A call that writes log lines of its own (BlankPageDetection,
// AutoResolution, DoDespeckle): body(call) inside LFGuardExport, then the
// status written when pStatus is given. Returns the message.
template <typename Body>
LF_MSG LFRunOwnLines(const char* pFunction, void* pSrc, void** ppDes, NIDATA* pNi,
                     LF_STATUS* pStatus, Body&& body)
{
    return LFGuardExport(pStatus, [&] {
        LFPageCall call(pFunction, pSrc, ppDes, pNi, pStatus);
        body(call);
        if (pStatus != nullptr)
            *pStatus = call.status;
        return call.msg;
    });
}
