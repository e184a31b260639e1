// Prose pages against their own ground truth and independent arithmetic:
// the ink stays inside the margins and inside the glyph boxes, lines wrap
// greedily, passages follow each other by offset, the depths and the dark
// bands draw the same coverage by their formulas, and characters a face
// lacks are skipped and counted.
#include "ProsePage.h"

#include "ProseSources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace qtxtest;

namespace {

const ProseSource& Latin()
{
    static const ProseSource source = LoadProse(ProseScript::Latin);
    return source;
}

uint8_t Grey(const ProsePage& page, int x, int y)
{
    return page.image.pixels[static_cast<size_t>(y) * page.image.width + x];
}

bool White(const Bitmap& b, int x, int y)
{
    return b.bits[static_cast<size_t>(y) * b.bytesPerLine + x / 8] & (0x80 >> (x % 8));
}

// The expected byte for coverage c between a base and a text level.
int Blend(int base, int text, int c)
{
    return static_cast<int>(std::floor((base * (255.0 - c) + text * c) / 255.0 + 0.5 - 1e-9));
}

// Small pages: A4 at 100 dpi (827 pixels wide, 98-pixel margins), 12 pt
// (an em of 16.7 pixels) on 24 pt.
ProsePageSpec SmallSpec(int maxLines = 4)
{
    ProsePageSpec spec;
    spec.dpi = 100;
    spec.maxLines = maxLines;
    spec.linePitchPt = 24;
    return spec;
}
constexpr int kSmallMargin = 98;
constexpr int kSmallRight = 827 - kSmallMargin;
constexpr double kSmallEm = 100.0 / 6;

// The right end of each line's ink.
std::vector<int> LineRights(const ProsePage& page)
{
    std::vector<int> rights(static_cast<size_t>(page.lines), 0);
    for (const PlacedGlyph& g : page.glyphs)
        rights[g.line] = std::max(rights[g.line], g.box.right);
    return rights;
}

}  // namespace

TEST(ProsePage, A4SizesAndMargins)
{
    const struct {
        int dpi, width, height;
    } sizes[] = {{300, 2480, 3508}, {600, 4961, 7016}, {200, 1654, 2339}, {100, 827, 1169}};
    for (const auto& s : sizes) {
        const PageSize size = A4PageSize(s.dpi);
        EXPECT_EQ(size.width, s.width) << s.dpi;
        EXPECT_EQ(size.height, s.height) << s.dpi;
    }
    EXPECT_EQ(MillimetresToPixels(25.0, 300), 295);  // 295.3
    EXPECT_EQ(MillimetresToPixels(25.0, 600), 591);  // 590.6
}

