// BpFirstStage - the first stage of the blank-page test (contract in
// BpFirstStage.h).
//
// Working blocks: G (kept for the verdict), the profile column of the
// centre profile, and the mask with its scratch image for the fill; the
// last three live only for their step.
#include "blankpage/firststage/BpFirstStage.h"

#include "blankpage/entry/BpEntry.h"
#include "blankpage/entry/BpLog.h"
#include "blankpage/firststage/BpBackgroundFill.h"
#include "blankpage/firststage/BpBorderBlocks.h"
#include "blankpage/firststage/BpPaperLevels.h"
#include "blankpage/firststage/BpPeaks.h"
#include "frame/CreateBuffer.h"
#include "frame/ImageConvert.h"
#include "frame/Public.h"
#include "frame/debug.h"

#include "lumenforge.h"

namespace {

constexpr double kExtremeShare = 0.8;
constexpr int32_t kExtremeDarkLevel = 0;
constexpr int32_t kExtremeLightLevel = 255;
constexpr int32_t kExtremeValleyDark = 20;    // valley of an extreme page on a dark backing
constexpr int32_t kExtremeValleyLight = 250;  // and on a light one
constexpr uint8_t kMaxLevel = 255;

// A block of the library's allocator owned by one step.
class StepBlock {
public:
    explicit StepBlock(int64_t size)
        : block_(static_cast<uint8_t*>(
              LFAllocateSize(nullptr, static_cast<uint64_t>(size), LF_ALLOC_ZEROFILL)))
    {}
    ~StepBlock() { FreeMemory(block_); }
    StepBlock(const StepBlock&) = delete;
    StepBlock& operator=(const StepBlock&) = delete;
    uint8_t* get() const { return block_; }

private:
    uint8_t* block_;
};

// G from the source page; false when it cannot be allocated.
bool Reduce(BpCall& call)
{
    const BpSourcePage& s = call.source;
    const auto step = static_cast<uint32_t>(call.derived.scale);
    unsigned char* G = nullptr;
    int32_t w = 0, h = 0, ok = 0;
    if (s.bits == 1) {
        // Each output line r is read from source line r x scale.
        ok = MBWToBWGrayScale(s.pSrc, &G, s.lWidth, s.lHeight, s.lBytesPerLine, &w, &h, step);
        // The converter gives a set bit 0; this library's 1-bit pages are
        // white where a bit is set.
        if (ok != 0)
            for (int64_t i = 0, n = int64_t{w} * h; i < n; ++i)
                G[i] = static_cast<uint8_t>(kMaxLevel - G[i]);
    } else if (s.bits == 8) {
        ok = MUCScaleGrayArray(s.pSrc, s.lHeight, s.lWidth, &G, &h, &w, step);
    } else {
        ok = MColorToGrayScale(s.pSrc, &G, s.lWidth, s.lHeight, &w, &h, step);
    }
    if (ok == 0)
        return false;
    call.G = G;
    call.w = w;
    call.h = h;
    return true;
}

void LogLevels(const BpLevels& L)
{
    BP_LOG_VALUE("NumberOfExtreme", L.NumberOfExtreme);
    BP_LOG_VALUE("FirstPeakLevel", L.FirstPeakLevel);
    BP_LOG_VALUE("FirstPeakNum", L.FirstPeakNum);
    BP_LOG_VALUE("SecondPeakLevel", L.SecondPeakLevel);
    BP_LOG_VALUE("SecondPeakNum", L.SecondPeakNum);
    BP_LOG_VALUE("ValleyLevel", L.ValleyLevel);
    BP_LOG_VALUE("SpikeLevel", L.SpikeLevel);
    BP_LOG_VALUE("nMaxHistValue", L.nMaxHistValue);
    BP_LOG_VALUE("nMaxHistIndex", L.nMaxHistIndex);
    BP_LOG_VALUE("PaperLevel", L.PaperLevel);
    MDBG(LF_LV_INTERFACE, "", nullptr, "Peak = %ld\t\n", static_cast<long>(L.NumOfPeak));
}

// Histogram, extreme test and peaks: the levels and the route.
void AnalyseLevels(BpCall& call)
{
    int32_t H[kBpLevels];
    BpLevels& L = call.levels;
    L = BpLevels();
    bpCountLevels(call.G, int64_t{call.w} * call.h - 1, H);
    L.NumberOfExtreme = bpCountExtreme(H);
    call.bExtreme =
        L.NumberOfExtreme > kExtremeShare * static_cast<double>(int64_t{call.w} * call.h);
    if (call.bExtreme) {
        L.FirstPeakLevel = kExtremeDarkLevel;
        L.SecondPeakLevel = kExtremeLightLevel;
        L.nMaxHistIndex = 0;
        L.ValleyLevel =
            bpLightBacking(call.source.BackgroundColor) ? kExtremeValleyLight : kExtremeValleyDark;
        call.route = BpRoute::CentreProfile;
    } else {
        bpFindPeaks(H, &L);
        call.h = bpTrimmedHeight(call.G, call.w, call.h, L.SpikeLevel);
        bpLevelZeroPeak(H, &L);
        call.route = bpPeakRoute(L);
    }
    LogLevels(L);
}

// Mask, morphology and the two fill passes, when the backing level and
// the caller's backing agree; false when a block cannot be allocated.
bool FillBacking(BpCall& call)
{
    if (!bpBackingMatches(call.levels.BackLevel, call.source.BackgroundColor))
        return true;
    const int32_t w = call.w, h = call.h;
    const int64_t size = int64_t{w} * h;
    StepBlock mask(size);
    if (mask.get() == nullptr)
        return false;
    StepBlock scratch(size);
    if (scratch.get() == nullptr)
        return false;
    uint8_t* M = mask.get();
    bpBuildBackingMask(call.G, w, h, &call.levels, M);
    MDBG_IMG(M, w, h, LF_DUMP_GRAY, kBpWorkingDpi, "blank_BW_by_back.tif");
    bpTrimPaperMask(M, scratch.get(), w, h);
    bpFillRows(call.G, M, w, h);
    MDBG_IMG(call.G, w, h, LF_DUMP_GRAY, kBpWorkingDpi, "blank_fill.tif");
    bpFillColumns(call.G, M, w, h);
    MDBG_IMG(call.G, w, h, LF_DUMP_GRAY, kBpWorkingDpi, "blank_fill2.tif");
    call.bBackingFilled = true;
    return true;
}

bool CentreProfile(BpCall& call)
{
    StepBlock profile(call.h);
    if (profile.get() == nullptr)
        return false;
    bpCentreProfile(call.G, call.w, call.h, call.bExtreme, profile.get(), &call.levels);
    return true;
}

// The route's steps; false when a block cannot be allocated.
bool FollowRoute(BpCall& call)
{
    call.EdgeMargin = kBpEdgeMargin;
    switch (call.route) {
    case BpRoute::CentreProfile:
        return CentreProfile(call) && FillBacking(call);
    case BpRoute::SpikeSplit:
        bpSpikeSplit(&call.levels);
        if (!FillBacking(call))
            return false;
        call.EdgeMargin = bpBorderEdgeMargin(call.G, call.w, call.h, call.levels.FirstPeakLevel);
        return true;
    case BpRoute::BorderBlocks:
        call.EdgeMargin = bpBorderEdgeMargin(call.G, call.w, call.h, call.levels.FirstPeakLevel);
        return true;
    case BpRoute::NoPeak:
        return true;
    }
    return true;
}

}  // namespace

int32_t bpPrepareWorkingPage(BpCall* pCall)
{
    BpCall& call = *pCall;
    MUCDeleteArray(&call.G);  // a working page of an earlier run
    call.G = nullptr;
    call.bBackingFilled = false;
    if (!Reduce(call)) {
        bpReleaseCall(&call);
        return ERR_LOWMEMORY;
    }
    MDBG_IMG(call.G, call.w, call.h, LF_DUMP_GRAY, kBpWorkingDpi, "blank_scale.tif");
    AnalyseLevels(call);
    if (!FollowRoute(call)) {
        bpReleaseCall(&call);
        return ERR_LOWMEMORY;
    }
    return ERR_SUCCESS;
}
