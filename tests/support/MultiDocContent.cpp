/*
 * Paints one document upright into an RGB buffer with a matching ink mask. DrawUprightDocument
 * sizes the buffer from millimetres and dpi and fills it with the paper colour. It then draws the
 * kind's content, then the window, then the mark, so those last two cover anything beneath them.
 * Every drawing step goes through Canvas, which turns millimetres into pixel indices. Each random
 * choice comes from a FixtureRandom stream split from the recipe's seed, one stream per purpose,
 * so colour, text, picture and blobs each repeat for a given seed. At reads the finished buffer
 * back by millimetre position.
 */
#include "MultiDocContent.h"

#include <algorithm>
#include <cmath>

#include "FixtureRandom.h"

namespace qtxtest {
namespace {

// Streams of a document's seed.
enum : uint64_t { kColourStream = 1, kTextStream, kPictureStream, kBlobStream };

// An axis-aligned rectangle in the document's millimetres, y downwards.
struct RectMm {
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;

    // The comparisons are strict, so rectangles that only share an edge do not meet. The all-zero
    // default meets only rectangles that straddle the origin.
    bool Meets(const RectMm& o) const
    {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};

// Draws into a document it holds by reference, which must outlive it. At 300 dpi perMm_ is about
// 11.81, so Px(10) rounds 118.11 to 118, and Mm(0) is the centre of pixel 0, about 0.042 mm.
class Canvas {
public:
    Canvas(UprightDocument& doc) : doc_(doc), perMm_(doc.dpi / 25.4) {}

    int Px(double mm) const { return static_cast<int>(std::lround(mm * perMm_)); }
    double Mm(int px) const { return (px + 0.5) / perMm_; }

    // Writes one pixel's three channels, each clamped into 0..255, and its ink flag. It does no
    // bounds check, so callers keep x and y inside the image; Fill clips its own range.
    void Set(int x, int y, const Colour& c, bool ink)
    {
        const size_t at = static_cast<size_t>(y) * doc_.width + x;
        for (int k = 0; k < 3; ++k)
            doc_.rgb[at * 3 + k] = static_cast<uint8_t>(std::clamp(c.c[k], 0, 255));
        doc_.ink[at] = ink ? 1 : 0;
    }

    // Covers the half-open pixel ranges Px(left) to Px(right) and Px(top) to Px(bottom), clipped
    // to the image. A rectangle partly or wholly off the document draws only its inside part, or
    // nothing.
    void Fill(const RectMm& r, const Colour& c, bool ink)
    {
        const int x0 = std::max(0, Px(r.left)), x1 = std::min(doc_.width, Px(r.right));
        const int y0 = std::max(0, Px(r.top)), y1 = std::min(doc_.height, Px(r.bottom));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Set(x, y, c, ink);
    }

