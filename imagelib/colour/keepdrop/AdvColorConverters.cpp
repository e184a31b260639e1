// AdvColorConverters - the four pixel converters of colour keep and
// drop-out and the judgement settings they read.
//
//   AdvColorRuleOf                        a record's filter, margin and band
//   KeepOnGray, DropOutGray               24-bit rows to 8-bit grey rows
//   KeepOnBW, DropOutBW                   24-bit rows to 1-bit rows
//
// Method: each pixel is judged once, by luminance, by the dominance of one
// channel over the other two, or by its hue against the reference colour's
// band; grey output maps the pixel's luminance through a level table that
// stretches Gray.BackgroundLevel to white, black-and-white output writes 0
// or 255 (or the raw channel) into a work row that Gray2BW packs.
//
// Rows: the source offers BytesPerLine / 3 pixels a row, each source row
// starting BytesPerLine bytes after the last, whatever the remainder; an
// output row takes as many pixels as both hold and is filled up with 255.
#include "colour/Colour.h"
#include "colour/keepdrop/AdvColorDrop.h"

#include "frame/PixelConvert.h"
#include "frame/Public.h"
#include "frame/debug.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kUnit[] = "AdvColorDrop";
constexpr uint32_t kLogLevel = 1;
constexpr uint8_t kWhite = 255;
constexpr uint8_t kBlack = 0;
constexpr int kFullPercent = 100;
constexpr int kChannelBytes = 3;

// Reference colours the shortcut recognises, by hue: R, G, B.
constexpr int kPureHues[] = {0, 120, 240};

// Thresholds of the reference-colour decisions, in percent.
constexpr int kDarkValue = 20;  // below: too dark to carry colour
constexpr int kDimValue = 40;   // below, with saturation below kPaleSaturation: no colour
constexpr int kPaleSaturation = 40;
constexpr int kGreyReference = 4;    // grey drop-out: a reference at most this saturated ...
constexpr int kBrightValue = 60;     // ... drops only pixels at least this bright
constexpr int kDropSaturation = 20;  // black-and-white drop-out: a band pixel must pass this

uint8_t FoldFilter(uint8_t filter)
{
    return filter <= kAdvFilterGreen || filter == kAdvFilterReference ? filter : kAdvFilterBlue;
}

AdvColorRule RuleOf(uint8_t filter, uint8_t dropThreshold, uint8_t r, uint8_t g, uint8_t b,
                    uint8_t tolerance)
{
    AdvColorRule rule;
    rule.filter = FoldFilter(filter);
    rule.dropThreshold = dropThreshold;
    rule.reference = AdvColorMeasure(r, g, b);
    rule.band = AdvColorHueBand(rule.reference.h, tolerance);
    const bool pure =
        rule.reference.s == kFullPercent && rule.reference.v == kFullPercent && tolerance == 0;
    for (int channel = 0; pure && channel < 3; ++channel)
        if (rule.reference.h == kPureHues[channel])
            rule.pureChannel = channel;
    return rule;
}

// The channel of a channel filter and whether it leads both others by
// more than the margin (differences signed).
struct Dominance {
    int channel;
    bool dominant;
};

Dominance DominanceOf(const uint8_t* px, const AdvColorRule& rule)
{
    const int c = rule.filter - kAdvFilterRed;
    const int o1 = (c + 1) % 3;
    const int o2 = (c + 2) % 3;
    const int m = rule.dropThreshold;
    return {c, px[c] - px[o1] > m && px[c] - px[o2] > m};
}

// Entry i is 255 i / n below n and 255 from n on (all 255 when n is 0).
void BuildLevelTable(uint8_t table[256], uint8_t n)
{
    for (int i = 0; i < 256; ++i)
        table[i] = i < n ? static_cast<uint8_t>(kWhite * i / n) : kWhite;
}

// Writes decide(pixel) for the pixels the source and an output row of
// `width` bytes both hold, fills the row up with 255; rows of `width`
// bytes back to back.
template <typename Decide>
void ConvertRows(const uint8_t* src, uint8_t* des, const NIDATA& ni, uint64_t width,
                 Decide&& decide)
{
    const uint64_t rows = ni.OutImage.ImageHeight;
    const uint64_t stride = ni.InImage.BytesPerLine;
    const uint64_t n = std::min<uint64_t>(width, stride / kChannelBytes);
    for (uint64_t y = 0; y < rows; ++y) {
        const uint8_t* s = src + y * stride;
        uint8_t* d = des + y * width;
        for (uint64_t x = 0; x < n; ++x, s += kChannelBytes)
            d[x] = decide(s);
        if (n < width)
            std::memset(d + n, kWhite, width - n);
    }
}

