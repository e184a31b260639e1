/*
 * Builds a synthetic scan holding several documents, together with its ground truth.
 * MakeMultiDocPage throws on an unusable spec, then draws each document upright with
 * DrawUprightDocument. It adds one scene layer per piece, two for a cut document, whose fill maps
 * a point of the layer's frame back through the cut and the content turn to the upright image.
 * RenderScene then gives the image and per-pixel classes, which become labels of document index
 * plus one. DocumentGrid and InkGrid rasterise that truth onto a grid of about 100 cells per inch,
 * and FrameIoU scores candidate frames against the truth corners.
 */
#include "MultiDocPage.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "FixtureRandom.h"
#include "PictureDegraders.h"

namespace qtxtest {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMmPerInch = 25.4;

// Streams of the page's seed; documents take kDocStream + their index.
enum : uint64_t { kNoiseStream = 1, kDocStream = 16 };

// The paper level used when a DocSpec gives 0 or less; 0 for a value outside the four kinds.
int KindLevel(DocKind kind)
{
    switch (kind) {
    case DocKind::Card:
        return 170;
    case DocKind::Receipt:
        return 238;
    case DocKind::Photo:
        return 140;
    case DocKind::Sheet:
        return 225;
    }
    return 0;
}

// The document's size as it lies, the kind's when the spec gives none.
void DocSize(const DocSpec& d, double& w, double& h)
{
    w = d.widthMm;
    h = d.heightMm;
    // Both sides must be given. If either is 0 or negative, both are replaced by the kind's size;
    // a receipt's is 80 x 150 mm.
    if (w > 0.0 && h > 0.0)
        return;
    switch (d.kind) {
    case DocKind::Card:
        w = kCardLongMm, h = kCardShortMm;
        break;
    case DocKind::Receipt:
        w = kReceiptWideMm, h = 150.0;
        break;
    case DocKind::Photo:
        w = kPhotoLongMm, h = kPhotoShortMm;
        break;
    case DocKind::Sheet:
        w = kSheetWidthMm, h = kSheetHeightMm;
        break;
    }
}

// The document's extent along its height: a cut document's pieces and gap.
double ExtentHeight(const DocSpec& d, double h)
{
    // The middle of the document, between the two pieces, is removed and a gap of cutGapMm put in
    // its place. A 54 mm card cut 20 and 24 with a 3 mm gap has an extent of 47 mm.
    return d.cut ? d.cutFirstMm + d.cutGapMm + d.cutSecondMm : h;
}

// True when w x h equals a x b in either orientation, to within 1e-9 mm.
bool SameSides(double w, double h, double a, double b)
{
    const auto eq = [](double x, double y) { return std::fabs(x - y) < 1e-9; };
    return (eq(w, a) && eq(h, b)) || (eq(w, b) && eq(h, a));
}

// Returns the first rule a document breaks, or an empty string when it keeps them all. The negated
// comparisons also reject NaN angles and sizes. Receipt widths are compared exactly, unlike
// SameSides, and receipts and sheets have no lowest level.
std::string DocProblem(const DocSpec& d)
{
    double w, h;
    DocSize(d, w, h);
    const int level = d.paperLevel > 0 ? d.paperLevel : KindLevel(d.kind);
    if (!(std::fabs(d.angleDeg) <= kLargestAngleDeg))
        return "angle beyond 10 degrees";
    if (d.contentTurn % 90 != 0 || d.contentTurn < 0 || d.contentTurn > 270)
        return "content turn not 0, 90, 180 or 270";
    if (level > 255 || !(w > 0.0 && h > 0.0))
        return "size or level out of range";
    switch (d.kind) {
    case DocKind::Card:
        if (!SameSides(w, h, kCardLongMm, kCardShortMm) || level < kCardLeastLevel)
            return "a card is 85.6 x 54 mm with a level of 100 or more";
        break;
    case DocKind::Photo:
        if (!SameSides(w, h, kPhotoLongMm, kPhotoShortMm) || level < kPhotoLeastLevel)
            return "a photo is 6 x 4 inch with a level of 60 or more";
        break;
    case DocKind::Receipt:
        if ((w != kReceiptNarrowMm && w != kReceiptWideMm) || h < kReceiptShortestMm ||
            h > kReceiptLongestMm)
            return "a receipt is 58 or 80 mm wide and 100 to 250 mm long";
        break;
    case DocKind::Sheet:
        break;
    }
    // Both pieces and the gap must be positive, and the two pieces must total less than the uncut
    // height, so some of the document is removed.
    if (d.cut && !(d.cutFirstMm > 0.0 && d.cutSecondMm > 0.0 && d.cutGapMm > 0.0 &&
                   d.cutFirstMm + d.cutSecondMm < h))
        return "cut pieces do not fit the document";
    return "";
}

// The kit's placement of a document (or of its extent when cut), inches.
Placement ExtentPlacement(const DocSpec& d)
{
    double w, h;
    DocSize(d, w, h);
    return Placement{d.centreXMm / kMmPerInch, d.centreYMm / kMmPerInch, w / kMmPerInch,
                     ExtentHeight(d, h) / kMmPerInch, -d.angleDeg};
}

// The axis-aligned bounds of a quad, in whatever units its points use.
Box BoundsOf(const Quad& q)
{
    Box b{q[0].x, q[0].y, q[0].x, q[0].y};
    for (const Point& p : q) {
        b.left = std::min(b.left, p.x);
        b.top = std::min(b.top, p.y);
        b.right = std::max(b.right, p.x);
        b.bottom = std::max(b.bottom, p.y);
    }
    return b;
}

// The pieces of a cut document: each the extent's width, lying along the
// extent's height.
std::vector<Placement> Pieces(const DocSpec& d)
{
    const Placement whole = ExtentPlacement(d);
    // An uncut document is a single piece, the whole extent.
    if (!d.cut)
        return {whole};
    const Point centre{whole.centreX, whole.centreY};
    const double extent = whole.height;
    const double first = d.cutFirstMm / kMmPerInch, second = d.cutSecondMm / kMmPerInch;
    const double gap = d.cutGapMm / kMmPerInch;
    // A piece's centre is placed in the unturned extent, measured down from its top, then turned
    // about the extent's centre. In the 47 mm example, piece 0 is centred 13.5 mm above that
    // centre and piece 1 is 11.5 mm below it, before turning.
    const auto piece = [&](double offsetFromTop, double height) {
        const Point c = TurnPoint({centre.x, centre.y - extent / 2 + offsetFromTop + height / 2},
                                  centre, whole.angleDeg);
        return Placement{c.x, c.y, whole.width, height, whole.angleDeg};
    };
    return {piece(0.0, first), piece(first + gap, second)};
}

// Page inches to a placement's own frame: inches from its top-left corner.
struct PlacedFrame {
    explicit PlacedFrame(const Placement& p)
        : cx(p.centreX), cy(p.centreY), w(p.width), h(p.height),
          c(std::cos(p.angleDeg * kPi / 180.0)), s(std::sin(p.angleDeg * kPi / 180.0))
    {}
    // Inverse of the turn that places it (TurnPoint by the angle).
    void ToFrame(double X, double Y, double& u, double& v) const
    {
        const double dx = X - cx, dy = Y - cy;
        u = dx * c - dy * s + w / 2;
        v = dx * s + dy * c + h / 2;
    }
    // The exact inverse of ToFrame; composing the two cancels through cos² + sin² = 1. InkGrid
    // uses it to go from a document's frame to the page.
    void ToPage(double u, double v, double& X, double& Y) const
    {
        const double dx = u - w / 2, dy = v - h / 2;
        X = cx + dx * c + dy * s;
        Y = cy - dx * s + dy * c;
    }
    // Half-open on each axis, so the far edges lie outside.
    bool Inside(double X, double Y) const
    {
        double u, v;
        ToFrame(X, Y, u, v);
        return u >= 0.0 && u < w && v >= 0.0 && v < h;
    }
    // Centre and size in inches, plus the cosine and sine of the angle.
    double cx, cy, w, h, c, s;
};

// Where a point of the document as it lies (millimetres) is on the upright
// content: the inverse of the clockwise content turn.
void LyingToUpright(double x, double y, int turn, double lyingW, double lyingH, double& ux,
                    double& uy)
{
    // Example: an 85.6 x 54 mm card turned 90 maps its lying top-left (0, 0) to upright (0, 85.6).
    // That is the bottom-left of the 54 x 85.6 mm upright drawing.
    switch (turn) {
    case 90:
        ux = y, uy = lyingW - x;
        break;
    case 180:
        ux = lyingW - x, uy = lyingH - y;
        break;
    case 270:
        ux = lyingH - y, uy = x;
        break;
    default:
        ux = x, uy = y;
        break;
    }
}

// The inverse of LyingToUpright for each turn. Any turn other than 90, 180 or 270 is treated as 0,
// as there.
void UprightToLying(double ux, double uy, int turn, double lyingW, double lyingH, double& x,
                    double& y)
{
    switch (turn) {
    case 90:
        x = lyingW - uy, y = ux;
        break;
    case 180:
        x = lyingW - ux, y = lyingH - uy;
        break;
    case 270:
        x = uy, y = lyingH - ux;
        break;
    default:
        x = ux, y = uy;
        break;
    }
}

// The document's row (millimetres as it lies, uncut) of a piece's row.
double PieceToDocument(const DocSpec& d, double docH, size_t piece, double vMm)
{
    // Piece 1 shows the bottom cutSecondMm of the document, so its row 0 is document row h -
    // cutSecondMm: row 30 in the 54 mm card cut 20 and 24.
    return piece == 0 ? vMm : vMm + (docH - d.cutSecondMm);
}

}  // namespace