    UprightDocument& doc_;
    double perMm_;
};

// Non-card paper is neutral grey at the recipe's level; a card draws from its own colour stream.
// Example: level 150, brightest channel 1 and factors 60 and 40 give (90, 150, 60) by integer
// division.
Colour PaperColour(const UprightRecipe& r)
{
    if (r.kind != DocKind::Card)
        return Grey(r.paperLevel);
    // A coloured card: one channel at the paper level, the others darker.
    FixtureRandom rng(SubSeed(r.seed, kColourStream));
    const int brightest = rng.Uniform(0, 2);
    Colour c;
    for (int k = 0; k < 3; ++k)
        c.c[k] = k == brightest ? r.paperLevel : r.paperLevel * rng.Uniform(35, 85) / 100;
    return c;
}

// Spacing for DrawText in millimetres; each text-bearing kind passes its own values from
// DrawUprightDocument.
struct TextStyle {
    double pitchMm;      // line to line
    double cellMm;       // glyph to glyph
    int paragraphLines;  // a blank line after this many at most; 0 none
};

constexpr double kStrokeMm = 0.35;
// A line of text needs kAscenderMm + kXHeightMm = 3.4 mm, the room DrawText checks before each
// line.
constexpr double kAscenderMm = 1.0, kXHeightMm = 2.4;

// Lines of glyph-like strokes (words of bars and crossbars) inside area,
// none meeting avoid.
void DrawText(Canvas& canvas, const RectMm& area, const TextStyle& style, const RectMm& avoid,
              FixtureRandom& rng)
{
    // Counts lines since the last blank one. The limit is drawn afresh, from 3 to paragraphLines,
    // on every line, so paragraph lengths vary. A line that exceeds the limit is left blank.
    int sinceBreak = 0;
    for (double top = area.top; top + kAscenderMm + kXHeightMm <= area.bottom;
         top += style.pitchMm) {
        if (style.paragraphLines > 0 && ++sinceBreak > rng.Uniform(3, style.paragraphLines)) {
            sinceBreak = 0;
            continue;
        }
        // Each line ends at a random 60 to 100 percent of the area's width, in whole percent.
        const double end = area.left + (area.right - area.left) * rng.Uniform(60, 100) / 100.0;
        double x = area.left;
        while (x + style.cellMm <= end) {
            // A word of 2 to 7 glyph cells. The inner loop also stops at the line's end, cutting
            // the last word short.
            const int glyphs = rng.Uniform(2, 7);
            for (int g = 0; g < glyphs && x + style.cellMm <= end; ++g, x += style.cellMm) {
                // The glyph's box spans 15 to 80 percent of its cell, so neighbouring glyphs keep
                // a gap. With a 2.2 mm cell it runs from 0.33 to 1.76 mm into the cell.
                const double l = x + 0.15 * style.cellMm, r = x + 0.8 * style.cellMm;
                const double y0 = top + kAscenderMm, y1 = y0 + kXHeightMm;
                const RectMm box{l, top, r, y1};
                // A glyph meeting avoid skips its three random draws, but its cell is still used
                // up. Words therefore flow around the mark, while later glyphs get different
                // random values than they would without it.
                if (box.Meets(avoid))
                    continue;
                const Colour ink = Grey(rng.Uniform(kTextInkLow, kTextInkHigh));
                // parts is a six-bit stroke mask, never zero. Bits 0 to 2 are the left, right and
                // middle stems; bits 3 to 5 are the top, middle and bottom bars. tall extends the
                // left stem up through the ascender.
                const int parts = rng.Uniform(1, 63);
                const bool tall = rng.Uniform(0, 4) == 0;
                const double mid = (l + r - kStrokeMm) / 2;
                if ((parts & 1) || tall)
                    canvas.Fill({l, tall ? top : y0, l + kStrokeMm, y1}, ink, true);
                if (parts & 2)
                    canvas.Fill({r - kStrokeMm, y0, r, y1}, ink, true);
                if (parts & 4)
                    canvas.Fill({mid, y0, mid + kStrokeMm, y1}, ink, true);
                if (parts & 8)
                    canvas.Fill({l, y0, r, y0 + kStrokeMm}, ink, true);
                if (parts & 16)
                    canvas.Fill({l, (y0 + y1) / 2, r, (y0 + y1) / 2 + kStrokeMm}, ink, true);
                // A mask of 1 alone adds the bottom bar to the lone left stem, giving an L.
                if ((parts & 32) || parts == 1)
                    canvas.Fill({l, y1 - kStrokeMm, r, y1}, ink, true);
            }
            x += style.cellMm;  // the space between words
        }
    }
}

// A smooth picture around the paper level (bilinear between the nodes of
// a coarse grid, in integers) that never goes below kPhotoLeastLevel, one
// channel carrying the level and the others tinted darker.
void DrawPhotoPicture(Canvas& canvas, const UprightRecipe& r)
{
    FixtureRandom rng(SubSeed(r.seed, kPictureStream));
    constexpr int kNodesX = 5, kNodesY = 4;
    // Nodes vary around the paper level by Noise of this amplitude, which is at most 30 and at
    // most the headroom above kPhotoLeastLevel. Level 140 gives 30, level 80 gives 20, and a level
    // of 60 or less gives 0.
    const int amplitude = std::max(0, std::min(30, r.paperLevel - kPhotoLeastLevel));
    // One more node than cells each way, so the right and lower neighbours read below always
    // exist.
    int node[kNodesY + 1][kNodesX + 1];
    for (auto& row : node)
        for (int& v : row)
            v = r.paperLevel + rng.Noise(amplitude);
    const int brightest = rng.Uniform(0, 2);
    int tint[3];
    for (int k = 0; k < 3; ++k)
        tint[k] = k == brightest ? 100 : rng.Uniform(60, 90);
    UprightDocument& doc = canvas.doc_;
    for (int y = 0; y < doc.height; ++y) {
        // Fixed point with 8 fraction bits. fy stays below kNodesY * 256, so j runs 0 to 3 and j +
        // 1 stays inside the array. With an even height, y = height / 2 gives fy 512, j 2 and wy
        // 0, which is the node row itself.
        const int fy = y * kNodesY * 256 / doc.height;
        const int j = fy >> 8, wy = fy & 255;
        for (int x = 0; x < doc.width; ++x) {
            const int fx = x * kNodesX * 256 / doc.width;
            const int i = fx >> 8, wx = fx & 255;
            const int top = node[j][i] * (256 - wx) + node[j][i + 1] * wx;
            const int bottom = node[j + 1][i] * (256 - wx) + node[j + 1][i + 1] * wx;
            // The two weight pairs multiply to 65536 in all, so the shift by 16 divides them out;
            // the products stay well inside int.
            const int level = (top * (256 - wy) + bottom * wy) >> 16;
            Colour c;
            for (int k = 0; k < 3; ++k)
                c.c[k] = level * tint[k] / 100;
            canvas.Set(x, y, c, false);
        }
    }
}

// Dark discs kept kDocInkMarginMm inside the border and away from avoid.
void DrawBlobs(Canvas& canvas, const UprightRecipe& r, const RectMm& avoid)
{
    FixtureRandom rng(SubSeed(r.seed, kBlobStream));
    // Draws 3 to 5 blobs with radius 3.0 to 6.0 mm, in tenth-millimetre steps. If a blob and its
    // margin do not fit the document, all remaining blobs stop, not just this one.
    const int blobs = rng.Uniform(3, 5);
    for (int b = 0; b < blobs; ++b) {
        const double radius = rng.Uniform(30, 60) / 10.0;
        const double reach = kDocInkMarginMm + radius;
        if (r.widthMm <= 2 * reach || r.heightMm <= 2 * reach)
            return;
        // Centres fall, in thousandths, across the span that keeps the disc kDocInkMarginMm clear
        // of every edge.
        const double cx = reach + (r.widthMm - 2 * reach) * rng.Uniform(0, 1000) / 1000.0;
        const double cy = reach + (r.heightMm - 2 * reach) * rng.Uniform(0, 1000) / 1000.0;
        // All four values are drawn before the avoid test, so each blob takes the same draws. The
        // blobs that remain therefore sit in the same places with or without a mark. The extra 3
        // mm keeps discs clear of the mark's surround.
        const Colour dark = Grey(rng.Uniform(15, 35));
        if (RectMm{cx - radius - 3, cy - radius - 3, cx + radius + 3, cy + radius + 3}.Meets(avoid))
            continue;
        // Scans the disc's bounding square and sets the pixels whose centres, found via Mm, lie
        // within the radius.
        for (int y = canvas.Px(cy - radius); y <= canvas.Px(cy + radius); ++y)
            for (int x = canvas.Px(cx - radius); x <= canvas.Px(cx + radius); ++x) {
                const double dx = canvas.Mm(x) - cx, dy = canvas.Mm(y) - cy;
                if (dx * dx + dy * dy <= radius * radius)
                    canvas.Set(x, y, dark, true);
            }
    }
}

}  // namespace

// Truncates millimetres to the pixel containing them and clamps to the edge pixel, so positions
// past the border read the border colour.
Colour UprightDocument::At(double xMm, double yMm) const
{
    const double perMm = dpi / 25.4;
    const int x = std::clamp(static_cast<int>(xMm * perMm), 0, width - 1);
    const int y = std::clamp(static_cast<int>(yMm * perMm), 0, height - 1);
    const uint8_t* p = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
    return Colour{{p[0], p[1], p[2]}};
}

// Each side is ceil(mm / 25.4 * dpi), at least 1: an 85.6 x 54 mm card at 300 dpi is 1012 x 638
// pixels. ink starts at 0, and the paper colour fills every pixel before any drawing.
UprightDocument DrawUprightDocument(const UprightRecipe& r, double dpi)
{
    UprightDocument doc;
    doc.dpi = dpi;
    doc.width = std::max(1, static_cast<int>(std::ceil(r.widthMm / 25.4 * dpi)));
    doc.height = std::max(1, static_cast<int>(std::ceil(r.heightMm / 25.4 * dpi)));
    const size_t pixels = static_cast<size_t>(doc.width) * doc.height;
    doc.rgb.resize(pixels * 3);
    doc.ink.assign(pixels, 0);
    Canvas canvas(doc);
    const Colour paper = PaperColour(r);
    for (size_t i = 0; i < pixels; ++i)
        for (int k = 0; k < 3; ++k)
            doc.rgb[i * 3 + k] = static_cast<uint8_t>(paper.c[k]);

    const double m = kDocInkMarginMm;
    const RectMm inside{m, m, r.widthMm - m, r.heightMm - m};
    const RectMm mark{kMarkInsetMm, kMarkInsetMm, kMarkInsetMm + kMarkSideMm,
                      kMarkInsetMm + kMarkSideMm};
    // Content keeps 1 mm clear of the mark on each side. Without a mark, avoid is the zero
    // rectangle at the origin, which no glyph or blob box inside the margin meets.
    const RectMm avoid =
        r.mark ? RectMm{mark.left - 1, mark.top - 1, mark.right + 1, mark.bottom + 1} : RectMm{};
    if (r.content) {
        FixtureRandom text(SubSeed(r.seed, kTextStream));
        switch (r.kind) {
        case DocKind::Card:
            // Card text fills the lower 55 percent within the margin. At 54 mm high that is 24.3
            // to 49 mm, room for lines at 24.3, 28.8, 33.3, 37.8 and 42.3 mm; the next, 46.8 +
            // 3.4, would pass 49.
            DrawText(canvas, {m, r.heightMm * 0.45, r.widthMm - m, r.heightMm - m}, {4.5, 2.2, 0},
                     avoid, text);
            break;
        case DocKind::Receipt:
            DrawText(canvas, inside, {4.0, 1.8, 0}, avoid, text);
            break;
        case DocKind::Photo:
            // The picture overwrites the paper fill everywhere; the blobs then go on top of it.
            DrawPhotoPicture(canvas, r);
            DrawBlobs(canvas, r, avoid);
            break;
        case DocKind::Sheet:
            // Only a sheet gets paragraph breaks, a blank line after at most 7 lines.
            DrawText(canvas, inside, {4.5, 2.2, 7}, avoid, text);
            break;
        }
    }
    if (r.window) {
        // The window is 30 by 20 percent of the document, shrunk on a small document to leave both
        // margins plus 10 mm. A card gets 25.68 x 10.8 mm. It is filled at the backing's level and
        // marked as ink.
        const double w = std::min(r.widthMm * 0.3, r.widthMm - 2 * m - 10);
        const double h = std::min(r.heightMm * 0.2, r.heightMm - 2 * m - 10);
        const double cx = r.widthMm / 2, cy = r.heightMm / 2;
        canvas.Fill({cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2}, Grey(r.windowLevel), true);
    }
    // Drawn last, so nothing covers the mark.
    if (r.mark)
        canvas.Fill(mark, Grey(kMarkLevel), true);
    return doc;
}

// A value outside the four kinds gives "?".
std::string KindName(DocKind kind)
{
    switch (kind) {
    case DocKind::Card:
        return "card";
    case DocKind::Receipt:
        return "receipt";
    case DocKind::Photo:
        return "photo";
    case DocKind::Sheet:
        return "sheet";
    }
    return "?";
}

}  // namespace qtxtest