enum class Road { Keep, Drop };

const char* NameOf(Road road, bool gray)
{
    if (gray)
        return road == Road::Keep ? "KeepOnGray" : "DropOutGray";
    return road == Road::Keep ? "KeepOnBW" : "DropOutBW";
}

LF_MSG ToGray(Road road, const void* pSrc, void* pDes, NIDATA* pNi)
{
    const NIDATA_GRAY& gray = pNi->OutImage.Gray;
    const char* name = NameOf(road, true);
    const AdvColorRule rule = AdvColorRuleOf(gray);
    MDBG(kLogLevel, "", "", "[%s:%d] %s In: : OutMode=%d, ColorFilter=%d, BackgoundLevel=%d\n",
         kUnit, __LINE__, name, pNi->OutImage.OutMode, gray.ColorFilter, gray.BackgroundLevel);
    if (rule.filter == kAdvFilterReference)
        MDBG(kLogLevel, "", "",
             "[%s:%d] %s In: RDropValue=%d, GDropValue=%d, BDropValue=%d, DropTolerance=%d\n",
             kUnit, __LINE__, name, gray.RDropValue, gray.GDropValue, gray.BDropValue,
             gray.DropTolerance);
    else if (rule.filter != kAdvFilterLuminance)
        MDBG(kLogLevel, "", "", "[%s:%d] %s In: DropThreshold=%d, \n", kUnit, __LINE__, name,
             gray.DropThreshold);

    uint8_t table[256];
    BuildLevelTable(table, gray.BackgroundLevel);
    const auto* src = static_cast<const uint8_t*>(pSrc);
    auto* des = static_cast<uint8_t*>(pDes);
    const uint64_t width = pNi->InImage.Pixel;
    const auto level = [&table](const uint8_t* px) {
        return table[WeightedGray(px[0], px[1], px[2])];
    };
    const uint8_t removed = gray.BackgroundColor;

    if (rule.filter == kAdvFilterLuminance) {
        ConvertRows(src, des, *pNi, width, level);
    } else if (rule.filter != kAdvFilterReference) {
        ConvertRows(src, des, *pNi, width, [&](const uint8_t* px) {
            return DominanceOf(px, rule).dominant ? kWhite : level(px);
        });
    } else if (rule.pureChannel >= 0) {
        const int c = rule.pureChannel;
        ConvertRows(src, des, *pNi, width, [c](const uint8_t* px) { return px[c]; });
    } else if (road == Road::Keep) {
        ConvertRows(src, des, *pNi, width, [&](const uint8_t* px) {
            const AdvColorHsv m = AdvColorMeasure(px[0], px[1], px[2]);
            const bool other = !rule.band.Contains(m.h) && m.v >= kDarkValue &&
                               (m.v >= kDimValue || m.s >= kPaleSaturation);
            return other ? removed : level(px);
        });
    } else {
        // The reference's saturation decides, not the pixel's: with a
        // chromatic reference every pixel of the band goes, black text too.
        const bool chromatic = rule.reference.s > kGreyReference;
        ConvertRows(src, des, *pNi, width, [&](const uint8_t* px) {
            const AdvColorHsv m = AdvColorMeasure(px[0], px[1], px[2]);
            const bool dropped = rule.band.Contains(m.h) && (chromatic || m.v >= kBrightValue);
            return dropped ? removed : level(px);
        });
    }
    MDBG(kLogLevel, "", "", "[%s:%d] %s Out, return=%d\n", kUnit, __LINE__, name, ERR_SUCCESS);
    return ERR_SUCCESS;
}

