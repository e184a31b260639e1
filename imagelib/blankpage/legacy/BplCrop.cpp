// BplCrop - the content-area finders of the legacy detector (contract in
// BplMeasures.h), and the working-area globals they narrow.
//
// Both sample step1 rows and step1 columns evenly, stop early once a sample
// would fall off the page, and take the first and last sample whose entry
// is above the border level as the page's bounds. A bound is written only
// when one is found, so an all-dark page keeps the caller's area.
#include "blankpage/legacy/BplBlankPage.h"
#include "blankpage/legacy/BplMeasures.h"

#include "frame/CreateBuffer.h"

#include <cstdint>

extern "C" {
int32_t istr = 0;
int32_t iend = 0;
int32_t jstr = 0;
int32_t jend = 0;
int32_t docground = 0;
}

namespace {

constexpr const char* kCropUnit = "BPcrop";
constexpr const char* kCrop2DUnit = "BPcrop2D";
constexpr int64_t kBorderLevel = 36;  // an entry above it belongs to the page

// Entries 0..step1 - 1 from samples 0, stride, 2 stride, ... while inside
// `size`; entry step1 from the last line only when every sample was taken.
template <typename T, typename Sample>
void bplSampleProfile(T* profile, uint32_t step1, uint32_t size, Sample sample)
{
    const uint32_t stride = size / step1;
    uint32_t k = 0;
    for (; k < step1; ++k) {
        const uint64_t at = static_cast<uint64_t>(k) * stride;
        if (at >= size)
            break;
        profile[k] = static_cast<T>(sample(static_cast<uint32_t>(at)));
    }
    if (k == step1 && size > 0)
        profile[step1] = static_cast<T>(sample(size - 1));
}

// First and last sample above the border level, as positions k x stride.
template <typename T>
void bplFindBounds(const T* profile, uint32_t step1, uint32_t size, int32_t* first, int32_t* last)
{
    const uint32_t stride = size / step1;
    for (uint32_t k = 0; k < step1; ++k) {
        if (static_cast<int64_t>(profile[k]) > kBorderLevel) {
            *first = static_cast<int32_t>(k * stride);
            break;
        }
    }
    for (uint32_t k = step1; k-- > 0;) {
        if (static_cast<int64_t>(profile[k]) > kBorderLevel) {
            *last = static_cast<int32_t>(k * stride);
            break;
        }
    }
}

// One bound found on a single sample says nothing: the rows (or else the
// columns) go back to the whole page.
void bplResetCollapsed(const char* unit, uint32_t w, uint32_t h)
{
    if (istr == iend) {
        istr = 0;
        iend = static_cast<int32_t>(h) - 1;
    } else if (jstr == jend) {
        jstr = 0;
        jend = static_cast<int32_t>(w) - 1;
    }
    BPL_LOG(kBplDecisionLevel, unit, "[%s:%d] istr=%d,iend=%d,jstr=%d,jend=%d\n", istr, iend, jstr,
            jend);
}

// Searches both profiles and applies the reset; rows then columns.
template <typename T>
void bplApplyProfiles(const char* unit, const T* rows, const T* cols, uint32_t step1, uint32_t w,
                      uint32_t h)
{
    bplFindBounds(rows, step1, h, &istr, &iend);
    BPL_LOG(kBplDecisionLevel, unit, "[%s:%d] Upper Index istr=%d\n", istr);
    BPL_LOG(kBplDecisionLevel, unit, "[%s:%d] Bottom Index iend=%d\n", iend);
    bplFindBounds(cols, step1, w, &jstr, &jend);
    BPL_LOG(kBplDecisionLevel, unit, "[%s:%d] Left Index jstr=%d\n", jstr);
    BPL_LOG(kBplDecisionLevel, unit, "[%s:%d] Right Index jend=%d\n", jend);
}

}  // namespace

