// AOMain - the orientation engine's entry and the character step of one
// block.
//
//   KWDetectAngle          the detector of the DetectAngle hook
//   KWRotateAngle          the rotation stub of the RotateAngle hook
//   aoDetectionLock        the engine's one lock
//   aoAreaMode             area mode to quality and areas
//   aoDegreeToAngle        the driver's degree to the caller's angle
//   AOFourier              build the database on first use, match, vote
//   g_aoSlotInitialisers   the initialiser of each slot
//
// The entry checks the two pointers it writes through or hands on, logs
// its inputs ("[AO_D]" lines, default log), runs the page driver under the
// engine's lock and converts the degree only when the driver succeeded, so
// a failure leaves the caller's angle as it was.
//
// The database is built lazily, inside the first detection that reaches a
// character step, so a process that never detects an orientation never
// builds it. A failed initialiser is not retried: its slot stays partly
// built, which the matcher reads as empty groups, until the next release.
#include "orientation/AOMainSteps.h"

#include "orientation/matcher/AOanalysis.h"
#include "orientation/matcher/AOdatabase.h"

#include "frame/ZTresources.h"
#include "frame/debug.h"

#include <cmath>

namespace {

constexpr int32_t kMaxHoles = 10;   // shapes with more holes are not matched
constexpr int32_t kMinPoints = 32;  // nor outer contours with fewer points

constexpr int32_t kExhaustive = 1;  // the driver's quality without early stops

// Quarter sectors of the driver's degree, lower bounds inclusive.
struct QuarterSector {
    double from, to;
    int32_t angle;
};
constexpr QuarterSector kQuarterSectors[] = {
    {45.0, 135.0, 11520}, {135.0, 225.0, 23040}, {225.0, 315.0, 34560}};

enum class AreaUse { WholePage, AreaOnly, PageButArea };

// The area modes 0..5: what the area values are for, and the exhaustive flag.
struct AreaModeRow {
    AreaUse use;
    int32_t quality;
};
constexpr AreaModeRow kAreaModes[] = {
    {AreaUse::WholePage, 0},   {AreaUse::WholePage, kExhaustive},
    {AreaUse::AreaOnly, 0},    {AreaUse::AreaOnly, kExhaustive},
    {AreaUse::PageButArea, 0}, {AreaUse::PageButArea, kExhaustive}};

void LogInputs(void* pSrc, int32_t* pAngle, int32_t lBits, int32_t lWidth, int32_t lHeight,
               int32_t lBytesPerLine, int32_t lXRes, int32_t* pResultWidth, int32_t* pResultHeight,
               int32_t lAOAngleType, uint32_t ulAOMode, int32_t lAreaLeft, int32_t lAreaTop,
               int32_t lAreaRight, int32_t lAreaBottom)
{
    // "0x%p" is the log's own text: glibc prints it as "0x0x...".
    MDBG(1, "", "", "[AO_D] \tpSrc = 0x%p\n", pSrc);
    MDBG(1, "", "", "[AO_D] \tAngle = 0x%p\n", static_cast<void*>(pAngle));
    MDBG(1, "", "", "[AO_D] \tbitsPerPixel = %d\n", lBits);
    MDBG(1, "", "", "[AO_D] \tiWidth = %ld\n", static_cast<long>(lWidth));
    MDBG(1, "", "", "[AO_D] \tiHeight = %ld\n", static_cast<long>(lHeight));
    MDBG(1, "", "", "[AO_D] \tbytes = %ld\n", static_cast<long>(lBytesPerLine));
    MDBG(1, "", "", "[AO_D] \tXRes = %ld\n", static_cast<long>(lXRes));
    MDBG(1, "", "", "[AO_D] \tpResultWidth = 0x%p\n", static_cast<void*>(pResultWidth));
    MDBG(1, "", "", "[AO_D] \tpResultHeight = 0x%p\n", static_cast<void*>(pResultHeight));
    MDBG(1, "", "", "[AO_D] \tAOAngleType = %d\n", lAOAngleType);
    MDBG(1, "", "", "[AO_D] \tAOMode = %d\n", static_cast<int32_t>(ulAOMode));
    MDBG(1, "", "", "[AO_D] \tAreaLeft = %d\n", lAreaLeft);
    MDBG(1, "", "", "[AO_D] \tAreaTop = %d\n", lAreaTop);
    MDBG(1, "", "", "[AO_D] \tAreaRight = %d\n", lAreaRight);
    MDBG(1, "", "", "[AO_D] \tAreaBottom = %d\n", lAreaBottom);
}

// The driver's run under the engine's lock; an exception (the lock or
// anything below) is reported as low memory, never passed to the caller.
int32_t RunDriverLocked(const uint8_t* pSrc, int32_t lWidth, int32_t lHeight, int32_t lXRes,
                        int32_t lBits, int32_t lBytesPerLine, const AOAreaRequest& area,
                        double* pDegree)
{
    try {
        std::lock_guard<std::mutex> section(aoDetectionLock());
        return aoPageDriver(pSrc, lWidth, lHeight, lXRes, lBits, lBytesPerLine, area.quality, area,
                            pDegree);
    } catch (...) {
        *pDegree = 0.0;
        return ERR_LOWMEMORY;
    }
}

}  // namespace

std::mutex& aoDetectionLock()
{
    static std::mutex lock;
    return lock;
}

