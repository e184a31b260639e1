// The multi-document pages: the spacing rules and the generator's
// refusals, the truth against what was drawn (corners, angle sign, paper
// levels, the orientation mark), the 100-dpi grids and the frame helpers.
#include "MultiDocPage.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace qtxtest;

namespace {


uint8_t GreyAt(const RawImage& img, int x, int y)
{
    const uint8_t* p =
        img.pixels.data() + (static_cast<size_t>(y) * img.width + x) * img.components;
    return img.components == 1 ? p[0] : std::max({p[0], p[1], p[2]});
}

// A page drawn without noise, so levels can be read back exactly.
MultiDocPage Quiet(MultiDocPageSpec spec)
{
    spec.noise = 0;
    return MakeMultiDocPage(spec);
}

// Extremes of document i's labelled pixel centres in the page axes and in
// the document's own frame.
struct Extremes {
    Box page{1e9, 1e9, -1e9, -1e9};
    Box frame{1e9, 1e9, -1e9, -1e9};
};

Extremes LabelExtremes(const MultiDocPage& page, size_t i)
{
    const double a = page.docs[i].angleDeg * M_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    Extremes e;
    const auto widen = [](Box& b, double x, double y) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
    };
    for (int y = 0; y < page.image.height; ++y)
        for (int x = 0; x < page.image.width; ++x)
            if (page.labels[static_cast<size_t>(y) * page.image.width + x] == i + 1) {
                const double px = x + 0.5, py = y + 0.5;
                widen(e.page, px, py);
                widen(e.frame, px * c + py * s, -px * s + py * c);
            }
    return e;
}

void ExpectWithinOnePixel(const Box& got, const Box& truth, const std::string& what)
{
    EXPECT_NEAR(got.left, truth.left, 1.0) << what;
    EXPECT_NEAR(got.top, truth.top, 1.0) << what;
    EXPECT_NEAR(got.right, truth.right, 1.0) << what;
    EXPECT_NEAR(got.bottom, truth.bottom, 1.0) << what;
}

// Where the mixed layout's second card (at -6 degrees) lies when its box is
// gapMm right of the first card's (at 3 degrees, centred at 55 mm): half a
// turned rectangle's box is (w cos a + h sin a) / 2 wide.
double CardBX(double gapMm)
{
    const auto half = [](double deg) {
        const double a = deg * M_PI / 180.0;
        return (85.6 * std::cos(a) + 54.0 * std::sin(a)) / 2;
    };
    return 55.0 + half(3) + gapMm + half(6);
}

}  // namespace

TEST(MultiDocPage, NamedLayoutsKeepTheSpacingRules)
{
    const std::vector<std::pair<std::string, MultiDocPageSpec>> layouts = {
        {"mixed", MixedLayout()},
        {"mixed mirrored", MixedLayout(300, 1, 15, 1)},
        {"cut card", CutCardLayout()},
        {"off page", OffPageLayout()},
        {"cards and receipts", CardsAndReceiptsLayout()},
        {"orientation", OrientationLayout()}};
    for (const auto& [name, spec] : layouts) {
        EXPECT_EQ(SpacingProblem(spec), "") << name;
        for (size_t i = 0; i < spec.docs.size(); ++i)
            for (size_t j = i + 1; j < spec.docs.size(); ++j)
                EXPECT_NE(spec.docs[i].paperLevel, spec.docs[j].paperLevel)
                    << name << ": documents " << i << " and " << j << " share a paper level";
    }
}

