// A4 pages of running text in one face, with their ground truth: the box
// of every glyph placed and its code point.
//
// Layout: one column inside the margins, glyphs placed by their advances
// (pen positions in 1/64 pixel, each glyph at the nearest whole pixel),
// lines wrapped at the right margin at a space or next to a CJK character
// (a word longer than a line is cut anywhere), baselines a line pitch
// apart, the first line's ink below the top margin, the last line's above
// the bottom one. No glyph's ink leaves the text area. A character the
// face lacks is skipped (no box is ever drawn for it) and counted.
//
// Ink: coverages of overlapping glyphs combine by their maximum; a pixel
// of coverage c is (base * (255 - c) + text * c + 127) / 255 per byte, base
// the paper and text the ink (swapped on a dark band); 1-bit pages pack
// the pixels most significant bit first, a set bit white, ink where the
// coverage is at least 128.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ColourPage.h"
#include "GlyphRaster.h"
#include "JpegOracle.h"
#include "PictureDegraders.h"

namespace qtxtest {

struct PixelBox {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
};

struct PageSize {
    int width = 0, height = 0;
};
// 210 x 297 mm at dpi, rounded to whole pixels: 2480 x 3508 at 300.
PageSize A4PageSize(int dpi);
// Millimetres to whole pixels, rounded.
int MillimetresToPixels(double mm, int dpi);

struct ProsePageSpec {
    int dpi = 300;
    double marginMm = 25.0;
    double bodyPt = 12.0;
    double linePitchPt = 0.0;      // baseline to baseline; 0 means 1.2 x bodyPt
    size_t offset = 0;             // the passage's first character in the text
    int maxLines = 0;              // 0: as many as fit
    int bitsPerPixel = 8;          // 1, 8 or 24
    uint8_t paper = 255, ink = 0;  // 8-bit levels
    Rgb paperTint = paper_colour::kWhite, inkColour = {};  // 24-bit
    // Light text on dark bands: a band of the ink behind each line, across
    // the text area, its height bandCoverage x the line pitch about the
    // middle of the face's lines, grown where a glyph would leave it.
    bool darkBands = false;
    double bandCoverage = 0.7;
};

struct PlacedGlyph {
    char32_t code = 0;
    size_t offset = 0;  // in the text
    int line = 0;
    PixelBox box;  // its ink on the page
};

struct ProsePage {
    int bitsPerPixel = 8;
    RawImage image;                   // 8-bit (one component) and 24-bit (three) pages
    Bitmap bitmap;                    // 1-bit pages
    std::vector<PlacedGlyph> glyphs;  // glyphs with ink, in reading order
    std::vector<PixelBox> bands;      // one per line when asked for
    size_t endOffset = 0;             // the first character not on the page
    int lines = 0;
    int skipped = 0;  // characters of the passage the face lacks

    int Width() const { return bitsPerPixel == 1 ? bitmap.width : image.width; }
    int Height() const { return bitsPerPixel == 1 ? bitmap.height : image.height; }
    int BytesPerLine() const
    {
        return bitsPerPixel == 1 ? bitmap.bytesPerLine : image.width * image.components;
    }
    const uint8_t* Data() const
    {
        return bitsPerPixel == 1 ? bitmap.bits.data() : image.pixels.data();
    }
};

// Lays out text from spec.offset until the page or the text ends. Throws
// std::invalid_argument for an offset past the text, a depth other than 1,
// 8 and 24, or sizes out of range, and std::runtime_error when a single
// glyph is wider than the text area.
ProsePage LayOutProsePage(const GlyphFace& face, const std::u32string& text,
                          const ProsePageSpec& spec);

}  // namespace qtxtest