// One line naming every page and document setting, appended to refusal messages.
std::string MultiDocPageSpec::Describe() const
{
    std::ostringstream s;
    s << "multi-document page " << widthMm << "x" << heightMm << " mm at " << xDpi << "x" << yDpi
      << " dpi, " << components << " comp, backing " << backingLevel << " noise " << noise
      << ", seed " << seed << ";";
    for (const DocSpec& d : docs)
        s << " " << KindName(d.kind) << " at (" << d.centreXMm << ", " << d.centreYMm << ") "
          << d.angleDeg << " deg level " << d.paperLevel << (d.cut ? " cut" : "")
          << (d.window ? " window" : "") << (d.mark ? " mark" : "") << " turn " << d.contentTurn
          << ";";
    return s.str();
}

// Returns the first spacing rule broken, or an empty string. The angle rule is tested once per
// pair (i < j), but reach is tested both ways, since only the second document's bounds are
// widened. The widening is kLeastGapMm converted to pixels per axis, applied as a negative inset.
// Any positive intersection over union between the first document's turned extent and that widened
// box is refused.
std::string SpacingProblem(const MultiDocPageSpec& spec)
{
    const double pxX = spec.xDpi / kMmPerInch, pxY = spec.yDpi / kMmPerInch;
    std::vector<Quad> quads;
    for (const DocSpec& d : spec.docs)
        quads.push_back(PlacementCorners(ExtentPlacement(d), spec.xDpi, spec.yDpi));
    for (size_t i = 0; i < spec.docs.size(); ++i) {
        for (size_t j = 0; j < spec.docs.size(); ++j) {
            if (i == j)
                continue;
            if (i < j &&
                std::fabs(spec.docs[i].angleDeg - spec.docs[j].angleDeg) < kLeastAngleApartDeg)
                return "documents " + std::to_string(i) + " and " + std::to_string(j) +
                       " lie at angles less than 2 degrees apart";
            const Box box = InsetBox(BoundsOf(quads[j]), -kLeastGapMm * pxX, -kLeastGapMm * pxY,
                                     -kLeastGapMm * pxX, -kLeastGapMm * pxY);
            if (IntersectionOverUnion(quads[i], BoxCorners(box)) > 0.0)
                return "document " + std::to_string(i) + " reaches into the widened box of " +
                       std::to_string(j);
        }
    }
    return "";
}

