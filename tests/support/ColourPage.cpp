/*
 * Builds synthetic colour pages with a truth mask for each drawn element. A Canvas stores, for
 * each pixel, the index of the last element painted there, so later paints cover earlier ones and
 * each pixel ends in at most one mask. Finish turns that ownership into an RGB image plus the
 * masks. The three page builders paint elements in a fixed order with a seeded generator, so a
 * seed reproduces its page. Any JPEG round trip happens after Finish, so the masks describe the
 * drawn page, not the compressed one.
 */
#include "ColourPage.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "FixtureRandom.h"
#include "PictureDegraders.h"

namespace qtxtest {
namespace {

constexpr Rgb kInk{20, 20, 20};
constexpr Rgb kStampGrey{128, 128, 128};
// kBoxColours and kPastels are paired by index: a box outlined in kBoxColours[k] is filled with
// kPastels[k].
constexpr Rgb kBoxColours[3] = {{220, 30, 30}, {30, 150, 40}, {30, 60, 200}};
constexpr Rgb kPastels[3] = {{255, 215, 215}, {215, 245, 215}, {215, 230, 255}};
constexpr double kMarginInch = 0.25;

// A page being painted: who shows at each pixel.
class Canvas {
public:
    // owner_ holds one element index per pixel; -1 means paper.
    Canvas(int width, int height, Rgb paper)
        : width_(width), height_(height), paper_(paper),
          owner_(static_cast<size_t>(width) * height, -1)
    {}

    // The returned index is what Paint, Rect and Outline take. The element's mask stays empty
    // until Finish.
    int Add(ElementKind kind, Rgb colour)
    {
        elements_.push_back(ColourElement{kind, colour, {}});
        return static_cast<int>(elements_.size()) - 1;
    }

    // Points off the page are dropped, so shapes may overhang the edges. A later paint replaces
    // the owner.
    void Paint(int element, int x, int y)
    {
        if (x >= 0 && y >= 0 && x < width_ && y < height_)
            owner_[static_cast<size_t>(y) * width_ + x] = element;
    }

    // Half-open: covers [x0, x1) × [y0, y1) and draws nothing when x1 <= x0 or y1 <= y0.
    void Rect(int element, int x0, int y0, int x1, int y1)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Paint(element, x, y);
    }

    // Four strips inside the rectangle, each thick pixels wide; corners are painted twice, which
    // changes nothing.
    void Outline(int element, int x0, int y0, int x1, int y1, int thick)
    {
        Rect(element, x0, y0, x1, y0 + thick);
        Rect(element, x0, y1 - thick, x1, y1);
        Rect(element, x0, y0, x0 + thick, y1);
        Rect(element, x1 - thick, y0, x1, y1);
    }

    // Glyph-like strokes: words of vertical bars with a cross stroke.
    void TextLine(int element, int x0, int x1, int y0, int height, FixtureRandom& rng,
                  int stroke = 2)
    {
        // Letters are drawn while a full letter height still fits before x1, and each word is
        // followed by a space of one height. With height 12 and stroke 2 a letter is w = 8 wide
        // and advances 10. Every call draws from rng, so drawing order fixes the page.
        for (int x = x0; x + height < x1;) {
            const int letters = rng.Uniform(2, 6);
            for (int l = 0; l < letters && x + height < x1; ++l) {
                const int w = std::max(stroke + 1, height * 2 / 3);
                Rect(element, x, y0, x + stroke, y0 + height);
                // A random draw decides whether the letter gets a right-hand bar, which starts a
                // third of the way down.
                if (rng.Uniform(0, 1) != 0)
                    Rect(element, x + w - stroke, y0 + height / 3, x + w, y0 + height);
                Rect(element, x, y0 + height / 2, x + w, y0 + height / 2 + stroke);
                x += w + stroke;
            }
            x += height;
        }
    }

