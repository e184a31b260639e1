// The kit's geometry: turned documents land where plane geometry puts them,
// the box helper undoes a deskew, and IoU scores known overlaps.
#include "FixtureGeometry.h"
#include "ScannerPage.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace qtxtest;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A plain 2 x 1.2 inch sheet centred at (2, 2.2) inch on a 4 x 4 inch page.
ScannerPageSpec SmallSheet(double angleDeg, double yDpi)
{
    ScannerPageSpec s;
    s.pageWidthInch = 4.0;
    s.pageHeightInch = 4.0;
    s.yDpi = yDpi;
    s.docWidthInch = 2.0;
    s.docHeightInch = 1.2;
    s.docCentreXInch = 2.0;
    s.docCentreYInch = 2.2;
    s.angleDeg = angleDeg;
    // No content is drawn, so the checks near the corners see only paper and background;
    // wantCoverage makes the page carry its coverage mask.
    s.content = false;
    s.wantCoverage = true;
    return s;
}

double Distance(Point a, Point b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

TEST(FixtureGeometry, TurnedSheetHasItsCornersAndAreaWhereTheGeometryPutsThem)
{
    struct Case {
        double angle;
        double yDpi;
    };
    // The angles cover both signs and up to 20 degrees; the last case uses a y resolution
    // different from x to check that the corners scale per axis.
    const Case cases[] = {{0, 150},   {1, 150},  {-1, 150},  {10, 150},
                          {-10, 150}, {20, 150}, {-20, 150}, {10, 300}};
    for (const Case& c : cases) {
        const ScannerPage page = MakeScannerPage(SmallSheet(c.angle, c.yDpi));
        SCOPED_TRACE(page.spec.Describe());
        // Corners back in inches, where the turn is a rigid motion.
        Point in[4];
        for (int i = 0; i < 4; ++i)
            in[i] = {page.corners[i].x / 150.0, page.corners[i].y / c.yDpi};
        const Point &tl = in[0], &tr = in[1], &br = in[2], &bl = in[3];
        EXPECT_NEAR((tl.x + tr.x + br.x + bl.x) / 4, 2.0, 1e-9);
        EXPECT_NEAR((tl.y + tr.y + br.y + bl.y) / 4, 2.2, 1e-9);
        EXPECT_NEAR(Distance(tl, tr), 2.0, 1e-9);
        EXPECT_NEAR(Distance(bl, br), 2.0, 1e-9);
        EXPECT_NEAR(Distance(tl, bl), 1.2, 1e-9);
        // The top edge rises by the angle (rows grow downwards).
        EXPECT_NEAR(std::atan2(tl.y - tr.y, tr.x - tl.x) * 180 / kPi, c.angle, 1e-9);
        // Left edge square to the top edge.
        EXPECT_NEAR((tr.x - tl.x) * (bl.x - tl.x) + (tr.y - tl.y) * (bl.y - tl.y), 0.0, 1e-9);
        if (c.angle == 0) {
            // At 0 degrees TL is at x = 2.0 - 1.0 = 1.0 inch, which is 150 pixels, and y = 2.2 -
            // 0.6 = 1.6 inches. BR is at 3.0 inches, 450 pixels, and y = 2.8 inches.
            EXPECT_DOUBLE_EQ(page.corners[0].x, 150.0);
            EXPECT_DOUBLE_EQ(page.corners[0].y, 1.6 * c.yDpi);
            EXPECT_DOUBLE_EQ(page.corners[2].x, 450.0);
            EXPECT_DOUBLE_EQ(page.corners[2].y, 2.8 * c.yDpi);
        }
        if (c.angle > 0) {
            EXPECT_LT(page.corners[1].y, page.corners[0].y) << "top-right above top-left";
        }

        // Coverage counts covered samples out of 16 per pixel, so f is the covered fraction.
        // Summing f gives the area in pixels, and weighting pixel centres x + 0.5 and y + 0.5 by f
        // gives the centroid.
        double covered = 0, sx = 0, sy = 0;
        for (int y = 0; y < page.image.height; ++y) {
            for (int x = 0; x < page.image.width; ++x) {
                const double f =
                    page.coverage[static_cast<size_t>(y) * page.image.width + x] / 16.0;
                covered += f;
                sx += f * (x + 0.5);
                sy += f * (y + 0.5);
            }
        }
        // The area is the sheet in pixels: at 150 dpi this is 300 x 180 = 54000, allowed to be off
        // by 0.1 percent.
        const double area = 2.0 * 150.0 * 1.2 * c.yDpi;
        EXPECT_NEAR(covered, area, area * 0.001);
        EXPECT_NEAR(sx / covered, 2.0 * 150.0, 0.1);
        EXPECT_NEAR(sy / covered, 2.2 * c.yDpi, 0.1);

        // The picture agrees: paper three pixels inside each corner, bare
        // background three pixels outside.
        const Point centre{300.0, 2.2 * c.yDpi};
        for (const Point& p : page.corners) {
            const double d = Distance(p, centre);
            // Steps along the line from a corner towards the sheet centre: +3 pixels lands on
            // paper, and -3 pixels lands outside the sheet, where exactly the light background
            // level is expected.
            const auto at = [&](double step) {
                const int x = static_cast<int>(p.x + (centre.x - p.x) * step / d);
                const int y = static_cast<int>(p.y + (centre.y - p.y) * step / d);
                return page.image.pixels[static_cast<size_t>(y) * page.image.width + x];
            };
            EXPECT_GE(at(3.0), kPaperLow);
            EXPECT_LE(at(3.0), kPaperHigh);
            EXPECT_EQ(at(-3.0), background_level::kLight);
        }
    }
}

TEST(FixtureGeometry, BoxHelperTurnsAFixtureIntoItsDeskewedFrameAndBack)
{
    for (double angle : {-20.0, -1.0, 0.0, 1.0, 10.0}) {
        const ScannerPage page = MakeScannerPage(SmallSheet(angle, 150));
        SCOPED_TRACE(page.spec.Describe());
        Quad deskewed;
        // The corners are turned back about the origin, not the sheet centre, because
        // BoxInTurnedFrame turns about the origin too.
        for (int i = 0; i < 4; ++i)
            deskewed[i] = TurnPoint(page.corners[i], Point{}, -angle);
        // Straight in the deskewed frame: an axis-aligned box of the sheet's size.
        EXPECT_NEAR(deskewed[0].y, deskewed[1].y, 1e-9);
        EXPECT_NEAR(deskewed[3].y, deskewed[2].y, 1e-9);
        EXPECT_NEAR(deskewed[0].x, deskewed[3].x, 1e-9);
        EXPECT_NEAR(deskewed[1].x, deskewed[2].x, 1e-9);
        // 300 and 180 are the sheet's 2.0 x 1.2 inches at 150 dpi.
        EXPECT_NEAR(deskewed[1].x - deskewed[0].x, 300.0, 1e-9);
        EXPECT_NEAR(deskewed[3].y - deskewed[0].y, 180.0, 1e-9);
        const Box box{deskewed[0].x, deskewed[0].y, deskewed[2].x, deskewed[2].y};
        const Quad back = BoxInTurnedFrame(box, angle);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(back[i].x, page.corners[i].x, 1e-9) << "corner " << i;
            EXPECT_NEAR(back[i].y, page.corners[i].y, 1e-9) << "corner " << i;
        }
    }
}

