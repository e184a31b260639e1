// Scaled quantisation tables.
//
// Method: a factor grows with the number of 8x8 blocks below 40000 and
// with the quality code, and each standard value is divided by it after
// adding (factor - 1); values below 4 become 4, luminance values are
// capped per position and chrominance values at 255. The arithmetic is
// single precision on purpose: the scanner side and the tables it expects
// were computed that way, and wider types give other tables for some
// block counts.
#include "pipeline/JfifQuantTables.h"

#include "pipeline/JpegStandardTables.h"

namespace {

// Upper bound per position of a scaled luminance value (natural order).
const uint8_t kLumaCap[64] = {
    48, 50,  54,  60,  68,  76,  84,  96,  50, 54,  60,  68,  76,  84,  96,  104,
    54, 60,  68,  76,  84,  104, 104, 104, 60, 68,  76,  84,  104, 112, 112, 112,
    68, 76,  84,  104, 120, 120, 120, 120, 76, 84,  104, 120, 120, 120, 128, 128,
    84, 104, 104, 112, 120, 128, 128, 128, 96, 104, 104, 112, 120, 128, 128, 128,
};

constexpr float kConstantFullRes = 1215000.0f;     // grey, colour 1x1
constexpr float kConstantHalfRes = 1944000.125f;   // colour 2x1, 1x2
constexpr float kConstantQuarterRes = 3645000.0f;  // colour 2x2
constexpr int64_t kMinimumBlocks = 40000;
constexpr int32_t kMinimumQuantValue = 4;

int64_t BlocksOf(int32_t pixels)
{
    return (static_cast<int64_t>(pixels) + 7) / 8;
}

}  // namespace

int KWJFIFGetQuantTb(int32_t quality, int32_t kind, int32_t subsampling, int32_t width,
                     int32_t height, uint8_t* lumaOut, uint8_t* chromaOut)
{
    if (lumaOut == nullptr || chromaOut == nullptr)
        return -1;
    float constant = 0.0f;
    if (kind == kJfifKindGrey) {
        constant = kConstantFullRes;
    } else if (kind == kJfifKindColour) {
        switch (subsampling) {
        case 0:
            constant = kConstantFullRes;
            break;
        case 1:
        case 2:
            constant = kConstantHalfRes;
            break;
        case 3:
            constant = kConstantQuarterRes;
            break;
        default:
            return -1;
        }
    } else {
        return -1;
    }

    const int32_t q = quality < 1 ? 1 : (quality > 8 ? 8 : quality);
    int64_t blocks = BlocksOf(width) * BlocksOf(height);
    if (blocks < kMinimumBlocks)
        blocks = kMinimumBlocks;

    float factor = constant / static_cast<float>(blocks) * static_cast<float>(q) / 6.0f;
    if (factor < 1.0f)
        factor = 1.0f;
    if (factor > 255.0f)
        factor = 255.0f;
    const int32_t step = factor > 1.0f ? static_cast<int32_t>(factor) - 1 : 0;

    for (int i = 0; i < 64; ++i) {
        int32_t luma = static_cast<int32_t>(static_cast<float>(bDQT_Y[i] + step) / factor);
        if (luma < kMinimumQuantValue)
            luma = kMinimumQuantValue;
        lumaOut[i] = static_cast<uint8_t>(luma < kLumaCap[i] ? luma : kLumaCap[i]);

        int32_t chroma = static_cast<int32_t>(static_cast<float>(bDQT_C[i] + step) / factor);
        if (chroma < kMinimumQuantValue)
            chroma = kMinimumQuantValue;
        chromaOut[i] = static_cast<uint8_t>(chroma > 255 ? 255 : chroma);
    }
    return 1;
}
