// Text set on a page: lines of DejaVu Sans or Serif at a point size and a
// resolution, anti-aliased (FreeType coverage, no hinting), placed by page
// pixels, with the coverage of all glyphs as the ink mask.
//
// Each line starts at the block's left edge; glyphs follow their advances
// (pen positions in 1/64 pixel, each glyph at the nearest whole pixel);
// baselines lie lineSpacing x the point size apart, the first one the
// face's ascender below the block's top. Overlapping coverage combines by
// its maximum; ink beyond the page is cut.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "InkMask.h"
#include "JpegOracle.h"

namespace qtxtest {

enum class TextFamily { Sans, Serif };

struct TextBlockSpec {
    TextFamily family = TextFamily::Sans;
    double pointSize = 12.0;
    double dpi = 300.0;        // pixels per em = pointSize x dpi / 72
    double lineSpacing = 1.2;  // baseline to baseline, in point sizes
    int left = 0, top = 0;     // page pixels
    int inkLevel = 30;
    std::vector<std::string> lines;  // printable ASCII
};

// The block's coverage on a page of the given size. Throws
// std::invalid_argument for sizes out of range or a character outside
// printable ASCII, std::runtime_error when the font is missing (naming its
// package).
InkMask SetTextBlock(const TextBlockSpec& spec, int pageWidth, int pageHeight);

// SetTextBlock laid into the page at spec.inkLevel; returns the mask.
InkMask DrawTextBlock(RawImage& image, const TextBlockSpec& spec);

// Lines of lower-case pseudo-words of 1 to 9 letters (a capital now and
// then), each line at most charactersPerLine long, for text whose wording
// does not matter.
std::vector<std::string> PseudoTextLines(int lines, int charactersPerLine, uint64_t seed);

}  // namespace qtxtest
