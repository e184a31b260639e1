// Colour pages as they reach the image library: colour forms (black text,
// form lines and boxes in red, green and blue, the fixed dropout palettes
// among them, pastel fills and a grey stamp) and grey documents on white or
// cream paper, each element with its own mask, optionally through a JPEG
// round trip (IFAST, quality 85, 2x1 chroma) as scanned colour pages are.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "JpegOracle.h"

namespace qtxtest {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

namespace paper_colour {
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kCream{245, 235, 200};
}  // namespace paper_colour

enum class DropHue { Red, Green, Blue };
// The five fixed shades of a hue that automatic colour dropout removes in
// fast mode.
const std::array<Rgb, 5>& FixedPalette(DropHue hue);

// What a colour page is made of.
enum class ElementKind { Text, FormLine, Box, Fill, Stamp, Speck };

struct ColourElement {
    ElementKind kind = ElementKind::Text;
    Rgb colour;
    // One byte per page pixel: 1 where the page shows this element (later
    // elements hide earlier ones).
    std::vector<uint8_t> mask;
};

struct ColourPage {
    RawImage image;  // RGB
    Rgb paper;
    std::vector<ColourElement> elements;
    std::string description;
};

struct ColourFormSpec {
    double widthInch = 4.0, heightInch = 3.2, dpi = 150.0;
    bool cream = false;
    bool jpegRoundTrip = false;
    uint64_t seed = 1;
    // Printed in one colour: the boxes, their fills and the form lines all
    // in printedHue (the text black and the stamp grey as always).
    bool oneColour = false;
    DropHue printedHue = DropHue::Red;
    std::string Describe() const;
};
// Throws std::invalid_argument when the page is too small for the layout
// (3 x 3.2 inches).
ColourPage MakeColourForm(const ColourFormSpec& spec);

// A filled-in table form: a grid of cells ruled in one hue, every other
// row of cells tinted with that hue's pastel, and black entries written in
// every cell.
struct EntryFormSpec {
    double widthInch = 3.0, heightInch = 2.0, dpi = 200.0;
    DropHue hue = DropHue::Green;
    Rgb ink{56, 56, 56};  // black ink as scanned
    bool jpegRoundTrip = true;
    uint64_t seed = 1;
    std::string Describe() const;
};
// Elements in this order: the entries on the paper (Text), the entries in
// the tinted cells (Text), the tints (Fill), the ruling (FormLine).
// Throws std::invalid_argument when the page holds fewer than two rows of
// cells.
ColourPage MakeEntryForm(const EntryFormSpec& spec);

struct GreyDocumentSpec {
    double widthInch = 3.0, heightInch = 2.0, dpi = 150.0;
    bool cream = false;
    int chromaNoise = 0;   // each channel +- this much (3 for the usual case)
    int colourSpecks = 0;  // isolated 2 x 2 specks of red, green or blue
    bool jpegRoundTrip = false;
    uint64_t seed = 1;
    std::string Describe() const;
};
ColourPage MakeGreyDocument(const GreyDocumentSpec& spec);

// The encoder settings of scanned colour pages.
JpegEncodeOptions ColourPageJpegOptions();

}  // namespace qtxtest
