// Text blocks and pen strokes laid on pages, and their ink masks: sizes from
// the faces' design (a DejaVu capital is 0.729 em tall), line pitch, levels
// where the mask says, cutting at the page's edge; scanner-like pages that
// carry them with a binding shadow and a paper tint.
#include "InkMask.h"
#include "PenStrokes.h"
#include "ScannerPage.h"
#include "TextBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>

using namespace qtxtest;

namespace {

// This is the height the mask of a single capital is checked against.
constexpr double kCapHeightEm = 0.729;  // DejaVu Sans and Serif

// Builds an interleaved image with every sample at `level`.
RawImage Plain(int width, int height, int components, uint8_t level)
{
    RawImage img;
    img.width = width;
    img.height = height;
    img.components = components;
    img.pixels.assign(static_cast<size_t>(width) * height * components, level);
    return img;
}

// A lone 12 pt capital H, 10 pixels in from the page's corner, so its ink lies well inside a 400 x
// 400 page.
TextBlockSpec Capital(TextFamily family, double dpi)
{
    TextBlockSpec t;
    t.family = family;
    t.dpi = dpi;
    t.left = 10;
    t.top = 10;
    t.lines = {"H"};
    return t;
}

TEST(TextBlock, ACapitalIsItsDesignHeightAtEveryResolution)
{
    for (const TextFamily family : {TextFamily::Sans, TextFamily::Serif}) {
        for (const double dpi : {150.0, 300.0, 600.0}) {
            SCOPED_TRACE(testing::Message()
                         << (family == TextFamily::Sans ? "sans " : "serif ") << dpi);
            // For example, at 300 dpi an em is 50 pixels and the cap height is 36.45, checked
            // within 2 pixels.
            const InkMask m = SetTextBlock(Capital(family, dpi), 400, 400);
            const double em = 12.0 * dpi / 72.0;
            // Anti-aliasing may add a partly covered row above and below.
            EXPECT_NEAR(m.Height(), kCapHeightEm * em, 2.0);
            EXPECT_GT(m.Count(255), 0);
        }
    }
    // The two families draw the same capital with different coverage.
    EXPECT_NE(SetTextBlock(Capital(TextFamily::Sans, 300), 400, 400).coverage,
              SetTextBlock(Capital(TextFamily::Serif, 300), 400, 400).coverage);
}

TEST(TextBlock, LaysInkWhereTheMaskSaysAndNowhereElse)
{
    for (const int components : {1, 3}) {
        SCOPED_TRACE(components);
        RawImage page = Plain(600, 200, components, 230);
        TextBlockSpec t;
        t.left = 20;
        t.top = 20;
        t.inkLevel = 25;
        t.lines = {"Blank pages", "are dropped"};
        const InkMask m = DrawTextBlock(page, t);
        ASSERT_FALSE(m.Empty());
        int full = 0, partial = 0;
        for (int y = 0; y < page.height; ++y) {
            for (int x = 0; x < page.width; ++x) {
                const uint8_t c = m.At(x, y);
                const uint8_t* p =
                    &page.pixels[(static_cast<size_t>(y) * page.width + x) * components];
                // The blend by hand: (230 (255 - c) + 25 c + 127) / 255.
                const int expected = (230 * (255 - c) + 25 * c + 127) / 255;
                for (int k = 0; k < components; ++k)
                    ASSERT_EQ(p[k], expected) << x << "," << y;
                full += c == 255;
                partial += c > 0 && c < 255;
            }
        }
        // Both fully covered and partly covered pixels must occur, so the blend is tested at its
        // ends and in between.
        EXPECT_GT(full, 500);
        EXPECT_GT(partial, 0);
    }
}

TEST(TextBlock, LinesLieTheirPitchApart)
{
    TextBlockSpec t = Capital(TextFamily::Sans, 300);
    t.lines = {"H", "H"};
    const InkMask both = SetTextBlock(t, 400, 400);
    const InkMask one = SetTextBlock(Capital(TextFamily::Sans, 300), 400, 400);
    // 1.2 x 12 pt at 300 dpi is 60 pixels.
    EXPECT_EQ(both.top, one.top);
    EXPECT_EQ(both.bottom - one.bottom, 60);
    // The second line's capital is the first one moved 60 rows down, with the same coverage.
    EXPECT_EQ(both.At(one.left + 3, one.top + 60 + 5), one.At(one.left + 3, one.top + 5));
}

TEST(TextBlock, InkBeyondThePageIsCutAndOnlyPrintableAsciiIsSet)
{
    TextBlockSpec t = Capital(TextFamily::Serif, 300);
    // Part of the glyph lies above and left of the page, so the mask is clipped to start at row
    // and column 0.
    t.left = -15;
    t.top = -10;
    const InkMask m = SetTextBlock(t, 400, 400);
    EXPECT_EQ(m.left, 0);
    EXPECT_EQ(m.top, 0);
    EXPECT_GT(m.Count(1), 0);
    t.left = 500;
    // A block that starts beyond the 400-pixel width leaves nothing on the page.
    EXPECT_TRUE(SetTextBlock(t, 400, 400).Empty());
    // The two bytes after "caf" are above 0x7F and outside printable ASCII.
    t.lines = {"caf\xc3\xa9"};
    EXPECT_THROW(SetTextBlock(t, 400, 400), std::invalid_argument);
    t.lines = {"H"};
    t.pointSize = 0.0;
    EXPECT_THROW(SetTextBlock(t, 400, 400), std::invalid_argument);
}

TEST(TextBlock, PseudoTextIsWordsWithinTheLineLength)
{
    const std::vector<std::string> a = PseudoTextLines(5, 40, 3);
    ASSERT_EQ(a.size(), 5u);
    // A line ends only when one more word of up to 9 letters plus a space would pass 40, so each
    // line is at least 40 - 10 = 30 long.
    for (const std::string& line : a) {
        EXPECT_LE(line.size(), 40u);
        EXPECT_GE(line.size(), 30u);  // a word of at most 9 letters did not fit
        EXPECT_NE(line.front(), ' ');
        EXPECT_EQ(line.find("  "), std::string::npos);
        for (const char c : line)
            EXPECT_TRUE(c == ' ' || std::isalpha(static_cast<unsigned char>(c)));
    }
    // The same seed repeats the lines exactly, and another seed changes them.
    EXPECT_EQ(PseudoTextLines(5, 40, 3), a);
    EXPECT_NE(PseudoTextLines(5, 40, 4), a);
}

TEST(PenStrokes, AGroupStaysAboutItsBoxAndFollowsItsSeed)
{
    StrokeGroupSpec s;
    s.left = 100;
    s.top = 50;
    s.width = 240;
    s.height = 60;
    s.penWidth = 3.0;
    const InkMask m = SetStrokeGroup(s, 500, 300);
    // The pen's reach beyond the box: half its width and a pixel.
    EXPECT_EQ(m.left, 100 - 3);
    EXPECT_EQ(m.top, 50 - 3);
    // The box spans columns 100..340 and rows 50..110 before the pen's reach is added.
    EXPECT_EQ(m.right, 340 + 3);
    EXPECT_EQ(m.bottom, 110 + 3);
    // Three curves of at least 0.85 x 80 pixels each, 3 pixels wide.
    EXPECT_GT(m.Count(128), 3 * 68 * 3);
    EXPECT_GT(m.Count(255), 0);
    EXPECT_EQ(SetStrokeGroup(s, 500, 300).coverage, m.coverage);
    s.seed = 2;
    EXPECT_NE(SetStrokeGroup(s, 500, 300).coverage, m.coverage);
    // A group with one turn is refused.
    s.turns = 1;
    EXPECT_THROW(SetStrokeGroup(s, 500, 300), std::invalid_argument);
}

// At 100 dpi the page is 300 x 200 pixels of level 40 backing. Flat paper at 220 without a pattern
// covers all of it except a 50-column band on the left.
ScannerPageSpec PaperPage(int components)
{
    ScannerPageSpec s;
    s.xDpi = s.yDpi = 100.0;
    s.pageWidthInch = 3.0;
    s.pageHeightInch = 2.0;
    s.components = components;
    s.backgroundLevel = 40;
    s.content = false;
    s.paperLevel = 220;
    PlaceDocumentInside(s, {0.5, 0.0, 0.0, 0.0});
    return s;
}

TEST(ScannerLikePageInk, TextAndStrokesComeWithTheirMasks)
{
    ScannerPageSpec s = PaperPage(1);
    TextBlockSpec t;
    t.dpi = 100.0;
    t.left = 80;
    t.top = 20;
    t.inkLevel = 30;
    t.lines = {"Address line", "Second line"};
    StrokeGroupSpec g;
    g.left = 90;
    g.top = 120;
    g.width = 150;
    g.height = 40;
    g.inkLevel = 35;
    s.text = {t};
    s.strokes = {g};
    const ScannerPage page = MakeScannerPage(s);
    ASSERT_EQ(page.ink.size(), 2u);
    // The page's masks equal those set on their own for a 300 x 200 page, text first, then
    // strokes.
    EXPECT_EQ(page.ink[0].coverage, SetTextBlock(t, 300, 200).coverage);
    EXPECT_EQ(page.ink[1].coverage, SetStrokeGroup(g, 300, 200).coverage);
    for (int y = 0; y < 200; ++y) {
        // Starting at column 50 skips the bare backing on the left.
        for (int x = 50; x < 300; ++x) {
            const uint8_t v = page.image.pixels[static_cast<size_t>(y) * 300 + x];
            const uint8_t text = page.ink[0].At(x, y), pen = page.ink[1].At(x, y);
            // With no noise, fully covered pixels take their ink level exactly, and text wins
            // where both cover. Uncovered paper stays 220, and partly covered pixels (-1) are not
            // checked.
            const int expected = text == 255 ? 30 : pen == 255 ? 35 : text + pen == 0 ? 220 : -1;
            if (expected >= 0) {
                ASSERT_EQ(v, expected) << x << "," << y;
            }
        }
    }
}

TEST(ScannerLikePageInk, BindingShadowDarkensTheDocumentSmoothly)
{
    ScannerPageSpec s = PaperPage(3);
    // Red +6 and blue -8 give paper of 226, 220, 212.
    s.paperTint[0] = 6;
    s.paperTint[2] = -8;
    s.bindingShadowCentreInch = 2.0;  // column 200
    // Here 0.4 inch is 40 columns, a half width of 20 on each side of column 200.
    s.bindingShadowWidthInch = 0.4;   // columns 180..220
    s.bindingShadowLevel = 110;       // half the paper
    const ScannerPage page = MakeScannerPage(s);
    const auto at = [&](int x, int y, int k) {
        return page.image.pixels[(static_cast<size_t>(y) * 300 + x) * 3 + k];
    };
    // Outside the band the tinted paper, the backing left alone.
    EXPECT_EQ(at(100, 50, 0), 226);
    EXPECT_EQ(at(100, 50, 1), 220);
    EXPECT_EQ(at(100, 50, 2), 212);
    // Column 20 lies in the backing, which the tint and the shadow leave at 40.
    EXPECT_EQ(at(20, 50, 1), 40);
    EXPECT_EQ(at(230, 50, 1), 220);
    // The middle at half: 220 x (1 - 0.5 x (1 + cos(pi x 0.5 / 20))) / 1.
    const double keep = 1.0 - 0.5 * 0.5 * (1.0 + std::cos(M_PI * 0.5 / 20.0));
    // The value works out to 220 x 0.5008, which rounds to 110.
    EXPECT_EQ(at(200, 50, 1), std::lround(220 * keep));
    // The centres of columns 199 and 200 lie half a pixel on either side of the band's middle, so
    // they darken alike.
    EXPECT_EQ(at(199, 50, 1), at(200, 50, 1));
    // Falling steadily towards the middle.
    for (int x = 181; x < 200; ++x)
        EXPECT_LE(at(x, 80, 1), at(x - 1, 80, 1)) << x;
    ScannerPageSpec bad = PaperPage(1);
    // A level outside 0..255 is refused.
    bad.bindingShadowLevel = 300;
    EXPECT_THROW(MakeScannerPage(bad), std::invalid_argument);
}

}  // namespace
