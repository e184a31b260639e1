// OneBitStages.cpp - grey to one bit per pixel: fixed threshold
// (G8ToLineart), ordered dither with 8x8 threshold matrices (G8ToHalftone)
// and error diffusion (G8ToErrorDiffusion).
//
// Each writes one bit stream over the whole block, MSB first, starting from
// all ones; a pixel judged light clears its bit. The halftone matrix row
// follows the page line, its column is the bit position in the output byte.
// Error diffusion uses Floyd-Steinberg weights left to right and switches
// the diffusion off where a local edge measure is strong.
#include "pipeline/PixelFormatStages.h"
#include "pipeline/StageSupport.h"

#include <cstdlib>
#include <cstring>

namespace {

// The distinct matrices; the table below repeats some of them.
// clang-format off
const uint8_t kHalftoneMatrix0[64] = {
    127, 201, 174, 147, 120,  46,  73, 100,
    103,  83,  56, 110, 137, 157, 184, 130,
     53,  19,  26,  90, 194, 228, 221, 151,
     76,  39,  32,  63, 164, 208, 215, 178,
    117,  46,  70,  97, 124, 201, 171, 144,
    140, 161, 188, 134, 107,  86,  59, 113,
    194, 228, 221, 154,  53,  19,  26,  93,
    167, 208, 215, 181,  80,  39,  32,  66,
};
const uint8_t kHalftoneMatrix1[64] = {
    127, 140, 130, 144, 134, 147, 124, 137,
    154, 167, 157, 171, 161, 174, 151, 164,
    181, 194, 184, 198, 188, 201, 178, 191,
    208, 221, 211, 225, 215, 228, 205, 218,
     19,  32,  22,  36,  26,  39,  16,  29,
     46,  59,  49,  63,  53,  66,  43,  56,
     73,  86,  76,  90,  80,  93,  70,  83,
    100, 113, 103, 117, 107, 120,  97, 110,
};
const uint8_t kHalftoneMatrix2[64] = {
    127, 154, 181, 208,  19,  46,  73, 100,
    140, 167, 194, 221,  32,  59,  86, 113,
    130, 157, 184, 211,  22,  49,  76, 103,
    144, 171, 198, 225,  36,  63,  90, 117,
    134, 161, 188, 215,  26,  53,  80, 107,
    147, 174, 201, 228,  39,  66,  93, 120,
    124, 151, 178, 205,  16,  43,  70,  97,
    137, 164, 191, 218,  29,  56,  83, 110,
};
const uint8_t kHalftoneMatrix3[64] = {
    127,  46, 154,  26, 134,  53, 161,  19,
     73, 208, 100, 188,  80, 215, 120, 181,
    167,  32, 140,  66, 174,  39, 147,  59,
    113, 194,  86, 228, 120, 201,  93, 221,
    134,  53, 161,  19, 127,  46, 154,  26,
     80, 215, 120, 181,  73, 208, 100, 188,
    174,  39, 147,  59, 167,  32, 140,  66,
    120, 201,  93, 221, 113, 194,  86, 228,
};
const uint8_t kHalftoneMatrix4[64] = {
    124, 137,  97, 110, 124, 137,  97, 110,
     29, 151,  83,  16,  29, 151,  83,  16,
     43, 164,  70,  56,  43, 164,  70,  56,
    191, 178, 218, 205, 191, 178, 218, 205,
    124, 137,  97, 110, 124, 137,  97, 110,
     29, 151,  83,  16,  29, 151,  83,  16,
     43, 164,  70,  56,  43, 164,  70,  56,
    191, 178, 218, 205, 191, 178, 218, 205,
};
const uint8_t kHalftoneMatrix5[64] = {
    124,  97,  56, 137, 124,  97,  56, 137,
     83,  43, 178, 110,  83,  43, 178, 110,
     29, 164, 205,  70,  29, 164, 205,  70,
    151, 191, 218,  16, 151, 191, 218,  16,
    124,  97,  56, 137, 124,  97,  56, 137,
     83,  43, 178, 110,  83,  43, 178, 110,
     29, 164, 205,  70,  29, 164, 205,  70,
    151, 191, 218,  16, 151, 191, 218,  16,
};
const uint8_t kHalftoneMatrix6[64] = {
    191,  70, 124, 178, 191,  70, 124, 178,
    205, 151,  97, 218, 205, 151,  97, 218,
     83,  29,  43, 164,  83,  29,  43, 164,
    137,  16,  56, 110, 137,  16,  56, 110,
    191,  70, 124, 178, 191,  70, 124, 178,
    205, 151,  97, 218, 205, 151,  97, 218,
     83,  29,  43, 164,  83,  29,  43, 164,
    137,  16,  56, 110, 137,  16,  56, 110,
};
const uint8_t kHalftoneMatrix7[64] = {
     45, 155, 234, 237,  81, 165, 233, 236,
    194, 217, 240, 244, 200, 220, 240, 243,
    229, 235, 111, 175, 231, 235, 135, 185,
    238, 241, 206, 223, 238, 242, 211, 227,
     98, 170, 233, 236,  63, 160, 234, 237,
    203, 221, 239, 243, 197, 218, 240, 245,
    232, 235, 147, 189, 230, 235, 122, 180,
    238, 242, 214, 228, 238, 241, 208, 225,
};
const uint8_t kHalftoneMatrix13[64] = {
    202, 194, 186, 178,  74,  66,  58,  50,
    210, 250, 242, 170,  82,  10,   2,  42,
    218, 226, 234, 162,  90,  18,  26,  34,
    130, 138, 146, 154,  98, 106, 114, 122,
     78,  70,  62,  54, 206, 198, 190, 182,
     86,  14,   6,  46, 214, 254, 246, 174,
     94,  22,  30,  38, 222, 230, 238, 166,
    102, 110, 118, 126, 134, 142, 150, 158,
};
const uint8_t kHalftoneMatrix14[64] = {
     82, 178,  98,  50,  90, 186, 106,  58,
    146,   2, 226, 194, 154,  10, 234, 202,
    210,  34,  66, 130, 218,  42,  74, 138,
    114, 242, 162,  18, 122, 250, 170,  26,
     94, 190, 110,  62,  86, 182, 102,  54,
    158,  14, 238, 206, 150,   6, 230, 198,
    222,  46,  78, 142, 214,  38,  70, 134,
    126, 254, 174,  30, 118, 246, 166,  22,
};
const uint8_t kHalftoneMatrix15[64] = {
      6, 238,  62, 222,  10, 226,  50, 210,
    134,  70, 190, 126, 138,  74, 178, 114,
     38, 198,  22, 254,  42, 202,  26, 242,
    166, 102, 150,  86, 170, 106, 154,  90,
     14, 230,  54, 214,   2, 234,  58, 218,
    142,  78, 182, 118, 130,  66, 186, 122,
     46, 206,  30, 246,  34, 194,  18, 250,
    174, 110, 158,  94, 162,  98, 146,  82,
};
// clang-format on

}  // namespace

