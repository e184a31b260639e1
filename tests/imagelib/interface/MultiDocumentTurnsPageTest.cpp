// Drawn 300-dpi pages through DeskewCrop and GetMultipleImage with a turn:
//
//   AutoCrop 3, Rotate 3, 4, 5    each document's bounding box turned a
//                                 quarter counter-clockwise, a quarter
//                                 clockwise or a half
//   AutoCrop 3, Rotate 2          each document straightened and turned
//                                 upright by the orientation detector
//   AutoCrop 0, Rotate 4, 5       a page of one document turned whole
//   AutoCrop 0, Rotate 2          a page of one document straightened whole
//                                 and turned upright by the detector
//
// The detector is a stand-in installed through DetectAngle (saved and
// put back by each test): it finds the documents' orientation mark, the
// one dark square inside the paper, and answers the clockwise turn that
// puts it where it lies. Expected images are the unturned outputs of the
// same page (Rotate 0 or 1) turned by the fixture kit's own quarter turns,
// by as much as the fixture says each document's content is turned.
#include "MultiDocPage.h"
#include "QuarterTurns.h"
#include "TestPage.h"
#include "multicrop/MultiCrop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDpi = 300.0;
// How near a straightened document comes to its true size, in pixels.
constexpr double kSizeTolerance = 4.0;

// The mark (level 10) and the backing (15) with their noise lie below
// this, paper and text (55 and up) above it.
constexpr int kDarkBelow = 45;

// ---- Where the orientation mark lies -----------------------------------

enum Corner { kTopLeft = 0, kTopRight = 90, kBottomRight = 180, kBottomLeft = 270 };

struct MarkSight {
    bool found = false;
    int corner = kTopLeft;  // the clockwise turn that carried it from the top-left
    double fill = 0.0;      // its pixels over the area of its bounding box
};