AOAreaRequest aoAreaMode(uint32_t ulAOMode, int32_t lWidth, int32_t lHeight, int32_t lAreaLeft,
                         int32_t lAreaTop, int32_t lAreaRight, int32_t lAreaBottom)
{
    const AreaModeRow row =
        ulAOMode < sizeof kAreaModes / sizeof kAreaModes[0] ? kAreaModes[ulAOMode] : kAreaModes[0];
    AOAreaRequest r = {};
    r.quality = row.quality;
    const int32_t pageEndX = static_cast<int32_t>(int64_t{lWidth} - 1);
    const int32_t pageEndY = static_cast<int32_t>(int64_t{lHeight} - 1);
    if (row.use == AreaUse::AreaOnly) {
        r.assignedStrX = lAreaLeft;
        r.assignedStrY = lAreaTop;
        r.assignedEndX = lAreaRight;
        r.assignedEndY = lAreaBottom;
        return r;
    }
    r.assignedEndX = pageEndX;
    r.assignedEndY = pageEndY;
    if (row.use == AreaUse::PageButArea) {
        r.avoidStrX = lAreaLeft;
        r.avoidStrY = lAreaTop;
        r.avoidEndX = lAreaRight;
        r.avoidEndY = lAreaBottom;
    }
    return r;
}

int32_t aoDegreeToAngle(double dDegree, int32_t lAOAngleType)
{
    if (lAOAngleType == AO_ANGLE_QUARTERS) {
        for (const QuarterSector& s : kQuarterSectors)
            if (dDegree >= s.from && dDegree < s.to)
                return s.angle;
        return 0;
    }
    // Only a number that fits converts; the driver delivers 0..359.
    if (!(std::fabs(dDegree) < 1.0e7))
        return 0;
    return static_cast<int32_t>(std::trunc(dDegree)) * (1 << AO_ANGLE_UNIT_SHIFT);
}

AOSlotInitialiser g_aoSlotInitialisers[AO_LANG_SLOTS] = {
    AOInitChineseCharsDatabase, AOInitJapaneseCharsDatabase, AOInitKoreanCharsDatabase,
    AOInitEnglishCharsDatabase};

extern "C" int32_t AOFourier(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t nBlockStartX,
                             int32_t, int32_t nBlockStartY, int32_t, int32_t,
                             const AOPCharShape* pShapes, int32_t nShapeCount, double dLineDegree,
                             int32_t* pScore, int32_t nThreshold)
{
    if (bIsDatabaseCreated == 0) {
        for (int32_t s = 0; s < AO_LANG_SLOTS; ++s)
            g_aoSlotInitialisers[s](&g_ao_s_LangSupport[s]);
        bIsDatabaseCreated = 1;
    }
    AOWcharDistanceMatchViaFT(g_ao_s_LangSupport, nBlockStartX, nBlockStartY, pShapes, nShapeCount,
                              kMaxHoles, kMinPoints, dLineDegree, pScore, nThreshold);
    if (nThreshold == AO_DECISION_THRESHOLD)
        AOMarkScore(g_ao_s_LangSupport, pScore);
    return ZTReleaseResourcesWhenExitFunction(0, reinterpret_cast<const void*>(&AOFourier));
}

extern "C" {

int32_t KWDetectAngle(void* pSrc, int32_t* pAngle, int32_t lBitsPerPixel, int32_t lWidth,
                      int32_t lHeight, int32_t lBytesPerLine, int32_t lXRes, int32_t* pResultWidth,
                      int32_t* pResultHeight, int32_t lAOAngleType, uint32_t ulAOMode,
                      int32_t lAreaLeft, int32_t lAreaTop, int32_t lAreaRight, int32_t lAreaBottom)
{
    const int32_t bits = static_cast<int32_t>(static_cast<uint32_t>(lBitsPerPixel) & 0xFFu);
    const int32_t resolution = static_cast<int32_t>(static_cast<uint32_t>(lXRes) & 0xFFFFu);
    LogInputs(pSrc, pAngle, bits, lWidth, lHeight, lBytesPerLine, lXRes, pResultWidth,
              pResultHeight, lAOAngleType, ulAOMode, lAreaLeft, lAreaTop, lAreaRight, lAreaBottom);

    double degree = 0.0;
    int32_t code = ERR_BADVALUE;  // a NULL page or angle: the driver is not run
    if (pSrc != nullptr && pAngle != nullptr) {
        const AOAreaRequest area =
            aoAreaMode(ulAOMode, lWidth, lHeight, lAreaLeft, lAreaTop, lAreaRight, lAreaBottom);
        code = RunDriverLocked(static_cast<const uint8_t*>(pSrc), lWidth, lHeight, resolution, bits,
                               lBytesPerLine, area, &degree);
    }
    MDBG(1, "", "", "[AO_D] \tReturn Value = %d\n", code);
    MDBG(1, "", "", "[AO_D] \tAngle Type = %d\n", lAOAngleType);
    if (code == ERR_SUCCESS)
        *pAngle = aoDegreeToAngle(degree, lAOAngleType);
    else
        degree = 0.0;
    MDBG(1, "", "", "[AO_D] \tAODegree = %f\n", degree);
    return code;
}

int32_t KWRotateAngle(void)
{
    return 0;
}

}  // extern "C"