    ColourPage Finish() const
    {
        ColourPage page;
        page.paper = paper_;
        page.image = RawImage{width_, height_, 3, {}};
        page.image.pixels.resize(owner_.size() * 3);
        page.elements = elements_;
        // Each element gets a full-page mask, set to 1 only where it owns the pixel.
        for (ColourElement& e : page.elements)
            e.mask.assign(owner_.size(), 0);
        for (size_t i = 0; i < owner_.size(); ++i) {
            // Unowned pixels take the paper colour.
            const Rgb c = owner_[i] < 0 ? paper_ : elements_[static_cast<size_t>(owner_[i])].colour;
            page.image.pixels[3 * i] = c.r;
            page.image.pixels[3 * i + 1] = c.g;
            page.image.pixels[3 * i + 2] = c.b;
            if (owner_[i] >= 0)
                page.elements[static_cast<size_t>(owner_[i])].mask[i] = 1;
        }
        return page;
    }

private:
    int width_, height_;
    Rgb paper_;
    std::vector<int> owner_;
    std::vector<ColourElement> elements_;
};

int Px(double inch, double dpi)
{
    // Rounds to the nearest pixel for non-negative inches: 0.25 inch at 150 dpi is 37.5 + 0.5,
    // giving 38.
    return static_cast<int>(inch * dpi + 0.5);
}

Rgb Overprinted(Rgb ink, Rgb under)
{
    // Multiplies channels and divides by 255 with rounding: ink 20 over a 215 tint gives (4300 +
    // 127) / 255 = 17.
    const auto times = [](uint8_t a, uint8_t b) {
        return static_cast<uint8_t>((a * b + 127) / 255);
    };
    return {times(ink.r, under.r), times(ink.g, under.g), times(ink.b, under.b)};
}

void RoundTripIfAsked(ColourPage& page, bool ask)
{
    // The image is replaced but the masks are kept, so they still mark the pre-compression
    // elements.
    if (ask)
        page.image = JpegRoundTrip(page.image, ColourPageJpegOptions());
}

}  // namespace

const std::array<Rgb, 5>& FixedPalette(DropHue hue)
{
    static const std::array<Rgb, 5> red = {
        {{255, 29, 19}, {226, 158, 143}, {162, 44, 31}, {192, 59, 40}, {120, 20, 15}}};
    static const std::array<Rgb, 5> green = {
        {{10, 80, 10}, {47, 120, 30}, {30, 160, 40}, {30, 100, 35}, {190, 200, 25}}};
    static const std::array<Rgb, 5> blue = {
        {{100, 170, 180}, {10, 41, 110}, {34, 106, 168}, {8, 30, 80}, {19, 70, 140}}};
    // Any hue other than Red or Green gets the blue palette; each palette holds five shades.
    return hue == DropHue::Red ? red : (hue == DropHue::Green ? green : blue);
}

JpegEncodeOptions ColourPageJpegOptions()
{
    JpegEncodeOptions o;
    o.quality = 85;
    o.fast_integer_dct = true;
    o.h_samp[0] = 2;  // 2x1: chroma halved across, full down
    o.v_samp[0] = 1;
    return o;
}

std::string ColourFormSpec::Describe() const
{
    std::ostringstream s;
    s << "colour form " << widthInch << "x" << heightInch << " in at " << dpi << " dpi on "
      << (cream ? "cream" : "white") << (jpegRoundTrip ? ", JPEG round trip" : "") << ", seed "
      << seed;
    if (oneColour)
        s << ", printed in "
          << (printedHue == DropHue::Red     ? "red"
              : printedHue == DropHue::Green ? "green"
                                             : "blue");
    return s.str();
}

std::string GreyDocumentSpec::Describe() const
{
    std::ostringstream s;
    s << "grey document " << widthInch << "x" << heightInch << " in at " << dpi << " dpi on "
      << (cream ? "cream" : "white") << ", chroma noise " << chromaNoise << ", specks "
      << colourSpecks << (jpegRoundTrip ? ", JPEG round trip" : "") << ", seed " << seed;
    return s.str();
}