int32_t crop(const unsigned char* input, uint32_t w, uint32_t h, int32_t resolution, int16_t mode,
             uint32_t step1)
{
    BPL_LOG(kBplParameterLevel, kCropUnit,
            "=>[%s:%d] %s in w=%lu h=%lu resolution=%d mode=%d step1=%lu\n", __func__,
            static_cast<unsigned long>(w), static_cast<unsigned long>(h), resolution, mode,
            static_cast<unsigned long>(step1));
    int32_t* rows = nullptr;
    int32_t* cols = nullptr;
    const uint64_t entries = static_cast<uint64_t>(step1) + 1;
    if (entries > INT32_MAX || !MLCreateArray(static_cast<int>(entries), &rows) ||
        !MLCreateArray(static_cast<int>(entries), &cols)) {
        MLDeleteArray(&rows);
        BPL_LOG(kBplExitLevel, kCropUnit, "<-[%s:%d] %s out(OutofMemory)\n", __func__);
        return 2;
    }
    const uint32_t channels = mode == 8 ? 1 : mode == 24 ? 3 : 0;
    if (channels != 0 && step1 != 0 && w != 0 && h != 0) {
        const uint64_t line = static_cast<uint64_t>(w) * channels;
        bplSampleProfile(rows, step1, h, [&](uint32_t y) {
            const unsigned char* p = input + y * line;
            uint64_t sum = 0;
            for (uint64_t i = 0; i < line; ++i)
                sum += p[i];
            return static_cast<int32_t>(sum / line);
        });
        bplSampleProfile(cols, step1, w, [&](uint32_t x) {
            const unsigned char* p = input + static_cast<uint64_t>(x) * channels;
            uint64_t sum = 0;
            for (uint32_t y = 0; y < h; ++y, p += line)
                for (uint32_t c = 0; c < channels; ++c)
                    sum += p[c];
            return static_cast<int32_t>(sum / (static_cast<uint64_t>(h) * channels));
        });
        bplApplyProfiles(kCropUnit, rows, cols, step1, w, h);
    }
    bplResetCollapsed(kCropUnit, w, h);
    MLDeleteArray(&rows);
    MLDeleteArray(&cols);
    return 1;
}

int32_t crop2D(unsigned char** input, uint32_t w, uint32_t h, int32_t resolution, int16_t mode,
               uint32_t step1)
{
    BPL_LOG(kBplParameterLevel, kCrop2DUnit,
            "=>[%s:%d] %s in w=%lu h=%lu resolution=%d mode=%d step1=%lu\n", __func__,
            static_cast<unsigned long>(w), static_cast<unsigned long>(h), resolution, mode,
            static_cast<unsigned long>(step1));
    if (mode != 8)
        return 1;
    uint32_t* rows = nullptr;
    uint32_t* cols = nullptr;
    const uint64_t entries = static_cast<uint64_t>(step1) + 1;
    if (entries > INT32_MAX || !MULCreateArray(static_cast<int>(entries), &rows) ||
        !MULCreateArray(static_cast<int>(entries), &cols)) {
        MULDeleteArray(&rows);
        BPL_LOG(kBplExitLevel, kCrop2DUnit, "<-[%s:%d] %s out(OutofMemory)\n", __func__);
        return 2;
    }
    if (step1 != 0 && w != 0 && h != 0) {
        bplSampleProfile(rows, step1, h, [&](uint32_t y) {
            uint64_t sum = 0;
            for (uint32_t x = 0; x < w; ++x)
                sum += input[y][x];
            return sum;
        });
        bplSampleProfile(cols, step1, w, [&](uint32_t x) {
            uint64_t sum = 0;
            for (uint32_t y = 0; y < h; ++y)
                sum += input[y][x];
            return sum;
        });
        bplApplyProfiles(kCrop2DUnit, rows, cols, step1, w, h);
    }
    bplResetCollapsed(kCrop2DUnit, w, h);
    MULDeleteArray(&rows);
    MULDeleteArray(&cols);
    return 1;
}
