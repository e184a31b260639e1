// The picture on one side of a sheet, as the scanner's sensor would see
// it at the window's geometry: a generated test pattern, a flat colour, or
// a PNM file. Rows are produced on demand, grey (one byte a pixel) or RGB.
//
// The pattern: white paper; across the middle half of the page eight
// vertical bands of known grey levels (0, 36, 73, 109, 146, 182, 219, 255)
// or colours (black, red, green, blue, cyan, magenta, yellow, white); a
// black square in the top-left corner; and the sheet number followed by F
// (front) or R (rear) drawn in black block digits beside it.
#pragma once

#include "Bytes.h"

#include <memory>
#include <string>

namespace vscan {

enum class Side { Front, Rear };

class PageImage {
public:
    virtual ~PageImage() = default;
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    int channels() const { return channels_; }
    // Writes row y (width * channels bytes).
    virtual void Row(uint32_t y, uint8_t *out) const = 0;

protected:
    PageImage(uint32_t width, uint32_t height, int channels) : width_(width), height_(height), channels_(channels) {}

private:
    uint32_t width_;
    uint32_t height_;
    int channels_;
};

// A picture of 8-bit grey (channels 1) or RGB (channels 3) pixels, row
// after row: a PNM file's or an image the host sent (SEND 0x9A, 0x00).
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    int channels = 0;
    Bytes pixels;
};

// The page for a source text ("pattern", "flat:V", "flat:R,G,B" or a PNM
// file path). sheet counts from 1 (0: the flatbed page). Null with error
// set when the source cannot be used.
std::unique_ptr<PageImage> MakePageImage(const std::string &source, int sheet, Side side, uint32_t width,
                                         uint32_t height, int channels, std::string &error);

// The page showing a picture: cropped to the page, white where the page
// is larger, converted to the page's channels.
std::unique_ptr<PageImage> MakePicturePage(std::shared_ptr<const Picture> picture, uint32_t width,
                                           uint32_t height, int channels);

// Checks a source text without making a page (a PNM file must be readable).
bool CheckPageSource(const std::string &source, std::string &error);

// The pattern's band values: grey level or RGB of band k (0-7).
uint8_t PatternGrey(int band);
void PatternColour(int band, uint8_t rgb[3]);

}  // namespace vscan
