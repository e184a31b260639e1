// BplG4Coding - the fax coding-length measure of the legacy detector
// (contract in BplMeasures.h) and the exported code-length tables.
//
// Nothing is coded: each row of the working area becomes a list of its
// changing elements, the first row is priced with one-dimensional run
// codes and every later row with pass, vertical and horizontal steps
// against the row before. The count is a measure, not a coder: b1 is
// followed by its place in the reference list, a horizontal step pays
// only its two runs, and no end-of-line code is counted.
#include "blankpage/legacy/BplBlankPage.h"
#include "blankpage/legacy/BplMeasures.h"

#include "frame/CreateBuffer.h"
#include "frame/Public.h"

#include <cstdint>
#include <cstdlib>

// clang-format off
extern "C" {
const uint8_t TCW[64] = {
    8, 6, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6,
    6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8,
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
const uint8_t TCB[64] = {
    10, 3, 2, 2, 3, 4, 4, 5, 6, 6, 7, 7, 7, 8, 8, 9,
    10, 10, 10, 11, 11, 11, 11, 11, 11, 11, 12, 12, 12, 12, 12, 12,
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12};
// 64 .. 1728, then the make-up codes both colours share, 1792 .. 2560.
const uint8_t MUW[40] = {
    5, 5, 6, 7, 8, 8, 8, 8, 8, 8, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 6, 9,
    11, 11, 11, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12};
const uint8_t MUB[40] = {
    10, 12, 12, 12, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
    13, 13, 13, 13,
    11, 11, 11, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12};
const uint8_t V[4] = {1, 3, 6, 7};
const uint8_t PassLength = 4;
}
// clang-format on

namespace {

constexpr const char* kG4Unit = "BPG4Coding";
constexpr uint8_t kWhite = 1;
constexpr int64_t kMakeUpStep = 64;
constexpr int64_t kMakeUpCodes = 40;        // 64 .. 2560
constexpr uint32_t kLongMakeUpLength = 12;  // each full 2560 of a longer run
constexpr int32_t kVerticalReach = 3;

// A row's changing elements. Entries past the last read as the end entry.
struct BplChanges {
    int32_t* pos = nullptr;
    unsigned char* colour = nullptr;
    int32_t count = 0;
    int32_t end = 0;

    int32_t At(int32_t k) const { return k < count ? pos[k] : end; }
    unsigned char ColourAt(int32_t k) const { return k < count ? colour[k] : kWhite; }
};

// Entry 0 at position 0, white; one entry for each column of first..last
// whose value differs from the entry before; the end entry (jend, white).
void bplBuildChanges(const unsigned char* row, int32_t first, int32_t last, BplChanges* list)
{
    list->pos[0] = 0;
    list->colour[0] = kWhite;
    int32_t n = 1;
    for (int32_t c = first; c < last; ++c) {
        if (row[c] != list->colour[n - 1]) {
            list->pos[n] = c;
            list->colour[n] = row[c];
            ++n;
        }
    }
    list->pos[n] = jend;
    list->colour[n] = kWhite;
    list->count = n + 1;
    list->end = jend;
}

uint64_t bplOneDimensional(const BplChanges& cur)
{
    uint64_t bits = 0;
    for (int32_t k = 0; k + 1 < cur.count; ++k)
        bits += bplRunCodeLength(static_cast<int64_t>(cur.pos[k + 1]) - cur.pos[k],
                                 cur.colour[k] == kWhite);
    return bits;
}

uint64_t bplTwoDimensional(const BplChanges& cur, const BplChanges& ref)
{
    uint64_t bits = 0;
    int32_t a0 = 0;
    unsigned char a0Colour = kWhite;
    int32_t ia1 = 1;
    int32_t ib1 = 1;
    int32_t steps = 0;
    while (a0 != jend) {
        const int32_t a1 = cur.At(ia1);
        const int32_t b1 = ref.At(ib1);
        const int32_t b2 = ref.At(ib1 + 1);
        if (b2 < a1 && b1 != jend) {
            bits += PassLength;
            a0 = b2;
            ib1 += 2;
            continue;
        }
        if (b1 != jend && std::abs(static_cast<int64_t>(a1) - b1) <= kVerticalReach) {
            bits += V[std::abs(static_cast<int64_t>(a1) - b1)];
            a0 = a1;
            a0Colour = cur.ColourAt(ia1);
            ++ia1;
            ++ib1;
        } else if (a1 == jend) {
            bits += bplRunCodeLength(static_cast<int64_t>(jend) - a0, a0Colour == kWhite);
            break;
        } else {
            const int32_t a2 = cur.At(ia1 + 1);
            bits += bplRunCodeLength(static_cast<int64_t>(a1) - a0, a0Colour == kWhite);
            bits += bplRunCodeLength(static_cast<int64_t>(a2) - a1, a0Colour != kWhite);
            a0 = a2;
            a0Colour = cur.ColourAt(ia1 + 1);
            ia1 += 2;
            if (b1 < a2) {
                while (ref.At(ib1) < a2 && ib1 < ref.count)
                    ++ib1;
            }
        }
        if (++steps >= cur.count)
            break;
    }
    return bits;
}

}  // namespace

uint32_t bplRunCodeLength(int64_t length, bool white)
{
    const uint8_t* term = white ? TCW : TCB;
    const uint8_t* makeUp = white ? MUW : MUB;
    if (length <= 0)
        return term[0];
    const int64_t sixtyFours = length / kMakeUpStep;
    uint64_t bits = term[length % kMakeUpStep];
    int64_t makeUpCode = sixtyFours;
    if (sixtyFours > kMakeUpCodes) {
        // Past the longest make-up code: 12 bits for each full 2560 first.
        bits += kLongMakeUpLength * static_cast<uint64_t>(sixtyFours / kMakeUpCodes);
        makeUpCode = sixtyFours % kMakeUpCodes;
    }
    if (makeUpCode != 0)
        bits += makeUp[makeUpCode - 1];
    return static_cast<uint32_t>(bits);
}

int32_t DoG4Coding(unsigned char** BWgray, int32_t width, int32_t high, uint32_t ReferenceSize)
{
    const int32_t sample = (BWgray != nullptr && high > 0 && width > 128) ? BWgray[0][128] : 0;
    BPL_LOG(kBplParameterLevel, kG4Unit,
            "[%s:%d] BWgray[0][128]=%d\n%24swidth=%ld\n%20s    high=%ld\n%24sReferenceSize=%ld\n",
            sample, "", static_cast<long>(width), "", static_cast<long>(high), "",
            static_cast<long>(ReferenceSize));
    const int32_t capacity = (width > 0 ? width : 0) + 2;
    BplChanges lists[2];
    bool ok = true;
    for (BplChanges& l : lists)
        ok = ok && MLCreateArray(capacity, &l.pos) && MUCCreateArray(capacity, &l.colour);
    uint64_t total = 0;
    if (ok) {
        // Pixels are read only inside the rows and columns the image has.
        const int32_t firstRow = istr > 0 ? istr : 0;
        const int32_t lastRow = iend < high ? iend : high;
        const int32_t firstCol = jstr > 0 ? jstr : 0;
        const int32_t lastCol = jend < width ? jend : width;
        BplChanges* cur = &lists[0];
        BplChanges* ref = &lists[1];
        for (int32_t i = firstRow; i < lastRow; ++i) {
            int32_t start = 0;
            MGetTickCount(&start);
            bplBuildChanges(BWgray[i], firstCol, lastCol, cur);
            total += i == firstRow ? bplOneDimensional(*cur) : bplTwoDimensional(*cur, *ref);
            BplChanges* t = cur;
            cur = ref;
            ref = t;
            int32_t stop = 0;
            MGetTickCount(&stop);
            BPL_LOG(LF_LV_TIME, kG4Unit, "[%s:%d] Row %d Time= %ld ms \n", i,
                    static_cast<long>(stop - start));
        }
    }
    for (BplChanges& l : lists) {
        MLDeleteArray(&l.pos);
        MUCDeleteArray(&l.colour);
    }
    if (!ok) {
        BPL_LOG(kBplExitLevel, kG4Unit, "<-[%s:%d] %s out(OutofMemory)\n", __func__);
        return 2;
    }
    BPL_LOG(kBplCountLevel, kG4Unit, "[%s:%d] TolCodeNum=%d\n",
            static_cast<int32_t>(total > INT32_MAX ? INT32_MAX : total));
    return total < ReferenceSize ? 1 : 0;
}