LF_MSG ToBlackAndWhite(Road road, const void* pSrc, void* pDes, NIDATA* pNi)
{
    const NIDATA_BW& bw = pNi->OutImage.BW;
    const char* name = NameOf(road, false);
    const AdvColorRule rule = AdvColorRuleOf(bw);
    MDBG(kLogLevel, "", "", "[%s:%d] %s In: OutMode=%d, ColorFilter=%d, BackgroundLevel=%d\n",
         kUnit, __LINE__, name, pNi->OutImage.OutMode, bw.ColorFilter,
         pNi->OutImage.Gray.BackgroundLevel);
    if (rule.filter == kAdvFilterLuminance)
        MDBG(kLogLevel, "", "", "[%s:%d] %s : BWThreshold=%d\n", kUnit, __LINE__, name,
             bw.BWThreshold);
    else if (rule.filter == kAdvFilterReference)
        MDBG(kLogLevel, "", "",
             "[%s:%d] %s : RDropValue=%d, GDropValue=%d, BDropValue=%d, DropTolerance=%d, "
             "BWThreshold=%d\n",
             kUnit, __LINE__, name, bw.RDropValue, bw.GDropValue, bw.BDropValue, bw.DropTolerance,
             bw.BWThreshold);

    const uint64_t width = uint64_t{bw.BytesPerLine} * 8;
    const uint64_t rows = pNi->OutImage.ImageHeight;
    if (width == 0 || rows == 0) {  // no output row to write
        MDBG(kLogLevel, "", "", "[%s:%d] %s Out, return=%d\n", kUnit, __LINE__, name, ERR_SUCCESS);
        return ERR_SUCCESS;
    }
    auto* work = static_cast<uint8_t*>(LFAllocateSize(nullptr, width * rows, LF_ALLOC_ZEROFILL));
    if (work == nullptr) {
        MDBG(kLogLevel, "", "", "[%s:%d] %s Out, return=%d\n", kUnit, __LINE__, name,
             ERR_LOWMEMORY);
        return ERR_LOWMEMORY;
    }

    const auto* src = static_cast<const uint8_t*>(pSrc);
    const int threshold = bw.BWThreshold;
    // The reference-colour decisions compare on the percent scale.
    const int percentThreshold = kFullPercent * threshold / kWhite;
    const auto mark = [](bool white) { return white ? kWhite : kBlack; };

    if (rule.filter == kAdvFilterLuminance) {
        ConvertRows(src, work, *pNi, width, [&](const uint8_t* px) {
            return mark(WeightedGray(px[0], px[1], px[2]) >= threshold);
        });
    } else if (rule.filter != kAdvFilterReference) {
        ConvertRows(src, work, *pNi, width, [&](const uint8_t* px) {
            const Dominance d = DominanceOf(px, rule);
            return mark(d.dominant || px[d.channel] >= threshold);
        });
    } else if (rule.pureChannel >= 0) {
        const int c = rule.pureChannel;
        ConvertRows(src, work, *pNi, width, [c](const uint8_t* px) { return px[c]; });
    } else if (road == Road::Keep) {
        ConvertRows(src, work, *pNi, width, [&](const uint8_t* px) {
            const AdvColorHsv m = AdvColorMeasure(px[0], px[1], px[2]);
            const bool kept = rule.band.Contains(m.h) || m.v < kDarkValue ||
                              (m.v < kDimValue && m.s < kPaleSaturation);
            return mark(!kept);
        });
    } else {
        ConvertRows(src, work, *pNi, width, [&](const uint8_t* px) {
            const AdvColorHsv m = AdvColorMeasure(px[0], px[1], px[2]);
            if (rule.band.Contains(m.h) && m.s > kDropSaturation)
                return kWhite;
            return mark(m.v > percentThreshold);
        });
    }

    const int packThreshold = rule.filter == kAdvFilterReference ? percentThreshold : threshold;
    Gray2BW(pDes, work, static_cast<uint32_t>(rows), static_cast<int32_t>(width), bw.BytesPerLine,
            static_cast<uint8_t>(packThreshold), bw.BackgroundColor);
    FreeMemory(work);
    MDBG(kLogLevel, "", "", "[%s:%d] %s Out, return=%d\n", kUnit, __LINE__, name, ERR_SUCCESS);
    return ERR_SUCCESS;
}

}  // namespace

AdvColorRule AdvColorRuleOf(const NIDATA_GRAY& gray)
{
    return RuleOf(gray.ColorFilter, gray.DropThreshold, gray.RDropValue, gray.GDropValue,
                  gray.BDropValue, gray.DropTolerance);
}

AdvColorRule AdvColorRuleOf(const NIDATA_BW& bw)
{
    return RuleOf(bw.ColorFilter, bw.DropThreshold, bw.RDropValue, bw.GDropValue, bw.BDropValue,
                  bw.DropTolerance);
}

LF_MSG KeepOnGray(const void* pSrc, void* pDes, NIDATA* pNi)
{
    return ToGray(Road::Keep, pSrc, pDes, pNi);
}

LF_MSG DropOutGray(const void* pSrc, void* pDes, NIDATA* pNi)
{
    return ToGray(Road::Drop, pSrc, pDes, pNi);
}

LF_MSG KeepOnBW(const void* pSrc, void* pDes, NIDATA* pNi)
{
    return ToBlackAndWhite(Road::Keep, pSrc, pDes, pNi);
}

LF_MSG DropOutBW(const void* pSrc, void* pDes, NIDATA* pNi)
{
    return ToBlackAndWhite(Road::Drop, pSrc, pDes, pNi);
}