TEST(ProsePage, TwelvePointSerifPageKeepsItsInkInsideTheMarginsAndItsBoxes)
{
    const GlyphFace face(font_files::kDejaVuSerif);
    const std::u32string& text = Latin().text;
    ProsePageSpec spec;  // A4, 300 dpi, 25 mm margins, 12 pt on 14.4 pt, grey
    spec.offset = 200;
    const ProsePage page = LayOutProsePage(face, text, spec);
    ASSERT_EQ(page.Width(), 2480);
    ASSERT_EQ(page.Height(), 3508);
    ASSERT_EQ(page.image.components, 1);
    EXPECT_EQ(page.BytesPerLine(), 2480);
    EXPECT_EQ(LayOutProsePage(face, text, spec).image.pixels, page.image.pixels)
        << "the same page twice";

    const int margin = 295, right = 2480 - margin, bottom = 3508 - margin;
    const int pitch = 60;  // 14.4 pt at 300 dpi
    // Ink lies inside the text area and inside the union of the boxes.
    std::vector<uint8_t> boxed(page.image.pixels.size(), 0);
    for (const PlacedGlyph& g : page.glyphs) {
        ASSERT_TRUE(g.box.left >= margin && g.box.top >= margin && g.box.right <= right &&
                    g.box.bottom <= bottom)
            << "glyph at offset " << g.offset;
        for (int y = g.box.top; y < g.box.bottom; ++y)
            for (int x = g.box.left; x < g.box.right; ++x)
                boxed[static_cast<size_t>(y) * 2480 + x] = 1;
    }
    size_t stray = 0, ink = 0;
    for (size_t i = 0; i < page.image.pixels.size(); ++i) {
        ink += page.image.pixels[i] != 255;
        stray += page.image.pixels[i] != 255 && !boxed[i];
    }
    EXPECT_EQ(stray, 0u);
    EXPECT_GT(ink, 100000u);

    // Each box is tight: ink on its first and last row and column.
    for (const PlacedGlyph& g : page.glyphs) {
        bool top = false, low = false, left = false, last = false;
        for (int x = g.box.left; x < g.box.right; ++x) {
            top |= Grey(page, x, g.box.top) != 255;
            low |= Grey(page, x, g.box.bottom - 1) != 255;
        }
        for (int y = g.box.top; y < g.box.bottom; ++y) {
            left |= Grey(page, g.box.left, y) != 255;
            last |= Grey(page, g.box.right - 1, y) != 255;
        }
        ASSERT_TRUE(top && low && left && last) << "glyph at offset " << g.offset;
    }

    // The glyphs are the passage's characters other than spaces, in order.
    EXPECT_EQ(page.skipped, 0);
    size_t next = 0;
    for (size_t i = spec.offset; i < page.endOffset; ++i) {
        if (text[i] == U' ')
            continue;
        ASSERT_LT(next, page.glyphs.size());
        ASSERT_EQ(page.glyphs[next].offset, i);
        ASSERT_EQ(page.glyphs[next].code, text[i]);
        ++next;
    }
    EXPECT_EQ(next, page.glyphs.size());

    // Lines fill the page and wrap greedily at spaces: each starts at the
    // left margin, and the next line's first word would not have fitted
    // after a space.
    ASSERT_GT(page.lines, 40);
    const double space = face.Render(U' ', 50)->advance / 64.0;
    const std::vector<int> lineRight = LineRights(page);
    std::vector<int> lineLeft(page.lines, right), lineBottom(page.lines, 0);
    for (const PlacedGlyph& g : page.glyphs) {
        lineLeft[g.line] = std::min(lineLeft[g.line], g.box.left);
        lineBottom[g.line] = std::max(lineBottom[g.line], g.box.bottom);
    }
    EXPECT_LT(bottom - lineBottom.back(), 2 * pitch);
    for (size_t k = 0; k + 1 < page.glyphs.size(); ++k) {
        const PlacedGlyph& g = page.glyphs[k];
        EXPECT_LE(lineLeft[g.line] - margin, 8) << "line " << g.line;
        if (page.glyphs[k + 1].line == g.line)
            continue;
        EXPECT_EQ(text[g.offset + 1], U' ') << "line " << g.line << " ends inside a word";
        int wordRight = page.glyphs[k + 1].box.right;
        for (size_t j = k + 2;
             j < page.glyphs.size() && page.glyphs[j].offset == page.glyphs[j - 1].offset + 1; ++j)
            wordRight = std::max(wordRight, page.glyphs[j].box.right);
        const int word = wordRight - page.glyphs[k + 1].box.left;
        EXPECT_GT(lineRight[g.line] + space + word, right - 3) << "line " << g.line;
    }
}