// The dark pixels that the backing (or the fill around a straightened
// image) cannot reach from the image's border are the mark's.
MarkSight FindMark(const uint8_t* px, int w, int h, int n)
{
    const size_t count = static_cast<size_t>(w) * h;
    std::vector<uint8_t> dark(count);
    for (size_t p = 0; p < count; ++p) {
        uint8_t m = px[p * n];
        for (int k = 1; k < n; ++k)
            m = std::max(m, px[p * n + k]);
        dark[p] = m < kDarkBelow ? 1 : 0;
    }
    // Dark pixels joined to the border: 2.
    std::vector<size_t> stack;
    const auto push = [&](int x, int y) {
        const size_t p = static_cast<size_t>(y) * w + x;
        if (dark[p] == 1) {
            dark[p] = 2;
            stack.push_back(p);
        }
    };
    for (int x = 0; x < w; ++x)
        push(x, 0), push(x, h - 1);
    for (int y = 0; y < h; ++y)
        push(0, y), push(w - 1, y);
    while (!stack.empty()) {
        const size_t p = stack.back();
        stack.pop_back();
        const int x = static_cast<int>(p % w), y = static_cast<int>(p / w);
        if (x > 0)
            push(x - 1, y);
        if (x + 1 < w)
            push(x + 1, y);
        if (y > 0)
            push(x, y - 1);
        if (y + 1 < h)
            push(x, y + 1);
    }
    double sx = 0.0, sy = 0.0;
    size_t inside = 0;
    int left = w, right = -1, top = h, bottom = -1;
    for (size_t p = 0; p < count; ++p) {
        if (dark[p] != 1)
            continue;
        const int x = static_cast<int>(p % w), y = static_cast<int>(p / w);
        sx += x;
        sy += y;
        ++inside;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    MarkSight sight;
    if (inside == 0)
        return sight;
    sight.found = true;
    const bool rightHalf = sx / inside > (w - 1) / 2.0;
    const bool lowerHalf = sy / inside > (h - 1) / 2.0;
    sight.corner =
        lowerHalf ? (rightHalf ? kBottomRight : kBottomLeft) : (rightHalf ? kTopRight : kTopLeft);
    sight.fill = static_cast<double>(inside) / ((right + 1.0 - left) * (bottom + 1.0 - top));
    return sight;
}

MarkSight FindMark(const qtxtest::RawImage& image)
{
    return FindMark(image.pixels.data(), image.width, image.height, image.components);
}

// ---- The stand-in detector ---------------------------------------------

// Angle types of the hook: whole degrees x 128, or the quantised codes.
constexpr int32_t kQuantisedCodes = 0;
constexpr int32_t kOneTwentyEighths = 128;  // 1/128 degree

struct DetectorCalls {
    int calls = 0;
    int misses = 0;  // images with no mark to be seen
    std::vector<int32_t> types;
};
DetectorCalls g_detector;

int32_t FakeDetectAngle(void* pSrc, int32_t* pAngle, int32_t bitsPerPixel, int32_t width,
                        int32_t height, int32_t bytesPerLine, int32_t, int32_t*, int32_t*,
                        int32_t angleType, uint32_t, int32_t, int32_t, int32_t, int32_t)
{
    ++g_detector.calls;
    g_detector.types.push_back(angleType);
    const int n = bitsPerPixel / 8;
    EXPECT_EQ(bytesPerLine, width * n);
    const MarkSight sight = FindMark(static_cast<const uint8_t*>(pSrc), width, height, n);
    if (!sight.found) {
        ++g_detector.misses;
        return -1;
    }
    // Whole degrees x 128 and the quantised code of a quarter turn are the
    // same number.
    *pAngle = sight.corner * kOneTwentyEighths;
    return 0;
}

// Installs a detector (or none) for the scope and puts back what was there.
class DetectorScope {
public:
    explicit DetectorScope(LF_DETECT_ANGLE_FUNC hook) : saved_(DetectAngle)
    {
        DetectAngle = hook;
        g_detector = DetectorCalls{};
    }
    ~DetectorScope() { DetectAngle = saved_; }
    DetectorScope(const DetectorScope&) = delete;
    DetectorScope& operator=(const DetectorScope&) = delete;

private:
    LF_DETECT_ANGLE_FUNC saved_;
};

// ---- The calls ---------------------------------------------------------

struct Cropped {
    qtxtest::RawImage image;
    float angle = 0.0f;
};

NIDATA Record(const qtxtest::RawImage& page, uint8_t autoCrop, uint8_t rotate)
{
    NIDATA ni = lftest::MakePageRecord(static_cast<uint8_t>(8 * page.components), page.width,
                                       page.height, static_cast<uint16_t>(kDpi));
    ni.InImage.ScanType = 0;
    ni.InImage.CurPages = 1;
    ni.OutImage.AutoCrop = autoCrop;
    ni.OutImage.Rotate = rotate;
    return ni;
}

// Every output of the page, the first from DeskewCrop, the others from
// GetMultipleImage, each with the status that came with it counting down.
std::vector<Cropped> CropAll(const qtxtest::RawImage& page, uint8_t autoCrop, uint8_t rotate)
{
    NIDATA ni = Record(page, autoCrop, rotate);
    std::vector<uint8_t> src = page.pixels;
    std::vector<Cropped> outs;
    void* out = nullptr;
    LF_STATUS status = 0;
    float angle = 0.0f;
    LF_MSG msg = DeskewCrop(src.data(), &out, &ni, &angle, &status);
    LF_STATUS left = status;
    while (msg == ERR_SUCCESS) {
        Cropped c;
        c.image.width = static_cast<int>(ni.OutImage.ImageWidth);
        c.image.height = static_cast<int>(ni.OutImage.ImageHeight);
        c.image.components = page.components;
        const auto* p = static_cast<const uint8_t*>(out);
        c.image.pixels.assign(p, p + static_cast<size_t>(c.image.width) * c.image.height *
                                         page.components);
        c.angle = angle;
        outs.push_back(std::move(c));
        EXPECT_EQ(status, left);
        if (status == 0)
            break;
        --left;
        msg = GetMultipleImage(nullptr, &out, &ni, &angle, &status);
    }
    EXPECT_EQ(msg, ERR_SUCCESS);
    EXPECT_EQ(MCD_pOutImage, nullptr);
    FreeMemory(out);
    return outs;
}

int MedianLevel(const qtxtest::RawImage& image)
{
    const int n = image.components;
    std::vector<uint8_t> levels(static_cast<size_t>(image.width) * image.height);
    for (size_t p = 0; p < levels.size(); ++p)
        levels[p] = *std::max_element(&image.pixels[p * n], &image.pixels[p * n] + n);
    std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
    return levels[levels.size() / 2];
}

// The document of the page whose paper level lies nearest the output's.
const qtxtest::DocTruth& DocumentOf(const qtxtest::MultiDocPage& page, const Cropped& out)
{
    const int level = MedianLevel(out.image);
    size_t best = 0;
    for (size_t d = 1; d < page.docs.size(); ++d)
        if (std::abs(page.docs[d].paperLevel - level) <
            std::abs(page.docs[best].paperLevel - level))
            best = d;
    return page.docs[best];
}

// The clockwise turn that undoes a content turned clockwise by `turn`.
int Undo(int turn)
{
    return (360 - turn) % 360;
}

void ExpectSameImage(const qtxtest::RawImage& got, const qtxtest::RawImage& want)
{
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    EXPECT_TRUE(got.pixels == want.pixels);
}

// ---- Pages ----------------------------------------------------------------

// Two cards, a sheet and a receipt on black backing, grey, each with the
// mark; contents turned by 0, 90, 180 and 270 degrees.
class MultiDocumentTurns : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        page_ = std::make_unique<qtxtest::MultiDocPage>(
            qtxtest::MakeMultiDocPage(qtxtest::OrientationLayout(kDpi, 1)));
    }
    static void TearDownTestSuite() { page_.reset(); }

    static std::unique_ptr<qtxtest::MultiDocPage> page_;
};
std::unique_ptr<qtxtest::MultiDocPage> MultiDocumentTurns::page_;

