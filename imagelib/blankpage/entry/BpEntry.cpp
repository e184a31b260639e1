// BpEntry - the entry of the blank-page test (contract in BpEntry.h).
//
// The checks come before any allocation, and the working size is worked
// out from the page's geometry before the reduction runs, so a page the
// stage could not read is refused with nothing taken. The call counter is
// atomic: two callers never share a dump number.
#include "blankpage/entry/BpEntry.h"

#include "blankpage/entry/BpLog.h"
#include "frame/CreateBuffer.h"
#include "frame/Public.h"
#include "frame/debug.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>

namespace {

std::atomic<int32_t> g_bpCallCounter{0};

constexpr double kMillimetresPerInch = 25.4;

// Threshold table constants.
constexpr int32_t kLevelTHBase = 50;
constexpr int32_t kTransitionTHBase = 30;
constexpr int32_t kTransitionTHLeast = 8;
constexpr double kAreaShareAtOne = 0.001111111;   // about 1/900 of the page
constexpr double kAreaShareStep = 0.00003065134;  // less per threshold step
constexpr double kAreaShareLowThr = 900.0;        // thr <= 1: the page / 900
constexpr double kAreaLastThr = 30.0;             // no area condition beyond
constexpr double kExactThr = 100.0;               // every step of 1 or more counts

bool KnownDepth(uint8_t bits)
{
    return bits == 1 || bits == 8 || bits == 24;
}

int32_t DumpMode(uint8_t bits)
{
    return bits == 1 ? LF_DUMP_BW : bits == 8 ? LF_DUMP_GRAY : LF_DUMP_COLOR;
}

void DumpInput(const void* pSrc, int32_t lBytesPerLine, int32_t lWidth, int32_t lHeight,
               int32_t lXRes, uint8_t bits, int32_t lCall)
{
    if ((nDebugLevel & LF_DEBUG_DUMPS) == 0)
        return;
    char name[48];
    std::snprintf(name, sizeof name, "%s_%d.tif", "BPInput", lCall);
    // A 1-bit dump is read in whole bytes a row: the line's bytes, padding
    // bits and all, so the rows stay aligned.
    const int64_t dumpWidth = bits == 1 ? int64_t{lBytesPerLine} * 8 : lWidth;
    if (dumpWidth > INT32_MAX)
        return;
    MDBG_IMG(pSrc, static_cast<int32_t>(dumpWidth), lHeight, DumpMode(bits), lXRes, name);
}

// A source the reduction can read row by row.
bool ReadablePage(const void* pSrc, int32_t lBytesPerLine, int32_t lWidth, int32_t lHeight,
                  uint8_t bits)
{
    if (pSrc == nullptr || !KnownDepth(bits) || lWidth <= 0 || lHeight <= 0)
        return false;
    return bits != 1 || lBytesPerLine >= (int64_t{lWidth} + 7) / 8;
}

BpInfoRecord* AllocateTable()
{
    return static_cast<BpInfoRecord*>(LFAllocateSize(
        nullptr, uint64_t{kBpInfoRecords} * sizeof(BpInfoRecord), LF_ALLOC_ZEROFILL));
}

}  // namespace

void bpReleaseCall(BpCall* pCall)
{
    if (pCall == nullptr)
        return;
    FreeMemory(pCall->BPInfoData);
    FreeMemory(pCall->BPInfoClass);
    MUCDeleteArray(&pCall->G);
    FreeMemory(pCall->K);
    FreeMemory(pCall->S);
    pCall->BPInfoData = nullptr;
    pCall->BPInfoClass = nullptr;
    pCall->G = nullptr;
    pCall->K = nullptr;
    pCall->S = nullptr;
}

