// Punched pages: a sheet with punch holes near one edge, scanned over a
// dark (10..30) or light (240..255) backing, with its ground truth.
//
//   PunchedPageSpec / DrawPunchedPage   the recipe and the page
//   PunchedHole                         one hole's centre and size
//
// Holes are round (diameter 5.5..8 mm, two or four of them 80 mm apart,
// their centres 10..12 mm from the edge, as office punches make them) or
// a row of at least six squares of 4..6 mm spanning 75..85 % of the edge or a little more
// (comb and wire bindings). The hole shapes are sampled 4 x 4 per pixel and
// box-reduced, so rims are anti-aliased; the page shows the backing through
// a hole in proportion to its coverage. The paper (on a light backing
// 215..230, on a dark one 225..245, a slight tint in colour) carries
// blocks of dark print well away from the edges and a little noise; the
// hole-free page is the same picture without holes, noise included.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "JpegOracle.h"

namespace qtxtest {

enum class PunchPattern { TwoRound, FourRound, SquareRow };
enum class PunchEdge { Left, Top, Right, Bottom };

struct PunchedPageSpec {
    PunchPattern pattern = PunchPattern::TwoRound;
    PunchEdge edge = PunchEdge::Left;
    bool darkBacking = true;
    int components = 1;  // 1 grey, 3 RGB
    int dpi = 200;
    double widthMm = 210.0, heightMm = 297.0;
    uint64_t seed = 1;
    std::string Describe() const;
};

struct PunchedHole {
    bool round = true;
    double centreX = 0.0, centreY = 0.0;  // pixels, from the page's top-left corner
    double width = 0.0, height = 0.0;     // pixels; a round hole's diameter twice
};

struct PunchedPage {
    RawImage page;   // with the holes
    RawImage clean;  // the same sheet without holes
    // Per pixel, the part of it a hole covers, in 1/16 (0..16).
    std::vector<uint8_t> coverage;
    std::vector<PunchedHole> holes;
    int backing = 0;  // grey level
    int paper = 0;    // grey level before the tint
};

// Throws std::invalid_argument when the edge is too short for the holes.
PunchedPage DrawPunchedPage(const PunchedPageSpec& spec);

}  // namespace qtxtest
