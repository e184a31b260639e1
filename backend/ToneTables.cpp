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

// Pages take two samples per lookup: one 16-bit table per pair of
// neighbouring samples. Colour pages have three (red-green, blue-red,
// green-blue), so a pair of pixels costs three lookups instead of six;
// grey pages, and colour pages whose rows are alike, have one, through
// the row for both samples. The tables are made again only when the rows
// change (a job keeps its rows for all its pages).
class SamplePairTables {
public:
    static constexpr size_t kEntries = 65536;

    // rowCount rows: 3 (colour), or 1 (grey); one object serves one count.
    const uint16_t *For(const uint8_t (*rows)[256], int rowCount)
    {
        const size_t rowBytes = static_cast<size_t>(rowCount) * 256;
        if (pairs_.empty() || std::memcmp(rows_, rows, rowBytes) != 0) {
            std::memcpy(rows_, rows, rowBytes);
            pairs_.resize(static_cast<size_t>(rowCount) * kEntries);
            for (int k = 0; k < rowCount; ++k) {
                const uint8_t *first = rows[(2 * k) % rowCount];
                const uint8_t *second = rows[(2 * k + 1) % rowCount];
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

// Which pages a set of tables serves: colour pages by their three rows,
// colour pages whose three rows are one (a single table, a third the
// size, serves every byte), grey pages.
enum class PairSet { kColour, kColourOneRow, kGrey };

// The tables of the calling thread (two handles may scan on two front-end
// threads), each set apart: a job that hands out both kinds of a side
// keeps both.
const uint16_t *PairTablesFor(const uint8_t (*rows)[256], PairSet set)
{
    thread_local SamplePairTables colour, colourOneRow, grey;
    switch (set) {
    case PairSet::kColour:
        return colour.For(rows, 3);
    case PairSet::kColourOneRow:
        return colourOneRow.For(rows, 1);
    case PairSet::kGrey:
        break;
    }
    return grey.For(rows, 1);
}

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

// Eight bytes from src through four pair tables (a for the first pair of
// samples, d for the last), stored at dest in one write: the loads are
// what a step costs, and one wide store instead of four leaves them the
// most room.
void ToneEight(uint8_t *dest, const uint8_t *src, const uint16_t *a, const uint16_t *b, const uint16_t *c,
               const uint16_t *d)
{
    const uint64_t v = uint64_t{a[Load16(src)]} | uint64_t{b[Load16(src + 2)]} << 16 |
                       uint64_t{c[Load16(src + 4)]} << 32 | uint64_t{d[Load16(src + 6)]} << 48;
    std::memcpy(dest, &v, sizeof v);
}

// Reads shorter than this take every byte through its row alone: the pair
// tables' check of the rows would cost more than it saves.
constexpr uint32_t kPairTableMinBytes = 64;

// Bytes of RGB pixels from src, `at` bytes after the page's start, to dest:
// the bytes up to the next pixel pair singly, then eight pixels a step and
// pairs of pixels through the pair tables, the rest singly.
void CopyColourToned(uint8_t *dest, const uint8_t *src, uint64_t at, uint64_t size, const uint8_t rows[3][256])
{
    uint64_t i = 0;
    if (size >= kPairTableMinBytes) {
        for (; (at + i) % 6 != 0; ++i)
            dest[i] = rows[(at + i) % 3][src[i]];
        const uint16_t *redGreen = PairTablesFor(rows, PairSet::kColour);
        const uint16_t *blueRed = redGreen + SamplePairTables::kEntries;
        const uint16_t *greenBlue = blueRed + SamplePairTables::kEntries;
        for (; i + 24 <= size; i += 24) {
            ToneEight(dest + i, src + i, redGreen, blueRed, greenBlue, redGreen);
            ToneEight(dest + i + 8, src + i + 8, blueRed, greenBlue, redGreen, blueRed);
            ToneEight(dest + i + 16, src + i + 16, greenBlue, redGreen, blueRed, greenBlue);
        }
        for (; i + 6 <= size; i += 6) {
            Store16(dest + i, redGreen[Load16(src + i)]);
            Store16(dest + i + 2, blueRed[Load16(src + i + 2)]);
            Store16(dest + i + 4, greenBlue[Load16(src + i + 4)]);
        }
    }
    for (; i < size; ++i)
        dest[i] = rows[(at + i) % 3][src[i]];
}

// Bytes that all take one row (grey pages, colour pages whose rows are
// one): eight a step through the row's pair table, the rest singly.
void CopyOneRowToned(uint8_t *dest, const uint8_t *src, uint64_t size, const uint8_t (*row)[256], PairSet set)
{
    const uint8_t *table = row[0];
    uint64_t i = 0;
    if (size >= kPairTableMinBytes) {
        const uint16_t *pairs = PairTablesFor(row, set);
        for (; i + 8 <= size; i += 8)
            ToneEight(dest + i, src + i, pairs, pairs, pairs, pairs);
    }
    for (; i < size; ++i)
        dest[i] = table[src[i]];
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

    FillIdentityTables(identity);
}

void FillIdentityTables(uint8_t identity[4][256])
{
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 256; ++i)
            identity[k][i] = static_cast<uint8_t>(i);
}

void SetPageTone(Kwellan_Scanner *s, const uint8_t *data, const Image_Info &info)
{
    const BUFFER &page = s->driver_buffer;
    uint64_t bytes = uint64_t{info.Height} * info.BytesPerLine;
    uint64_t room = static_cast<uint64_t>(page.pBuffer + page.dwBufferSize - data);
    PageTone &tone = s->out_tone;
    tone.start = data;
    tone.bytes = std::min(bytes, room);
    tone.bitsPerPixel = 0;
    tone.oneRow = false;
    // Identity rows change no byte; a page is millions of lookups.
    if (info.BitsPerPixel == 24) {
        const uint8_t(*rows)[256] = &s->GammaTable_bak[1];
        if (!IsIdentity(rows[0]) || !IsIdentity(rows[1]) || !IsIdentity(rows[2]))
            tone.bitsPerPixel = 24;
        tone.oneRow = std::memcmp(rows[0], rows[1], 256) == 0 && std::memcmp(rows[0], rows[2], 256) == 0;
        tone.bytes -= tone.bytes % 3;
    } else if (info.BitsPerPixel == 8) {
        if (!IsIdentity(s->GammaTable_bak[0]))
            tone.bitsPerPixel = 8;
    }
}

void CopyToned(const Kwellan_Scanner *s, uint8_t *dest, const uint8_t *src, uint64_t at, uint32_t size)
{
    const PageTone &tone = s->out_tone;
    uint64_t toned = tone.bitsPerPixel == 0 || at >= tone.bytes ? 0 : std::min<uint64_t>(size, tone.bytes - at);
    if (tone.bitsPerPixel == 24 && tone.oneRow) {
        CopyOneRowToned(dest, src, toned, &s->GammaTable_bak[1], PairSet::kColourOneRow);
    } else if (tone.bitsPerPixel == 24) {
        CopyColourToned(dest, src, at, toned, &s->GammaTable_bak[1]);
    } else if (tone.bitsPerPixel == 8) {
        CopyOneRowToned(dest, src, toned, &s->GammaTable_bak[0], PairSet::kGrey);
    }
    std::memcpy(dest + toned, src + toned, size - toned);
}
