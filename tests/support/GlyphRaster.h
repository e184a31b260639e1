// Glyphs of system fonts as 8-bit coverage bitmaps (FreeType, outlines
// only, no hinting), for pages of prose and for glyph templates.
//
//   FontFile       a font by its Debian package and file path
//   GlyphFace      one face of a font file (chosen by family and style
//                  inside a collection)
//   GlyphBitmap    coverage, bearing and advance of one code point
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
    std::optional<GlyphBitmap> Render(char32_t code, double pixelsPerEm) const;
    FaceLines Lines(double pixelsPerEm) const;

private:
    struct FreeType;
    FontFile file_;
    std::unique_ptr<FreeType> ft_;
};

}  // namespace qtxtest
