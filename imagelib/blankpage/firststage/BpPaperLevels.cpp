// BpPaperLevels - paper and backing levels (contract in BpPaperLevels.h).
#include "blankpage/firststage/BpPaperLevels.h"

#include "blankpage/entry/BpLog.h"

namespace {

constexpr int32_t kClassColumnOffset = 10;     // the column that classes the rows
constexpr int32_t kCrossingColumnOffset = 20;  // the column whose crossings count
constexpr int32_t kEndRows = 3;                // rows at each end that must agree
constexpr int32_t kLeastBandRows = 20;         // a band of the other class is longer
constexpr uint8_t kDark = 1;
constexpr uint8_t kLight = 0;

// Paper at the first peak (the darker level) or at the second.
void ChoosePaper(bool bPaperFirst, BpLevels* L)
{
    L->PaperLevel = bPaperFirst ? L->FirstPeakLevel : L->SecondPeakLevel;
    L->BackLevel = bPaperFirst ? L->SecondPeakLevel : L->FirstPeakLevel;
}

// The three first and three last rows all of this class.
bool EndsAre(const uint8_t* profile, int32_t h, uint8_t cls)
{
    for (int32_t k = 0; k < kEndRows; ++k)
        if (profile[k] != cls || profile[h - 1 - k] != cls)
            return false;
    return true;
}

}  // namespace

void bpCentreProfile(const uint8_t* G, int32_t w, int32_t h, bool bExtreme, uint8_t* profile,
                     BpLevels* L)
{
    if (L->ValleyLevel == 0)
        L->ValleyLevel = (L->FirstPeakLevel + L->SecondPeakLevel) >> 1;
    const int32_t valley = L->ValleyLevel;
    const int32_t xClass = w / 2 + kClassColumnOffset;
    const int32_t xCross = w / 2 + kCrossingColumnOffset;
    int32_t dark = 0, light = 0, transitions = 0, crossings = 0;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = G + int64_t{y} * w;
        profile[y] = row[xClass] < valley ? kDark : kLight;
        if (profile[y] == kDark)
            ++dark;
        else
            ++light;
        if (y == 0)
            continue;
        if (profile[y] != profile[y - 1])
            ++transitions;
        const int32_t above = row[xCross - w];
        const int32_t here = row[xCross];
        if ((above < valley && here > valley) || (above > valley && here < valley))
            ++crossings;
    }

    const bool oneBand = transitions == 2 && crossings == 2;
    if (!bExtreme && EndsAre(profile, h, kDark))
        ChoosePaper(!(oneBand && light > kLeastBandRows), L);
    else if (!bExtreme && EndsAre(profile, h, kLight))
        ChoosePaper(oneBand && dark > kLeastBandRows, L);
    else
        ChoosePaper(light < dark, L);
    L->NumOfPeak = 2;
    BP_LOG_VALUE("PaperLevel", L->PaperLevel);
    BP_LOG_VALUE("BackLevel", L->BackLevel);
    BP_LOG_VALUE("ValleyLevel", L->ValleyLevel);
}

void bpSpikeSplit(BpLevels* L)
{
    const int32_t peak = L->FirstPeakLevel;
    L->BackLevel = L->SpikeLevel;
    L->PaperLevel = peak;
    if (L->SpikeLevel >= peak) {
        L->ValleyLevel = L->SpikeLevel - 1;
        L->SecondPeakLevel = L->SpikeLevel;
    } else {
        L->ValleyLevel = L->SpikeLevel + 1;
        L->SecondPeakLevel = peak;
        L->FirstPeakLevel = L->SpikeLevel;
    }
    BP_LOG_VALUE("BackLevel", L->BackLevel);
    BP_LOG_VALUE("PaperLevel", L->PaperLevel);
    BP_LOG_VALUE("ValleyLevel", L->ValleyLevel);
}
