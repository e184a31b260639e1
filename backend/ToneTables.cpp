#include "ToneTables.h"

#include "BackendDebug.h"
#include "ToneCurve.h"

#include <algorithm>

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
    if (info.BitsPerPixel == 24) {
        const uint8_t *red = s->GammaTable_bak[1];
        const uint8_t *green = s->GammaTable_bak[2];
        const uint8_t *blue = s->GammaTable_bak[3];
        for (uint64_t i = 0; i + 2 < bytes; i += 3) {
            data[i] = red[data[i]];
            data[i + 1] = green[data[i + 1]];
            data[i + 2] = blue[data[i + 2]];
        }
    } else if (info.BitsPerPixel == 8) {
        const uint8_t *grey = s->GammaTable_bak[0];
        for (uint64_t i = 0; i < bytes; ++i)
            data[i] = grey[data[i]];
    }
}