TEST_F(MultiDocumentTurns, FixedTurnsAreTheBoundingBoxesTurned)
{
    // Nothing here may ask the detector.
    const DetectorScope detector(FakeDetectAngle);
    const std::vector<Cropped> boxes = CropAll(page_->image, 3, 0);
    ASSERT_EQ(boxes.size(), page_->docs.size());
    struct Case {
        uint8_t rotate;
        int clockwise;
    };
    for (const Case c : {Case{3, 270}, Case{4, 90}, Case{5, 180}}) {
        SCOPED_TRACE(testing::Message() << "Rotate " << int{c.rotate});
        const std::vector<Cropped> outs = CropAll(page_->image, 3, c.rotate);
        ASSERT_EQ(outs.size(), boxes.size());
        for (size_t i = 0; i < outs.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "document " << i);
            ExpectSameImage(outs[i].image, qtxtest::TurnClockwise(boxes[i].image, c.clockwise));
            EXPECT_EQ(outs[i].angle, boxes[i].angle);
        }
    }
    EXPECT_EQ(g_detector.calls, 0);
}

TEST_F(MultiDocumentTurns, DetectorTurnsEveryStraightenedDocumentUpright)
{
    const DetectorScope detector(FakeDetectAngle);
    const std::vector<Cropped> straight = CropAll(page_->image, 3, 1);
    ASSERT_EQ(straight.size(), page_->docs.size());
    EXPECT_EQ(g_detector.calls, 0);

    const std::vector<Cropped> outs = CropAll(page_->image, 3, 2);
    ASSERT_EQ(outs.size(), straight.size());
    EXPECT_EQ(g_detector.calls, static_cast<int>(outs.size()));
    EXPECT_EQ(g_detector.misses, 0);
    EXPECT_EQ(g_detector.types, std::vector<int32_t>(outs.size(), 1));
    std::vector<int> turnsSeen;
    for (size_t i = 0; i < outs.size(); ++i) {
        const qtxtest::DocTruth& doc = DocumentOf(*page_, straight[i]);
        SCOPED_TRACE(testing::Message()
                     << "document " << i << ", content turned " << doc.contentTurn);
        turnsSeen.push_back(doc.contentTurn);
        ExpectSameImage(outs[i].image,
                        qtxtest::TurnClockwise(straight[i].image, Undo(doc.contentTurn)));
        const MarkSight sight = FindMark(outs[i].image);
        EXPECT_TRUE(sight.found);
        EXPECT_EQ(sight.corner, kTopLeft);
        EXPECT_EQ(outs[i].angle, straight[i].angle);
        // The document's straightened size, its sides swapped by a quarter turn.
        const bool quarter = doc.contentTurn % 180 != 0;
        EXPECT_NEAR(outs[i].image.width, quarter ? doc.uprightHeight : doc.uprightWidth,
                    kSizeTolerance);
        EXPECT_NEAR(outs[i].image.height, quarter ? doc.uprightWidth : doc.uprightHeight,
                    kSizeTolerance);
    }
    std::sort(turnsSeen.begin(), turnsSeen.end());
    EXPECT_EQ(turnsSeen, (std::vector<int>{0, 90, 180, 270}));
}