TEST(ProsePage, DepthsAndBandsDrawTheSameCoverage)
{
    const GlyphFace face(font_files::kDejaVuSans);
    const std::u32string& text = Latin().text;
    ProsePageSpec spec = SmallSpec();
    const ProsePage plain = LayOutProsePage(face, text, spec);  // paper 255, ink 0
    ASSERT_EQ(plain.lines, 4);
    const int width = plain.Width(), height = plain.Height();
    const auto coverage = [&](int x, int y) { return 255 - Grey(plain, x, y); };

    spec.paper = 240, spec.ink = 20;
    const ProsePage grey = LayOutProsePage(face, text, spec);
    spec.bitsPerPixel = 24;
    spec.paperTint = {250, 240, 220};
    spec.inkColour = {20, 30, 120};
    const ProsePage colour = LayOutProsePage(face, text, spec);
    spec.bitsPerPixel = 1;
    const ProsePage bits = LayOutProsePage(face, text, spec);
    spec.bitsPerPixel = 8, spec.paper = 255, spec.ink = 0;
    spec.darkBands = true;
    const ProsePage banded = LayOutProsePage(face, text, spec);
    spec.bitsPerPixel = 1;
    const ProsePage bandedBits = LayOutProsePage(face, text, spec);

    ASSERT_EQ(colour.BytesPerLine(), 3 * width);
    ASSERT_EQ(bits.BytesPerLine(), (827 + 7) / 8);
    for (const ProsePage* page : {&grey, &colour, &bits, &banded, &bandedBits}) {
        ASSERT_EQ(page->glyphs.size(), plain.glyphs.size());
        EXPECT_EQ(page->endOffset, plain.endOffset);
    }

    // Bands: one a line, across the text area, 0.7 of the 33.3-pixel
    // pitch high, holding the line's glyphs.
    const int margin = kSmallMargin;
    ASSERT_EQ(banded.bands.size(), 4u);
    std::vector<bool> bandRow(height, false);
    for (const PixelBox& b : banded.bands) {
        EXPECT_EQ(b.left, margin);
        EXPECT_EQ(b.right, width - margin);
        EXPECT_NEAR(b.bottom - b.top, 0.7 * 100 / 3, 1.0);
        for (int y = b.top; y < b.bottom; ++y)
            bandRow[y] = true;
    }
    for (const PlacedGlyph& g : banded.glyphs) {
        const PixelBox& b = banded.bands[g.line];
        EXPECT_TRUE(g.box.top >= b.top && g.box.bottom <= b.bottom) << "offset " << g.offset;
    }

    const Rgb tint = {250, 240, 220}, blue = {20, 30, 120};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int c = coverage(x, y);
            const bool onBand = bandRow[y] && x >= margin && x < width - margin;
            ASSERT_EQ(Grey(grey, x, y), Blend(240, 20, c)) << x << "," << y;
            const uint8_t* rgb = &colour.image.pixels[(static_cast<size_t>(y) * width + x) * 3];
            ASSERT_EQ(rgb[0], Blend(tint.r, blue.r, c)) << x << "," << y;
            ASSERT_EQ(rgb[1], Blend(tint.g, blue.g, c)) << x << "," << y;
            ASSERT_EQ(rgb[2], Blend(tint.b, blue.b, c)) << x << "," << y;
            ASSERT_EQ(White(bits.bitmap, x, y), c < 128) << x << "," << y;
            ASSERT_EQ(Grey(banded, x, y), onBand ? c : 255 - c) << x << "," << y;
            ASSERT_EQ(White(bandedBits.bitmap, x, y), onBand ? c >= 128 : c < 128) << x << "," << y;
        }
    // Padding bits of 1-bit rows are paper: 827 pixels leave five.
    for (int y = 0; y < height; ++y)
        ASSERT_EQ(bits.bitmap.bits[static_cast<size_t>(y + 1) * bits.bitmap.bytesPerLine - 1] &
                      0x1F,
                  0x1F);
}

TEST(ProsePage, PassagesFollowEachOtherByOffset)
{
    const GlyphFace face(font_files::kDejaVuSans);
    const std::u32string& text = Latin().text;
    ProsePageSpec spec = SmallSpec(3);
    spec.offset = 1000;
    const ProsePage first = LayOutProsePage(face, text, spec);
    spec.offset = first.endOffset;
    const ProsePage second = LayOutProsePage(face, text, spec);
    spec.offset = 1000;
    spec.maxLines = 6;
    const ProsePage both = LayOutProsePage(face, text, spec);

    size_t start = 1000;
    while (text[start] == U' ')
        ++start;
    ASSERT_FALSE(first.glyphs.empty());
    EXPECT_EQ(first.glyphs.front().offset, start);
    ASSERT_EQ(both.glyphs.size(), first.glyphs.size() + second.glyphs.size());
    for (size_t i = 0; i < both.glyphs.size(); ++i) {
        const PlacedGlyph& part =
            i < first.glyphs.size() ? first.glyphs[i] : second.glyphs[i - first.glyphs.size()];
        EXPECT_EQ(both.glyphs[i].offset, part.offset) << i;
        EXPECT_EQ(both.glyphs[i].line, part.line + (i < first.glyphs.size() ? 0 : 3)) << i;
        EXPECT_EQ(both.glyphs[i].box.left, part.box.left) << i;
    }
    EXPECT_EQ(both.endOffset, second.endOffset);
}