// Matrices 8 to 11 repeat 3 to 6, and 12 repeats 0.
const uint8_t* const CImageProcess_HalftoneTable[16] = {
    kHalftoneMatrix0, kHalftoneMatrix1,  kHalftoneMatrix2,  kHalftoneMatrix3,
    kHalftoneMatrix4, kHalftoneMatrix5,  kHalftoneMatrix6,  kHalftoneMatrix7,
    kHalftoneMatrix3, kHalftoneMatrix4,  kHalftoneMatrix5,  kHalftoneMatrix6,
    kHalftoneMatrix0, kHalftoneMatrix13, kHalftoneMatrix14, kHalftoneMatrix15,
};

namespace {

constexpr uint32_t kHalftoneMatrixCount = 16;
constexpr uint32_t kMatrixSize = 8;
// Above this edge measure a pixel takes no error from its neighbours.
constexpr int kDiffusionEdgeLimit = 70;
// Slots beyond the two error rows; nothing reads them.
constexpr uint64_t kDiffusionSpareSlots = 45;

// The output of a 1-bit stage: input / 8 bytes, all pixels dark.
bool PrepareOneBitOutput(CImageProcess_StageInformation* pStage, uint32_t* pdwBits)
{
    // The output holds dwInputSize / 8 whole bytes, so input bytes past the last multiple of 8 get
    // no bit. For example, 1003 input bytes give 125 output bytes and 1000 bits.
    const uint32_t bytes = pStage->dwInputSize / 8;
    if (!PrepareStageOutput(pStage, bytes))
        return false;
    // Every bit starts dark. The stages below only ever clear bits, so a pixel they skip stays
    // dark.
    std::memset(pStage->pOutput, 0xFF, bytes);
    *pdwBits = bytes * 8;
    return true;
}

inline void MarkLight(uint8_t* out, uint32_t bit)
{
    // Bits run MSB first. For example, bit 10 is in byte 1, and its mask 0x80 >> 2 clears 0x20.
    out[bit / 8] &= static_cast<uint8_t>(~(0x80u >> (bit % 8)));
}

struct HalftoneState : CImageProcess_StagePrivate {
    // Counts the lines already converted since Init or Reset, so the matrix row continues across
    // blocks instead of restarting at row 0.
    uint32_t dwLineCounter = 0;
    // Init copies the chosen matrix here, so neither the custom table pointer nor the table index
    // is read after Init.
    uint8_t bMatrix[64] = {};
};

struct ErrorDiffusionState : CImageProcess_StagePrivate {
    uint32_t dwLineCounter = 0;
    // Holds 2 * Pixel + 45 values. Row A starts at slot 0 and row B at slot Pixel, so slot Pixel
    // is both row A's last error and row B's first.
    std::unique_ptr<int16_t[]> pErrors;  // rows A and B, sharing slot Pixel
};

}  // namespace

