#include "ToneTables.h"

#include "BackendDebug.h"
#include "ToneCurve.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The default curve of colour pages: highlight 180, shadow 16, gamma 1.8.
const int kDefaultHighlight = 180;
const int kDefaultShadow = 16;
const int kDefaultGamma = 180;

// -100..100 percent to -127..127, truncated toward zero.
int PercentToLevel(SANE_Word fixedPercent)
{
    return static_cast<int>(SANE_UNFIX(fixedPercent) * 127.0 / 100.0);
}

uint8_t ClampToByte(SANE_Int v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// outer[inner[i]] for every i.
void CombineGamma(const uint8_t *outer, const uint8_t *inner, uint8_t *out)
{
    for (int i = 0; i < 256; ++i)
        out[i] = outer[inner[i]];
}

// A channel's vector through the intensity vector, both clamped to 0..255.
void BuildAPIGammaTable(const SANE_Int *intensity, const SANE_Int *channel, uint8_t *out)
{
    for (int i = 0; i < 256; ++i)
        out[i] = ClampToByte(intensity[ClampToByte(channel[i])]);
}

bool IsIdentity(const uint8_t *table)
{
    for (int i = 0; i < 256; ++i)
        if (table[i] != i)
            return false;
    return true;
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a 16-bit load holds its first byte low");

// Colour pages take two samples per lookup: one 16-bit table per pair of
// neighbouring samples (red-green, blue-red, green-blue), so a pair of
// pixels costs three lookups instead of six. The tables are made again
// only when the rows change (a job keeps its rows for all its pages).
class SamplePairTables {
public:
    static constexpr size_t kEntries = 65536;

    const uint16_t *For(const uint8_t rows[3][256])
    {
        if (pairs_.empty() || std::memcmp(rows_, rows, sizeof rows_) != 0) {
            std::memcpy(rows_, rows, sizeof rows_);
            pairs_.resize(3 * kEntries);
            for (int k = 0; k < 3; ++k) {
                const uint8_t *first = rows[(2 * k) % 3];
                const uint8_t *second = rows[(2 * k + 1) % 3];
                uint16_t *pair = pairs_.data() + k * kEntries;
                for (size_t v = 0; v < kEntries; ++v)
                    pair[v] = static_cast<uint16_t>(first[v & 0xFF] | second[v >> 8] << 8);
            }
        }
        return pairs_.data();
    }

private:
    uint8_t rows_[3][256] = {};
    std::vector<uint16_t> pairs_;
};

uint16_t Load16(const uint8_t *p)
{
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Store16(uint8_t *p, uint16_t v)
{
    std::memcpy(p, &v, sizeof v);
}

// Whole RGB pixels from data: pairs of pixels through the pair tables,
// an odd last pixel sample by sample.
void ToneColourPixels(uint8_t *data, uint64_t pixels, const uint8_t rows[3][256])
{
    // One cache per thread: two handles may scan on two front-end threads.
    thread_local SamplePairTables tables;
    const uint16_t *pairs = tables.For(rows);
    const uint16_t *redGreen = pairs;
    const uint16_t *blueRed = pairs + SamplePairTables::kEntries;
    const uint16_t *greenBlue = pairs + 2 * SamplePairTables::kEntries;
    uint8_t *p = data;
    for (uint64_t n = pixels / 2; n > 0; --n, p += 6) {
        Store16(p, redGreen[Load16(p)]);
        Store16(p + 2, blueRed[Load16(p + 2)]);
        Store16(p + 4, greenBlue[Load16(p + 4)]);
    }
    if (pixels % 2 != 0) {
        for (int c = 0; c < 3; ++c)
            p[c] = rows[c][p[c]];
    }
}

}  // namespace

void BuildJobToneTables(Kwellan_Scanner *s, uint8_t identity[4][256])
{
    int brightness = PercentToLevel(s->val[OPT_BRIGHTNESS].w);
    int contrast = PercentToLevel(s->val[OPT_CONTRAST].w);
    // The legacy interface scans line-art itself; its default curve is flat.
    bool defaultCurve = g_bNewKwApi || s->c_mode != KW_THRESHOLDED;
    DBG(DBG_DETAIL, "default_use_gamma1 = %d\n", defaultCurve ? 1 : 0);
    DBG(DBG_DETAIL, "s->apset_gamma_table = %d\n", s->apset_gamma_table);
    DBG(DBG_DETAIL, "brightness = %d\n", brightness);
    DBG(DBG_DETAIL, "contrast = %d\n", contrast);

    uint8_t defaults[256], levels[256];
    if (defaultCurve)
        BuildGammaTable(defaults, 0, 0, kDefaultHighlight, kDefaultShadow, kDefaultGamma);
    else
        BuildGammaTable(defaults, 0, 0, 255, 0, 100);
    BuildGammaTable(levels, brightness, contrast, 255, 0, 100);

    uint8_t afterLevels[256];
    CombineGamma(defaults, levels, afterLevels);
    for (int k = 1; k <= 3; ++k) {
        uint8_t channel[256];
        BuildAPIGammaTable(s->gamma_table[0], s->gamma_table[k], channel);
        CombineGamma(channel, afterLevels, s->GammaTable_bak[k]);
    }
    // Grey pages: brightness and contrast alone.
    for (int i = 0; i < 256; ++i)
        s->GammaTable_bak[0][i] = levels[i];

    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 256; ++i)
            identity[k][i] = static_cast<uint8_t>(i);
}

void ApplyToneTables(const Kwellan_Scanner *s, uint8_t *data, const Image_Info &info)
{
    const BUFFER &page = s->driver_buffer;
    uint64_t bytes = uint64_t{info.Height} * info.BytesPerLine;
    uint64_t room = static_cast<uint64_t>(page.pBuffer + page.dwBufferSize - data);
    bytes = std::min(bytes, room);
    // Identity rows change no byte; a page is millions of lookups.
    if (info.BitsPerPixel == 24) {
        const uint8_t(*rows)[256] = &s->GammaTable_bak[1];
        if (!IsIdentity(rows[0]) || !IsIdentity(rows[1]) || !IsIdentity(rows[2]))
            ToneColourPixels(data, bytes / 3, rows);
    } else if (info.BitsPerPixel == 8) {
        const uint8_t *grey = s->GammaTable_bak[0];
        if (!IsIdentity(grey)) {
            for (uint64_t i = 0; i < bytes; ++i)
                data[i] = grey[data[i]];
        }
    }
}