// Throws std::invalid_argument, with Describe appended, before drawing anything if the spec is
// refused.
MultiDocPage MakeMultiDocPage(const MultiDocPageSpec& spec)
{
    const auto refuse = [&spec](const std::string& why) {
        throw std::invalid_argument(why + ": " + spec.Describe());
    };
    // The cap of 100 documents keeps every label, document index plus one, within a byte.
    if (spec.xDpi < 1.0 || spec.yDpi < 1.0 || (spec.components != 1 && spec.components != 3) ||
        !(spec.widthMm > 0.0 && spec.heightMm > 0.0) || spec.docs.empty() || spec.docs.size() > 100)
        refuse("unusable page");
    // The backing must be black or light; values between the two ranges are refused.
    const bool black =
        spec.backingLevel >= kBlackBackingLow && spec.backingLevel <= kBlackBackingHigh;
    if (!black && (spec.backingLevel < kLightBackingLow || spec.backingLevel > 255))
        refuse("backing neither black (8 to 30) nor light (200 and above)");
    if (spec.lidShadow != PageEdge::None &&
        (spec.lidShadowLevel < kLidShadowLow || spec.lidShadowLevel > kLidShadowHigh))
        refuse("lid shadow not 30 to 40");
    for (const DocSpec& d : spec.docs)
        if (const std::string why = DocProblem(d); !why.empty())
            refuse(why);
    if (spec.checkSpacing)
        if (const std::string why = SpacingProblem(spec); !why.empty())
            refuse(why);

    MultiDocPage page;
    page.spec = spec;
    Scene scene = PlainScene(spec.widthMm / kMmPerInch, spec.heightMm / kMmPerInch, spec.xDpi,
                             spec.yDpi, spec.components, spec.backingLevel);
    if (spec.lidShadow != PageEdge::None) {
        // The band width in pixels uses the dpi across the shadowed edge: 8 mm at 300 dpi on a
        // left edge rounds 94.49 to 94 columns.
        const int band = static_cast<int>(std::lround(
            spec.lidShadowMm / kMmPerInch *
            (spec.lidShadow == PageEdge::Left || spec.lidShadow == PageEdge::Right ? spec.xDpi
                                                                                   : spec.yDpi)));
        const int w = scene.width, h = scene.height;
        const PageEdge edge = spec.lidShadow;
        const int backing = spec.backingLevel, shadow = spec.lidShadowLevel;
        // Captures by value, because the scene keeps this function after the block's locals are
        // gone.
        scene.background = [=](int x, int y) {
            const bool in = (edge == PageEdge::Top && y < band) ||
                            (edge == PageEdge::Bottom && y >= h - band) ||
                            (edge == PageEdge::Left && x < band) ||
                            (edge == PageEdge::Right && x >= w - band);
            return Grey(in ? shadow : backing);
        };
    }

    // Uprights are drawn at the finer of the two dpi, so they are at least as fine as the page
    // along both axes.
    const double drawDpi = std::max(spec.xDpi, spec.yDpi);
    // The document index of each scene layer, in layer order; a cut document adds two entries.
    std::vector<size_t> layerDoc;
    for (size_t i = 0; i < spec.docs.size(); ++i) {
        const DocSpec& d = spec.docs[i];
        double w, h;
        DocSize(d, w, h);
        // A quarter turn swaps the upright's sides: a card lying 85.6 x 54 mm is drawn 54 x 85.6
        // upright.
        const bool quarter = d.contentTurn == 90 || d.contentTurn == 270;
        UprightRecipe recipe;
        recipe.kind = d.kind;
        recipe.widthMm = quarter ? h : w;
        recipe.heightMm = quarter ? w : h;
        recipe.paperLevel = d.paperLevel > 0 ? d.paperLevel : KindLevel(d.kind);
        recipe.content = d.content;
        recipe.mark = d.mark;
        recipe.window = d.window;
        recipe.windowLevel = spec.backingLevel;
        // Each document's seed depends only on the page seed and its index, so it is unaffected by
        // documents listed after it.
        recipe.seed = SubSeed(spec.seed, kDocStream + i);
        // Shared between the truth and every layer's fill, each of which holds its own copy of the
        // pointer.
        auto upright =
            std::make_shared<const UprightDocument>(DrawUprightDocument(recipe, drawDpi));

        DocTruth truth;
        truth.kind = d.kind;
        truth.spec = d;
        truth.upright = upright;
        truth.placements = Pieces(d);
        const Placement extent = ExtentPlacement(d);
        truth.corners = PlacementCorners(extent, spec.xDpi, spec.yDpi);
        truth.angleDeg = d.angleDeg;
        // The extent's size in page pixels along its own axes; for a cut document the height
        // includes the gap.
        truth.uprightWidth = extent.width * spec.xDpi;
        truth.uprightHeight = extent.height * spec.yDpi;
        truth.bounds = BoundsOf(truth.corners);
        truth.contentTurn = d.contentTurn;
        truth.paperLevel = recipe.paperLevel;
        // The document is off the page if any corner lies outside 0..width or 0..height in pixels.
        for (const Point& p : truth.corners)
            truth.offPage =
                truth.offPage || p.x < 0.0 || p.y < 0.0 || p.x > scene.width || p.y > scene.height;
        if (d.cut)
            for (const Placement& p : truth.placements)
                truth.pieces.push_back(PlacementCorners(p, spec.xDpi, spec.yDpi));

        const bool grey = spec.components == 1;
        for (size_t k = 0; k < truth.placements.size(); ++k) {
            SceneLayer layer;
            layer.where = truth.placements[k];
            // Maps a point of the piece's frame, in inches, to lying millimetres and shifts piece
            // 1's rows into the uncut document. It then undoes the content turn and samples the
            // upright. Greyscale pages take the brightest channel, so a grey card shows its paper
            // level.
            layer.fill = [upright, d, w, h, k, grey](double u, double v) {
                const double x = u * kMmPerInch;
                const double y = d.cut ? PieceToDocument(d, h, k, v * kMmPerInch) : v * kMmPerInch;
                double ux, uy;
                LyingToUpright(x, y, d.contentTurn, w, h, ux, uy);
                const Colour c = upright->At(ux, uy);
                return grey ? Grey(std::max({c.c[0], c.c[1], c.c[2]})) : c;
            };
            scene.layers.push_back(layer);
            layerDoc.push_back(i);
        }
        page.docs.push_back(std::move(truth));
    }

    RenderedScene r = RenderScene(scene);
    // Noise uses its own stream of the page seed, apart from the documents' streams, which start
    // at 16.
    page.image = spec.noise > 0 ? AddNoise(r.image, spec.noise, SubSeed(spec.seed, kNoiseStream))
                                : std::move(r.image);
    // Classes from PixelClass::Layer upward are layer indices offset by it, and they become
    // document index plus one. Both pieces of a cut document therefore share a label; every other
    // class becomes 0.
    page.labels.assign(r.classes.size(), 0);
    const uint8_t firstLayer = static_cast<uint8_t>(PixelClass::Layer);
    for (size_t p = 0; p < r.classes.size(); ++p)
        if (r.classes[p] >= firstLayer)
            page.labels[p] = static_cast<uint8_t>(layerDoc[r.classes[p] - firstLayer] + 1);
    return page;
}

