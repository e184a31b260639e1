// The placement score the front's page tests rely on: a window cut from a
// flat document at a known offset is found there, and the scores of known
// windows come out as computed by hand.
#include "OutputPlacement.h"
#include "PictureLayout.h"
#include "ScannerPage.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

qtxtest::RawImage Window(const qtxtest::RawImage& image, int x0, int y0, int w, int h)
{
    qtxtest::RawImage out{w, h, image.components, {}};
    const qtxtest::RawImage band = qtxtest::Lines(image, y0, h);
    const size_t px = static_cast<size_t>(image.components);
    for (int y = 0; y < h; ++y) {
        const uint8_t* from = band.pixels.data() + (static_cast<size_t>(y) * image.width + x0) * px;
        out.pixels.insert(out.pixels.end(), from, from + w * px);
    }
    return out;
}

TEST(OutputPlacement, FindsAWindowCutAtAKnownOffset)
{
    for (const int components : {1, 3}) {
        const qtxtest::RawImage flat =
            qtxtest::PaperDocument(4.0, 5.0, 150, 150, components, true, 0.25, 3);
        const qtxtest::RawImage cut = Window(flat, 9, 4, flat.width - 20, flat.height - 12);
        const croptest::OutputOffset at = croptest::LocateOutput(cut, flat, 3, 3, 15);
        EXPECT_EQ(at.dx, 9);
        EXPECT_EQ(at.dy, 4);
        EXPECT_EQ(at.meanDifference, 0.0);
        EXPECT_EQ(croptest::RingPixelsNotPaper(cut), 0);
    }
}

TEST(OutputPlacement, ScoresByHand)
{
    // Document 100 x 200 less 5 on each side: 90 x 190 = 17100.
    EXPECT_DOUBLE_EQ(croptest::TrimmedDocumentIou({5, 5, 0}, 90, 190, 100, 200, 5), 1.0);
    // Shifted by 9 columns: 81 x 190 shared of 2 x 17100 - 15390.
    EXPECT_DOUBLE_EQ(croptest::TrimmedDocumentIou({14, 5, 0}, 90, 190, 100, 200, 5),
                     15390.0 / 18810.0);
    EXPECT_EQ(croptest::TrimmedDocumentIou({200, 5, 0}, 90, 190, 100, 200, 5), 0.0);

    qtxtest::RawImage paper{8, 6, 3, std::vector<uint8_t>(144, 240)};
    EXPECT_EQ(croptest::RingPixelsNotPaper(paper), 0);
    EXPECT_EQ(croptest::NonPaperRings(paper), 0);
    paper.pixels[(5 * 8 + 7) * 3 + 2] = croptest::kPaperLeast - 1;  // one channel of a corner
    paper.pixels[(3 * 8 + 1) * 3] = 0;                              // on the next ring
    EXPECT_EQ(croptest::RingPixelsNotPaper(paper), 1);
    EXPECT_EQ(croptest::RingPixelsNotPaper(paper, 1), 1);
    EXPECT_EQ(croptest::RingPixelsNotPaper(paper, 2), 0);
    EXPECT_EQ(croptest::NonPaperRings(paper), 2);
}

}  // namespace