TEST_F(MultiDocumentTurns, WithoutADetectorTheDocumentsStayUnturned)
{
    const DetectorScope detector(nullptr);
    const std::vector<Cropped> straight = CropAll(page_->image, 3, 1);
    const std::vector<Cropped> outs = CropAll(page_->image, 3, 2);
    ASSERT_EQ(outs.size(), page_->docs.size());
    ASSERT_EQ(outs.size(), straight.size());
    for (size_t i = 0; i < outs.size(); ++i) {
        const qtxtest::DocTruth& doc = DocumentOf(*page_, outs[i]);
        SCOPED_TRACE(testing::Message()
                     << "document " << i << ", content turned " << doc.contentTurn);
        ExpectSameImage(outs[i].image, straight[i].image);
        const MarkSight sight = FindMark(outs[i].image);
        EXPECT_TRUE(sight.found);
        EXPECT_EQ(sight.corner, doc.contentTurn);
    }
}

// A small page with one card in its middle, skewed, its content turned a
// quarter clockwise (the mark at the bottom-left); grey and colour.
qtxtest::MultiDocPage OneDocumentPage(int components)
{
    qtxtest::MultiDocPageSpec spec;
    spec.widthMm = 105.0;
    spec.heightMm = 80.0;
    spec.xDpi = spec.yDpi = kDpi;
    spec.components = components;
    qtxtest::DocSpec card;
    card.kind = qtxtest::DocKind::Card;
    card.centreXMm = spec.widthMm / 2;
    card.centreYMm = spec.heightMm / 2;
    card.angleDeg = 5.0;
    card.paperLevel = 170;
    card.mark = true;
    card.contentTurn = 270;
    spec.docs = {card};
    return qtxtest::MakeMultiDocPage(spec);
}

class OneDocumentTurns : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (const int components : {1, 3})
            pages_.push_back(OneDocumentPage(components));
    }
    static void TearDownTestSuite() { pages_.clear(); }

    static const char* Name(const qtxtest::MultiDocPage& page)
    {
        return page.image.components == 1 ? "grey" : "colour";
    }

    static std::vector<qtxtest::MultiDocPage> pages_;
};
std::vector<qtxtest::MultiDocPage> OneDocumentTurns::pages_;

