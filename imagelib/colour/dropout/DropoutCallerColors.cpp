// DropoutCallerColors - filter 4 of the dropout: the caller's colours,
// shaded against the paper and sorted by hue, dropped as one group or as
// several (red, green, blue, each other colour) merged.
#include "colour/Colour.h"
#include "colour/dropout/DropoutCall.h"

#include <cstring>

namespace dropout {

namespace {

constexpr int32_t kCallerListLimit = 5;  // colours filter 4 accepts
// With more than five colours the call fails with ERR_BADVALUE instead of truncating the list.
constexpr uint8_t kListEnd = 255;        // the triple 255, 255, 255 ends the list

// The caller's list: at most five triples before the end mark.
bool ReadCallerList(const uint8_t* list, std::vector<ACDColor>& colours)
{
    // A missing list is treated as a bad value, like an overlong one.
    if (list == nullptr)
        return false;
    for (int32_t i = 0;; ++i, list += 3) {
        // The end mark is tested before the limit, so five colours followed by the mark are
        // accepted. A sixth real triple fails at i == 5, and a list that opens with the mark reads
        // as empty.
        if (list[0] == kListEnd && list[1] == kListEnd && list[2] == kListEnd)
            return true;
        if (i == kCallerListLimit)
            return false;
        MDBG(kDropoutLogLevel, "", "", "[%s:%d]  Input Color=(%d, %d, %d)\n", kDropoutUnit,
             __LINE__, list[0], list[1], list[2]);
        colours.push_back(CallerColourOf(list[0], list[1], list[2]));
    }
}

}  // namespace

int32_t DropCallerColours(Dropout& d, const uint8_t* pInputColor)
{
    LogDropoutStep(__LINE__, "1");
    std::vector<ACDColor> colours;
    if (!ReadCallerList(pInputColor, colours))
        return d.Fail(ERR_BADVALUE);
    // An empty list still gets one entry, built from the end-mark triple, so the shading and
    // classing below always see a colour.
    if (colours.empty())
        colours.push_back(CallerColourOf(kListEnd, kListEnd, kListEnd));
    const ShadingRoad road = ShadingRoadOf(d.paper);
    for (ACDColor& c : colours)
        ShadeCallerColour(c, d.paper, road);
    CallerColourClasses classes =
        ClassifyCallerColours(colours.data(), static_cast<int32_t>(colours.size()));
    d.Mark(kTickList);

    LogDropoutStep(__LINE__, "2");
    d.Mark(kTickStage);
    // Both stage ticks are taken together, so the stage-to-stage2 interval on this road is near
    // zero.
    d.Mark(kTickStage2);
    std::vector<ACDColorList*> groups;
    for (ACDColorList* list : {&classes.red, &classes.green, &classes.blue})
        if (list->present)
            groups.push_back(list);
    // others is sized before any pointer into it is taken, so the pointers pushed into groups stay
    // valid. Each colour of the other class becomes its own one-colour group, after the present
    // red, green and blue classes.
    std::vector<ACDColorList> others(size_t(classes.other.count));
    for (int32_t i = 0; i < classes.other.count; ++i) {
        others[size_t(i)] = {{classes.other.entries[i]}, 1, true};
        groups.push_back(&others[size_t(i)]);
    }

    if (groups.size() < 2) {
        LogDropoutStep(__LINE__, "3");
        // A grey-only list with no hue class has nothing to drop, so the page is stretched
        // instead.
        if (classes.grey && !classes.red.present && !classes.green.present && !classes.blue.present)
            return StretchGreyPage(d, StretchRoad::GreyOnly);
        LogDropoutStep(__LINE__, "3-1");
        // The first present class among red, green and blue wins. With none, the first entry of
        // the list is dropped alone.
        ACDColorList* list = classes.red.present     ? &classes.red
                             : classes.green.present ? &classes.green
                             : classes.blue.present  ? &classes.blue
                                                     : nullptr;
        ACDColor* drop = list != nullptr ? list->entries : colours.data();
        const int32_t count = list != nullptr ? list->count : 1;
        LogDropoutStep(__LINE__, "7");
        LogDropoutStep(__LINE__, "8");
        d.Mark(kTickDropping);
        const int32_t result = DropWithEngine(d, kFilterList, nullptr, kNoLightNeutral, drop, count,
                                              kBlackInk, d.ppDes);
        LogDropoutStep(__LINE__, "10");
        // A result of 1 means every colour matched the paper, so nothing was written and the grey
        // stretch fills the output.
        if (result == 1)
            return StretchGreyPage(d, StretchRoad::EngineFoundPaper);
        return result != 0 ? d.Fail(result) : FinishDropout(d);
    }

    LogDropoutStep(__LINE__, "7");
    d.Mark(kTickDropping);
    // These are zero-filled blocks of one byte per pixel, owned by d and released with it.
    uint8_t* merged = d.Work(uint64_t(d.Pixels()));
    uint8_t* group = d.Work(uint64_t(d.Pixels()));
    if (merged == nullptr || group == nullptr)
        return d.Fail(ERR_LOWMEMORY);
    for (size_t i = 0; i < groups.size(); ++i) {
        // The first group lands in merged directly. Each later one goes to group and is folded in
        // place by CompareDropImage: bytes 250 and 100 give 255, while 200 and 100 give 200.
        uint8_t* target = i == 0 ? merged : group;
        const int32_t result =
            DropIntoGray(d, kFilterList, nullptr, kNoLightNeutral, groups[i]->entries,
                         groups[i]->count, kBlackInk, target);
        // A failing group ends the call, and Fail frees the output only when this call allocated
        // it.
        if (result != 0)
            return d.Fail(result);
        MDBG_IMG(target, d.width, d.height, LF_DUMP_GRAY, d.dpi,
                 "AutoColorDropout_ucpDropImage.tif");
        if (i > 0)
            CompareDropImage(merged, d.width, d.height, group, &merged, d.status);
    }
    if (d.grayOut) {
        // On a grey output the merged image is the result as it stands. Otherwise it is binarised
        // into the output.
        std::memcpy(*d.ppDes, merged, size_t(d.Pixels()));
        return FinishDropout(d);
    }
    // The binarisation's failure leaves the output to the caller.
    const int32_t result = BinariseDrop(d, merged);
    return result != 0 ? result : FinishDropout(d);
}

}  // namespace dropout
