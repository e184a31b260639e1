// The encoder's tables.
//
// Quantisation from a quality q, in single precision with truncating
// conversions: a = min(q + 1, 128) gives a scale s (piecewise: squared
// below 51, then three linear pieces), an offset c = trunc(s) - 1 (s > 1),
// and each base value becomes trunc((c + base) / s); the lowest
// frequencies are then weighted by 0.9 or 0.95 (rounded) and everything
// limited to 1..255. Quality 100 gives all ones.
#include "jpeg/JpgEncodeTables.h"

#include <cstring>

#include "jpeg/JpgStandardTables.h"

namespace {

float QualityScale(int32_t q)
{
    int32_t a = q + 1;
    if (a > 128)
        a = 128;
    const float fa = static_cast<float>(a);
    const float fq = static_cast<float>(q);
    if (a < 0)
        return fa;
    if (a <= 50) {
        const float base = fa * 0.025f / 50.0f * 64.0f;
        return base * base;
    }
    if (a <= 75)
        return (fq - 49.0f) * 0.045f / 25.0f * 32.0f + 1.0f;
    if (a <= 90)
        return (fq - 74.0f) * 1.5f / 15.0f * 20.0f + 1.44f;
    return (fa - 90.0f) * 6.0f / 10.0f * 12.0f + 31.44f;
}

void ScaleTable(const uint8_t* pBase, float scale, JPGQuantTable* pTable)
{
    const int32_t offset = scale > 1.0f ? static_cast<int32_t>(scale) - 1 : 0;
    const float inverse = 1.0f / scale;
    for (int i = 0; i < 64; ++i) {
        int32_t v = static_cast<int32_t>(static_cast<float>(offset + pBase[i]) * inverse);
        const int z = kJpgZigZagToNatural[i];
        if (z < 7)
            v = static_cast<int32_t>(static_cast<float>(v) * 0.9f + 0.5f);
        else if (z <= 15)
            v = static_cast<int32_t>(static_cast<float>(v) * 0.95f + 0.5f);
        pTable->values[i] = static_cast<uint8_t>(v < 1 ? 1 : (v > 255 ? 255 : v));
    }
}

void FillHuffman(JPGHuffTable* pTable, const JpgStandardHuffman& standard)
{
    std::memset(pTable, 0, sizeof(*pTable));
    for (int l = 1; l <= 16; ++l)
        pTable->bits[l] = standard.bits[l - 1];
    std::memcpy(pTable->values, standard.values, static_cast<size_t>(standard.count));
    pTable->count = standard.count;
    for (int k = 0; k < standard.count; ++k)
        pTable->symbolIndex[standard.values[k]] = static_cast<uint8_t>(k);
}

}  // namespace

int32_t jpgInitBaselineDCTQuantTb(JPGQuantTable* pTables[2], int32_t lQuality)
{
    if (pTables == nullptr || pTables[0] == nullptr)
        return JPGMsg_BadParameter;
    const float scale = QualityScale(lQuality);
    if (!(scale > 0.0f))
        return JPGMsg_BadParameter;  // no quality below 0 has a table
    ScaleTable(kJpgLuminanceQuantBase, scale, pTables[0]);
    if (pTables[1] != nullptr)
        ScaleTable(kJpgChrominanceQuantBase, scale, pTables[1]);
    return JPGMsg_Ok;
}

int32_t jpgInitBaselineDCTHuffmanTb(JPGHuffTable* pDC[2], JPGHuffTable* pAC[2])
{
    if (pDC == nullptr || pAC == nullptr || pDC[0] == nullptr || pAC[0] == nullptr)
        return JPGMsg_BadParameter;
    FillHuffman(pDC[0], kJpgLuminanceDC);
    FillHuffman(pAC[0], kJpgLuminanceAC);
    if (pDC[1] != nullptr)
        FillHuffman(pDC[1], kJpgChrominanceDC);
    if (pAC[1] != nullptr)
        FillHuffman(pAC[1], kJpgChrominanceAC);
    return JPGMsg_Ok;
}
