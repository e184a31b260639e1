// The glyph raster against shapes known from the font's design: DejaVu
// Sans "H" (two equal stems, a centred bar), a code point it lacks, and a
// face picked by its names out of a collection.
#include "GlyphRaster.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

using namespace qtxtest;

namespace {

int Coverage(const GlyphBitmap& g, int x, int y)
{
    return g.coverage[static_cast<size_t>(y) * g.width + x];
}

uint32_t Big32(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
           static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

void PutBig32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A font collection of whole single-face files: the 'ttcf' header with
// each face's offset, then each file with its table offsets moved by
// where it now starts.
std::vector<uint8_t> MakeCollection(const std::vector<std::vector<uint8_t>>& fonts)
{
    std::vector<uint8_t> out(12 + 4 * fonts.size(), 0);
    std::memcpy(out.data(), "ttcf", 4);
    PutBig32(out, 4, 0x00010000);
    PutBig32(out, 8, static_cast<uint32_t>(fonts.size()));
    for (size_t i = 0; i < fonts.size(); ++i) {
        const std::vector<uint8_t>& font = fonts[i];
        const size_t base = out.size();
        PutBig32(out, 12 + 4 * i, static_cast<uint32_t>(base));
        out.insert(out.end(), font.begin(), font.end());
        const int tables = font[4] << 8 | font[5];
        for (int t = 0; t < tables; ++t) {
            const size_t record = base + 12 + 16 * static_cast<size_t>(t);
            PutBig32(out, record + 8, Big32(out, record + 8) + static_cast<uint32_t>(base));
        }
        out.resize((out.size() + 3) & ~size_t{3}, 0);
    }
    return out;
}

void ExpectSameGlyph(const GlyphBitmap& a, const GlyphBitmap& b)
{
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.top, b.top);
    EXPECT_EQ(a.advance, b.advance);
    EXPECT_EQ(a.coverage, b.coverage);
}

}  // namespace

TEST(GlyphRaster, CapitalHHasTwoEqualStemsAndACentredBar)
{
    const GlyphFace face(font_files::kDejaVuSans);
    const std::optional<GlyphBitmap> h = face.Render(U'H', 100);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->code, U'H');
    // Cap height 0.729 em, upright on the baseline.
    EXPECT_EQ(h->top, h->height);
    EXPECT_NEAR(h->height, 73, 1);

    // The bar: the rows the middle column inks.
    const int middle = h->width / 2;
    int barTop = -1, barBottom = -1;
    double barMass = 0.0, barMoment = 0.0;
    for (int y = 0; y < h->height; ++y) {
        const int c = Coverage(*h, middle, y);
        if (c == 0)
            continue;
        barTop = barTop < 0 ? y : barTop;
        barBottom = y;
        barMass += c;
        barMoment += c * (y + 0.5);
    }
    ASSERT_GT(barTop, 0);
    ASSERT_LT(barBottom, h->height - 1);
    EXPECT_NEAR(barMoment / barMass, (barTop + barBottom + 1) / 2.0, 1.0);

    // Every row strictly inside the glyph and off the bar crosses the two
    // stems only: equal coverage within one pixel's worth, 10 and 9
    // pixels at the half-coverage threshold.
    int stemRows = 0;
    double columnMoment = 0.0, mass = 0.0;
    for (int y = 1; y < h->height - 1; ++y) {
        if (y >= barTop - 1 && y <= barBottom + 1)
            continue;
        int left = 0, right = 0, leftInk = 0, rightInk = 0;
        for (int x = 0; x < h->width; ++x) {
            const int c = Coverage(*h, x, y);
            (x < middle ? left : right) += c;
            (x < middle ? leftInk : rightInk) += c >= 128 ? 1 : 0;
            columnMoment += c * (x + 0.5);
            mass += c;
        }
        EXPECT_LE(std::abs(left - right), 255) << "row " << y;
        EXPECT_EQ(leftInk, 10) << "row " << y;
        EXPECT_EQ(rightInk, 9) << "row " << y;
        ++stemRows;
    }
    EXPECT_GT(stemRows, 50);
    // The stems sit symmetrically about the box's centre.
    EXPECT_NEAR(columnMoment / mass, h->width / 2.0, 1.0);
    // The bar spans from stem to stem.
    const int barRow = (barTop + barBottom) / 2;
    for (int x = 0; x < h->width; ++x)
        EXPECT_GT(Coverage(*h, x, barRow), 0) << "column " << x;
}