TEST(MultiDocPage, GeneratorRefusesWhatItCannotHonour)
{
    struct Case {
        std::string name;
        std::function<void(MultiDocPageSpec&)> change;
        std::string reason;  // part of the message
    };
    const std::vector<Case> cases = {
        {"angles 1.9 degrees apart", [](MultiDocPageSpec& s) { s.docs[1].angleDeg = 3 - 1.9; },
         "2 degrees"},
        {"cards 1.5 mm apart", [](MultiDocPageSpec& s) { s.docs[1].centreXMm = CardBX(1.5); },
         "widened box"},
        {"angle beyond 10 degrees", [](MultiDocPageSpec& s) { s.docs[0].angleDeg = 10.5; },
         "10 degrees"},
        {"receipt 70 mm wide", [](MultiDocPageSpec& s) { s.docs[2].widthMm = 70; }, "receipt"},
        {"receipt 260 mm long", [](MultiDocPageSpec& s) { s.docs[2].heightMm = 260; }, "receipt"},
        {"card below level 100", [](MultiDocPageSpec& s) { s.docs[0].paperLevel = 99; }, "card"},
        {"photo below level 60", [](MultiDocPageSpec& s) { s.docs[3].paperLevel = 59; }, "photo"},
        {"content turn 45", [](MultiDocPageSpec& s) { s.docs[0].contentTurn = 45; }, "turn"},
        {"grey backing 50", [](MultiDocPageSpec& s) { s.backingLevel = 50; }, "backing"},
        {"lid shadow of 45",
         [](MultiDocPageSpec& s) {
             s.lidShadow = PageEdge::Top;
             s.lidShadowLevel = 45;
         },
         "lid shadow"},
        {"cut pieces longer than the card",
         [](MultiDocPageSpec& s) {
             s.docs[0].cut = true;
             s.docs[0].cutSecondMm = 50;
         },
         "cut"},
    };
    for (const Case& c : cases) {
        MultiDocPageSpec spec = MixedLayout(25);
        c.change(spec);
        try {
            MakeMultiDocPage(spec);
            ADD_FAILURE() << c.name << " was drawn";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
    // Exactly 2 degrees, and boxes 2.5 mm apart, are within the rules.
    MultiDocPageSpec edge = MixedLayout(25);
    edge.docs[1].angleDeg = 3 - 2.0;
    EXPECT_EQ(SpacingProblem(edge), "");
    edge = MixedLayout(25);
    edge.docs[1].centreXMm = CardBX(2.5);
    EXPECT_EQ(SpacingProblem(edge), "");
    // The spacing rules can be waived for a page built on purpose.
    MultiDocPageSpec close = MixedLayout(25);
    close.docs[1].angleDeg = 3;
    close.checkSpacing = false;
    EXPECT_NO_THROW(MakeMultiDocPage(close));
}

// The renderer's labels against the truth: extreme pixel centres of each
// document, in the page axes and in its own frame, lie within one pixel of
// its corners; a cut document's pieces span its box, with the gap empty.
TEST(MultiDocPage, CornersAgreeWithTheDrawnDocuments)
{
    for (const MultiDocPageSpec& spec : {MixedLayout(100), CutCardLayout(100, 3)}) {
        const MultiDocPage page = MakeMultiDocPage(spec);
        ASSERT_EQ(page.docs.size(), spec.docs.size());
        for (size_t i = 0; i < page.docs.size(); ++i) {
            const DocTruth& doc = page.docs[i];
            const Extremes e = LabelExtremes(page, i);
            const std::string what = spec.Describe() + " document " + std::to_string(i);
            ExpectWithinOnePixel(e.page, doc.bounds, what + " page axes");
            ExpectWithinOnePixel(e.frame, TruthFrame(doc), what + " own frame");
            EXPECT_FALSE(doc.offPage) << what;
        }
        if (spec.docs[0].cut) {
            const DocTruth& cut = page.docs[0];
            ASSERT_EQ(cut.pieces.size(), 2u);
            // 5 + 12 + 36 mm at 100 dpi.
            EXPECT_NEAR(cut.uprightHeight, 53.0 / 25.4 * 100, 1e-9);
            // The middle of the gap, 5 + 6 mm below the top edge, shows no
            // document.
            const double t = (5.0 + 6.0) / 53.0;
            for (double f : {0.3, 0.5, 0.7}) {
                const Point top{cut.corners[0].x + f * (cut.corners[1].x - cut.corners[0].x),
                                cut.corners[0].y + f * (cut.corners[1].y - cut.corners[0].y)};
                const Point bottom{cut.corners[3].x + f * (cut.corners[2].x - cut.corners[3].x),
                                   cut.corners[3].y + f * (cut.corners[2].y - cut.corners[3].y)};
                const int x = static_cast<int>(top.x + t * (bottom.x - top.x));
                const int y = static_cast<int>(top.y + t * (bottom.y - top.y));
                EXPECT_EQ(page.labels[static_cast<size_t>(y) * page.image.width + x], 0)
                    << "gap at " << f;
            }
        }
    }
    const MultiDocPage off = MakeMultiDocPage(OffPageLayout(50));
    EXPECT_TRUE(off.docs[1].offPage);
    EXPECT_FALSE(off.docs[0].offPage);
}

// The angle convention: positive when the top edge descends from left to
// right; the paper level is the level drawn; the upright size is the
// kind's.
TEST(MultiDocPage, TruthDescribesTheDocuments)
{
    const MultiDocPage page = Quiet(MixedLayout(100, 3));
    for (size_t i = 0; i < page.docs.size(); ++i) {
        const DocTruth& doc = page.docs[i];
        const double drop = doc.corners[1].y - doc.corners[0].y;
        EXPECT_EQ(drop > 0, doc.angleDeg > 0) << "document " << i;
        EXPECT_NEAR(std::atan2(drop, doc.corners[1].x - doc.corners[0].x) * 180 / M_PI, doc.angleDeg,
                    1e-9);
        // The brightest channel of the paper, read where the document has
        // no ink: the most common level among its pixels.
        std::vector<int> counts(256, 0);
        for (int y = 0; y < page.image.height; ++y)
            for (int x = 0; x < page.image.width; ++x)
                if (page.labels[static_cast<size_t>(y) * page.image.width + x] == i + 1)
                    ++counts[GreyAt(page.image, x, y)];
        const int mode =
            static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
        if (doc.kind == DocKind::Photo)
            EXPECT_NEAR(mode, doc.paperLevel, 30) << "photo picture around its level";
        else
            EXPECT_EQ(mode, doc.paperLevel) << "document " << i;
    }
    EXPECT_NEAR(page.docs[0].uprightWidth, 85.6 / 25.4 * 100, 1e-9);
    EXPECT_NEAR(page.docs[0].uprightHeight, 54.0 / 25.4 * 100, 1e-9);
    EXPECT_NEAR(page.docs[2].uprightHeight, 180.0 / 25.4 * 100, 1e-9);
}

// The orientation mark (the darkest thing drawn) lies at the content's
// top-left, which the content turn carries clockwise round the document.
TEST(MultiDocPage, OrientationMarkFollowsTheContentTurn)
{
    const MultiDocPage page = Quiet(OrientationLayout(100));
    const char* corner[] = {"top-left", "top-right", "bottom-right", "bottom-left"};
    for (size_t i = 0; i < page.docs.size(); ++i) {
        const DocTruth& doc = page.docs[i];
        const double a = doc.angleDeg * M_PI / 180.0;
        const double c = std::cos(a), s = std::sin(a);
        const Box frame = TruthFrame(doc);
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = 0; y < page.image.height; ++y)
            for (int x = 0; x < page.image.width; ++x)
                if (page.labels[static_cast<size_t>(y) * page.image.width + x] == i + 1 &&
                    GreyAt(page.image, x, y) <= kMarkLevel + 2) {
                    const double px = x + 0.5, py = y + 0.5;
                    sx += (px * c + py * s - frame.left) / (frame.right - frame.left);
                    sy += (-px * s + py * c - frame.top) / (frame.bottom - frame.top);
                    ++n;
                }
        ASSERT_GT(n, 0) << "document " << i;
        const bool right = sx / n > 0.5, bottom = sy / n > 0.5;
        const int found = bottom ? (right ? 2 : 3) : (right ? 1 : 0);
        EXPECT_EQ(corner[found], corner[doc.contentTurn / 90])
            << "document " << i << " turned " << doc.contentTurn;
    }
}

// The 100-dpi grids: the document grid covers each document's area, and
// every dark pixel inside a document lies in a cell of the ink grid.
TEST(MultiDocPage, SearchGridsFollowTheDocuments)
{
    MultiDocPageSpec spec = CutCardLayout(200, 1);
    spec.docs[2].window = true;
    spec.docs[1].contentTurn = 270;
    spec.docs[0].contentTurn = 180;
    const MultiDocPage page = Quiet(spec);
    const SearchGrid docs = DocumentGrid(page);
    const SearchGrid ink = InkGrid(page);
    ASSERT_EQ(docs.width, 827);  // ceil(1654 / 2)
    ASSERT_EQ(docs.height, 1170);
    ASSERT_EQ(ink.width, docs.width);

    std::vector<int> cells(page.docs.size() + 1, 0);
    for (uint8_t v : docs.cells)
        ++cells[v];
    for (size_t i = 0; i < page.docs.size(); ++i) {
        const DocTruth& doc = page.docs[i];
        double area = doc.uprightWidth * doc.uprightHeight;
        if (doc.spec.cut)  // less the gap
            area *= (53.0 - 12.0) / 53.0;
        EXPECT_NEAR(cells[i + 1] * docs.xRatio * docs.yRatio / area, 1.0, 0.01) << "document " << i;
    }

    // Dark pixels two pixels or more inside a document: text (80 or less),
    // blobs and the window (the backing's 15); papers here are 150 or more,
    // the photo's picture 90 or more.
    const int W = page.image.width;
    size_t dark = 0, missed = 0;
    for (int y = 2; y < page.image.height - 2; ++y)
        for (int x = 2; x < W - 2; ++x) {
            const uint8_t label = page.labels[static_cast<size_t>(y) * W + x];
            if (label == 0 || GreyAt(page.image, x, y) > kTextInkHigh)
                continue;
            bool inside = true;
            for (int dy = -2; dy <= 2 && inside; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    inside =
                        inside && page.labels[static_cast<size_t>(y + dy) * W + x + dx] == label;
            if (!inside)
                continue;
            ++dark;
            if (!ink.At(static_cast<int>((x + 0.5) / ink.xRatio),
                        static_cast<int>((y + 0.5) / ink.yRatio)))
                ++missed;
        }
    EXPECT_GT(dark, 10000u);
    EXPECT_EQ(missed, 0u) << "of " << dark << " dark pixels";
}

TEST(MultiDocPage, FramesMapBackOntoTheDocument)
{
    const MultiDocPage page = MakeMultiDocPage(MixedLayout(50));
    for (const DocTruth& doc : page.docs) {
        const double theta = doc.angleDeg * M_PI / 180.0;
        const Box frame = TruthFrame(doc);
        EXPECT_NEAR(FrameIoU(frame, theta, doc), 1.0, 1e-9);
        EXPECT_NEAR(frame.right - frame.left, doc.uprightWidth, 1e-6);
        EXPECT_NEAR(frame.bottom - frame.top, doc.uprightHeight, 1e-6);
        // The frame at the opposite angle, or shifted, covers less.
        EXPECT_LT(FrameIoU(frame, -theta, doc), 0.95);
        const Box shifted = InsetBox(frame, 5, 0, -5, 0);
        EXPECT_LT(FrameIoU(shifted, theta, doc), 1.0 - 5 / doc.uprightWidth);
    }
    // x = x' cos - y' sin, y = x' sin + y' cos at 90 degrees: x = -y', y = x'.
    const Quad q = FrameOnPage(Box{10, 20, 30, 60}, M_PI / 2);
    EXPECT_NEAR(q[0].x, -20, 1e-9);
    EXPECT_NEAR(q[0].y, 10, 1e-9);
    EXPECT_NEAR(q[2].x, -60, 1e-9);
    EXPECT_NEAR(q[2].y, 30, 1e-9);
}