BpThresholds bpThresholdTable(double thr, int32_t lWidth, int32_t lHeight)
{
    const double page = static_cast<double>(int64_t{lWidth} * lHeight);
    BpThresholds t;
    if (thr <= 1.0) {
        t.LevelTH = kLevelTHBase;
        t.TransitionTH = kTransitionTHBase;
        t.AreaTH = page / kAreaShareLowThr;
        t.DensityTH = 1;
    } else if (thr == kExactThr) {
        t.LevelTH = 1;
        t.TransitionTH = kTransitionTHLeast;
    } else {
        t.LevelTH = static_cast<int32_t>(kLevelTHBase - 0.5 * thr);
        t.TransitionTH = std::clamp(t.LevelTH - 10, kTransitionTHLeast, kTransitionTHBase);
        if (thr <= kAreaLastThr) {
            t.AreaTH = page * (kAreaShareAtOne - (thr - 1.0) * kAreaShareStep);
            t.DensityTH = 1;
        }
    }
    return t;
}

BpDerived bpDerivedValues(uint16_t wXRes, int32_t lXRes, int32_t lWidth, int32_t lHeight)
{
    const double perMillimetre = wXRes / kMillimetresPerInch;
    BpDerived d;
    d.MinWidth = static_cast<int32_t>(perMillimetre);
    d.Width10mm = static_cast<int32_t>(perMillimetre * 10);
    d.Width5mm = static_cast<int32_t>(perMillimetre * 5);
    d.scale = lXRes / kBpWorkingDpi;
    if (d.scale > 0) {
        d.new_width1 = lWidth / d.scale;
        d.new_height1 = lHeight / d.scale;
    }
    d.W_dif8 = d.new_width1 >> 4;
    d.H_dif8 = d.new_height1 >> 4;
    return d;
}

void bpReducedSize(int32_t lWidth, int32_t lHeight, uint8_t bits, int32_t scale, int64_t* pWidth,
                   int64_t* pHeight)
{
    const int64_t sampled = bits == 1 ? int64_t{lWidth} / 8 * 8 : int64_t{lWidth};
    *pWidth = scale > 0 ? sampled / scale : 0;
    *pHeight = scale > 0 ? int64_t{lHeight} / scale : 0;
}

int32_t bpBlankPageEntry(const void* pSrc, int32_t lBytesPerLine, int32_t lWidth, int32_t lHeight,
                         int32_t lXRes, uint8_t bits, double thr, double /*dUnused*/,
                         const NIDATA* pNi, BpCall* pCall)
{
    const int32_t lCall = g_bpCallCounter.fetch_add(1) + 1;
    // The dump reads the page, so it waits until the page is known to be
    // readable; a depth it does not know might be read at 3 bytes a pixel.
    if (pNi == nullptr || pCall == nullptr ||
        !ReadablePage(pSrc, lBytesPerLine, lWidth, lHeight, bits))
        return ERR_ILLEGALINPUTBUFFER;
    DumpInput(pSrc, lBytesPerLine, lWidth, lHeight, lXRes, bits, lCall);
    if (lXRes < kBpWorkingDpi)
        return ERR_ILLEGALINPUTBUFFER;
    const BpDerived derived = bpDerivedValues(pNi->InImage.XRes, lXRes, lWidth, lHeight);
    int64_t w = 0, h = 0;
    bpReducedSize(lWidth, lHeight, bits, derived.scale, &w, &h);
    if (w < kBpLeastWorkingWidth || h < kBpLeastWorkingHeight)
        return ERR_ILLEGALINPUTBUFFER;

    bpReleaseCall(pCall);
    pCall->BPInfoData = AllocateTable();
    if (pCall->BPInfoData != nullptr)
        pCall->BPInfoClass = AllocateTable();
    if (pCall->BPInfoClass == nullptr) {
        bpReleaseCall(pCall);
        return ERR_LOWMEMORY;
    }
    BpSourcePage& source = pCall->source;
    source.pSrc = static_cast<const uint8_t*>(pSrc);
    source.lBytesPerLine = lBytesPerLine;
    source.lWidth = lWidth;
    source.lHeight = lHeight;
    source.lXRes = lXRes;
    source.bits = bits;
    source.thr = thr;
    source.wXRes = pNi->InImage.XRes;
    source.BackgroundColor = pNi->InImage.BackgroundColor;
    pCall->derived = derived;
    pCall->thresholds = bpThresholdTable(thr, lWidth, lHeight);
    pCall->lStartTime = 0;
    MGetTickCount(&pCall->lStartTime);
    return ERR_SUCCESS;
}
