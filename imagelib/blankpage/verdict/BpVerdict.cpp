// BpVerdict - the second stage of the blank-page test (contract in
// BpVerdict.h).
#include "blankpage/verdict/BpVerdict.h"

#include "blankpage/entry/BpLog.h"
#include "blankpage/verdict/BpContentScan.h"
#include "blankpage/verdict/BpDarkRoute.h"
#include "blankpage/verdict/BpFullResolution.h"
#include "blankpage/verdict/BpGroups.h"
#include "frame/debug.h"

#include "lumenforge.h"

namespace {

constexpr int32_t kDarkReference = 100;  // a reference level below this takes the dark route
// An extreme page needs at least 21 points to count as not blank, against 15 on an ordinary page.
constexpr int32_t kExtremeLeastPoints = 21;
constexpr int32_t kLeastPoints = 15;
constexpr int32_t kLeastLargestGroup = 15;
constexpr int32_t kMarkerDumpDpi = 200;

void DumpMarkers(const BpCall& call, const char* name)
{
    MDBG_IMG(call.K, call.w, call.h, LF_DUMP_GRAY, kMarkerDumpDpi, name);
}

// The normal route, from the count on.
int32_t NormalRoute(BpCall& call)
{
    const BpVerdictValues& V = call.verdict;
    MDBG(LF_LV_INTERFACE, "", nullptr, "NumInfo = %ld\t\n", static_cast<long>(V.NumInfo));
    // The count alone settles the verdict in three cases: an extreme page, fewer than 15 points,
    // or more than kBpMostRecordedPoints. For example, 18 points on an extreme page give blank (18
    // < 21), while on an ordinary page they go on to grouping.
    const bool decided =
        call.bExtreme || V.NumInfo < kLeastPoints || V.NumInfo > kBpMostRecordedPoints;
    if (decided) {
        DumpMarkers(call, "blank_pInfoArea.tif");
        // An extreme page with more than kBpMostRecordedPoints points is judged by the 21-point
        // rule alone, so it comes out not blank.
        if (call.bExtreme)
            return V.NumInfo < kExtremeLeastPoints ? 1 : 0;
        return V.NumInfo < kLeastPoints ? 1 : 0;
    }
    // Grouping is reached only with 15 to kBpMostRecordedPoints points, which keeps bpGroupPoints'
    // limit on its count.
    bpGroupPoints(&call, V.NumInfo, true);
    DumpMarkers(call, "blank_pInfoArea3.tif");
    BP_LOG_VALUE("InfoDataClassNumMax", V.InfoDataClassNumMax);
    if (V.InfoDataClassNumMax < kLeastLargestGroup)
        return 1;
    return bpFullResolutionVerdict(&call);
}

int32_t Judge(BpCall& call)
{
    // The values are reset first, so a call that fails at the scan leaves no values from an
    // earlier call in verdict.
    call.verdict = BpVerdictValues();
    if (!bpScanContent(&call))
        return ERR_LOWMEMORY;
    bpSymmetryOverride(&call);
    DumpMarkers(call, "blank_Info.tif");
    BP_LOG_VALUE("nMaxHistIndex", call.levels.nMaxHistIndex);
    // A page whose reference level is below 100 never reaches the point count of the normal route.
    if (call.levels.nMaxHistIndex < kDarkReference)
        return bpDarkPageVerdict(&call);
    return NormalRoute(call);
}

}  // namespace

int32_t bpJudgeWorkingPage(BpCall* pCall)
{
    BpCall& call = *pCall;
    const int32_t result = Judge(call);
    // The blocks are released here, once, after Judge returns, so each of Judge's exits, including
    // the low-memory one, releases them.
    bpReleaseCall(&call);
    BP_LOG("%s out \n", "blank_page");
    int32_t end = 0;
    MGetTickCount(&end);
    MDBG(LF_LV_INTERFACE, "", nullptr, "\t%ld\t%ld\t\n", static_cast<long>(end - call.lStartTime),
         static_cast<long>(result));
    return result;
}
