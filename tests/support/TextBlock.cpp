// Faces are opened once per thread and family and kept: opening a face
// costs more than setting a short block.
#include "TextBlock.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>

#include "FixtureRandom.h"
#include "GlyphRaster.h"

namespace qtxtest {
namespace {

constexpr double kPointsPerInch = 72.0;
constexpr char kFirstPrintable = ' ';
constexpr char kLastPrintable = '~';

// Each family has its own lazily filled slot, and the returned reference stays valid until the
// calling thread ends.
const GlyphFace& Face(TextFamily family)
{
    thread_local std::unique_ptr<GlyphFace> sans, serif;
    std::unique_ptr<GlyphFace>& face = family == TextFamily::Sans ? sans : serif;
    if (!face)
        face = std::make_unique<GlyphFace>(family == TextFamily::Sans ? font_files::kDejaVuSans
                                                                      : font_files::kDejaVuSerif);
    return *face;
}

void CheckSpec(const TextBlockSpec& spec)
{
    // The negated comparisons make a NaN size or resolution fail too.
    if (!(spec.pointSize > 0.0) || !(spec.dpi >= 10.0 && spec.dpi <= 2400.0) ||
        !(spec.lineSpacing > 0.0) || spec.inkLevel < 0 || spec.inkLevel > 255)
        throw std::invalid_argument("text block sizes out of range");
    // Bytes above 0x7F fall outside `' '..'~'` whether `char` is signed (negative) or unsigned
    // (above 126), so multibyte UTF-8 is refused.
    for (const std::string& line : spec.lines)
        for (const char c : line)
            if (c < kFirstPrintable || c > kLastPrintable)
                throw std::invalid_argument("text block: not printable ASCII");
}

struct PlacedGlyph {
    GlyphBitmap glyph;
    int x, y;  // top-left of its ink on the page
};

}  // namespace

InkMask SetTextBlock(const TextBlockSpec& spec, int pageWidth, int pageHeight)
{
    CheckSpec(spec);
    const GlyphFace& face = Face(spec.family);
    // For example, 12 pt at 300 dpi is 50 pixels per em, and a `lineSpacing` of 1.2 gives a pitch
    // of 60 pixels.
    const double pixelsPerEm = spec.pointSize * spec.dpi / kPointsPerInch;
    const double pitch = spec.lineSpacing * pixelsPerEm;
    const double ascender = face.Lines(pixelsPerEm).ascender;

    std::vector<PlacedGlyph> placed;
    // The bounds start inverted so that the first inked glyph sets all four. A block with no ink
    // leaves them inverted.
    int left = pageWidth, top = pageHeight, right = 0, bottom = 0;
    for (size_t n = 0; n < spec.lines.size(); ++n) {
        // Each baseline is rounded from the block's top on its own, so rounding error does not
        // build up from line to line.
        const int baseline = spec.top + static_cast<int>(std::lround(ascender + n * pitch));
        int64_t pen = 0;  // 1/64 pixel
        for (const char c : spec.lines[n]) {
            std::optional<GlyphBitmap> glyph = face.Render(static_cast<char32_t>(c), pixelsPerEm);
            // A character the face cannot render is skipped without moving the pen.
            if (!glyph)
                continue;
            // The pen is 26.6 fixed point, and adding 32 before the shift rounds to the nearest
            // pixel. For example, pen 100 (1.56 px) gives 132 >> 6 = 2.
            const int x = spec.left + static_cast<int>((pen + 32) >> 6) + glyph->left;
            const int y = baseline - glyph->top;
            // The advance is taken before the width test, so a space moves the pen but adds no
            // ink.
            pen += glyph->advance;
            if (glyph->width == 0)
                continue;
            left = std::min(left, x), top = std::min(top, y);
            right = std::max(right, x + glyph->width), bottom = std::max(bottom, y + glyph->height);
            placed.push_back({std::move(*glyph), x, y});
        }
    }
    // The box is clipped to the page, and the loop below drops glyph pixels outside it.
    InkMask mask = BlankInkMask(std::max(left, 0), std::max(top, 0), std::min(right, pageWidth),
                                std::min(bottom, pageHeight));
    for (const PlacedGlyph& p : placed) {
        const GlyphBitmap& g = p.glyph;
        for (int gy = 0; gy < g.height; ++gy) {
            const int y = p.y + gy;
            if (y < mask.top || y >= mask.bottom)
                continue;
            for (int gx = 0; gx < g.width; ++gx) {
                const int x = p.x + gx;
                if (x < mask.left || x >= mask.right)
                    continue;
                uint8_t& c = mask.coverage[static_cast<size_t>(y - mask.top) * mask.Width() +
                                           (x - mask.left)];
                c = std::max(c, g.coverage[static_cast<size_t>(gy) * g.width + gx]);
            }
        }
    }
    return mask;
}

InkMask DrawTextBlock(RawImage& image, const TextBlockSpec& spec)
{
    InkMask mask = SetTextBlock(spec, image.width, image.height);
    LayInk(image, mask, spec.inkLevel);
    return mask;
}

// Word lengths are drawn from 1..9. The first word that does not fit ends the line, and its draw
// is discarded. A capital replaces a word's first letter when a draw from 0..7 is 0.
std::vector<std::string> PseudoTextLines(int lines, int charactersPerLine, uint64_t seed)
{
    FixtureRandom rng(seed);
    std::vector<std::string> out;
    for (int n = 0; n < lines; ++n) {
        std::string line;
        while (true) {
            const int length = rng.Uniform(1, 9);
            // For example, a 35-character line and a 5-letter word need 35 + 1 + 5 = 41, so with
            // 40 the line ends.
            const size_t need = line.size() + (line.empty() ? 0 : 1) + length;
            if (need > static_cast<size_t>(charactersPerLine))
                break;
            if (!line.empty())
                line += ' ';
            for (int k = 0; k < length; ++k) {
                const char letter = static_cast<char>('a' + rng.Uniform(0, 25));
                line += k == 0 && rng.Uniform(0, 7) == 0 ? static_cast<char>(letter - 'a' + 'A')
                                                         : letter;
            }
        }
        out.push_back(line);
    }
    return out;
}

}  // namespace qtxtest
