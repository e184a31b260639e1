// The preparation on whole pages of the fixture kit, in the crop's order:
// grey conversion, 100-dpi reduction, the test area inside 2 mm margins,
// the backing mark, dilation and erosion; the smoothed mark is held
// against the documents the page was drawn with.
#include "MultiDocPage.h"

#include "multicrop/MultiCrop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace qtxtest;

namespace {

constexpr double kMarginMm = 2.0;

struct Prepared {
    int32_t markResult = -1;
    int32_t scaleW = 0, scaleH = 0;
    double off[4] = {};  // left, top, right, bottom
    int32_t areaW = 0, areaH = 0;
    std::vector<uint8_t> eroded;  // (areaW + 2) x (areaH + 2)

    uint8_t At(int u, int v) const  // by 100-dpi cell
    {
        const int x = u - static_cast<int>(off[0]) + 1, y = v - static_cast<int>(off[1]) + 1;
        return eroded[static_cast<size_t>(y) * (areaW + 2) + x];
    }
    bool InArea(int u, int v) const
    {
        return u >= off[0] && u < off[0] + areaW && v >= off[1] && v < off[1] + areaH;
    }
};

Prepared Prepare(const MultiDocPage& page)
{
    const RawImage& img = page.image;
    const uint16_t dpiX = static_cast<uint16_t>(page.spec.xDpi);
    const uint16_t dpiY = static_cast<uint16_t>(page.spec.yDpi);
    std::vector<uint8_t> grey(static_cast<size_t>(img.width) * img.height);
    if (img.components == 3)
        MCDRGBToGray(img.pixels.data(), img.width, img.height, grey.data());
    else
        grey = img.pixels;

    Prepared p;
    uint8_t* scaled = nullptr;
    uint8_t* area = nullptr;
    double rx, ry;
    uint32_t memory = 0;
    EXPECT_EQ(MCDScaleImage(grey.data(), img.width, img.height, dpiX, dpiY, &scaled, &p.scaleW,
                            &p.scaleH, &rx, &ry, &memory),
              0);
    EXPECT_EQ(MCDReduceTestArea(scaled, p.scaleW, p.scaleH, &area, &p.areaW, &p.areaH,
                                kMarginMm / ry, kMarginMm / ry, kMarginMm / rx, kMarginMm / rx,
                                dpiX, dpiY, rx, ry, &p.off[0], &p.off[1], &p.off[2], &p.off[3],
                                &memory),
              0);
    const size_t markBytes = static_cast<size_t>(p.areaW + 2) * (p.areaH + 2);
    std::vector<uint8_t> mark(markBytes, 0);
    p.markResult = MCDMarkBackground(area, p.areaW, p.areaH, mark.data(), 0);
    if (p.markResult == 0) {
        std::vector<uint8_t> dilated(markBytes, 0);
        p.eroded.assign(markBytes, 0);
        MCDDilation(mark.data(), p.areaW + 2, p.areaH + 2, dilated.data());
        MCDErosion(dilated.data(), p.areaW + 2, p.areaH + 2, p.eroded.data());
    }
    FreeMemory(scaled);
    FreeMemory(area);
    return p;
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
    const Prepared p = Prepare(page);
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
            if (!p.InArea(u, v))
                continue;
            const size_t at = static_cast<size_t>(v) * docs.width + u;
            if (!nearDoc[at]) {
                ++backing;
                backingMarked += p.At(u, v) != 0;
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
            paperMarked[label - 1] += p.At(u, v) == 255;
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
    EXPECT_EQ(Prepare(page).markResult, 1) << page.spec.Describe();
}
