// The named multi-document layouts: A4 pages whose documents keep the
// spacing rules (the generator checks them).
#include "MultiDocPage.h"

namespace qtxtest {
namespace {

constexpr double kA4WidthMm = 210.0;

// A page spec with the same dpi both ways. Page size, noise and the other fields keep their
// MultiDocPageSpec defaults.
MultiDocPageSpec A4(double dpi, int components, int backingLevel, uint64_t seed)
{
    MultiDocPageSpec spec;
    spec.xDpi = spec.yDpi = dpi;
    spec.components = components;
    spec.backingLevel = backingLevel;
    spec.seed = seed;
    return spec;
}

// Leaving width and height at 0 makes DocSize use the kind's standard size.
DocSpec Doc(DocKind kind, double x, double y, double angleDeg, int level, double widthMm = 0.0,
            double heightMm = 0.0)
{
    DocSpec d;
    d.kind = kind;
    d.centreXMm = x;
    d.centreYMm = y;
    d.angleDeg = angleDeg;
    d.paperLevel = level;
    d.widthMm = widthMm;
    d.heightMm = heightMm;
    return d;
}

}  // namespace

// Variant 1 mirrors every document across x = 105 mm and negates its angle, so a card at 55 mm
// moves to 155 mm. The size of each pairwise angle difference is kept, so the angle spacing rule
// still holds. Any other variant leaves the layout as is.
MultiDocPageSpec MixedLayout(double dpi, int components, int backingLevel, int variant,
                             uint64_t seed)
{
    MultiDocPageSpec spec = A4(dpi, components, backingLevel, seed);
    spec.docs = {Doc(DocKind::Card, 55, 45, 3, 150), Doc(DocKind::Card, 155, 50, -6, 190),
                 Doc(DocKind::Receipt, 50, 188, 6, 238, kReceiptNarrowMm, 180),
                 Doc(DocKind::Photo, 152, 185, -3, 120, kPhotoShortMm, kPhotoLongMm)};
    if (variant == 1)
        for (DocSpec& d : spec.docs) {
            d.centreXMm = kA4WidthMm - d.centreXMm;
            d.angleDeg = -d.angleDeg;
        }
    return spec;
}

// The mixed layout with its first card cut in two, using the cut lengths DocSpec holds.
MultiDocPageSpec CutCardLayout(double dpi, int components, int backingLevel, uint64_t seed)
{
    MultiDocPageSpec spec = MixedLayout(dpi, components, backingLevel, 0, seed);
    spec.docs[0].cut = true;
    return spec;
}

// Moves the second card's centre to 190 mm, so its half-length of about 42.8 mm reaches well past
// 210 mm.
MultiDocPageSpec OffPageLayout(double dpi, int components, int backingLevel, uint64_t seed)
{
    MultiDocPageSpec spec = MixedLayout(dpi, components, backingLevel, 0, seed);
    spec.docs[1].centreXMm = 190;
    return spec;
}

MultiDocPageSpec CardsAndReceiptsLayout(double dpi, int components, int backingLevel, uint64_t seed)
{
    MultiDocPageSpec spec = A4(dpi, components, backingLevel, seed);
    spec.docs = {Doc(DocKind::Card, 55, 45, 3, 150), Doc(DocKind::Card, 155, 50, -6, 190),
                 Doc(DocKind::Receipt, 55, 165, 6, 238, kReceiptWideMm, 120),
                 Doc(DocKind::Receipt, 160, 190, -2, 246, kReceiptNarrowMm, 200)};
    return spec;
}

// Every document carries the mark and a different content turn.
MultiDocPageSpec OrientationLayout(double dpi, int components, int backingLevel, uint64_t seed)
{
    MultiDocPageSpec spec = A4(dpi, components, backingLevel, seed);
    spec.docs = {Doc(DocKind::Card, 55, 45, 3, 150), Doc(DocKind::Card, 155, 50, -6, 190),
                 Doc(DocKind::Sheet, 62, 200, 1, 225),
                 Doc(DocKind::Receipt, 160, 200, -3, 245, kReceiptNarrowMm, 150)};
    // One entry per document, in order, so this layout must keep at most four documents.
    const int turns[] = {0, 90, 180, 270};
    for (size_t i = 0; i < spec.docs.size(); ++i) {
        spec.docs[i].mark = true;
        spec.docs[i].contentTurn = turns[i];
    }
    return spec;
}

}  // namespace qtxtest
