// PhotoGrayEdge - the scanner border bands of the work image and their
// colour.
//
//   CheckEdge(work, h, w, &bands)
//
// Each side's profile holds, for the rows (or columns) from the border
// inwards over a quarter of the image, the most frequent tenth-level
// (pixel / 10, classes 0 to 25); the first three positions stay 0. The
// first step of more than 2 classes along a profile ends that side's band:
// its count is the step's position, the class before it the band's (mark)
// colour, the class after it the side's main colour. The page's main
// colour is the mean of the two middle main colours; marks close to it are
// no bands. With IsCrop set (a cropped picture) no side has a band.
#include "colour/photogray/PhotoGray.h"

#include "frame/CreateBuffer.h"
#include "frame/debug.h"

#include "lumenforge.h"

#include <algorithm>
#include <cstdlib>

namespace photogray {

namespace {

constexpr int kClasses = 26;  // tenth-levels 0..25
constexpr int kClassWidth = 10;
constexpr uint32_t kQuietStart = 3;  // profile positions 0..2 stay 0
constexpr int kStep = 2;             // a step of more classes ends a band
constexpr int kMarkBelowMain = 40;   // marks within main - 40 .. main + 30 are no bands
constexpr int kMarkAboveMain = 30;
enum { kTop, kBottom, kLeft, kRight, kSides };

// The first most frequent tenth-level of n pixels `stride` bytes apart.
uint8_t MostFrequentClass(const uint8_t* p, uint32_t n, uint64_t stride)
{
    uint32_t counts[kClasses] = {};
    for (uint32_t i = 0; i < n; ++i)
        ++counts[p[i * stride] / kClassWidth];
    return static_cast<uint8_t>(std::max_element(counts, counts + kClasses) - counts);
}

struct Side {
    int32_t count = 0;
    bool marked = false;
    int mark = 0;
    int main = 0;
};

Side ReadProfile(const uint8_t* P, uint32_t q)
{
    Side s;
    for (uint32_t u = 1; u < q; ++u) {
        if (std::abs(P[u - 1] - P[u]) > kStep) {
            s.count = static_cast<int32_t>(u);
            s.marked = true;
            s.mark = kClassWidth * P[u - 1];
            s.main = kClassWidth * P[u];
            return s;
        }
    }
    s.main = kClassWidth * P[q - 1];
    return s;
}

}  // namespace

bool CheckEdge(const uint8_t* work, uint32_t h, uint32_t w, EdgeBands* bands)
{
    MDBG(kLvInnerEntry, "", kLogPrefix, "->[%s:%d] %s in\n", kUnitCheckEdge, __LINE__, __func__);
    const uint32_t qh = h / 4;
    const uint32_t qw = w / 4;
    uint8_t* block = nullptr;
    if (MUCCreateArray(static_cast<int>(2 * (qh + qw)), &block) == 0) {
        MDBG(kLvInnerEntry, "", kLogPrefix, "<-[%s:%d] %s out(low memory)\n", kUnitCheckEdge,
             __LINE__, __func__);
        return false;
    }
    uint8_t* profiles[kSides] = {block, block + qh, block + 2 * qh, block + 2 * qh + qw};
    const uint32_t lengths[kSides] = {qh, qh, qw, qw};
    const uint64_t row = w;
    for (uint32_t i = kQuietStart; i < qh; ++i) {
        profiles[kTop][i] = MostFrequentClass(work + i * row, w, 1);
        profiles[kBottom][i] = MostFrequentClass(work + (h - 1 - i) * row, w, 1);
    }
    for (uint32_t i = kQuietStart; i < qw; ++i) {
        profiles[kLeft][i] = MostFrequentClass(work + i, h, row);
        profiles[kRight][i] = MostFrequentClass(work + (w - 1 - i), h, row);
    }

    Side sides[kSides];
    int mains[kSides];
    for (int k = 0; k < kSides; ++k) {
        sides[k] = ReadProfile(profiles[k], lengths[k]);
        mains[k] = sides[k].main;
    }
    MUCDeleteArray(&block);

    std::sort(mains, mains + kSides);
    const int mainColor = (mains[1] + mains[2]) / 2;
    int markSum = 0;
    int marks = 0;
    for (Side& s : sides) {
        if (s.marked && s.mark >= mainColor - kMarkBelowMain &&
            s.mark <= mainColor + kMarkAboveMain) {
            s.marked = false;
            s.count = 0;
        }
        if (s.marked) {
            markSum += s.mark;
            ++marks;
        }
    }
    const int markedColor = marks > 0 ? markSum / marks : mainColor;
    if (__atomic_load_n(&IsCrop, __ATOMIC_RELAXED) == 1) {
        for (Side& s : sides)
            s.count = 0;
    }

    bands->top = sides[kTop].count;
    bands->down = sides[kBottom].count;
    bands->left = sides[kLeft].count;
    bands->right = sides[kRight].count;
    bands->MainColor = static_cast<uint8_t>(mainColor);
    bands->MarkedColor = static_cast<uint8_t>(markedColor);
    MDBG(kLvDetail, "", kLogPrefix,
         "[%s:%d] ShiftPixelTop=%ld\n%28sShiftPixelDown=%ld\n%28sShiftPixelLeft=%ld\n%24s    "
         "ShiftPixelRight=%ld\n%28sMainColor=%d\n%28sMarkedColor=%d \n",
         kUnitCheckEdge, __LINE__, static_cast<long>(bands->top), "",
         static_cast<long>(bands->down), "", static_cast<long>(bands->left), "",
         static_cast<long>(bands->right), "", bands->MainColor, "", bands->MarkedColor);
    MDBG(kLvInnerEntry, "", kLogPrefix, "<-[%s:%d] %s out\n", kUnitCheckEdge, __LINE__, __func__);
    return true;
}

}  // namespace photogray
