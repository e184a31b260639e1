// The whole analysis (preparation inside 2 mm margins, then the region
// finder with 12.7 mm between documents) on A4 pages of the fixture kit at
// 300 dpi, held against the documents they were drawn with: every
// document found once (records matched to documents by their frame's
// centre), its angle within max(0.1 degrees, 5.5 / L) of the truth (L the
// longer side in page pixels, the final search's resolution), its frame
// covering it with an intersection over union of at least 0.99, and the
// page boxes on the page. Two pages: the mixed layout, analysed in colour
// and as the kit's grey page (each pixel its brightest channel), and in
// grey the mixed layout with its first card cut in two pieces, its second
// card running off the right edge and a dark stripe along the left edge.
// More layouts, seeds and backings are measured by the quality report in
// bench/.
#include "McdAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

using namespace qtxtest;
using namespace mcdtest;

namespace {


// Checks and reports one page; the off-page document is counted and
// matched only.
void CheckPage(const char* name, const MultiDocPage& page)
{
    SCOPED_TRACE(name);
    const Analysis a = AnalysePage(page);
    ASSERT_EQ(a.markResult, 0);
    ASSERT_EQ(a.result, 0);
    const Scores s = ScoreAnalysis(page, a);
    EXPECT_EQ(a.docs.size(), page.docs.size());
    EXPECT_TRUE(s.OneToOne()) << s.unmatched << " records on no document";

    for (size_t d = 0; d < page.docs.size(); ++d) {
        const DocTruth& doc = page.docs[d];
        SCOPED_TRACE(KindName(doc.kind) + " " + std::to_string(d));
        EXPECT_EQ(s.recordsPerDoc[d], 1);
        if (s.recordsPerDoc[d] != 1 || doc.offPage)
            continue;
        EXPECT_LE(s.angleError[d], AngleBound(doc));
        EXPECT_GE(s.iou[d], kLeastIoU);
    }
    std::map<std::string, KindFigures> figures;
    AddFigures(page, s, figures);
    for (const DocRecord& r : a.docs) {
        EXPECT_GE(r.min_x, 0);
        EXPECT_GE(r.min_y, 0);
        EXPECT_LE(r.max_x, page.image.width - 1);
        EXPECT_LE(r.max_y, page.image.height - 1);
    }
    for (const auto& [kind, f] : figures) {
        std::printf("%s, %-12s %d: angle error worst %.4f deg (%.2f of its bound), mean %.4f "
                    "deg; IoU least %.4f\n",
                    name, kind.c_str(), f.docs, f.worstDeg, f.worstOfBound, f.sumDeg / f.docs,
                    f.leastIoU);
        ::testing::Test::RecordProperty(std::string(name) + " " + kind + " worst angle error deg",
                                        std::to_string(f.worstDeg));
        ::testing::Test::RecordProperty(std::string(name) + " " + kind + " least IoU",
                                        std::to_string(f.leastIoU));
    }
}

// The page as the kit draws a grey page: each pixel its brightest channel.
MultiDocPage InGrey(const MultiDocPage& colour)
{
    MultiDocPage grey = colour;
    grey.spec.components = grey.image.components = 1;
    grey.image.pixels.resize(colour.image.pixels.size() / 3);
    for (size_t i = 0; i < grey.image.pixels.size(); ++i) {
        const uint8_t* p = &colour.image.pixels[3 * i];
        grey.image.pixels[i] = std::max({p[0], p[1], p[2]});
    }
    return grey;
}

}  // namespace

TEST(McdRegionQuality, MixedLayoutInColourAndGrey)
{
    const MultiDocPage page = MakeMultiDocPage(MixedLayout(300, 3, 15));
    CheckPage("mixed colour", page);
    CheckPage("mixed grey", InGrey(page));
}

TEST(McdRegionQuality, CutOffPageAndStripeInGrey)
{
    MultiDocPageSpec spec = CutCardLayout(300, 1, 22, 5);
    spec.docs[1].centreXMm = 190;  // as in the off-page layout
    spec.lidShadow = PageEdge::Left;
    const MultiDocPage page = MakeMultiDocPage(spec);
    ASSERT_TRUE(page.docs[1].offPage);
    ASSERT_TRUE(page.docs[0].spec.cut);
    CheckPage("cut, off page, stripe grey", page);
}
