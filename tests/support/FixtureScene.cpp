/*
 * Renders a Scene of turned rectangular layers over a background function into an image, a
 * per-pixel class map and, when asked, the coverage of one layer in sixteenths. Each pixel is
 * first sampled at its centre. Only pixels within reach of some layer or shadow boundary are
 * supersampled on a 4 x 4 grid and averaged; all others take the centre colour. Later layers cover
 * earlier ones, and any layer covers any shadow. PlainScene, RasterFill and PlacementCorners build
 * scenes, fills and expected corners in the same inch coordinates.
 */
#include "FixtureScene.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace qtxtest {
namespace {

constexpr double kPi = 3.14159265358979323846;
// 4 x 4 = 16 samples per supersampled pixel, so coverage values run 0..16.
constexpr int kSamples = 4;  // per axis

// A layer's frame: page inches to rectangle inches.
struct Frame {
    const SceneLayer* layer = nullptr;
    double cx = 0.0, cy = 0.0, c = 1.0, s = 0.0, w = 0.0, h = 0.0, sh = 0.0;
    // shBelow is 0 unless the shadow goes all round, in which case the band stops at the bottom
    // edge.
    double shBelow = 0.0;  // the band's reach below the bottom edge

    explicit Frame(const SceneLayer& l)
        : layer(&l), cx(l.where.centreX), cy(l.where.centreY),
          c(std::cos(l.where.angleDeg * kPi / 180.0)), s(std::sin(l.where.angleDeg * kPi / 180.0)),
          w(l.where.width), h(l.where.height), sh(l.shadowInch),
          shBelow(l.shadowAllRound ? l.shadowInch : 0.0)
    {}

    // Inverse of the turn that places the rectangle (see TurnPoint).
    void ToFrame(double X, double Y, double& u, double& v) const
    {
        const double dx = X - cx;
        const double dy = Y - cy;
        // Turns page inches into rectangle inches measured from the rectangle's TL corner. At 0
        // degrees u = X - cx + w/2, so the rectangle's centre maps to (w/2, h/2).
        u = dx * c - dy * s + w / 2.0;
        v = dx * s + dy * c + h / 2.0;
    }

    bool Inside(double u, double v) const { return u >= 0.0 && u < w && v >= 0.0 && v < h; }

    bool InShadow(double u, double v) const
    {
        // The shadow is a band sh wide on the left, top and right, reaching shBelow under the
        // bottom edge, with the rectangle itself excluded.
        return sh > 0.0 && u >= -sh && u < w + sh && v >= -sh && v < h + shBelow &&
               !Inside(u, v);
    }

