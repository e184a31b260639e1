// FontTemplateGen - the outline points of the font-position templates.
// A letter or digit of a font is rendered, traced with the orientation
// engine's contour finder and chained onto the character square with the
// recognition's own chain builder; its 20 points are samples of that
// chain, evenly spaced from the leftmost sample on the top row. The MICR
// digits are drawn by hand (an input file of points); six fixed outlines
// are copied point for point. Emit writes the data unit
// imagelib/orientation/recognition/AOCPR_FontTemplates.cpp.
//
//   ftg::TemplatePoints      20 points, in the templates' order
//   ftg::TraceGlyphOuter     a glyph's outer contour on the 600 x 600 canvas
//   ftg::PointsFromContour   a contour's 20 template points
//   ftg::ReadMicrDigits      the hand-drawn digits of the input file
//   ftg::Generate            every record's points and the emitted text
#pragma once

#include "orientation/records/AORecords.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qtxtest {
class GlyphFace;
}

namespace ftg {

inline constexpr double kPixelsPerEm = 100.0;  // keeps every outer contour below 1000 points
inline constexpr int kInkCoverage = 128;       // coverage at least this is ink
inline constexpr int32_t kGlyphOrigin = 100;   // canvas column and row of the glyph's box

struct Point {
    int32_t x;
    int32_t y;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};
using TemplatePoints = std::array<Point, AOCPR_TEMPLATE_POINTS>;

// The outer contour, with the largest box, of the character's ink at
// kPixelsPerEm (coverage >= kInkCoverage) traced on a cleared canvas. Empty
// when the face has no such glyph or no contour is kept.
std::vector<AOPContourPoint> TraceGlyphOuter(const qtxtest::GlyphFace& face, char32_t code);

// The contour chained at angle 0 onto the character square; P0 is the
// leftmost chain sample on row 0 (the lowest index among equals) at index
// s0, and Pk the sample (s0 + floor(k n / 20)) mod n of the n samples.
// False when the chain builder passes the contour over.
bool PointsFromContour(const std::vector<AOPContourPoint>& contour, TemplatePoints* pPoints);

// One hand-drawn digit: its comment lines (without "# ") and points.
struct MicrDigit {
    char digit = 0;
    std::vector<std::string> comment;
    TemplatePoints points{};
};

// Reads "digit D" and then 20 "x,y" pairs separated by white space (over
// any lines) per digit; the "# text" lines right above a digit are its
// comment, a blank line drops those before it. Throws
// std::runtime_error naming the line of a fault.
std::vector<MicrDigit> ReadMicrDigits(const std::string& path);

// Faces and the hand-drawn input of one run.
struct Inputs {
    std::string sansPath;   // Liberation Sans Regular (ARIAL records)
    std::string serifPath;  // Liberation Serif Regular (TIMESNEWROMAN records)
    std::string micrPath;   // the hand-drawn MICR digits
    std::string statusFile = "/var/lib/dpkg/status";
};

// Every record's points in table order and the text of the data unit.
// Throws std::runtime_error when a glyph cannot be measured or a MICR
// digit is missing.
struct Generated {
    std::array<TemplatePoints, AOCPR_FONT_COUNT> points{};
    std::string text;
};
Generated Generate(const Inputs& inputs);

}  // namespace ftg