TEST(FixtureGeometry, IntersectionOverUnionOfKnownOverlaps)
{
    const Quad square = BoxCorners(Box{0, 0, 100, 100});
    const Quad turned = BoxInTurnedFrame(Box{10, 20, 70, 50}, 17.0);
    // Lists the turned quad's corners backwards, so its signed area is negative; IoU must still
    // give 1.
    const Quad reversed{turned[3], turned[2], turned[1], turned[0]};
    struct Case {
        const char* what;
        Quad a, b;
        double iou;
    };
    const Case cases[] = {
        {"square with itself", square, square, 1.0},
        {"turned quad with itself", turned, turned, 1.0},
        {"corner order does not matter", turned, reversed, 1.0},
        {"moved by one pixel", square, BoxCorners(Box{1, 0, 101, 100}), 99.0 / 101.0},
        {"moved diagonally", square, BoxCorners(Box{10, 10, 110, 110}), 8100.0 / 11900.0},
        {"inset 10, 20, 30, 40 inside", square,
         BoxCorners(InsetBox(Box{0, 0, 100, 100}, 10, 20, 30, 40)), 0.24},
        {"apart", square, BoxCorners(Box{200, 0, 300, 100}), 0.0},
        {"square and its 45 degree turn about the centre", square,
         [] {
             Quad q = BoxCorners(Box{0, 0, 100, 100});
             for (Point& p : q)
                 p = TurnPoint(p, Point{50, 50}, 45.0);
             return q;
         }(),
         // The common octagon is the square less four corner triangles of
         // legs 100 - 50 sqrt 2.
         (10000.0 - 2 * std::pow(100 - 50 * std::sqrt(2.0), 2)) /
             (10000.0 + 2 * std::pow(100 - 50 * std::sqrt(2.0), 2))},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(IntersectionOverUnion(c.a, c.b), c.iou, 1e-12) << c.what;
}
