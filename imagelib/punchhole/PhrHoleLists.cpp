// PhrHoleLists - sorting, deleting and tagging hole records (PhrHoles.h).
#include "punchhole/PhrHoles.h"

#include <algorithm>
#include <utility>

namespace {

// Each position i is swapped with the first later entry that holds the
// smallest key below key(i); equal keys never move past each other here.
template <typename Record, typename Key>
void SelectionSort(Record* list, int32_t count, Key key)
{
    // The outer loop stops one position short of the end, because the last position has nothing
    // after it to compare with; a count of 0 or 1 changes nothing. The strict `<` on the next
    // lines keeps the first of several equal smallest keys.
    for (int32_t i = 0; i + 1 < count; ++i) {
        int32_t smallest = i;
        for (int32_t j = i + 1; j < count; ++j) {
            if (key(list[j]) < key(list[smallest]))
                smallest = j;
        }
        if (smallest != i)
            std::swap(list[i], list[smallest]);
    }
}

// A non-null entry overrides index. An entry pointer outside list..list+count returns with nothing
// changed, even when index is valid. Example: count 5 and entry list+2 copy records 3 and 4 down
// into 2 and 3, and count becomes 4.
template <typename Record>
void DeleteEntry(const Record* entry, int32_t index, Record* list, int32_t* count)
{
    if (entry != nullptr) {
        if (entry < list || entry >= list + *count)
            return;
        index = static_cast<int32_t>(entry - list);
    }
    if (index < 0 || index >= *count)
        return;
    std::copy(list + index + 1, list + *count, list + index);
    --*count;
}

}  // namespace

void PHRSortCircleHole(int32_t key, PHRCircleHole* list, int32_t count)
{
    if (key == 0)
        SelectionSort(list, count, [](const PHRCircleHole& e) { return e.x; });
    else
        SelectionSort(list, count, [](const PHRCircleHole& e) { return e.y; });
}

void PHRSortSquareHole(int32_t key, PHRSquareHole* list, int32_t count)
{
    if (key == 0)
        SelectionSort(list, count, [](const PHRSquareHole& e) { return e.x0; });
    else
        SelectionSort(list, count, [](const PHRSquareHole& e) { return e.y0; });
}

void PHRDeleteCircleHole(const PHRCircleHole* entry, int32_t index, PHRCircleHole* list,
                         int32_t* count)
{
    DeleteEntry(entry, index, list, count);
}

void PHRDeleteSquareHole(const PHRSquareHole* entry, int32_t index, PHRSquareHole* list,
                         int32_t* count)
{
    DeleteEntry(entry, index, list, count);
}

void PHRTagCircleHole(int32_t x, int32_t y, int32_t radius, uint8_t value,
                      const PHRCircleTemplate* templates, uint8_t* map, int32_t w, int32_t h)
{
    const PHRCircleTemplate& tpl = PhrTemplateOf(templates, radius);
    // When the template's ring fits inside the map, the precomputed offsets are added straight to
    // the centre pointer with no per-point bounds check. Otherwise the loop below tests each disc
    // point against the map before writing.
    if (PhrRingInside(radius, x, y, w, h)) {
        uint8_t* centre = map + static_cast<int64_t>(y) * w + x;
        for (int32_t k = 0; k < tpl.discCount; ++k)
            centre[tpl.discOffsets[k]] = value;
        return;
    }
    for (int32_t k = 0; k < tpl.discCount; ++k) {
        const int32_t px = x + tpl.discPoints[k].x, py = y + tpl.discPoints[k].y;
        if (px >= 0 && px < w && py >= 0 && py < h)
            map[static_cast<int64_t>(py) * w + px] = value;
    }
}

void PHRTagSquareHole(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t value, uint8_t* map,
                      int32_t w, int32_t h)
{
    // Clamping can leave an empty box. Example: x0 = -3 and x1 = 5 on a map 4 wide become 0..3. A
    // box lying wholly left of the map gives x0 > x1 and returns. A box wholly above the map gives
    // y0 > y1, so the row loop never runs.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, w - 1);
    y1 = std::min(y1, h - 1);
    if (x0 > x1)
        return;
    for (int32_t y = y0; y <= y1; ++y)
        std::fill(map + static_cast<int64_t>(y) * w + x0,
                  map + static_cast<int64_t>(y) * w + x1 + 1, value);
}