void DoG8ToLineart(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_G8ToLineart>();
    uint32_t bits = 0;
    if (!PrepareOneBitOutput(pStage, &bits))
        return;
    const uint8_t* in = pStage->pInput;
    for (uint32_t i = 0; i < bits; ++i)
        if (in[i] > p.bThreshold)
            MarkLight(pStage->pOutput, i);
}

void InitG8ToHalftone(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_G8ToHalftone>();
    // DoG8ToHalftone divides by Pixel, so a zero line width is refused here.
    if (!RequireStageValue(pStage, p.Pixel != 0))
        return;
    HalftoneState* s = CreateStagePrivate<HalftoneState>(pStage);
    if (!s)
        return;
    // An index of 16 or more falls back to matrix 0. When blCustomHalftoneTable is set, the index
    // is not used at all.
    const uint32_t index = p.bTableIndex < kHalftoneMatrixCount ? p.bTableIndex : 0;
    const uint8_t* matrix =
        p.blCustomHalftoneTable ? p.bHalftoneTable : CImageProcess_HalftoneTable[index];
    std::memcpy(s->bMatrix, matrix, sizeof s->bMatrix);
}

void ResetG8ToHalftone(CImageProcess_StageInformation* pStage)
{
    if (HalftoneState* s = pStage->Private<HalftoneState>())
        s->dwLineCounter = 0;
}

void DoG8ToHalftone(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_G8ToHalftone>();
    // The state is used without a check, so Init must have created it before any Do call.
    HalftoneState& s = *pStage->Private<HalftoneState>();
    uint32_t bits = 0;
    if (!PrepareOneBitOutput(pStage, &bits))
        return;
    const uint8_t* in = pStage->pInput;
    for (uint32_t i = 0; i < bits; ++i) {
        // i / Pixel is the line within this block, added to the lines already done. For example,
        // with Pixel 100, dwLineCounter 6 and i 250, the row is (6 + 2) % 8 = 0 and the column is
        // 250 % 8 = 2.
        const uint32_t row = (s.dwLineCounter + i / p.Pixel) % kMatrixSize;
        const uint32_t column = i % kMatrixSize;
        if (in[i] > s.bMatrix[row * kMatrixSize + column])
            MarkLight(pStage->pOutput, i);
    }
    // Only whole lines are counted. A block that ends mid-line shifts the rows of the next block.
    s.dwLineCounter += pStage->dwInputSize / p.Pixel;
}

void InitG8ToErrorDiffusion(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_Pixel>();
    if (!RequireStageValue(pStage, p.Pixel != 0))
        return;
    ErrorDiffusionState* s = CreateStagePrivate<ErrorDiffusionState>(pStage);
    if (!s)
        return;
    // The size is computed in 64 bits, so a large Pixel cannot wrap. With nothrow, a failed
    // allocation leaves the pointer null, which is reported as out of memory.
    s->pErrors.reset(new (std::nothrow) int16_t[2 * uint64_t{p.Pixel} + kDiffusionSpareSlots]);
    if (!s->pErrors)
        pStage->lError = kStageOutOfMemory;
}

void ResetG8ToErrorDiffusion(CImageProcess_StageInformation* pStage)
{
    // A zero counter makes the next Do call reseed both error rows.
    if (ErrorDiffusionState* s = pStage->Private<ErrorDiffusionState>())
        s->dwLineCounter = 0;
}

