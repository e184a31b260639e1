// The preparation on whole pages of the fixture kit, in the crop's order:
// grey conversion, 100-dpi reduction, the test area inside 2 mm margins,
// the backing mark, dilation and erosion; the smoothed mark is held
// against the documents the page was drawn with.
#include "McdAnalysis.h"
#include "MultiDocPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace qtxtest;

namespace {

constexpr double kMarginMm = 2.0;

// The smoothed mark at a 100-dpi cell of the page.
uint8_t MarkAt(const mcdtest::Preparation& p, int u, int v)
{
    const int x = u - static_cast<int>(p.off[0]) + 1, y = v - static_cast<int>(p.off[1]) + 1;
    return p.eroded[static_cast<size_t>(y) * (p.areaW + 2) + x];
}
bool InArea(const mcdtest::Preparation& p, int u, int v)
{
    return u >= p.off[0] && u < p.off[0] + p.areaW && v >= p.off[1] && v < p.off[1] + p.areaH;
}

// Cells within `reach` (both ways) of a cell for which `hit` holds.
std::vector<uint8_t> Near(const SearchGrid& g, int reach, bool (*hit)(uint8_t))
{
    std::vector<uint8_t> out(g.cells.size(), 0);
    for (int v = 0; v < g.height; ++v)
        for (int u = 0; u < g.width; ++u)
            if (hit(g.At(u, v)))
                for (int dv = -reach; dv <= reach; ++dv)
                    for (int du = -reach; du <= reach; ++du) {
                        const int x = u + du, y = v + dv;
                        if (x >= 0 && y >= 0 && x < g.width && y < g.height)
                            out[static_cast<size_t>(y) * g.width + x] = 1;
                    }
    return out;
}

}  // namespace

// An A4 colour page at 300 dpi: two cards, a receipt and a photo on a
// backing of 15 with noise. Backing cells more than 2 cells from every
// document come out 0; of each document's paper (2 cells in from its
// border, away from its ink and the cell around it) at least 95 % comes
// out 255.
TEST(McdPageChain, DocumentsOnBlackBackingAreMarked)
{
    const MultiDocPage page = MakeMultiDocPage(MixedLayout(300, 3, 15));
    const mcdtest::Preparation p = mcdtest::PreparePage(page, kMarginMm);
    EXPECT_EQ(p.scaleResult, 0);
    EXPECT_EQ(p.reduceResult, 0);
    ASSERT_EQ(p.markResult, 0) << page.spec.Describe();
    const SearchGrid docs = DocumentGrid(page);
    const SearchGrid ink = InkGrid(page);
    ASSERT_EQ(docs.width, p.scaleW);
    ASSERT_EQ(docs.height, p.scaleH);
    for (double o : p.off)
        EXPECT_EQ(o, 8.0);

    const std::vector<uint8_t> nearDoc = Near(docs, 2, [](uint8_t c) { return c != 0; });
    const std::vector<uint8_t> nearInk = Near(ink, 1, [](uint8_t c) { return c != 0; });
    size_t backing = 0, backingMarked = 0;
    std::vector<size_t> paper(page.docs.size(), 0), paperMarked(page.docs.size(), 0);
    for (int v = 2; v < docs.height - 2; ++v)
        for (int u = 2; u < docs.width - 2; ++u) {
            if (!InArea(p, u, v))
                continue;
            const size_t at = static_cast<size_t>(v) * docs.width + u;
            if (!nearDoc[at]) {
                ++backing;
                backingMarked += MarkAt(p, u, v) != 0;
                continue;
            }
            const uint8_t label = docs.At(u, v);
            if (label == 0 || nearInk[at])
                continue;
            bool interior = true;
            for (int dv = -2; dv <= 2; ++dv)
                for (int du = -2; du <= 2; ++du)
                    interior = interior && docs.At(u + du, v + dv) == label;
            if (!interior)
                continue;
            ++paper[label - 1];
            paperMarked[label - 1] += MarkAt(p, u, v) == 255;
        }
    std::printf("backing cells 3 or more cells from every document: %zu, marked %zu\n", backing,
                backingMarked);
    EXPECT_GT(backing, 300000u);
    EXPECT_EQ(backingMarked, 0u) << "of " << backing << " backing cells";
    for (size_t i = 0; i < page.docs.size(); ++i) {
        ASSERT_GT(paper[i], 1000u) << "document " << i;
        const double share = static_cast<double>(paperMarked[i]) / paper[i];
        std::printf("document %zu (level %d): %zu of %zu paper cells marked, %.4f\n", i,
                    page.docs[i].paperLevel, paperMarked[i], paper[i], share);
        RecordProperty("paper_share_" + std::to_string(i), std::to_string(share));
        EXPECT_GE(share, 0.95) << "document " << i;
    }
}

// Cards and receipts with thin text on a light backing: nothing dark and
// wide enough to pass for backing, so no backing is found.
TEST(McdPageChain, LightBackingIsNotFound)
{
    const MultiDocPage page = MakeMultiDocPage(CardsAndReceiptsLayout(150, 1, 220));
    EXPECT_EQ(mcdtest::PreparePage(page, kMarginMm).markResult, 1) << page.spec.Describe();
}
