// Table preparation shared by the decoder and the encoder.
//
//   jpgBuildQuantTb  quantisation values -> AAN-scaled multipliers (decoder,
//                    shift 12) or divisors (encoder, shift 11)
//   jpgBuildHuffTb   code-length counts -> canonical codes (T.81 Annex C)
//                    and the decoder's lookups
//
// The AAN (Arai, Agui, Nakajima) fast DCT leaves each coefficient scaled by
// s(u) s(v), s(0) = 1, s(k) = sqrt(2) cos(k pi / 16); folding that scale
// into the quantisation step keeps the transforms multiplication-light.
#include "jpeg/JpgTables.h"

#include <cstring>

// round(16384 * s(u) * s(v)), natural order.
const uint16_t kJpgAanScales[64] = {
    16384, 22725, 21407, 19266, 16384, 12873, 8867,  4520,  22725, 31521, 29692, 26722, 22725,
    17855, 12299, 6270,  21407, 29692, 27969, 25172, 21407, 16819, 11585, 5906,  19266, 26722,
    25172, 22654, 19266, 15137, 10426, 5315,  16384, 22725, 21407, 19266, 16384, 12873, 8867,
    4520,  12873, 17855, 16819, 15137, 12873, 10114, 6967,  3552,  8867,  12299, 11585, 10426,
    8867,  6967,  4799,  2446,  4520,  6270,  5906,  5315,  4520,  3552,  2446,  1247,
};

int32_t jpgBuildQuantTb(JPGQuantTable* pTable, int shift)
{
    JPG_LOG(kJpgLogTables, kJpgUnitSettings, "In\n");
    if (pTable == nullptr || shift < 1 || shift > 16) {
        JPG_LOG(kJpgLogTables, kJpgUnitSettings, "MSGOut: %d\n", JPGMsg_BadParameter);
        return JPGMsg_BadParameter;
    }
    const int32_t round = 1 << (shift - 1);
    for (int k = 0; k < 64; ++k)
        pTable->factors[k] =
            (static_cast<int32_t>(pTable->values[k]) * kJpgAanScales[k] + round) >> shift;
    JPG_LOG(kJpgLogTables, kJpgUnitSettings, "MSGOut: %d, Return: JPGMsg_Ok\n", JPGMsg_Ok);
    return JPGMsg_Ok;
}

int32_t jpgBuildHuffTb(JPGHuffTable* pTable)
{
    JPG_LOG(kJpgLogTables, kJpgUnitSettings, "In\n");
    if (pTable == nullptr) {
        JPG_LOG(kJpgLogTables, kJpgUnitSettings, "MSGOut: %d\n", JPGMsg_BadParameter);
        return JPGMsg_BadParameter;
    }
    int32_t count = 0;
    for (int l = 1; l <= 16; ++l)
        count += pTable->bits[l];
    if (count > 256 || count != pTable->count) {
        JPG_LOG(kJpgLogError, kJpgUnitSettings, "Error!!MSGOut: %d\n", JPGMsg_DamagedData);
        return JPGMsg_DamagedData;
    }

    // Canonical codes: consecutive within a length; the next length starts
    // at (last code + 1) shifted left. A length whose codes would reach
    // the all-ones word over-subscribes the code space (the all-ones word
    // is reserved as a prefix of longer codes).
    uint32_t code = 0;
    int entry = 0;
    std::memset(pTable->lookup, 0, sizeof(pTable->lookup));
    for (int l = 1; l <= 16; ++l) {
        const int n = pTable->bits[l];
        if (n == 0) {
            pTable->maxCode[l] = -1;
            pTable->valueOffset[l] = 0;
        } else {
            pTable->valueOffset[l] = entry - static_cast<int32_t>(code);
            for (int i = 0; i < n; ++i, ++entry, ++code) {
                if (code >= (1u << l))
                    break;  // over-subscribed; refused below
                pTable->codes[entry] = static_cast<uint16_t>(code);
                pTable->lengths[entry] = static_cast<uint8_t>(l);
                if (l <= kJpgHuffLookupBits) {
                    const int shiftUp = kJpgHuffLookupBits - l;
                    const uint16_t value = static_cast<uint16_t>((l << 8) | pTable->values[entry]);
                    for (uint32_t j = code << shiftUp; j < ((code + 1) << shiftUp); ++j)
                        pTable->lookup[j] = value;
                }
            }
            pTable->maxCode[l] = static_cast<int32_t>(code) - 1;
        }
        if (code >= (1u << l)) {
            JPG_LOG(kJpgLogError, kJpgUnitSettings, "Error!!MSGOut: %d\n", JPGMsg_DamagedData);
            return JPGMsg_DamagedData;
        }
        code <<= 1;
    }
    std::memset(pTable->symbolIndex, 0, sizeof(pTable->symbolIndex));
    for (int k = 0; k < count; ++k)
        pTable->symbolIndex[pTable->values[k]] = static_cast<uint8_t>(k);
    for (int symbol = 0; symbol < 256; ++symbol) {
        const int entry = pTable->symbolIndex[symbol];
        pTable->symbolCode[symbol] =
            static_cast<uint32_t>(pTable->codes[entry]) << 8 | pTable->lengths[entry];
    }
    JPG_LOG(kJpgLogTables, kJpgUnitSettings, "MSGOut: %d, Return: JPGMsg_Ok\n", JPGMsg_Ok);
    return JPGMsg_Ok;
}

void jpgBuildAcFastTable(JPGHuffTable* pTable)
{
    std::memset(pTable->acFast, 0, sizeof(pTable->acFast));
    for (int entry = 0; entry < pTable->count; ++entry) {
        const int length = pTable->lengths[entry];
        const int symbol = pTable->values[entry];
        const int run = symbol >> 4;
        const int size = symbol & 15;
        const bool end = symbol == 0;
        if ((size == 0 && !end) || length + size > kJpgAcFastBits)
            continue;
        // Every index that starts with this code: its next `size` bits are
        // the coefficient's value bits.
        const int freeBits = kJpgAcFastBits - length;
        const uint32_t first = static_cast<uint32_t>(pTable->codes[entry]) << freeBits;
        if (end) {
            for (uint32_t i = first; i < first + (1u << freeBits); ++i)
                pTable->acFast[i] =
                    static_cast<int32_t>(kJpgAcFastEnd | static_cast<uint32_t>(length));
            continue;
        }
        for (uint32_t i = first; i < first + (1u << freeBits); ++i) {
            const int32_t t = static_cast<int32_t>((i >> (freeBits - size)) & ((1u << size) - 1));
            const int32_t value = t < (1 << (size - 1)) ? t + 1 - (1 << size) : t;
            pTable->acFast[i] = static_cast<int32_t>((static_cast<uint32_t>(value) << 16) |
                                                     (static_cast<uint32_t>(run) << 8) |
                                                     static_cast<uint32_t>(length + size));
        }
    }
}
