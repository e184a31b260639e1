// Each GlyphFace owns its own FreeType library object, so faces share no
// state. Glyphs load without hinting and without embedded bitmaps: the
// scaled outline as drawn, rendered to 256 levels of coverage.
#include "GlyphRaster.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <sys/stat.h>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace qtxtest {
namespace {

std::string FreeTypeFailure(const std::string& what, FT_Error error)
{
    return "FreeType: " + what + " (error " + std::to_string(error) + ")";
}

FT_F26Dot6 Size26Dot6(double pixelsPerEm)
{
    if (!(pixelsPerEm > 0.0) || pixelsPerEm > 10000.0)
        throw std::invalid_argument("pixels per em out of range");
    return static_cast<FT_F26Dot6>(std::lround(pixelsPerEm * 64.0));
}

std::string NameOrEmpty(const char* name)
{
    return name ? name : "";
}

}  // namespace

// Owns the library and the chosen face. The face is released before the library that made it, and
// either may be null if construction threw.
struct GlyphFace::FreeType {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FreeType()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
    // The face keeps a single current size, so Render sets it before every glyph.
    void SetSize(double pixelsPerEm) const
    {
        // At 72 dots per inch a point is a pixel.
        const FT_Error error = FT_Set_Char_Size(face, 0, Size26Dot6(pixelsPerEm), 72, 72);
        if (error)
            throw std::runtime_error(FreeTypeFailure("size", error));
    }
};

GlyphFace::GlyphFace(const FontFile& file, const std::string& family, const std::string& style)
    : file_(file), ft_(std::make_unique<FreeType>())
{
    struct stat info;
    // Checked first so that a missing font reports the package that installs it.
    if (stat(file.path, &info) != 0)
        throw std::runtime_error(std::string("font file ") + file.path +
                                 " missing: install the Debian package " + file.package);
    FT_Error error = FT_Init_FreeType(&ft_->library);
    if (error)
        throw std::runtime_error(FreeTypeFailure("init", error));

    std::string held;
    // num_faces from the first face opened replaces the starting 1, so every face of a collection
    // is tried and a single-face file is tried once.
    FT_Long faces = 1;
    for (FT_Long index = 0; index < faces; ++index) {
        FT_Face face = nullptr;
        error = FT_New_Face(ft_->library, file.path, index, &face);
        if (error)
            throw std::runtime_error(FreeTypeFailure(std::string("open ") + file.path, error));
        faces = face->num_faces;
        const std::string faceFamily = NameOrEmpty(face->family_name);
        const std::string faceStyle = NameOrEmpty(face->style_name);
        // Empty names match anything, so with both empty the first face opened is kept.
        if ((family.empty() || family == faceFamily) && (style.empty() || style == faceStyle)) {
            ft_->face = face;
            break;
        }
        held += (held.empty() ? "" : ", ") + faceFamily + " " + faceStyle;
        // Only the matching face stays open, owned by ft_.
        FT_Done_Face(face);
    }
    if (!ft_->face)
        throw std::runtime_error(std::string(file.path) + " holds no face \"" + family + "\" \"" +
                                 style + "\", only: " + held);
    if (!FT_IS_SCALABLE(ft_->face))
        throw std::runtime_error(std::string(file.path) + " is not an outline font");
    // Lets HasGlyph and Render look glyphs up by Unicode code point.
    error = FT_Select_Charmap(ft_->face, FT_ENCODING_UNICODE);
    if (error)
        throw std::runtime_error(
            FreeTypeFailure(std::string("no Unicode map in ") + file.path, error));
}

GlyphFace::~GlyphFace() = default;

std::string GlyphFace::Family() const
{
    return NameOrEmpty(ft_->face->family_name);
}

std::string GlyphFace::Style() const
{
    return NameOrEmpty(ft_->face->style_name);
}

bool GlyphFace::HasGlyph(char32_t code) const
{
    return FT_Get_Char_Index(ft_->face, code) != 0;
}

std::optional<GlyphBitmap> GlyphFace::Render(char32_t code, double pixelsPerEm) const
{
    // Index 0 means the face lacks the code point: nothing is returned and no size is set.
    const FT_UInt index = FT_Get_Char_Index(ft_->face, code);
    if (index == 0)
        return std::nullopt;
    ft_->SetSize(pixelsPerEm);
    // Loads the unhinted outline, ignoring embedded bitmaps, and renders it to 8-bit grey coverage
    // in the glyph slot.
    FT_Error error = FT_Load_Glyph(ft_->face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    if (!error)
        error = FT_Render_Glyph(ft_->face->glyph, FT_RENDER_MODE_NORMAL);
    if (error)
        throw std::runtime_error(FreeTypeFailure("glyph " + std::to_string(code), error));

    const FT_GlyphSlot slot = ft_->face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // An empty bitmap, as for a space, may carry another pixel mode.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows > 0)
        throw std::runtime_error("FreeType: unexpected pixel mode");

    GlyphBitmap glyph;
    glyph.code = code;
    glyph.advance = slot->advance.x;
    // The rendered bitmap spans the outline's control box; keep only the
    // rows and columns that carry coverage.
    const int rows = static_cast<int>(bitmap.rows);
    const int columns = static_cast<int>(bitmap.width);
    const auto at = [&](int x, int y) {
        return bitmap.buffer[static_cast<std::ptrdiff_t>(y) * bitmap.pitch + x];
    };
    // The box starts inverted. If no pixel is non-zero, x1 stays -1 and the glyph returns with an
    // empty box and only its advance.
    int x0 = columns, y0 = rows, x1 = -1, y1 = -1;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            if (at(x, y) != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (x1 < 0)
        return glyph;
    glyph.width = x1 - x0 + 1;
    glyph.height = y1 - y0 + 1;
    // Bearings follow the crop: bitmap_top 75 with the first inked row at y0 = 2 gives top 73.
    glyph.left = slot->bitmap_left + x0;
    glyph.top = slot->bitmap_top - y0;
    glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.height);
    for (int y = 0; y < glyph.height; ++y)
        for (int x = 0; x < glyph.width; ++x)
            glyph.coverage[static_cast<size_t>(y) * glyph.width + x] = at(x0 + x, y0 + y);
    return glyph;
}

FaceLines GlyphFace::Lines(double pixelsPerEm) const
{
    // Uses Render's rounded 26.6 size so that lines match glyphs. FreeType's descender is
    // negative, hence the sign change. At 100 px with 2048 units per em, an ascender of 1901 gives
    // 92.82 px.
    const double scale =
        static_cast<double>(Size26Dot6(pixelsPerEm)) / 64.0 / ft_->face->units_per_EM;
    return {ft_->face->ascender * scale, -ft_->face->descender * scale};
}

}  // namespace qtxtest