TEST(ProsePage, CharactersTheFaceLacksAreSkippedAndCounted)
{
    const GlyphFace face(font_files::kDejaVuSans);
    const std::u32string text = U"ab \uD55C cd \u6587\u5B57e";
    const ProsePage page = LayOutProsePage(face, text, SmallSpec());
    EXPECT_EQ(page.skipped, 3);
    std::u32string placed;
    for (const PlacedGlyph& g : page.glyphs)
        placed += g.code;
    EXPECT_EQ(placed, U"abcde");
    EXPECT_EQ(page.endOffset, text.size());
    EXPECT_EQ(page.lines, 1);

    // Nothing drawable: no line, no ink, every character counted.
    const std::u32string hangul = U"\uD55C\uAE00 \uD55C\uAE00";
    const ProsePage empty = LayOutProsePage(face, hangul, SmallSpec());
    EXPECT_EQ(empty.lines, 0);
    EXPECT_EQ(empty.skipped, 4);
    EXPECT_EQ(empty.endOffset, hangul.size());
    for (uint8_t p : empty.image.pixels)
        ASSERT_EQ(p, 255);
}

TEST(ProsePage, CjkTextBreaksBesideAnyCharacter)
{
    // The hexagram symbols (U+4DC0 on) lie among the CJK blocks and DejaVu
    // Sans draws them: after "x " a run of them fills the first line
    // instead of moving to the next one whole, as a word would.
    const GlyphFace face(font_files::kDejaVuSans);
    std::u32string text = U"x ";
    for (char32_t c = 0x4DC0; c < 0x4DC0 + 64; ++c)
        text += c;
    text += U"ab";
    const ProsePage page = LayOutProsePage(face, text, SmallSpec(0));
    ASSERT_EQ(page.glyphs.size(), 67u);
    ASSERT_GT(page.lines, 1);
    EXPECT_EQ(page.glyphs[1].line, 0);
    const std::vector<int> rights = LineRights(page);
    for (int k = 0; k + 1 < page.lines; ++k)
        EXPECT_GT(rights[k], kSmallRight - 1.5 * kSmallEm) << "line " << k;
    // "ab" follows the last symbol on its line: a break lies beside a
    // CJK character, not inside a word.
    EXPECT_EQ(page.glyphs[65].line, page.glyphs[66].line);
}

TEST(ProsePage, LongWordsAreCutAndBadSpecsRefused)
{
    const GlyphFace face(font_files::kDejaVuSans);
    const std::u32string word(300, U'm');
    const ProsePage page = LayOutProsePage(face, word, SmallSpec(0));
    EXPECT_EQ(page.glyphs.size(), 300u);
    ASSERT_GT(page.lines, 2);
    const std::vector<int> rights = LineRights(page);
    for (int k = 0; k < page.lines; ++k)
        EXPECT_LE(rights[k], kSmallRight) << "line " << k;
    EXPECT_GT(rights[0], kSmallRight - kSmallEm);  // the first line is full

    const auto refused = [&](ProsePageSpec bad, const std::u32string& text) {
        return LayOutProsePage(face, text, bad);
    };
    ProsePageSpec spec = SmallSpec();
    spec.offset = word.size() + 1;
    EXPECT_THROW(refused(spec, word), std::invalid_argument);
    spec = SmallSpec();
    spec.bitsPerPixel = 16;
    EXPECT_THROW(refused(spec, word), std::invalid_argument);
    spec = SmallSpec();
    spec.darkBands = true, spec.bandCoverage = 0.0;
    EXPECT_THROW(refused(spec, word), std::invalid_argument);
    spec = SmallSpec();
    spec.marginMm = 100, spec.bodyPt = 72;  // a 10 mm column, a 25 mm "W"
    EXPECT_THROW(refused(spec, U"W"), std::runtime_error);
}
