// Glyphs of system fonts as 8-bit coverage bitmaps (FreeType, outlines
// only, no hinting), for pages of prose and for glyph templates.
//
//   FontFile       a font by its Debian package and file path
//   GlyphFace      one face of a font file (chosen by family and style
//                  inside a collection)
//   GlyphBitmap    coverage, bearing and advance of one code point
//   GlyphStyle     emboldening and a 2 x 2 transform of the outline
//   FreeTypeVersion the library's version, for provenance lines
//
// Sizes are pixels per em; the kit ships no font.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qtxtest {

struct FontFile {
    const char* package;  // the Debian package that installs it
    const char* path;
};

namespace font_files {
constexpr FontFile kDejaVuSans{"fonts-dejavu-core",
                               "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
constexpr FontFile kDejaVuSerif{"fonts-dejavu-core",
                                "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"};
constexpr FontFile kLiberationSans{
    "fonts-liberation2", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"};
constexpr FontFile kLiberationSerif{
    "fonts-liberation2", "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"};
constexpr FontFile kBaekmukBatang{"fonts-baekmuk", "/usr/share/fonts/truetype/baekmuk/batang.ttf"};
constexpr FontFile kWenQuanYiMicroHei{"fonts-wqy-microhei",
                                     "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"};
}  // namespace font_files

// One glyph's ink: the box of its non-zero coverage, placed against the pen
// position on the baseline. The box's top row lies `top` pixels above the
// baseline (rows grow downwards: row baseline - top), its left column
// `left` pixels right of the pen. A glyph without ink (a space) has an
// empty box and only its advance.
struct GlyphBitmap {
    char32_t code = 0;
    int width = 0, height = 0;
    int left = 0, top = 0;
    int64_t advance = 0;            // pen advance in 1/64 pixel
    std::vector<uint8_t> coverage;  // width * height, rows top first, 0..255
};

// How an outline is changed before it is rendered: hinted by the face's
// own instructions when asked (else drawn as designed), then emboldened
// (each stroke wider by `embolden` / 64 px; a negative value thins), then
// mapped by the 2 x 2 matrix in page terms (y downwards):
// (x, y) -> (xx x + xy y, yx x + yy y). The advance stays the face's.
struct GlyphStyle {
    bool hinted = false;
    int64_t embolden = 0;  // in 1/64 pixel
    double xx = 1.0, xy = 0.0, yx = 0.0, yy = 1.0;

    // Wider (scale > 1) or narrower, heights kept.
    static GlyphStyle HorizontalScale(double scale);
    // Turned clockwise on the page by the angle.
    static GlyphStyle Turned(double degreesClockwise);
    // This transform after another: this * other.
    GlyphStyle After(const GlyphStyle& other) const;
    bool Plain() const
    {
        return !hinted && embolden == 0 && xx == 1.0 && xy == 0.0 && yx == 0.0 && yy == 1.0;
    }
};

// The version of the FreeType library in use, "major.minor.patch".
std::string FreeTypeVersion();

// Vertical extent of the face's design lines at one size, in pixels.
struct FaceLines {
    double ascender = 0.0;   // above the baseline, positive
    double descender = 0.0;  // below the baseline, positive
};

// A face renders for one thread at a time (FreeType's face keeps the
// current size and glyph); faces share nothing, so each thread may own one.
class GlyphFace {
public:
    // Opens the font file and takes the face whose family and style names
    // are these (an empty name matches any; both empty: the file's first
    // face). Throws std::runtime_error when the file is missing (naming its
    // package), unreadable, or holds no such face (naming those it holds).
    explicit GlyphFace(const FontFile& file, const std::string& family = {},
                       const std::string& style = {});
    ~GlyphFace();
    GlyphFace(const GlyphFace&) = delete;
    GlyphFace& operator=(const GlyphFace&) = delete;

    const FontFile& File() const { return file_; }
    std::string Family() const;
    std::string Style() const;

    bool HasGlyph(char32_t code) const;
    // The glyph at pixelsPerEm (kept to 1/64 pixel); nothing when the face
    // lacks it: a missing glyph is never drawn as a box.
    std::optional<GlyphBitmap> Render(char32_t code, double pixelsPerEm,
                                      const GlyphStyle& style = {}) const;
    FaceLines Lines(double pixelsPerEm) const;

private:
    struct FreeType;
    FontFile file_;
    std::unique_ptr<FreeType> ft_;
};

}  // namespace qtxtest
