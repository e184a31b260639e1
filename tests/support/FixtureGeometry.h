// Plane geometry of the fixtures and the scores tests compute from it.
//
// Coordinates are continuous source-pixel coordinates: pixel (x, y) covers
// [x, x + 1) x [y, y + 1), rows grow downwards. An angle is in degrees and
// positive when a shape is turned counter-clockwise as seen on the page
// (rows growing downwards), so at a positive angle a document's top edge
// rises from left to right. Quadrilaterals list their corners TL, TR, BR, BL.
#pragma once

#include <array>

namespace qtxtest {

struct Point {
    double x = 0.0;
    double y = 0.0;
};

using Quad = std::array<Point, 4>;  // TL, TR, BR, BL

struct Box {
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
};

// p turned by angleDeg about centre (positive: counter-clockwise on the page).
Point TurnPoint(Point p, Point centre, double angleDeg);

// The corners of box, TL, TR, BR, BL.
Quad BoxCorners(const Box& box);

// A box inset by a margin on each side (negative margins grow it).
Box InsetBox(const Box& box, double left, double top, double right, double bottom);

// The quadrilateral, in source pixels, of an axis-aligned box given in a
// frame that is the source turned by -angleDeg about the origin: every
// corner turned by +angleDeg about the origin. A deskewed output box turned
// back this way lies where the document was in the source.
Quad BoxInTurnedFrame(const Box& box, double angleDeg);

// A quadrilateral mirrored left to right in a picture of this width (the
// corners stay TL, TR, BR, BL as seen in the mirrored picture).
Quad MirrorQuad(const Quad& q, int width);

// Signed area by the shoelace formula; positive when the corners run
// clockwise on the page (rows downwards).
double SignedArea(const Quad& q);

// Intersection over union of two convex quadrilaterals, by exact polygon
// clipping; 0 when both are empty.
double IntersectionOverUnion(const Quad& a, const Quad& b);

}  // namespace qtxtest
