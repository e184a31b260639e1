// A page is built in two steps: lines are laid out into a coverage plane
// (the glyphs' coverage, combined by maximum) beside a mark per row for
// the bands, then the plane is turned into the asked depth.
#include "ProsePage.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>

namespace qtxtest {
namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr double kPointsPerInch = 72.0;
// Line pitch when spec.linePitchPt is 0: 12 pt gives 14.4 pt, which is 60 pixels at 300 dpi.
constexpr double kDefaultPitchInBodies = 1.2;
constexpr int kOneBitInk = 128;  // coverage from which a 1-bit pixel is ink

bool IsSpace(char32_t c)
{
    return c == U' ' || c == U'\n' || c == U'\t' || c == U'\r' || c == U'\f';
}

// Characters of the CJK blocks (radicals, punctuation, kana, Han, Yi,
// Hangul syllables, compatibility and full-width forms), written without
// spaces: a line may break before or after each.
bool BreaksBeside(char32_t c)
{
    return (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Renders each code point once at the page's em size and keeps the result, including an empty
// optional for a character the face lacks. References into the map stay valid as it grows, which
// the LineGlyph pointers rely on.
class GlyphCache {
public:
    GlyphCache(const GlyphFace& face, double pixelsPerEm) : face_(face), pixelsPerEm_(pixelsPerEm)
    {}
    const std::optional<GlyphBitmap>& Get(char32_t c)
    {
        auto found = glyphs_.find(c);
        if (found == glyphs_.end())
            found = glyphs_.emplace(c, face_.Render(c, pixelsPerEm_)).first;
        return found->second;
    }

private:
    const GlyphFace& face_;
    double pixelsPerEm_;
    std::map<char32_t, std::optional<GlyphBitmap>> glyphs_;
};

// One glyph on a line: its bitmap in the cache, its index in the text and its whole-pixel pen
// position.
struct LineGlyph {
    const GlyphBitmap* glyph;
    size_t offset;
    int x;  // pen position in pixels from the text area's left edge
};

struct Line {
    std::vector<LineGlyph> glyphs;
    size_t next = 0;    // where the next line starts in the text
    int inkTop = 0;     // highest ink above the baseline
    int inkBottom = 0;  // lowest ink below it
};

// What every BuildLine call shares; text and glyphs are held by reference and must outlive it.
struct Layout {
    const std::u32string& text;
    GlyphCache& glyphs;
    int areaWidth;
    int64_t spaceAdvance;  // 1/64 pixel
};

// Fills one line greedily from start after skipping leading whitespace, with the pen in 1/64
// pixel; a run of whitespace between glyphs adds one spaceAdvance. When a glyph's ink would pass
// areaWidth, the line goes back to its last break, or with none ends before that glyph, cutting
// the word.
Line BuildLine(const Layout& layout, size_t start)
{
    const std::u32string& text = layout.text;
    Line line;
    size_t i = start;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    // The last place the line may end: the glyphs kept and where the next
    // line starts.
    bool canBreak = false;
    size_t breakKeep = 0, breakNext = 0;
    bool space = false, previousWide = false;
    int64_t pen = 0;
    line.next = text.size();
    for (; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (IsSpace(c)) {
            // Only the first whitespace after a glyph records a break; whitespace at a line's
            // start never does.
            if (!line.glyphs.empty() && !space) {
                canBreak = true, breakKeep = line.glyphs.size(), breakNext = i;
                space = true;
            }
            continue;
        }
        const std::optional<GlyphBitmap>& glyph = layout.glyphs.Get(c);
        if (!glyph)
            continue;  // counted as skipped by the page
        // A break before c when c or the glyph before it is CJK, unless a space has just recorded
        // one.
        if (!line.glyphs.empty() && !space && (BreaksBeside(c) || previousWide))
            canBreak = true, breakKeep = line.glyphs.size(), breakNext = i;
        int64_t at = pen + (space ? layout.spaceAdvance : 0);
        // Rounds to the nearest whole pixel: at = 95 (1.48 pixels) gives (95 + 32) >> 6 = 1.
        int x = static_cast<int>((at + 32) >> 6);
        if (glyph->width > 0 && x + glyph->left < 0) {
            x = -glyph->left;  // no ink left of the margin
            at = int64_t{64} * x;
        }
        if (glyph->width > 0 && x + glyph->left + glyph->width > layout.areaWidth) {
            // A glyph that overflows at the very start of a line fits nowhere, so the page is
            // refused.
            if (line.glyphs.empty())
                throw std::runtime_error("a glyph is wider than the text area");
            if (canBreak) {
                line.glyphs.resize(breakKeep);
                line.next = breakNext;
            } else {
                line.next = i;
            }
            break;
        }
        line.glyphs.push_back({&*glyph, i, x});
        // The pen continues from the possibly clamped at rather than from the rounded x, so
        // rounding does not build up along the line.
        pen = at + glyph->advance;
        space = false;
        previousWide = BreaksBeside(c);
    }
    // Ink extents over the glyphs kept, both at least 0; glyphs without ink add nothing.
    for (const LineGlyph& g : line.glyphs)
        if (g.glyph->width > 0) {
            line.inkTop = std::max(line.inkTop, g.glyph->top);
            line.inkBottom = std::max(line.inkBottom, g.glyph->height - g.glyph->top);
        }
    return line;
}

// Tests written as !(a > b) reject NaN too; an offset equal to the text's size passes and gives an
// empty page.
void CheckSpec(const ProsePageSpec& spec, size_t textSize)
{
    if (spec.offset > textSize)
        throw std::invalid_argument("passage offset past the text");
    if (spec.bitsPerPixel != 1 && spec.bitsPerPixel != 8 && spec.bitsPerPixel != 24)
        throw std::invalid_argument("a prose page has 1, 8 or 24 bits a pixel");
    if (spec.dpi < 10 || spec.dpi > 2400 || !(spec.bodyPt > 0.0) || !(spec.marginMm >= 0.0) ||
        !(spec.linePitchPt >= 0.0) || spec.maxLines < 0 ||
        !(spec.bandCoverage > 0.0 && spec.bandCoverage <= 1.0))
        throw std::invalid_argument("prose page sizes out of range");
}

uint8_t Mix(uint8_t base, uint8_t text, uint8_t coverage)
{
    // Rounded blend: coverage 0 gives base and 255 gives text; base 255, text 0 and coverage 128
    // give (32385 + 127) / 255 = 127.
    return static_cast<uint8_t>((base * (255 - coverage) + text * coverage + 127) / 255);
}

}  // namespace

int MillimetresToPixels(double mm, int dpi)
{
    return static_cast<int>(std::lround(mm * dpi / kMillimetresPerInch));
}

PageSize A4PageSize(int dpi)
{
    return {MillimetresToPixels(210.0, dpi), MillimetresToPixels(297.0, dpi)};
}

ProsePage LayOutProsePage(const GlyphFace& face, const std::u32string& text,
                          const ProsePageSpec& spec)
{
    CheckSpec(spec, text.size());
    const PageSize size = A4PageSize(spec.dpi);
    const int margin = MillimetresToPixels(spec.marginMm, spec.dpi);
    const int areaWidth = size.width - 2 * margin;
    const int areaBottom = size.height - margin;
    if (areaWidth <= 0 || areaBottom <= margin)
        throw std::invalid_argument("margins leave no text area");
    const double pixelsPerEm = spec.bodyPt * spec.dpi / kPointsPerInch;
    const double pitch =
        (spec.linePitchPt > 0.0 ? spec.linePitchPt : kDefaultPitchInBodies * spec.bodyPt) *
        spec.dpi / kPointsPerInch;
    const FaceLines faceLines = face.Lines(pixelsPerEm);

    GlyphCache glyphs(face, pixelsPerEm);
    const std::optional<GlyphBitmap>& space = glyphs.Get(U' ');
    // Without a space glyph the gap is a quarter em: pixelsPerEm × 16 in 1/64 pixel.
    const int64_t spaceAdvance =
        space ? space->advance : static_cast<int64_t>(std::lround(pixelsPerEm * 16.0));
    const Layout layout{text, glyphs, areaWidth, spaceAdvance};

    ProsePage page;
    page.bitsPerPixel = spec.bitsPerPixel;
    const size_t width = static_cast<size_t>(size.width);
    // One coverage byte per page pixel, and one flag per row that some band covers.
    std::vector<uint8_t> coverage(width * size.height, 0);
    std::vector<uint8_t> bandRow(static_cast<size_t>(size.height), 0);

    const int firstBaseline = margin + static_cast<int>(std::ceil(faceLines.ascender));
    size_t at = spec.offset;
    while (spec.maxLines == 0 || page.lines < spec.maxLines) {
        const Line line = BuildLine(layout, at);
        // An empty line means nothing drawable remains, and its next is the end of the text.
        if (line.glyphs.empty()) {
            at = line.next;  // nothing drawable is left
            break;
        }
        // Each baseline is the first one plus the rounded page.lines × pitch, so rounding does not
        // accumulate; a line whose ink rises above the ascender moves down to keep that ink below
        // the margin.
        const int baseline =
            std::max(firstBaseline + static_cast<int>(std::lround(page.lines * pitch)),
                     margin + line.inkTop);
        // The line that doesn't fit isn't drawn, and at stays at its start, so endOffset points to
        // it.
        if (baseline + line.inkBottom > areaBottom)
            break;
        for (const LineGlyph& placed : line.glyphs) {
            const GlyphBitmap& g = *placed.glyph;
            if (g.width == 0)
                continue;
            // BuildLine keeps ink inside the area across, and the baseline checks keep it between
            // the margins down, so the writes below stay inside the plane.
            const PixelBox box{margin + placed.x + g.left, baseline - g.top,
                               margin + placed.x + g.left + g.width, baseline - g.top + g.height};
            for (int y = 0; y < g.height; ++y) {
                uint8_t* row =
                    coverage.data() + static_cast<size_t>(box.top + y) * width + box.left;
                const uint8_t* from = g.coverage.data() + static_cast<size_t>(y) * g.width;
                for (int x = 0; x < g.width; ++x)
                    row[x] = std::max(row[x], from[x]);
            }
            page.glyphs.push_back({g.code, placed.offset, page.lines, box});
        }
        if (spec.darkBands) {
            // The band is bandCoverage × pitch high, about 23 pixels at 100 dpi on 24 pt with 0.7;
            // it is then grown to hold the line's ink, so the swap covers whole glyphs, and
            // clipped to the page.
            const double middle = baseline - (faceLines.ascender - faceLines.descender) / 2.0;
            const double half = spec.bandCoverage * pitch / 2.0;
            PixelBox band{margin, static_cast<int>(std::lround(middle - half)), margin + areaWidth,
                          static_cast<int>(std::lround(middle + half))};
            band.top = std::max(0, std::min(band.top, baseline - line.inkTop));
            band.bottom = std::min(size.height, std::max(band.bottom, baseline + line.inkBottom));
            // Only rows are flagged; the x test in the painting loop limits the band to the text
            // area.
            std::fill(bandRow.begin() + band.top, bandRow.begin() + band.bottom, 1);
            page.bands.push_back(band);
        }
        ++page.lines;
        at = line.next;
    }
    page.endOffset = at;
    // A character counts as skipped when the face gives no bitmap for it; whitespace never counts.
    for (size_t i = spec.offset; i < page.endOffset; ++i)
        if (!IsSpace(text[i]) && !glyphs.Get(text[i]))
            ++page.skipped;

    // The plane in the asked depth; on a band the paper and ink swap.
    const int components = spec.bitsPerPixel == 24 ? 3 : 1;
    // 8-bit pages use the grey levels in their one component; 24-bit pages replace them with the
    // colours below.
    uint8_t paper[3] = {spec.paper, spec.paper, spec.paper};
    uint8_t ink[3] = {spec.ink, spec.ink, spec.ink};
    if (spec.bitsPerPixel == 24) {
        const Rgb& p = spec.paperTint;
        const Rgb& k = spec.inkColour;
        paper[0] = p.r, paper[1] = p.g, paper[2] = p.b;
        ink[0] = k.r, ink[1] = k.g, ink[2] = k.b;
    }
    if (spec.bitsPerPixel == 1) {
        page.bitmap.width = size.width;
        page.bitmap.height = size.height;
        page.bitmap.bytesPerLine = (size.width + 7) / 8;
        // 1-bit pages start white, padding bits included, and the loop only ever clears ink bits.
        page.bitmap.bits.assign(static_cast<size_t>(page.bitmap.bytesPerLine) * size.height, 0xFF);
    } else {
        page.image.width = size.width;
        page.image.height = size.height;
        page.image.components = components;
        page.image.pixels.resize(width * size.height * components);
    }
    for (int y = 0; y < size.height; ++y) {
        const uint8_t* from = coverage.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < size.width; ++x) {
            const bool onBand = bandRow[y] && x >= margin && x < margin + areaWidth;
            if (spec.bitsPerPixel == 1) {
                // Ink is coverage of at least 128 off a band and below 128 on one: coverage 200
                // clears the bit off a band but leaves it white on a band.
                if ((from[x] >= kOneBitInk) != onBand)
                    page.bitmap.bits[static_cast<size_t>(y) * page.bitmap.bytesPerLine + x / 8] &=
                        static_cast<uint8_t>(~(0x80 >> (x % 8)));
                continue;
            }
            uint8_t* to =
                page.image.pixels.data() + (static_cast<size_t>(y) * width + x) * components;
            for (int c = 0; c < components; ++c)
                to[c] = onBand ? Mix(ink[c], paper[c], from[x]) : Mix(paper[c], ink[c], from[x]);
        }
    }
    return page;
}

}  // namespace qtxtest