ColourPage MakeColourForm(const ColourFormSpec& spec)
{
    // The smallest sizes accepted still fit the layout: text and stamp near the top, boxes at 0.85
    // to 1.35 inch, and up to 15 form lines from 1.5 inch in 0.1 inch steps, ending by 3.0 inch.
    if (spec.widthInch < 3.0 || spec.heightInch < 3.2 || spec.dpi < 50.0)
        throw std::invalid_argument("too small for the form layout: " + spec.Describe());
    const double d = spec.dpi;
    const int w = Px(spec.widthInch, d), h = Px(spec.heightInch, d);
    const int left = Px(kMarginInch, d), right = w - left;
    Canvas canvas(w, h, spec.cream ? paper_colour::kCream : paper_colour::kWhite);
    FixtureRandom rng(spec.seed);

    // Three lines of black text, a grey stamp ring at the right.
    const int text = canvas.Add(ElementKind::Text, kInk);
    for (int line = 0; line < 3; ++line)
        canvas.TextLine(text, left, right - Px(0.9, d), Px(0.25 + 0.15 * line, d), Px(0.09, d),
                        rng);
    const int stamp = canvas.Add(ElementKind::Stamp, kStampGrey);
    const int cx = right - Px(0.4, d), cy = Px(0.45, d), r = Px(0.3, d), t = Px(0.04, d);
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x) {
            const int q = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            // Keeps pixels whose squared distance lies between (r - t)² and r². At 150 dpi, r = 45
            // and t = 6 give a ring from 39 to 45 pixels out.
            if (q <= r * r && q >= (r - t) * (r - t))
                canvas.Paint(stamp, x, y);
        }

    // A row of three boxes in red, green and blue, each with a pastel fill.
    const int boxTop = Px(0.85, d), boxBottom = Px(1.35, d);
    // Each box is a third of the inner width, minus a 0.1 inch gap. The fill is painted before the
    // outline, so border pixels belong to the box.
    const int boxWidth = (right - left) / 3;
    for (int k = 0; k < 3; ++k) {
        const int x0 = left + k * boxWidth, x1 = x0 + boxWidth - Px(0.1, d);
        // In one-colour forms all three boxes take the printed hue's colours.
        const int c = spec.oneColour ? static_cast<int>(spec.printedHue) : k;
        const int fill = canvas.Add(ElementKind::Fill, kPastels[c]);
        canvas.Rect(fill, x0, boxTop, x1, boxBottom);
        const int box = canvas.Add(ElementKind::Box, kBoxColours[c]);
        canvas.Outline(box, x0, boxTop, x1, boxBottom, 3);
    }

    // One form line per fixed palette shade.
    int y = Px(1.5, d);
    // Each shade gets its own 3-pixel line element; lines for hues skipped in one-colour forms
    // take no space.
    for (DropHue hue : {DropHue::Red, DropHue::Green, DropHue::Blue}) {
        if (spec.oneColour && hue != spec.printedHue)
            continue;
        for (const Rgb& shade : FixedPalette(hue)) {
            const int line = canvas.Add(ElementKind::FormLine, shade);
            canvas.Rect(line, left, y, right, y + 3);
            y += Px(0.1, d);
        }
    }

    ColourPage page = canvas.Finish();
    page.description = spec.Describe();
    RoundTripIfAsked(page, spec.jpegRoundTrip);
    return page;
}

std::string EntryFormSpec::Describe() const
{
    std::ostringstream s;
    s << "entry form " << widthInch << "x" << heightInch << " in at " << dpi << " dpi, ruled in "
      << (hue == DropHue::Red ? "red" : (hue == DropHue::Green ? "green" : "blue"))
      << (jpegRoundTrip ? ", JPEG round trip" : "") << ", seed " << seed;
    return s.str();
}

ColourPage MakeEntryForm(const EntryFormSpec& spec)
{
    const double d = spec.dpi;
    const int w = Px(spec.widthInch, d), h = Px(spec.heightInch, d);
    const int left = Px(kMarginInch, d), top = Px(kMarginInch, d);
    const int cellWidth = Px(1.0, d), cellHeight = Px(0.3, d);
    // Cells are 1 × 0.3 inch. An 8.5 × 11 inch page at 150 dpi gives (1275 - 76) / 150 = 7 columns
    // and (1650 - 76) / 45 = 34 rows.
    const int columns = std::max(1, (w - 2 * left) / cellWidth);
    const int rows = (h - 2 * top) / cellHeight;
    // Fewer than two rows would leave no tinted row, so such pages are rejected.
    if (rows < 2)
        throw std::invalid_argument("too small for two rows of cells: " + spec.Describe());
    const int hue = static_cast<int>(spec.hue);
    Canvas canvas(w, h, paper_colour::kWhite);
    FixtureRandom rng(spec.seed);

    // Ink written over a tint lets the tint through, as printed ink does.
    const Rgb tinted = Overprinted(spec.ink, kPastels[hue]);
    const int onPaper = canvas.Add(ElementKind::Text, spec.ink);
    const int onTint = canvas.Add(ElementKind::Text, tinted);
    const int tint = canvas.Add(ElementKind::Fill, kPastels[hue]);
    const int ruling = canvas.Add(ElementKind::FormLine, kBoxColours[hue]);
    // Rules and pen strokes are at least 2 pixels thick, even at low dpi.
    const int thick = std::max(2, Px(0.01, d));
    const int textHeight = Px(0.12, d);
    const int pen = std::max(2, Px(0.02, d));  // a 0.5 mm pen
    for (int row = 0; row < rows; ++row) {
        const int y0 = top + row * cellHeight;
        // Odd rows are tinted, and the tint is painted before the writing, so the writing keeps
        // its own pixels.
        const bool tintedRow = row % 2 == 1;
        if (tintedRow)
            canvas.Rect(tint, left, y0, left + columns * cellWidth, y0 + cellHeight);
        for (int column = 0; column < columns; ++column) {
            const int x0 = left + column * cellWidth;
            canvas.TextLine(tintedRow ? onTint : onPaper, x0 + Px(0.08, d),
                            x0 + cellWidth - Px(0.08, d), y0 + (cellHeight - textHeight) / 2,
                            textHeight, rng, pen);
        }
    }
    // Rules are painted last, so they own grid pixels over tint and writing. Each is centred on
    // its grid line, with rows + 1 horizontal and columns + 1 vertical rules.
    for (int row = 0; row <= rows; ++row)
        canvas.Rect(ruling, left, top + row * cellHeight - thick / 2, left + columns * cellWidth,
                    top + row * cellHeight - thick / 2 + thick);
    for (int column = 0; column <= columns; ++column)
        canvas.Rect(ruling, left + column * cellWidth - thick / 2, top,
                    left + column * cellWidth - thick / 2 + thick, top + rows * cellHeight);

    ColourPage page = canvas.Finish();
    page.description = spec.Describe();
    RoundTripIfAsked(page, spec.jpegRoundTrip);
    return page;
}