TEST(GlyphRaster, MissingGlyphIsReportedNotDrawn)
{
    const GlyphFace face(font_files::kDejaVuSans);
    EXPECT_FALSE(face.HasGlyph(U'\uD55C'));  // Hangul syllable HAN
    EXPECT_FALSE(face.Render(U'\uD55C', 100).has_value());
    EXPECT_TRUE(face.HasGlyph(U'H'));

    // A space has an advance and no ink.
    const std::optional<GlyphBitmap> space = face.Render(U' ', 50);
    ASSERT_TRUE(space);
    EXPECT_EQ(space->width, 0);
    EXPECT_TRUE(space->coverage.empty());
    EXPECT_GT(space->advance, 0);
}

TEST(GlyphRaster, FaceIsChosenByNameInsideACollection)
{
    TempDir dir;
    const std::string path = dir.file("two-faces.ttc");
    WriteFile(path, MakeCollection({ReadFile(font_files::kDejaVuSans.path),
                                    ReadFile(font_files::kDejaVuSerif.path)}));
    const FontFile collection{"(made by the test)", path.c_str()};

    const GlyphFace sans(font_files::kDejaVuSans);
    const GlyphFace serif(font_files::kDejaVuSerif);
    const GlyphFace first(collection);  // no names: the first face
    const GlyphFace second(collection, "DejaVu Serif", "Book");
    EXPECT_EQ(first.Family(), "DejaVu Sans");
    EXPECT_EQ(second.Family(), "DejaVu Serif");
    EXPECT_EQ(second.Style(), "Book");
    ExpectSameGlyph(*second.Render(U'g', 40), *serif.Render(U'g', 40));
    ExpectSameGlyph(*first.Render(U'g', 40), *sans.Render(U'g', 40));

    try {
        GlyphFace missing(collection, "DejaVu Serif", "Bold");
        FAIL() << "no such face";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("DejaVu Sans Book, DejaVu Serif Book"),
                  std::string::npos)
            << e.what();
    }
    try {
        GlyphFace absent({"fonts-example", "/nonexistent/Example.ttf"});
        FAIL() << "no such file";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("fonts-example"), std::string::npos) << e.what();
    }
}

TEST(GlyphRaster, SizesAreKeptToASixtyFourthOfAPixel)
{
    const GlyphFace face(font_files::kDejaVuSans);
    // The advance scales with the size: 100 px against 50 px per em.
    const int64_t big = face.Render(U'H', 100)->advance;
    const int64_t small = face.Render(U'H', 50)->advance;
    EXPECT_NEAR(static_cast<double>(big), 2.0 * small, 1.0);
    // 41.67 px (10 pt at 300 dpi) lies between 41 and 42.
    const int64_t between = face.Render(U'H', 41.67)->advance;
    EXPECT_GT(between, face.Render(U'H', 41)->advance);
    EXPECT_LT(between, face.Render(U'H', 42)->advance);
    EXPECT_THROW(face.Render(U'H', 0.0), std::invalid_argument);
    // The face's design lines: ascender 1901, descender 483 of 2048 units.
    const FaceLines lines = face.Lines(100);
    EXPECT_NEAR(lines.ascender, 100.0 * 1901 / 2048, 0.01);
    EXPECT_NEAR(lines.descender, 100.0 * 483 / 2048, 0.01);
}