namespace {

// About 100 cells per inch: above 100 dpi a cell covers dpi / 100 page pixels each way, otherwise
// one. An A4 page 2480 pixels wide at 300 dpi gives ratio 3 and 827 columns.
SearchGrid EmptyGrid(const MultiDocPage& page)
{
    SearchGrid g;
    g.xRatio = page.spec.xDpi > 100.0 ? page.spec.xDpi / 100.0 : 1.0;
    g.yRatio = page.spec.yDpi > 100.0 ? page.spec.yDpi / 100.0 : 1.0;
    g.width = static_cast<int>(std::ceil(page.image.width / g.xRatio));
    g.height = static_cast<int>(std::ceil(page.image.height / g.yRatio));
    g.cells.assign(static_cast<size_t>(g.width) * g.height, 0);
    return g;
}

}  // namespace

// Sets a cell to i + 1 when its centre, in page inches, lies inside any piece of document i. Later
// documents overwrite earlier ones where they overlap, and a cut document's gap stays unmarked.
SearchGrid DocumentGrid(const MultiDocPage& page)
{
    SearchGrid g = EmptyGrid(page);
    for (size_t i = 0; i < page.docs.size(); ++i) {
        std::vector<PlacedFrame> frames;
        for (const Placement& p : page.docs[i].placements)
            frames.emplace_back(p);
        for (int v = 0; v < g.height; ++v) {
            const double Y = (v + 0.5) * g.yRatio / page.spec.yDpi;
            for (int u = 0; u < g.width; ++u) {
                const double X = (u + 0.5) * g.xRatio / page.spec.xDpi;
                for (const PlacedFrame& f : frames)
                    if (f.Inside(X, Y))
                        g.cells[static_cast<size_t>(v) * g.width + u] = static_cast<uint8_t>(i + 1);
            }
        }
    }
    return g;
}

