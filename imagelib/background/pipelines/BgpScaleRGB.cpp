// BgpScaleRGB - bgpScaleRGB: the page at 150 dpi, each sample the mean of
// nine pixels k apart (contract in BgpPipeline.h).
#include "background/pipelines/BgpPipeline.h"

#include "background/common/BgpCommon.h"

#include <algorithm>
#include <cstdint>

namespace {

// The unit name this file's BgpLog entries report under.
constexpr const char* kUnit = "BGPBackgroundProcessingLib";

// The averaging step grows with the page's resolution against the
// output's, up to the tables' margin.
constexpr int32_t kWidestStep = 8;
// From a ratio of 18 on, q / 2 would pass the widest step of 8, so the step is capped there; at 16
// and 17 it is already 8 (17 / 2 = 8).
constexpr int32_t kStepLimit = 18;

// Integer ratio of the page's X resolution to the output's; the Y resolution does not enter, so
// rows and columns share one step. Example: 300 to 150 gives q = 2 and k = 1; 1200 to 150 gives q
// = 8 and k = 4.
int32_t AveragingStep(int32_t xRes, int32_t dstRes)
{
    const int32_t q = xRes / dstRes;
    if (q < 2)
        return 1;
    return q < kStepLimit ? q / 2 : kWidestStep;
}

// Everything one reduction pass reads: the source and its size (for clamping neighbours), the
// output's size and stride, the step k, and the two position tables mapping output column and row
// to source column and row. The tables are bgpScaleRGB's locals and live only for its call.
struct Reduction {
    const uint8_t* src;
    uint8_t* dst;
    int32_t width, height, srcStride, width150, height150, dstStride, step;
    const BgpPositionTable* columns;
    const BgpPositionTable* rows;
};

// Copies, for each output sample, all Channels bytes of the one source pixel its column and row
// tables name; nothing is averaged, so hatching survives.
template <int Channels>
void Nearest(const Reduction& r)
{
    for (int32_t y = 0; y < r.height150; ++y) {
        const uint8_t* row = r.src + int64_t{(*r.rows)[y]} * r.srcStride;
        uint8_t* out = r.dst + int64_t{y} * r.dstStride;
        for (int32_t x = 0; x < r.width150; ++x) {
            const uint8_t* p = row + int64_t{(*r.columns)[x]} * Channels;
            for (int c = 0; c < Channels; ++c)
                out[int64_t{x} * Channels + c] = p[c];
        }
    }
}

template <int Channels>
void Averaged(const Reduction& r)
{
    const int32_t k = r.step;
    for (int32_t y = 0; y < r.height150; ++y) {
        const int32_t centre = (*r.rows)[y];
        // The source rows k above, at and k below the centre, clamped to the first and last row,
        // so near an edge one row stands for two or three of the nine.
        const uint8_t* rows[3] = {
            r.src + int64_t{std::max(centre - k, 0)} * r.srcStride,
            r.src + int64_t{centre} * r.srcStride,
            r.src + int64_t{std::min(centre + k, r.height - 1)} * r.srcStride,
        };
        uint8_t* out = r.dst + int64_t{y} * r.dstStride;
        for (int32_t x = 0; x < r.width150; ++x) {
            const int32_t c = (*r.columns)[x];
            // Byte offsets of the three columns, clamped the same way to the first and last
            // column.
            const int64_t at[3] = {int64_t{std::max(c - k, 0)} * Channels, int64_t{c} * Channels,
                                   int64_t{std::min(c + k, r.width - 1)} * Channels};
            for (int ch = 0; ch < Channels; ++ch) {
                // At most 9 x 255 = 2295, far inside int32_t; the division rounds down, so a sum
                // of 2294 gives 254.
                int32_t sum = 0;
                for (const uint8_t* row : rows)
                    sum += row[at[0] + ch] + row[at[1] + ch] + row[at[2] + ch];
                out[int64_t{x} * Channels + ch] = static_cast<uint8_t>(sum / 9);
            }
        }
    }
}

}  // namespace

int32_t bgpScaleRGB(const uint8_t* pSrc, uint8_t* pDst150, int32_t bits, int32_t channels,
                    int32_t width, int32_t height, int32_t srcStride, int32_t xRes, int32_t yRes,
                    int32_t width150, int32_t height150, int32_t dstStride, int32_t dstRes,
                    int32_t nearestOnly)
{
    const BgpLog log(kUnit, __func__, kBgpStepLevel, __LINE__);
    // Nothing is read or written before these checks pass; row lengths are compared in 64 bits, so
    // width x channels cannot overflow.
    if (pSrc == nullptr || pDst150 == nullptr || bits != 8 || (channels != 1 && channels != 3) ||
        width < 1 || height < 1 || srcStride < int64_t{width} * channels || xRes < 1 || yRes < 1 ||
        width150 < 1 || height150 < 1 || dstStride < int64_t{width150} * channels ||
        dstRes < kBgpLeastResolution)
        return log.WrongParameters(__LINE__);

    // Each table gives, for an output position at dstRes, the source column or row; a table that
    // cannot be built ends the call with its result and the output untouched.
    BgpPositionTable columns, rows;
    int32_t result = bgpBuildPositions(log, __LINE__, columns, dstRes, xRes, width150, width);
    if (result != kBgpOk)
        return result;
    result = bgpBuildPositions(log, __LINE__, rows, dstRes, yRes, height150, height);
    if (result != kBgpOk)
        return result;

    const Reduction r = {pSrc,      pDst150,   width,
                         height,    srcStride, width150,
                         height150, dstStride, AveragingStep(xRes, dstRes),
                         &columns,  &rows};
    // Only width150 x channels bytes of each output row are written; bytes between that and
    // dstStride keep their values.
    if (nearestOnly != 0)
        channels == 1 ? Nearest<1>(r) : Nearest<3>(r);
    else
        channels == 1 ? Averaged<1>(r) : Averaged<3>(r);
    return log.Return(__LINE__, kBgpOk);
}
