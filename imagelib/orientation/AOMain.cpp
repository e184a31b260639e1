// AOMain - the orientation engine's character step of one block.
//
//   AOFourier              build the database on first use, match, vote
//   g_aoSlotInitialisers   the initialiser of each slot
//
// The database is built lazily, inside the first detection that reaches a
// character step, so a process that never detects an orientation never
// builds it. A failed initialiser is not retried: its slot stays partly
// built, which the matcher reads as empty groups, until the next release.
#include "orientation/AOanalysis.h"
#include "orientation/AOdatabase.h"

#include "frame/ZTresources.h"

namespace {

constexpr int32_t kMaxHoles = 10;   // shapes with more holes are not matched
constexpr int32_t kMinPoints = 32;  // nor outer contours with fewer points

}  // namespace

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