    // True when a circle of radius r about (u, v) may hold more than one
    // kind of sample.
    bool NearEdge(double u, double v, double r) const
    {
        const auto near = [r](double a, double b) { return std::fabs(a - b) < r; };
        if (near(u, 0.0) || near(u, w) || near(v, 0.0) || near(v, h))
            return true;
        return sh > 0.0 && (near(u, -sh) || near(u, w + sh) || near(v, -sh) ||
                            (shBelow > 0.0 && near(v, h + shBelow)));
    }
};

struct Sample {
    Colour colour;
    int kind = 0;  // PixelClass value, layers as Layer + index
};

Sample SampleAt(const Scene& scene, const std::vector<Frame>& frames, int px, int py, double X,
                double Y)
{
    // Searches from the last layer down, and only checks shadows after no layer has claimed the
    // point. This makes the topmost layer win and puts every shadow under every layer.
    for (size_t i = frames.size(); i-- > 0;) {
        double u, v;
        frames[i].ToFrame(X, Y, u, v);
        if (frames[i].Inside(u, v))
            return {frames[i].layer->fill(u, v),
                    static_cast<int>(PixelClass::Layer) + static_cast<int>(i)};
    }
    for (size_t i = frames.size(); i-- > 0;) {
        double u, v;
        frames[i].ToFrame(X, Y, u, v);
        if (frames[i].InShadow(u, v))
            return {frames[i].layer->shadow, static_cast<int>(PixelClass::Shadow)};
    }
    // The background is looked up by pixel, not by sample position, so all samples of one pixel
    // share one background colour.
    return {scene.background(px, py), static_cast<int>(PixelClass::Background)};
}

uint8_t Clamp(int v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace

RenderedScene RenderScene(const Scene& scene, int coverageLayer)
{
    RenderedScene out;
    RawImage& img = out.image;
    img.width = scene.width;
    img.height = scene.height;
    img.components = scene.components;
    const size_t count = static_cast<size_t>(scene.width) * static_cast<size_t>(scene.height);
    img.pixels.assign(count * static_cast<size_t>(scene.components), 0);
    out.classes.assign(count, 0);
    if (coverageLayer >= 0)
        out.coverage.assign(count, 0);

    std::vector<Frame> frames;
    for (const SceneLayer& l : scene.layers)
        frames.emplace_back(l);
    // A sample lies at most half a pixel diagonal from its pixel's centre.
    const double reach = 0.75 / std::min(scene.xDpi, scene.yDpi);
    const int coverKind = static_cast<int>(PixelClass::Layer) + coverageLayer;

    for (int y = 0; y < scene.height; ++y) {
        for (int x = 0; x < scene.width; ++x) {
            const double X = (x + 0.5) / scene.xDpi;
            const double Y = (y + 0.5) / scene.yDpi;
            const Sample centre = SampleAt(scene, frames, x, y, X, Y);
            const size_t at = static_cast<size_t>(y) * scene.width + x;
            out.classes[at] = static_cast<uint8_t>(centre.kind);
            // A pixel is supersampled when any layer's edge or shadow edge is near, whichever
            // layer its centre belongs to.
            bool near = false;
            for (const Frame& f : frames) {
                double u, v;
                f.ToFrame(X, Y, u, v);
                near = near || f.NearEdge(u, v, reach);
            }
            int sum[3] = {0, 0, 0};
            int covered = 0;
            if (!near) {
                for (int k = 0; k < 3; ++k)
                    sum[k] = centre.colour.c[k] * kSamples * kSamples;
                covered = centre.kind == coverKind ? kSamples * kSamples : 0;
            } else {
                for (int j = 0; j < kSamples; ++j) {
                    for (int i = 0; i < kSamples; ++i) {
                        // Sample positions sit at 0.125, 0.375, 0.625 and 0.875 of the pixel on
                        // each axis.
                        const double sx = (x + (i + 0.5) / kSamples) / scene.xDpi;
                        const double sy = (y + (j + 0.5) / kSamples) / scene.yDpi;
                        const Sample s = SampleAt(scene, frames, x, y, sx, sy);
                        for (int k = 0; k < 3; ++k)
                            sum[k] += s.colour.c[k];
                        covered += s.kind == coverKind ? 1 : 0;
                    }
                }
            }
            const int n = kSamples * kSamples;
            uint8_t* p = img.pixels.data() + at * static_cast<size_t>(scene.components);
            for (int k = 0; k < scene.components; ++k)
                p[k] = Clamp((sum[k] + n / 2) / n);
            if (coverageLayer >= 0)
                out.coverage[at] = static_cast<uint8_t>(covered);
        }
    }
    return out;
}

Scene PlainScene(double widthInch, double heightInch, double xDpi, double yDpi, int components,
                 int backgroundLevel)
{
    Scene scene;
    // Sizes are rounded to whole pixels: 4 inches at 150 dpi gives 600.
    scene.width = static_cast<int>(std::lround(widthInch * xDpi));
    scene.height = static_cast<int>(std::lround(heightInch * yDpi));
    scene.xDpi = xDpi;
    scene.yDpi = yDpi;
    scene.components = components;
    scene.background = [backgroundLevel](int, int) { return Grey(backgroundLevel); };
    return scene;
}

std::function<Colour(double u, double v)> RasterFill(RawImage picture, double xDpi, double yDpi)
{
    // A shared pointer lets every copy of the returned function use one picture.
    auto shared = std::make_shared<const RawImage>(std::move(picture));
    return [shared, xDpi, yDpi](double u, double v) {
        const RawImage& p = *shared;
        // Clamping makes positions on or past the picture's edge reuse its edge pixels.
        const int x = std::clamp(static_cast<int>(u * xDpi), 0, p.width - 1);
        const int y = std::clamp(static_cast<int>(v * yDpi), 0, p.height - 1);
        const uint8_t* px = p.pixels.data() + (static_cast<size_t>(y) * p.width + x) * p.components;
        return p.components == 1 ? Grey(px[0]) : Colour{{px[0], px[1], px[2]}};
    };
}

Quad PlacementCorners(const Placement& w, double xDpi, double yDpi)
{
    const Point centre{w.centreX, w.centreY};
    // The corners are turned about the centre in inches and only then scaled per axis, matching
    // how RenderScene places a layer when xDpi and yDpi differ.
    const Box box{w.centreX - w.width / 2, w.centreY - w.height / 2, w.centreX + w.width / 2,
                  w.centreY + w.height / 2};
    Quad q = BoxCorners(box);
    for (Point& p : q) {
        p = TurnPoint(p, centre, w.angleDeg);
        p.x *= xDpi;
        p.y *= yDpi;
    }
    return q;
}

}  // namespace qtxtest