// Sets to 1 every cell within reach of an ink pixel of any document, mapping each ink pixel's
// centre forward from the upright image to the page.
SearchGrid InkGrid(const MultiDocPage& page)
{
    SearchGrid g = EmptyGrid(page);
    for (const DocTruth& doc : page.docs) {
        const UprightDocument& up = *doc.upright;
        const DocSpec& d = doc.spec;
        double w, h;
        DocSize(d, w, h);
        std::vector<PlacedFrame> frames;
        for (const Placement& p : doc.placements)
            frames.emplace_back(p);
        // An upright pixel reaches this far (page pixels) from its centre.
        const double reach = 0.75 * std::max(page.spec.xDpi, page.spec.yDpi) / up.dpi;
        // For pages made by MakeMultiDocPage, up.dpi is the page's larger dpi, so reach is 0.75
        // page pixels.
        const double mmPerPixel = kMmPerInch / up.dpi;
        for (int j = 0; j < up.height; ++j) {
            for (int i = 0; i < up.width; ++i) {
                if (!up.ink[static_cast<size_t>(j) * up.width + i])
                    continue;
                double x, y;
                UprightToLying((i + 0.5) * mmPerPixel, (j + 0.5) * mmPerPixel, d.contentTurn, w, h,
                               x, y);
                // The piece it lies on, and its row there.
                size_t piece = 0;
                // Ink in the removed middle is dropped, and ink below it moves to piece 1's rows,
                // the inverse of PieceToDocument. In the 54 mm card cut 20 and 24, lying row 35
                // becomes piece 1 row 5, and row 25 is dropped.
                if (d.cut) {
                    if (y >= d.cutFirstMm && y < h - d.cutSecondMm)
                        continue;
                    piece = y < d.cutFirstMm ? 0 : 1;
                    y = piece == 0 ? y : y - (h - d.cutSecondMm);
                }
                double X, Y;
                // Millimetres become inches in the piece's frame, then page inches, then page
                // pixels.
                frames[piece].ToPage(x / kMmPerInch, y / kMmPerInch, X, Y);
                const double px = X * page.spec.xDpi, py = Y * page.spec.yDpi;
                // Covers the cells touched by a square of half-side reach around the pixel,
                // clamped to the grid. At px 100.2 with ratio 3 that is column 33 alone.
                const int u0 = std::max(0, static_cast<int>(std::floor((px - reach) / g.xRatio)));
                const int u1 =
                    std::min(g.width - 1, static_cast<int>(std::floor((px + reach) / g.xRatio)));
                const int v0 = std::max(0, static_cast<int>(std::floor((py - reach) / g.yRatio)));
                const int v1 =
                    std::min(g.height - 1, static_cast<int>(std::floor((py + reach) / g.yRatio)));
                for (int v = v0; v <= v1; ++v)
                    for (int u = u0; u <= u1; ++u)
                        g.cells[static_cast<size_t>(v) * g.width + u] = 1;
            }
        }
    }
    return g;
}

// Returns, as a page quad, a box given in a frame turned by thetaRad radians. The angle reaches
// BoxInTurnedFrame negated and in degrees.
Quad FrameOnPage(const Box& frame, double thetaRad)
{
    return BoxInTurnedFrame(frame, -thetaRad * 180.0 / kPi);
}

// Turns the truth corners by the document's angle and returns their bounds in that turned frame.
Box TruthFrame(const DocTruth& doc)
{
    const double a = doc.angleDeg * kPi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    Quad q = doc.corners;
    for (Point& p : q)
        p = Point{p.x * c + p.y * s, -p.x * s + p.y * c};
    return BoundsOf(q);
}

// Scores a candidate frame against the truth corners by intersection over union, which is 0 when
// they do not overlap.
double FrameIoU(const Box& frame, double thetaRad, const DocTruth& doc)
{
    return IntersectionOverUnion(FrameOnPage(frame, thetaRad), doc.corners);
}

}  // namespace qtxtest