TEST_F(OneDocumentTurns, FixedTurnsTurnTheWholePage)
{
    const DetectorScope detector(FakeDetectAngle);
    for (const qtxtest::MultiDocPage& page : pages_) {
        SCOPED_TRACE(Name(page));
        struct Case {
            uint8_t rotate;
            int clockwise;
        };
        for (const Case c : {Case{4, 90}, Case{5, 180}}) {
            SCOPED_TRACE(testing::Message() << "Rotate " << int{c.rotate});
            const std::vector<Cropped> outs = CropAll(page.image, 0, c.rotate);
            ASSERT_EQ(outs.size(), 1u);
            ExpectSameImage(outs[0].image, qtxtest::TurnClockwise(page.image, c.clockwise));
        }
    }
    EXPECT_EQ(g_detector.calls, 0);
}

// The canvas of a page of w x h turned by -theta: the span of its corners.
void CanvasSize(int w, int h, double theta, double* cw, double* ch)
{
    const double s = std::sin(theta), c = std::cos(theta);
    const double xs[] = {0.0, (h - 1) * s, (w - 1) * c, (h - 1) * s + (w - 1) * c};
    const double ys[] = {0.0, (h - 1) * c, (1 - w) * s, (h - 1) * c + (1 - w) * s};
    *cw = *std::max_element(xs, xs + 4) - *std::min_element(xs, xs + 4);
    *ch = *std::max_element(ys, ys + 4) - *std::min_element(ys, ys + 4);
}

TEST_F(OneDocumentTurns, DetectorTurnsTheStraightenedPageUpright)
{
    for (const qtxtest::MultiDocPage& page : pages_) {
        SCOPED_TRACE(Name(page));
        const qtxtest::DocTruth& doc = page.docs[0];
        // The mark is skewed with its card on the page, square once straightened.
        const MarkSight onPage = FindMark(page.image);
        ASSERT_TRUE(onPage.found);
        ASSERT_EQ(onPage.corner, doc.contentTurn);
        EXPECT_LT(onPage.fill, 0.9);

        const DetectorScope detector(FakeDetectAngle);
        const std::vector<Cropped> straight = CropAll(page.image, 0, 1);
        ASSERT_EQ(straight.size(), 1u);
        // What the crop's angle search resolves on the card's long side.
        const double longer = std::max(doc.uprightWidth, doc.uprightHeight);
        EXPECT_NEAR(straight[0].angle, doc.angleDeg, std::max(0.1, 5.5 / longer * 180.0 / kPi));
        double cw = 0.0, ch = 0.0;
        CanvasSize(page.image.width, page.image.height, straight[0].angle * kPi / 180.0, &cw, &ch);
        EXPECT_NEAR(straight[0].image.width, cw, 1.0);
        EXPECT_NEAR(straight[0].image.height, ch, 1.0);
        EXPECT_EQ(g_detector.calls, 0);

        const std::vector<Cropped> outs = CropAll(page.image, 0, 2);
        ASSERT_EQ(outs.size(), 1u);
        EXPECT_EQ(g_detector.calls, 1);
        EXPECT_EQ(g_detector.misses, 0);
        EXPECT_EQ(g_detector.types, std::vector<int32_t>{kQuantisedCodes});
        ExpectSameImage(outs[0].image,
                        qtxtest::TurnClockwise(straight[0].image, Undo(doc.contentTurn)));
        const MarkSight sight = FindMark(outs[0].image);
        EXPECT_TRUE(sight.found);
        EXPECT_EQ(sight.corner, kTopLeft);
        EXPECT_GT(sight.fill, 0.95);

        // Without a detector: straightened, not turned.
        const DetectorScope none(nullptr);
        const std::vector<Cropped> unturned = CropAll(page.image, 0, 2);
        ASSERT_EQ(unturned.size(), 1u);
        ExpectSameImage(unturned[0].image, straight[0].image);
    }
}

}  // namespace
