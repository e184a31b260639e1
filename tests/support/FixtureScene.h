// The fixtures' renderer: turned rectangles (documents, carrier sheets)
// laid over a scanner background, each edge supersampled 4 x 4.
//
// Geometry is physical: a rectangle is placed in inches and turned about its
// centre, then mapped to pixels with the page's x and y resolutions, so
// pages with unequal resolutions show the true shape. A layer paints its own
// frame: fill(u, v) gets inches from the rectangle's top-left corner along
// its own edges (u to the right, v downwards). Pixels away from every edge
// take the fill at their centre; pixels within reach of an edge average 16
// samples. The renderer adds no noise: backgrounds and fills bring their own.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "FixtureGeometry.h"
#include "JpegOracle.h"

namespace qtxtest {

struct Colour {
    int c[3] = {0, 0, 0};
};

inline Colour Grey(int v)
{
    return Colour{{v, v, v}};
}

// A rectangle of width x height inches whose centre lies at (centreX,
// centreY) inches from the page's top-left corner, turned by angleDeg.
struct Placement {
    double centreX = 0.0, centreY = 0.0;
    double width = 0.0, height = 0.0;
    double angleDeg = 0.0;
};

struct SceneLayer {
    Placement where;
    std::function<Colour(double u, double v)> fill;
    // A darker band on the background side along the top and both side
    // edges, this many inches wide (0: none); along the bottom edge too
    // when shadowAllRound.
    double shadowInch = 0.0;
    Colour shadow;
    bool shadowAllRound = false;
};

struct Scene {
    int width = 0, height = 0;  // pixels
    double xDpi = 150.0, yDpi = 150.0;
    int components = 1;
    std::function<Colour(int x, int y)> background;
    std::vector<SceneLayer> layers;  // later layers lie on top
};

// What a pixel mostly shows, for placing specks and for checks.
enum class PixelClass : uint8_t { Background = 0, Shadow = 1, Layer = 2 };

struct RenderedScene {
    RawImage image;
    // Per pixel: Background, Shadow, or Layer + index of the top layer at
    // the pixel's centre.
    std::vector<uint8_t> classes;
    // Per pixel, when asked: the covered fraction of the chosen layer, in
    // 1/16 (0 to 16), counting only where it is not hidden by later layers.
    std::vector<uint8_t> coverage;
};

// An empty page of widthInch x heightInch on a background of one level.
Scene PlainScene(double widthInch, double heightInch, double xDpi, double yDpi, int components,
                 int backgroundLevel);

// A layer fill that shows a flat picture at the resolutions (nearest pixel).
std::function<Colour(double u, double v)> RasterFill(RawImage picture, double xDpi, double yDpi);

// Renders the scene; coverageLayer < 0 skips the coverage mask.
RenderedScene RenderScene(const Scene& scene, int coverageLayer = -1);

// The corners TL, TR, BR, BL of a placement in source pixels.
Quad PlacementCorners(const Placement& where, double xDpi, double yDpi);

}  // namespace qtxtest
