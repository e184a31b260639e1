#include "crop/strip/CdcNextLines.h"

#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcLog.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kLogLevel = kCdcLogHelper;
// The tail kept is a quarter of the strip's width in lines.
constexpr double kTailPerPixel = 0.25;

// Replaces the kept block with a copy of `lines` lines from `from` (none
// when there is nothing to copy or no memory); the block's step is kept
// with it.
void Keep(uint8_t*& kept, int32_t& keptLines, int32_t& keptStep, const uint8_t* from, int32_t lines,
          int32_t WidthStep)
{
    cdcReleaseBlock(kept);
    keptLines = 0;
    keptStep = WidthStep;
    if (from == nullptr || lines < 1 || WidthStep < 1)
        return;
    const uint64_t bytes = static_cast<uint64_t>(lines) * static_cast<uint64_t>(WidthStep);
    auto* copy = static_cast<uint8_t*>(cdcAllocateRetry(nullptr, bytes));
    if (copy == nullptr)
        return;
    std::memcpy(copy, from, bytes);
    kept = copy;
    keptLines = lines;
}

}  // namespace

void cdcSetTopExImageNext(CDCInputInfo* pIn, const uint8_t* pixels, int32_t width, int32_t lines,
                          int32_t WidthStep)
{
    CDC_LOG(kLogLevel, kCdcUnitFindBoundary, "In\n");
    const int side = pIn->IsRearSide ? 1 : 0;
    int32_t tail = 0;
    if (pixels != nullptr && pIn->IsPageMode == 0 && lines > 0)
        tail = std::min(static_cast<int32_t>(width * kTailPerPixel), lines);
    const uint8_t* from =
        tail > 0 ? pixels + static_cast<uint64_t>(lines - tail) * static_cast<uint64_t>(WidthStep)
                 : nullptr;
    Keep(pIn->pTopExImageNext[side], pIn->nTopExImageNextLines[side],
         pIn->nTopExImageNextStep[side], from, tail, WidthStep);
    CDC_LOG(kLogLevel, kCdcUnitFindBoundary, "Out\n");
}

void cdcSetTopImageNext(CDCInputInfo* pIn, const uint8_t* pixels, int32_t lines, int32_t WidthStep)
{
    CDC_LOG(kLogLevel, kCdcUnitFindBoundary, "In\n");
    const int side = pIn->IsRearSide ? 1 : 0;
    Keep(pIn->pTopImageNext[side], pIn->nTopImageNextLines[side], pIn->nTopImageNextStep[side],
         pIn->IsPageMode == 0 ? pixels : nullptr, lines, WidthStep);
    CDC_LOG(kLogLevel, kCdcUnitFindBoundary, "Out\n");
}
