/*
 * Builds a synthetic scanner page with its ground truth. MakeScannerPage checks the spec, works
 * out the document's corners, and renders a scene: a backing, either one level or alternating line
 * pairs, under one layer that holds the document from FlatDocument. It then changes the rendered
 * image in a fixed order: paper specks, text blocks and stroke groups, binding shadow, uniform
 * noise, normal noise, dust, stuck column and bottom band. Each random step seeds its own
 * generator from SubSeed(spec.seed, stream), so its draws do not depend on which other steps run.
 * The rendered per-pixel classes decide where specks, shadow and dust may go, and the corners,
 * specks, ink boxes, band top and coverage are returned alongside the image.
 */
#include "ScannerPage.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "FixtureRandom.h"
#include "FixtureScene.h"

namespace qtxtest {
namespace {

// Streams of the page's seed.
enum : uint64_t {
    // These stream numbers fix what each seed draws; changing them changes every page made from a
    // given seed.
    kPaperStream = 1,
    kContentStream,
    kNoiseStream,
    kDustStream,
    kSpeckStream,
    kNormalNoiseStream
};

// Pattern levels below this are strokes.
constexpr int kPatternInkBelow = 128;
// Normal noise keeps its results inside these bounds, so 0 and 255 never come from it.
constexpr int kNoisyLow = 1;
constexpr int kNoisyHigh = 254;

void AddSensorNoise(RawImage& img, int amplitude, uint64_t seed)
{
    if (amplitude <= 0)
        return;
    FixtureRandom noise(seed);
    for (uint8_t& p : img.pixels)
        p = static_cast<uint8_t>(std::clamp(p + noise.Noise(amplitude), 0, 255));
}

void AddNormalNoise(RawImage& img, double sigma, uint64_t seed)
{
    if (sigma <= 0.0)
        return;
    FixtureRandom noise(seed);
    for (uint8_t& p : img.pixels)
        p = static_cast<uint8_t>(std::clamp(p + noise.NormalNoise(sigma), kNoisyLow, kNoisyHigh));
}

// True only when every pixel of the size × size square at (x, y) is classed as the document layer.
// The caller keeps the square inside the image.
bool InsideDocument(const RenderedScene& r, int x, int y, int size)
{
    const int layer = static_cast<int>(PixelClass::Layer);
    for (int dy = 0; dy < size; ++dy)
        for (int dx = 0; dx < size; ++dx)
            if (r.classes[static_cast<size_t>(y + dy) * r.image.width + x + dx] != layer)
                return false;
    return true;
}

std::vector<Box> AddPaperSpecks(RenderedScene& r, const ScannerPageSpec& spec, uint64_t seed)
{
    std::vector<Box> specks;
    RawImage& img = r.image;
    const int size = spec.speckSize;
    // No specks are asked for, or the image is smaller than one speck: the result is empty.
    if (spec.paperSpecks <= 0 || img.width < size || img.height < size)
        return specks;
    FixtureRandom rng(seed);
    const auto farFromOthers = [&](int x, int y) {
        for (const Box& b : specks) {
            const double dx = (x - b.left) / spec.xDpi;
            const double dy = (y - b.top) / spec.yDpi;
            if (std::sqrt(dx * dx + dy * dy) < spec.speckSpacingInch)
                return false;
        }
        return true;
    };
    // Rejection sampling: a rejected position still counts as a try. The cap is paperSpecks × 1000
    // tries, e.g. 6000 for 6 specks, after which std::invalid_argument is thrown.
    for (int tries = 0; static_cast<int>(specks.size()) < spec.paperSpecks; ++tries) {
        if (tries >= spec.paperSpecks * 1000)
            throw std::invalid_argument("specks do not fit: " + spec.Describe());
        const int x = rng.Uniform(0, img.width - size);
        const int y = rng.Uniform(0, img.height - size);
        if (!InsideDocument(r, x, y, size) || !farFromOthers(x, y))
            continue;
        for (int dy = 0; dy < size; ++dy) {
            uint8_t* p =
                img.pixels.data() + (static_cast<size_t>(y + dy) * img.width + x) * img.components;
            // Every component gets the same speck level, so specks are grey even on tinted paper.
            std::fill_n(p, static_cast<size_t>(size) * img.components,
                        static_cast<uint8_t>(spec.speckLevel));
        }
        // The box is left, top, right, bottom in pixels, with right and bottom exclusive.
        specks.push_back(Box{static_cast<double>(x), static_cast<double>(y),
                             static_cast<double>(x + size), static_cast<double>(y + size)});
    }
    return specks;
}

// Overwrites the last rows whole, every component. rows = 0 fills nothing; the caller has already
// checked that rows fits within the height.
void PaintBottomBand(RawImage& img, int rows, int level)
{
    const size_t row = static_cast<size_t>(img.width) * img.components;
    std::fill(img.pixels.end() - static_cast<std::ptrdiff_t>(row * rows), img.pixels.end(),
              static_cast<uint8_t>(level));
}

// Flat paper at the spec's level, the pattern's strokes at its ink level.
RawImage LevelledPaper(const ScannerPageSpec& spec)
{
    RawImage doc;
    // Sizes round up and are at least one pixel: 1.75 in at 200 dpi is 350.
    doc.width = std::max(1, static_cast<int>(std::ceil(spec.docWidthInch * spec.xDpi)));
    doc.height = std::max(1, static_cast<int>(std::ceil(spec.docHeightInch * spec.yDpi)));
    doc.components = spec.components;
    doc.pixels.assign(static_cast<size_t>(doc.width) * doc.height * spec.components,
                      static_cast<uint8_t>(spec.paperLevel));
    // Component i % 3 gets paperTint[i % 3] added to the paper level, clamped to 0..255.
    if (spec.components == 3)
        for (size_t i = 0; i < doc.pixels.size(); ++i)
            doc.pixels[i] =
                static_cast<uint8_t>(std::clamp(spec.paperLevel + spec.paperTint[i % 3], 0, 255));
    // The margin rounds up too: 0.25 in at 200 dpi is 50 px on each side.
    const int mx = static_cast<int>(std::ceil(spec.paperMarginInch * spec.xDpi));
    const int my = static_cast<int>(std::ceil(spec.paperMarginInch * spec.yDpi));
    const int cw = doc.width - 2 * mx;
    const int ch = doc.height - 2 * my;
    // Without content, or when the margins leave no room, the document is flat paper alone.
    if (!spec.content || cw < 1 || ch < 1)
        return doc;
    // A one-component pattern is used only as a mask: its pixels below 128 become inkLevel in
    // every component, and all other pixels stay paper.
    const RawImage pattern =
        DocumentPattern(cw, ch, 1, static_cast<unsigned>(SubSeed(spec.seed, kContentStream)));
    const size_t comps = static_cast<size_t>(spec.components);
    for (int y = 0; y < ch; ++y) {
        for (int x = 0; x < cw; ++x) {
            if (pattern.pixels[static_cast<size_t>(y) * cw + x] >= kPatternInkBelow)
                continue;
            uint8_t* p =
                doc.pixels.data() + (static_cast<size_t>(y + my) * doc.width + mx + x) * comps;
            std::fill_n(p, comps, static_cast<uint8_t>(spec.inkLevel));
        }
    }
    return doc;
}

bool IsLevel(int v)
{
    return v >= 0 && v <= 255;
}

// Darkens the document's pixels in the band by a raised cosine.
void AddBindingShadow(RenderedScene& r, const ScannerPageSpec& spec)
{
    if (spec.bindingShadowWidthInch <= 0.0)
        return;
    RawImage& img = r.image;
    // A negative paperLevel means random paper, and kPaperHigh is used as its reference.
    const double paper = spec.paperLevel >= 0 ? spec.paperLevel : kPaperHigh;
    // Depth is the fraction taken away at the centre, so paper there ends at bindingShadowLevel:
    // paper 225 and level 90 give depth 0.6, and 225 × 0.4 = 90.
    const double depth = 1.0 - spec.bindingShadowLevel / std::max(paper, 1.0);
    const double centre = spec.bindingShadowCentreInch * spec.xDpi;
    const double half = spec.bindingShadowWidthInch * spec.xDpi / 2.0;
    const int x0 = std::max(0, static_cast<int>(std::floor(centre - half)));
    // The column range is widened by a pixel on each side; columns whose centres fall outside the
    // half-width are skipped below.
    const int x1 = std::min(img.width, static_cast<int>(std::ceil(centre + half)) + 1);
    const size_t comps = static_cast<size_t>(img.components);
    const uint8_t layer = static_cast<uint8_t>(PixelClass::Layer);
    for (int x = x0; x < x1; ++x) {
        const double d = std::abs(x + 0.5 - centre) / half;
        if (d >= 1.0)
            continue;
        // keep falls from 1 at the band's edge (d = 1) to 1 − depth at its centre (d = 0) along a
        // raised cosine.
        const double keep = 1.0 - depth * 0.5 * (1.0 + std::cos(M_PI * d));
        for (int y = 0; y < img.height; ++y) {
            // Only pixels classed as the document layer are darkened, ink included and in
            // proportion; the backing is left alone.
            if (r.classes[static_cast<size_t>(y) * img.width + x] != layer)
                continue;
            uint8_t* p = img.pixels.data() + (static_cast<size_t>(y) * img.width + x) * comps;
            for (size_t k = 0; k < comps; ++k)
                p[k] = static_cast<uint8_t>(std::clamp(std::lround(p[k] * keep), 0L, 255L));
        }
    }
}

// Places 2 x 2 dust specks only where all four pixels are classed as background, giving up after
// specks × 100 tries, so fewer than asked may be placed without any error.
void AddDust(RenderedScene& r, int specks, int backgroundLevel, uint64_t seed)
{
    RawImage& img = r.image;
    if (specks <= 0 || img.width < 2 || img.height < 2)
        return;
    // Dust shows against the background: dark on light, light on dark.
    const uint8_t dust = backgroundLevel >= background_level::kLightFrom ? 30 : 220;
    FixtureRandom rng(seed);
    const auto bare = [&r, &img](int x, int y) {
        return r.classes[static_cast<size_t>(y) * img.width + x] ==
               static_cast<uint8_t>(PixelClass::Background);
    };
    for (int placed = 0, tries = 0; placed < specks && tries < specks * 100; ++tries) {
        // x stays at most width − 2, so x + 1 is still inside the image.
        const int x = rng.Uniform(0, img.width - 2);
        const int y = rng.Uniform(0, img.height - 2);
        if (!bare(x, y) || !bare(x + 1, y) || !bare(x, y + 1) || !bare(x + 1, y + 1))
            continue;
        for (int dy = 0; dy < 2; ++dy) {
            uint8_t* p =
                img.pixels.data() + (static_cast<size_t>(y + dy) * img.width + x) * img.components;
            std::fill_n(p, 2 * img.components, dust);
        }
        ++placed;
    }
}

// Sets the whole column to 128 in every component. A column outside the image, such as -1, has no
// effect.
void StickColumn(RawImage& img, int column)
{
    if (column < 0 || column >= img.width)
        return;
    for (int y = 0; y < img.height; ++y)
        std::fill_n(img.pixels.begin() +
                        static_cast<std::ptrdiff_t>((static_cast<size_t>(y) * img.width + column) *
                                                    img.components),
                    img.components, uint8_t{128});
}

}  // namespace

// Random paper: each pixel takes its own level from Uniform(kPaperLow, kPaperHigh) on the paper
// stream, equal across components. With content, the whole pattern is copied in, inset by the
// margin.
RawImage PaperDocument(double widthInch, double heightInch, double xDpi, double yDpi,
                       int components, bool content, double marginInch, uint64_t seed)
{
    RawImage doc;
    doc.width = std::max(1, static_cast<int>(std::ceil(widthInch * xDpi)));
    doc.height = std::max(1, static_cast<int>(std::ceil(heightInch * yDpi)));
    doc.components = components;
    doc.pixels.resize(static_cast<size_t>(doc.width) * doc.height * components);
    FixtureRandom paper(SubSeed(seed, kPaperStream));
    for (size_t i = 0; i < doc.pixels.size(); i += static_cast<size_t>(components)) {
        const uint8_t v = static_cast<uint8_t>(paper.Uniform(kPaperLow, kPaperHigh));
        std::fill_n(doc.pixels.begin() + static_cast<std::ptrdiff_t>(i), components, v);
    }
    if (!content)
        return doc;
    const int mx = static_cast<int>(std::ceil(marginInch * xDpi));
    const int my = static_cast<int>(std::ceil(marginInch * yDpi));
    const int cw = doc.width - 2 * mx;
    const int ch = doc.height - 2 * my;
    if (cw < 1 || ch < 1)
        return doc;
    const RawImage pattern =
        DocumentPattern(cw, ch, components, static_cast<unsigned>(SubSeed(seed, kContentStream)));
    const size_t comps = static_cast<size_t>(components);
    for (int y = 0; y < ch; ++y) {
        const uint8_t* src = pattern.pixels.data() + static_cast<size_t>(y) * cw * comps;
        uint8_t* dst = doc.pixels.data() + (static_cast<size_t>(y + my) * doc.width + mx) * comps;
        // Whole pattern rows are copied, every level included, unlike LevelledPaper, which takes
        // only the dark pixels.
        std::copy(src, src + cw * comps, dst);
    }
    return doc;
}

// Optional parts are appended only when they are set.
std::string ScannerPageSpec::Describe() const
{
    std::ostringstream s;
    s << "scanner page " << pageWidthInch << "x" << pageHeightInch << " in at " << xDpi << "x"
      << yDpi << " dpi, " << components << " comp, background "
      << (linePairs ? std::string("line pairs") : std::to_string(backgroundLevel)) << ", document "
      << docWidthInch << "x" << docHeightInch << " in centred at (" << docCentreXInch << ", "
      << docCentreYInch << ") turned " << angleDeg << " deg, content " << content << ", shadow "
      << shadowInch << " in at " << shadowLevel << ", noise " << sensorNoise << ", dust "
      << dustSpecks << ", stuck column " << stuckColumn;
    if (shadowAllRound)
        s << " all round";
    if (paperLevel >= 0)
        s << ", paper " << paperLevel << " ink " << inkLevel;
    if (noiseSigma > 0.0)
        s << ", noise sigma " << noiseSigma;
    if (paperSpecks > 0)
        s << ", " << paperSpecks << " specks of " << speckSize << " px at " << speckLevel
          << " spaced " << speckSpacingInch << " in";
    if (paperTint[0] != 0 || paperTint[1] != 0 || paperTint[2] != 0)
        s << ", tint " << paperTint[0] << "/" << paperTint[1] << "/" << paperTint[2];
    if (!text.empty() || !strokes.empty())
        s << ", " << text.size() << " text blocks, " << strokes.size() << " stroke groups";
    if (bindingShadowWidthInch > 0.0)
        s << ", binding shadow " << bindingShadowWidthInch << " in at " << bindingShadowCentreInch
          << " in to " << bindingShadowLevel;
    if (bottomBandRows > 0)
        s << ", bottom band " << bottomBandRows << " rows at " << bottomBandLevel;
    s << ", seed " << seed;
    return s.str();
}

ScannerPage MakeScannerPage(const ScannerPageSpec& spec)
{
    // paperLevel has only an upper bound, because a negative value selects random paper.
    if (spec.xDpi < 1.0 || spec.yDpi < 1.0 || (spec.components != 1 && spec.components != 3) ||
        spec.docWidthInch <= 0.0 || spec.docHeightInch <= 0.0 ||
        spec.paperMarginInch < kPaperMarginInch || spec.paperLevel > 255 ||
        !IsLevel(spec.inkLevel) || spec.noiseSigma < 0.0 || spec.speckSize < 1 ||
        !IsLevel(spec.speckLevel) || spec.bottomBandRows < 0 || !IsLevel(spec.bottomBandLevel) ||
        spec.bindingShadowWidthInch < 0.0 || !IsLevel(spec.bindingShadowLevel))
        throw std::invalid_argument("unusable spec: " + spec.Describe());

    ScannerPage page;
    page.spec = spec;
    page.angleDeg = spec.angleDeg;
    const Placement where{spec.docCentreXInch, spec.docCentreYInch, spec.docWidthInch,
                          spec.docHeightInch, spec.angleDeg};
    page.corners = PlacementCorners(where, spec.xDpi, spec.yDpi);
    double top = page.corners[0].y;
    for (const Point& p : page.corners)
        top = std::min(top, p.y);
    // The topmost corner, at any angle, must lie at least (kTopClearanceInch + shadowInch) × yDpi
    // pixels below row 0.
    if (spec.requireTopClearance && top < (kTopClearanceInch + spec.shadowInch) * spec.yDpi)
        throw std::invalid_argument("document within 0.3 inch of the top: " + spec.Describe());

    Scene scene = PlainScene(spec.pageWidthInch, spec.pageHeightInch, spec.xDpi, spec.yDpi,
                             spec.components, spec.backgroundLevel);
    if (spec.linePairs)
        scene.background = [](int x, int) {
            return Grey(x % 2 == 0 ? background_level::kLinePairsDark
                                   : background_level::kLinePairsLight);
        };

    SceneLayer layer;
    layer.where = where;
    layer.fill = RasterFill(FlatDocument(spec), spec.xDpi, spec.yDpi);
    layer.shadowInch = spec.shadowInch;
    layer.shadow = Grey(spec.shadowLevel);
    layer.shadowAllRound = spec.shadowAllRound;
    scene.layers.push_back(layer);

    RenderedScene r = RenderScene(scene, spec.wantCoverage ? 0 : -1);
    // Checked after rendering, because only then is the height in pixels known.
    if (spec.bottomBandRows > r.image.height)
        throw std::invalid_argument("band taller than the page: " + spec.Describe());
    // Specks go on before the shadow and the noise, so they are shadowed and noised like the paper
    // around them.
    page.specks = AddPaperSpecks(r, spec, SubSeed(spec.seed, kSpeckStream));
    for (const TextBlockSpec& text : spec.text)
        page.ink.push_back(DrawTextBlock(r.image, text));
    for (const StrokeGroupSpec& strokes : spec.strokes)
        page.ink.push_back(DrawStrokeGroup(r.image, strokes));
    AddBindingShadow(r, spec);
    AddSensorNoise(r.image, spec.sensorNoise, SubSeed(spec.seed, kNoiseStream));
    // Both noises may be on. The normal noise comes second, so it clamps the result of both to
    // 1..254.
    AddNormalNoise(r.image, spec.noiseSigma, SubSeed(spec.seed, kNormalNoiseStream));
    // With line pairs, dust is chosen against the light level.
    AddDust(r, spec.dustSpecks,
            spec.linePairs ? background_level::kLinePairsLight : spec.backgroundLevel,
            SubSeed(spec.seed, kDustStream));
    StickColumn(r.image, spec.stuckColumn);
    // The band is painted last, so neither noise, dust nor the stuck column reach it; bandTop is,
    // for example, 500 − 10 = 490.
    PaintBottomBand(r.image, spec.bottomBandRows, spec.bottomBandLevel);
    page.bandTop = r.image.height - spec.bottomBandRows;
    page.image = std::move(r.image);
    page.coverage = std::move(r.coverage);
    return page;
}

// Chooses levelled paper when paperLevel is 0 or more, and random paper otherwise.
RawImage FlatDocument(const ScannerPageSpec& spec)
{
    if (spec.paperLevel >= 0)
        return LevelledPaper(spec);
    return PaperDocument(spec.docWidthInch, spec.docHeightInch, spec.xDpi, spec.yDpi,
                         spec.components, spec.content, spec.paperMarginInch, spec.seed);
}

// The document fills the page minus the bands, unrotated: a 2 in page with a 0.25 in left band
// gives 1.75 in, centred at 0.25 + 0.875 = 1.125 in. Top clearance is switched off because the
// document may reach the top edge.
void PlaceDocumentInside(ScannerPageSpec& spec, const BackingBands& bands)
{
    spec.angleDeg = 0.0;
    spec.docWidthInch = spec.pageWidthInch - bands.left - bands.right;
    spec.docHeightInch = spec.pageHeightInch - bands.top - bands.bottom;
    spec.docCentreXInch = bands.left + spec.docWidthInch / 2.0;
    spec.docCentreYInch = bands.top + spec.docHeightInch / 2.0;
    spec.requireTopClearance = false;
}

}  // namespace qtxtest