ColourPage MakeGreyDocument(const GreyDocumentSpec& spec)
{
    const int w = Px(spec.widthInch, spec.dpi), h = Px(spec.heightInch, spec.dpi);
    const Rgb paper = spec.cream ? paper_colour::kCream : paper_colour::kWhite;
    // The document's greys come as one channel and are tinted to the paper below.
    const RawImage grey = DocumentPattern(w, h, 1, static_cast<unsigned>(spec.seed));
    ColourPage page;
    page.paper = paper;
    page.description = spec.Describe();
    page.image = RawImage{w, h, 3, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
    ColourElement text{ElementKind::Text, kInk, std::vector<uint8_t>(grey.pixels.size(), 0)};
    // Noise and specks each draw from their own stream derived from the seed, so changing
    // colourSpecks leaves the noise unchanged.
    FixtureRandom noise(SubSeed(spec.seed, 1));
    const uint8_t paperRgb[3] = {paper.r, paper.g, paper.b};
    for (size_t i = 0; i < grey.pixels.size(); ++i) {
        // The paper's tint scaled by the document's grey level.
        const int g = grey.pixels[i];
        // Each channel is the paper channel scaled by grey: g = 255 on a 240 channel gives 240.
        // Independent noise per channel is then added and clamped to 0 to 255.
        for (int c = 0; c < 3; ++c)
            page.image.pixels[3 * i + c] = static_cast<uint8_t>(
                std::clamp((g * paperRgb[c] + 127) / 255 + noise.Noise(spec.chromaNoise), 0, 255));
        // Pixels darker than 128 count as text.
        text.mask[i] = g < 128 ? 1 : 0;
    }
    page.elements.push_back(text);

    FixtureRandom specks(SubSeed(spec.seed, 2));
    // Each speck is a 2 × 2 square whose top-left lies in [0, w - 2] × [0, h - 2]. Colours cycle
    // through kBoxColours, and pages 2 pixels or smaller get none.
    for (int n = 0; n < spec.colourSpecks && w > 2 && h > 2; ++n) {
        ColourElement e{ElementKind::Speck, kBoxColours[n % 3],
                        std::vector<uint8_t>(grey.pixels.size(), 0)};
        const int x = specks.Uniform(0, w - 2), y = specks.Uniform(0, h - 2);
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
                const size_t i = static_cast<size_t>(y + dy) * w + x + dx;
                page.image.pixels[3 * i] = e.colour.r;
                page.image.pixels[3 * i + 1] = e.colour.g;
                page.image.pixels[3 * i + 2] = e.colour.b;
                e.mask[i] = 1;
                // The speck takes the pixel from the text mask and from any earlier speck, so each
                // pixel stays in one mask.
                for (ColourElement& other : page.elements)
                    other.mask[i] = 0;
            }
        page.elements.push_back(std::move(e));
    }
    // The round trip comes last, after every mask is final.
    RoundTripIfAsked(page, spec.jpegRoundTrip);
    return page;
}

}  // namespace qtxtest