void DoG8ToErrorDiffusion(CImageProcess_StageInformation* pStage)
{
    const uint32_t width = pStage->Param<CImageProcess_Parameter_Pixel>().Pixel;
    ErrorDiffusionState& s = *pStage->Private<ErrorDiffusionState>();
    uint32_t bits = 0;
    if (!PrepareOneBitOutput(pStage, &bits))
        return;
    int16_t* const errors = s.pErrors.get();
    // Slots 0 to 2 * width cover both rows and the shared slot. Only the first block after Init or
    // Reset is seeded with -1; later blocks keep the errors of the previous block.
    if (s.dwLineCounter == 0)
        for (uint64_t i = 0; i <= 2 * uint64_t{width}; ++i)
            errors[i] = -1;

    // Bytes beyond the last whole line are not examined, so their bits stay dark.
    const uint32_t lines = pStage->dwInputSize / width;
    int16_t* const rowA = errors;
    int16_t* const rowB = errors + width;
    for (uint32_t k = 0; k < lines; ++k) {
        // The parity of the absolute page line picks the rows. Even lines write row B and read row
        // A, and odd lines do the reverse, so the line above is always the other row.
        const bool even = ((s.dwLineCounter + k) % 2) == 0;
        int16_t* cur = even ? rowB : rowA;
        const int16_t* prev = even ? rowA : rowB;
        const uint8_t* line = pStage->pInput + uint64_t{k} * width;
        // The line below comes from the same block; the block's last line
        // stands in for its own.
        const uint8_t* below = (k + 1 < lines) ? line + width : line;
        for (uint32_t x = 0; x < width; ++x) {
            const bool last = (x + 1 == width);
            // Values are inverted to darkness, so black input 0 gives 255 and white gives 0.
            const int m = 255 - line[x];
            const int l = 255 - below[x];
            const int t = last ? m : 255 - line[x + 1];
            const int u = last ? l : 255 - below[x + 1];
            // Sums four differences over the 2 x 2 square of this pixel, its right neighbour and
            // the two pixels below them. A flat area gives 0. At the last pixel, the missing right
            // column is replaced by the pixel's own column.
            const int edge = std::abs(m - t) + std::abs(u - l) + std::abs(m - l) + std::abs(u - t);
            int e = 0;
            if (edge <= kDiffusionEdgeLimit) {
                const int above = last ? prev[x] : prev[x + 1];
                const int aboveRight = last ? prev[x] : prev[x + 2];
                // cur[x] holds the error of the pixel to the left. prev[x], prev[x + 1] and prev[x
                // + 2] hold the errors above-left, above and above-right. The weights 7, 1, 5 and
                // 3 sum to 16, and the division truncates toward zero. For example, cur[x] 16 with
                // the other three at 0 gives 7.
                e = (7 * cur[x] + prev[x] + 5 * above + 3 * aboveRight) / 16;
            }
            const int d = m + e;
            int error = 0;
            bool light = false;
            // A darkness above 255 stays dark and passes on no error. Below 0, the pixel turns
            // light, also with no error.
            if (d > 255) {
                error = 0;
            } else if (d < 0) {
                light = true;
            } else if (d >= 128) {
                // From 128 to 255 the pixel stays dark and passes on a negative error. For
                // example, m 100 with e 40 gives d 140 and an error of -115.
                error = d - 255;
            } else {
                light = true;
                // Below 128 the pixel turns light and carries its whole darkness forward. For
                // example, d 60 passes on 60.
                error = d;
            }
            // The error is stored one slot right, so the next pixel reads it as cur[x]. At the
            // last pixel it lands in the shared slot, where the other row reads it as its first
            // value.
            cur[x + 1] = static_cast<int16_t>(error);
            const uint64_t bit = uint64_t{k} * width + x;
            // Pixels at or beyond bits have no output byte. For example, one line of 1003 pixels
            // gives 1000 bits, so pixels 1000 to 1002 are skipped.
            if (light && bit < bits)
                MarkLight(pStage->pOutput, static_cast<uint32_t>(bit));
        }
    }
    s.dwLineCounter += lines;
}

void TerminateG8ToErrorDiffusion(CImageProcess_StageInformation* pStage)
{
    // Frees only the error rows. The state object itself is left to whoever owns the stage's
    // private data.
    if (ErrorDiffusionState* s = pStage->Private<ErrorDiffusionState>())
        s->pErrors.reset();
}
