// BgpBackgroundProcess - the background-processing entry and the module's
// busy mark (contracts in Background.h and BgpBusyMark.h).
//
// The entry checks its arguments in a fixed order (the first failing
// check decides), logs each argument, finds the output page, packs the
// settings, runs the pipeline (BgpPipeline.h) and turns its small result
// into the library's message and status.
#include "background/Background.h"

#include "background/BgpBusyMark.h"
#include "background/common/BgpCommon.h"
#include "background/common/BgpRecords.h"
#include "background/pipelines/BgpInfoSettings.h"
#include "background/pipelines/BgpPipeline.h"

#include "frame/debug.h"

#include <algorithm>
#include <cstdint>
#include <limits>

// Atomic, so a store from one thread is seen whole by a thread reading the mark; the plain store
// and load use the default sequentially consistent order.
std::atomic<int32_t> nBGPIsRunning{0};

// Stores 1 rather than counting, so two runs followed by one stop leave the mark at 0.
void bgpRun()
{
    nBGPIsRunning.store(1);
}

void bgpStop()
{
    nBGPIsRunning.store(0);
}

namespace {

// Prefix of every log line this file writes, printed as "[unit:line]".
constexpr const char* kUnit = "BGPBackgroundProcessing";

// A resolution the caller leaves out.
constexpr int32_t kDefaultResolution = 200;
// The only non-zero lMode accepted; smoothing (lMode 0) is the zero that the cleared settings
// already hold.
constexpr int32_t kModeRemove = 1;
// lPerformanceMode is accepted from 0 to this value, so 0, 1 and 2.
constexpr int32_t kHighestPerformanceMode = 2;

// How a call ends: the message, the status and the error line to write.
enum class ErrorLine { None, WrongParameters, Unknown };

// A default Outcome is plain success with no error line, which is what "return {}" yields.
struct Outcome {
    LF_MSG msg = ERR_SUCCESS;
    LF_STATUS status = SS_SUCCESS;
    ErrorLine line = ErrorLine::None;
};

// Marks the outcome so that LogFailure writes the "Wrong parameters" line.
Outcome Refused(LF_MSG msg, LF_STATUS status)
{
    return {msg, status, ErrorLine::WrongParameters};
}

// The pipeline's result as message and status.
Outcome FromPipeline(int32_t result)
{
    // Tested before the sign test, so the copied-page result keeps its warning status whatever its
    // sign.
    if (result == kBgpPageCopied)
        return {ERR_SUCCESS, SS_WARNING, ErrorLine::None};
    // Any other positive result is plain success.
    if (result > 0)
        return {};
    switch (result) {
    case kBgpBadArgument:
        return Refused(ERR_BADVALUE, SS_ILLEGALDATA);
    case kBgpNoMemory:  // the pipeline logged the size
        return {ERR_LOWMEMORY, SS_LOWMEMORY, ErrorLine::None};
    case kBgpNotSupported:
        return Refused(ERR_NOTSUPPORT, SS_FUNCTIONUNSPPORTED);
    // Any result not listed above becomes an unknown failure with its own error line.
    default:
        return {ERR_UNKNOWN, SS_ILLEGALDATA, ErrorLine::Unknown};
    }
}

// __LINE__ here is this helper's own line, so every argument line carries the same number, not the
// caller's.
void LogArgument(const char* pName, int32_t value, const char* pFunction = "bgpBackgroundProcess")
{
    MDBG(kBgpEntryLevel, "", "", "[%s:%d] %s In: %s=%d\n", kUnit, __LINE__, pFunction, pName,
         value);
}

void LogPointer(const char* pName, const void* value,
                const char* pFunction = "bgpBackgroundProcess")
{
    MDBG(kBgpEntryLevel, "", "", "[%s:%d] %s In: %s=%p\n", kUnit, __LINE__, pFunction, pName,
         value);
}

// The error line of a failed outcome.
void LogFailure(const Outcome& outcome, const char* pFunction)
{
    // Outcomes marked ErrorLine::None (success, warning, low memory) write no error line.
    if (outcome.line == ErrorLine::WrongParameters)
        MDBG(kBgpErrorLevel, "", "", "[%s:%d] %s Error!! Wrong parameters.\n", kUnit, __LINE__,
             pFunction);
    else if (outcome.line == ErrorLine::Unknown)
        MDBG(kBgpErrorLevel, "", "", "[%s:%d] %s Error!! Unknown.\n", kUnit, __LINE__, pFunction);
}

// Out-of-range values are pinned to the ends, e.g. -3 gives 0 and 300 gives 255.
uint8_t ClampedByte(int32_t v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

}  // namespace

LF_MSG bgpBackgroundProcess(const void* pSrc, void** pDst, int32_t lBitsPerPixel, int32_t lWidth,
                            int32_t lHeight, int32_t lBytesPerLine, int32_t lXResolution,
                            int32_t lYResolution, int32_t lMode, int32_t lDoRemoveAll,
                            int32_t lPadWithBG, int32_t lDisableHatchRemoval,
                            int32_t lPerformanceMode, uint8_t byThreshold,
                            int32_t lRegionSize100In2, uint8_t byForegroundSensitivity,
                            uint8_t byBackgroundSensitivity, uint8_t byFillR, uint8_t byFillG,
                            uint8_t byFillB, LF_STATUS* pStatus)
{
    const BgpLog log(kUnit, __func__, kBgpEntryLevel, __LINE__);
    LogPointer("pSrc", pSrc);
    LogPointer("pDst", static_cast<const void*>(pDst));
    // A table, so the arguments are logged in parameter order; the uint8_t values widen to int32_t
    // for %d.
    const struct {
        const char* name;
        int32_t value;
    } arguments[] = {{"lBitsPerPixel", lBitsPerPixel},
                     {"lWidth", lWidth},
                     {"lHeight", lHeight},
                     {"lBytesPerLine", lBytesPerLine},
                     {"lXResolution", lXResolution},
                     {"lYResolution", lYResolution},
                     {"lMode", lMode},
                     {"lDoRemoveAll", lDoRemoveAll},
                     {"lPadWithBG", lPadWithBG},
                     {"lDisableHatchRemoval", lDisableHatchRemoval},
                     {"lPerformanceMode", lPerformanceMode},
                     {"byThreshold", byThreshold},
                     {"lRegionSize100In2", lRegionSize100In2},
                     {"byForegroundSensitivity", byForegroundSensitivity},
                     {"byBackgroundSensitivity", byBackgroundSensitivity},
                     {"byFillR", byFillR},
                     {"byFillG", byFillG},
                     {"byFillB", byFillB}};
    // Every argument is logged before any check, so even a refused call leaves its inputs in the
    // log.
    for (const auto& a : arguments)
        LogArgument(a.name, a.value);
    LogPointer("pStatus", pStatus);

    // Held outside the lambda so that the failure path below can release a page that a later check
    // refused.
    void* owned = nullptr;  // a page this call allocated
    // Each return is the whole outcome, and the first failing check decides it.
    const auto run = [&]() -> Outcome {
        // Refused with SS_SUCCESS, but that status is never written, because the write further
        // down needs pStatus.
        if (pStatus == nullptr)
            return Refused(ERR_BADVALUE, SS_SUCCESS);
        if (pDst == nullptr || pSrc == nullptr)
            return Refused(ERR_BADVALUE, SS_BADNIDATA);
        if (lBitsPerPixel != 24 && lBitsPerPixel != 8)
            return Refused(ERR_NOTSUPPORT, SS_BADSCANMODE);
        // The 64-bit product cannot overflow. For example, width 100 at 24 bits needs (2400 + 7) /
        // 8 = 300 bytes per row at least.
        if (lHeight < 1 || lWidth < 1 || lBytesPerLine < (int64_t{lBitsPerPixel} * lWidth + 7) / 8)
            return Refused(ERR_BADVALUE, SS_ILLEGALDATA);
        // A resolution below 1 becomes 200 here; the pipeline then judges it, refusing anything
        // below 50.
        const int32_t xRes = lXResolution < 1 ? kDefaultResolution : lXResolution;
        const int32_t yRes = lYResolution < 1 ? kDefaultResolution : lYResolution;
        // The smallest region size is enforced only outside smoothing; a bad lMode itself is
        // refused further down.
        if ((lRegionSize100In2 < kBgpLeastRegionSize && lMode != 0) ||
            byBackgroundSensitivity > kBgpMostSensitive ||
            byForegroundSensitivity > kBgpMostSensitive)
            return Refused(ERR_BADVALUE, SS_ILLEGALDATA);

        // A NULL *pDst gets a new page; any other *pDst is used as given, even when it equals
        // pSrc.
        if (*pDst == nullptr) {
            // Computed in 64 bits, since 30000 bytes times 80000 rows would pass INT32_MAX.
            const uint64_t size = uint64_t(lBytesPerLine) * uint64_t(lHeight);
            owned = bgpAllocateRetry(nullptr, size);
            if (owned == nullptr) {
                // The size is pinned to INT32_MAX because it is printed with %d.
                MDBG(kBgpErrorLevel, "", "",
                     "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%d\n", kUnit, __LINE__,
                     __func__,
                     static_cast<int>(
                         std::min<uint64_t>(size, std::numeric_limits<int32_t>::max())));
                return {ERR_LOWMEMORY, SS_LOWMEMORY, ErrorLine::None};
            }
            *pDst = owned;
        }

        // Zeroed, so smoothing leaves lMode, lDoRemoveAll and lPadWithBG at 0.
        BGPSettings settings = {};
        settings.lFillR = byFillR;
        settings.lFillG = byFillG;
        settings.lFillB = byFillB;
        settings.byForegroundSensitivity = byForegroundSensitivity;
        settings.byBackgroundSensitivity = byBackgroundSensitivity;
        settings.lRegionSize100In2 = lRegionSize100In2;
        settings.byThreshold = byThreshold;
        settings.lDisableHatchRemoval = lDisableHatchRemoval != 0 ? 1 : 0;
        // Checked after the allocation, so this refusal and the lMode one still release the new
        // page further down.
        if (lPerformanceMode < 0 || lPerformanceMode > kHighestPerformanceMode)
            return Refused(ERR_BADVALUE, SS_ILLEGALDATA);
        settings.lPerformanceMode = lPerformanceMode;
        if (lMode == kModeRemove) {
            settings.lMode = kModeRemove;
            settings.lDoRemoveAll = lDoRemoveAll != 0 ? 1 : 0;
            // lPadWithBG counts only together with lDoRemoveAll: lDoRemoveAll 0 with lPadWithBG 1
            // gives 0.
            settings.lPadWithBG = lDoRemoveAll != 0 && lPadWithBG != 0 ? 1 : 0;
        } else if (lMode != 0) {
            return Refused(ERR_BADVALUE, SS_ILLEGALDATA);
        }

        // lBitsPerPixel / 8 is 1 for grey and 3 for RGB; source and output rows share
        // lBytesPerLine, since the output page has the source's size.
        const int32_t result = LFBGPBackgroundProcessing(
            &settings, static_cast<const uint8_t*>(pSrc), static_cast<uint8_t*>(*pDst), 8,
            lBitsPerPixel / 8, lWidth, lHeight, lBytesPerLine, lBytesPerLine, xRes, yRes);
        return FromPipeline(result);
    };
    const Outcome outcome = run();

    // Only negative messages are failures; the copied-page warning carries ERR_SUCCESS, so it
    // keeps its output page.
    if (outcome.msg < 0) {
        // Only a page this call allocated is freed; a caller's page stays in place, holding
        // whatever was written to it.
        if (owned != nullptr) {
            FreeMemory(owned);
            *pDst = nullptr;
        }
        LogFailure(outcome, __func__);
        // Logged after the release, so the log shows NULL when the page was freed.
        if (pDst != nullptr)
            MDBG(kBgpErrorLevel, "", "", "[%s:%d] %s Out: *pDst=%p\n", kUnit, __LINE__, __func__,
                 *pDst);
    }
    // Written for every outcome once pStatus is given, success included.
    if (pStatus != nullptr) {
        *pStatus = outcome.status;
        MDBG(kBgpEntryLevel, "", "", "[%s:%d] %s Out: *pStatus=%d\n", kUnit, __LINE__, __func__,
             outcome.status);
    }
    return log.Return(__LINE__, outcome.msg);
}

LF_MSG bgpColorDetection(int32_t* plColorCount, int32_t MaxColorCount, BGPColorOfInterest* pColor,
                         const void* pSrc, int32_t lBitsPerPixel, int32_t lWidth, int32_t lHeight,
                         int32_t lBytesPerLine, int32_t lXResolution, int32_t lYResolution,
                         int32_t DetectResolution, int32_t lMode, int32_t lDetectForegroundOnly,
                         int32_t lPerformanceMode, uint8_t byThreshold,
                         uint8_t byForegroundSensitivity, int32_t lColorDetectRange,
                         int32_t lErosionIterations, uint8_t* pMaskROI, int32_t lROIBytesPerLine,
                         LF_STATUS* pStatus)
{
    const BgpLog log(kUnit, __func__, kBgpEntryLevel, __LINE__);
    LogPointer("plColorCount", plColorCount, __func__);
    LogArgument("MaxColorCount", MaxColorCount, __func__);
    LogPointer("pColor", pColor, __func__);
    LogPointer("pSrc", pSrc, __func__);
    const struct {
        const char* name;
        int32_t value;
    } arguments[] = {{"lBitsPerPixel", lBitsPerPixel},
                     {"lWidth", lWidth},
                     {"lHeight", lHeight},
                     {"lBytesPerLine", lBytesPerLine},
                     {"lXResolution", lXResolution},
                     {"lYResolution", lYResolution},
                     {"DetectResolution", DetectResolution},
                     {"lMode", lMode},
                     {"lDetectForegroundOnly", lDetectForegroundOnly},
                     {"lPerformanceMode", lPerformanceMode},
                     {"byThreshold", byThreshold},
                     {"byForegroundSensitivity", byForegroundSensitivity},
                     {"lColorDetectRange", lColorDetectRange},
                     {"lErosionIterations", lErosionIterations}};
    for (const auto& a : arguments)
        LogArgument(a.name, a.value, __func__);
    LogPointer("pMaskROI", pMaskROI, __func__);
    LogArgument("lROIBytesPerLine", lROIBytesPerLine, __func__);
    LogPointer("pStatus", pStatus, __func__);

    int32_t count = 0;  // records written to pColor
    const auto run = [&]() -> Outcome {
        // Returns success before any other check, even with a NULL pStatus; the count stays 0.
        if (MaxColorCount < 1)
            return {};
        if (pStatus == nullptr)
            return Refused(ERR_BADVALUE, SS_SUCCESS);
        if (pColor == nullptr || plColorCount == nullptr || pSrc == nullptr)
            return Refused(ERR_BADVALUE, SS_BADNIDATA);
        if (lBitsPerPixel != 24 && lBitsPerPixel != 8)
            return Refused(ERR_NOTSUPPORT, SS_BADSCANMODE);
        // lErosionIterations may be 0 (no erosion) but not negative.
        if (lHeight < 1 || lWidth < 1 ||
            lBytesPerLine < (int64_t{lBitsPerPixel} * lWidth + 7) / 8 ||
            MaxColorCount > kBgpMaxColours || lErosionIterations < 0)
            return Refused(ERR_BADVALUE, SS_ILLEGALDATA);
        const int32_t xRes = lXResolution < 1 ? kDefaultResolution : lXResolution;
        const int32_t yRes = lYResolution < 1 ? kDefaultResolution : lYResolution;
        // lMode counts from 0 here and is shifted by kBgpFamilyAll when stored.
        if (lMode < 0 || lMode > kBgpFamilyLast - kBgpFamilyAll ||
            byForegroundSensitivity > kBgpMostSensitive)
            return Refused(ERR_BADVALUE, SS_ILLEGALDATA);
        // With foreground-only detection a mask is needed exactly when the ROI stride reaches the
        // width: width 500 with stride 512 and no mask is refused, and so is stride 0 with a mask.
        if (lDetectForegroundOnly != 0 && (pMaskROI == nullptr) == (lROIBytesPerLine >= lWidth))
            return Refused(ERR_BADVALUE, SS_ILLEGALDATA);

        // Zeroed and local to the call; only the first count records are copied out.
        BGPCOIRecord records[kBgpRecordArraySize] = {};
        BGPSettings settings = {};
        if (lPerformanceMode < 0 || lPerformanceMode > kHighestPerformanceMode)
            return Refused(ERR_BADVALUE, SS_ILLEGALDATA);
        settings.lPerformanceMode = lPerformanceMode;
        settings.lMode = lMode + kBgpFamilyAll;
        settings.byThreshold = byThreshold;
        settings.byForegroundSensitivity = byForegroundSensitivity;
        settings.lColorDetectRange = lColorDetectRange;
        settings.lErosionIterations = lErosionIterations;

        int32_t reported = 0;
        const int32_t result = LFBGPColorDetection(
            &settings, &reported, MaxColorCount, records, static_cast<const uint8_t*>(pSrc), 8,
            lBitsPerPixel / 8, lWidth, lHeight, lBytesPerLine, xRes, yRes, DetectResolution,
            lDetectForegroundOnly != 0 ? 1 : 0, pMaskROI, lROIBytesPerLine);
        // No record is handed out when the pipeline ran short of memory,
        // met an unsupported mode or refused an argument: whatever it had
        // counted was never written.
        if (result == kBgpNoMemory || result == kBgpNotSupported || result == kBgpBadArgument)
            return FromPipeline(result);
        // The reported count is pinned to the caller's array: 20 reported with MaxColorCount 5
        // gives 5, and a negative count gives 0.
        count = std::clamp(reported, 0, MaxColorCount);
        for (int32_t i = 0; i < count; ++i) {
            const BGPCOIRecord& r = records[i];
            BGPColorOfInterest& out = pColor[i];
            out.lLabel = r.lLabel;
            out.lGroup = r.lGroup;
            out.lType = r.lType;
            out.lAreaPercent = r.lAreaPercent;
            out.lHueRatio = r.lHueRatio;
            // The record's wider channel values are pinned into a byte each.
            out.byR = ClampedByte(r.lR);
            out.byG = ClampedByte(r.lG);
            out.byB = ClampedByte(r.lB);
            out.lL = r.lL;
            out.lC1 = r.lC1;
            out.lC2 = r.lC2;
            out.lLMin = r.lLMin;
            out.lC1Min = r.lC1Min;
            out.lC2Min = r.lC2Min;
            out.lLMax = r.lLMax;
            out.lC1Max = r.lC1Max;
            out.lC2Max = r.lC2Max;
        }
        // Mapped only after the copy, so a warning or an unknown failure still hands out the
        // records counted.
        return FromPipeline(result);
    };
    const Outcome outcome = run();

    // There is no page to release here; a failure only writes its error line.
    if (outcome.msg < 0)
        LogFailure(outcome, __func__);
    // Written on every path once plColorCount is given, refusals included, where the count is 0.
    if (plColorCount != nullptr) {
        *plColorCount = count;
        MDBG(kBgpEntryLevel, "", "", "[%s:%d] %s Out: *plColorCount=%d\n", kUnit, __LINE__,
             __func__, count);
    }
    if (pStatus != nullptr) {
        *pStatus = outcome.status;
        MDBG(kBgpEntryLevel, "", "", "[%s:%d] %s Out: *pStatus=%d\n", kUnit, __LINE__, __func__,
             outcome.status);
    }
    return log.Return(__LINE__, outcome.msg);
}
