// PhotoGrayHighlight - lifting the highlights so that a chosen level
// becomes white.
//
//   highlight_up(table, nr, v, option)
//
// Option 0 shifts every entry up to level v by 255 - v (v itself becomes
// 255) and makes everything above 255. Option 1 looks above v for a
// histogram valley (five falling levels below it, five rising above) and
// lifts that valley to white; without one the table stays. The histogram
// follows: levels below the end level move with the table, the rest
// gathers in 255.
#include "colour/photogray/PhotoGray.h"

#include "frame/debug.h"

#include <algorithm>
#include <cstring>

namespace photogray {

namespace {

constexpr int kFirstHighlight = 128;    // option 1 classes only levels above 127
constexpr uint32_t kValleyShare = 100;  // counts below nr[v] / 100 get no class
constexpr int kValleySides = 5;

// Option 1's classes; a count equal to the threshold gets no class.
void Classify(const uint32_t nr[kLevels], uint32_t T, int8_t c[kLevels])
{
    std::fill(c, c + kLevels, kFlat);
    for (int e = kFirstHighlight; e < kLevels; ++e) {
        const uint32_t n = nr[e];
        if (n <= T)
            continue;
        const uint32_t f = nr[e - 1];
        const uint32_t r = e + 1 < kLevels ? nr[e + 1] : n;
        if (n >= f && n >= r)
            c[e] = kPeak;
        else if (n > f && n < r)
            c[e] = kRising;
        else if (n <= r && (n < f || (n == f && n < r)))
            c[e] = kValley;
        else if (n < f && n > r)
            c[e] = kFalling;
    }
}

// The first level above v that is a valley with five falling levels
// below it and five rising above (capped at 255); 0 when none.
int FindValley(const int8_t c[kLevels], int v)
{
    for (int i = std::max(v + 1, kValleySides); i < kLevels; ++i) {
        if (c[i] != kValley)
            continue;
        bool valley = true;
        for (int k = 1; k <= kValleySides && valley; ++k) {
            valley = c[i - k] == kFalling && c[std::min(i + k, kLevels - 1)] == kRising;
        }
        if (valley)
            return i;
    }
    return 0;
}

// table[j] += 255 - end (mod 256) up to end, 255 above.
void LiftTo(uint8_t table[kLevels], int end)
{
    for (int j = 0; j < kLevels; ++j)
        table[j] = j <= end ? static_cast<uint8_t>(table[j] + 255 - end) : 255;
}

}  // namespace

void highlight_up(uint8_t table[kLevels], uint32_t nr[kLevels], int32_t v, uint8_t option)
{
    MDBG(kLvEntry, "", kLogPrefix, "->[%s:%d] %s in\n", kUnitHighlightUp, __LINE__, __func__);
    v = std::clamp(v, 0, kLevels - 1);
    int end = v;
    if (option == 0) {
        LiftTo(table, v);
    } else if (option == 1) {
        int8_t c[kLevels];
        Classify(nr, nr[v] / kValleyShare, c);
        const int valley = FindValley(c, v);
        end = valley != 0 ? valley : kLevels - 1;
        if (valley != 0)
            LiftTo(table, valley);
    }
    MDBG(kLvValues, "", kLogPrefix, "[%s:%d] v=%d,option=%d,end=%d\n", kUnitHighlightUp, __LINE__,
         static_cast<int>(v), option, end);

    uint32_t copy[kLevels];
    std::memcpy(copy, nr, sizeof copy);
    std::memset(nr, 0, sizeof copy);
    for (int b = 0; b < end; ++b)
        nr[table[b]] = copy[b];
    uint32_t white = 0;
    for (int b = end; b < kLevels; ++b)
        white += copy[b];
    nr[kLevels - 1] = white;
    MDBG(kLvEntry, "", kLogPrefix, "<-[%s:%d] %s out\n", kUnitHighlightUp, __LINE__, __func__);
}

}  // namespace photogray
