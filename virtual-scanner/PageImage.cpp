/*
 * Produces page rows for the virtual scanner from one of three sources: a generated test pattern,
 * a single flat colour, or an 8-bit PNM picture held in memory. MakePageImage picks the kind from
 * the source text. CheckPageSource makes the same choice without building a page, and for a PNM
 * file it reads only the header. Each page class writes the whole row on every Row call and keeps
 * no per-row state, so callers can ask for rows in any order.
 */
#include "PageImage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vscan {
namespace {

// Number of vertical bands in the pattern. PatternGrey spreads 0-255 over them, so band k gets
// k*255/7 (band 3 gives 109).
constexpr int kBands = 8;
constexpr uint8_t kPaper = 255;
constexpr uint8_t kInk = 0;

// RGB of each band on colour pages, indexed by band 0-7. PatternColour hands out these same rows.
constexpr uint8_t kColours[kBands][3] = {{0, 0, 0},     {255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                         {0, 255, 255}, {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};

// 3x5 block glyphs for 0-9, F and R; bit 2 is the left column.
constexpr uint8_t kGlyphs[12][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {7, 4, 6, 4, 4}, {6, 5, 6, 5, 5},
};
// Glyph indexes that follow the ten digits, used for the side letter at the end of the label.
constexpr int kGlyphF = 10;
constexpr int kGlyphR = 11;

class PatternPage : public PageImage {
public:
    // unit_ scales the corner square and the label with the page: min(w,h)/64, but at least 1, so
    // a 2550x3300 page gets 39-pixel glyph cells. The label holds one glyph index per decimal
    // digit of sheet, then the side letter, so sheet 12 on the rear gives 1, 2, R.
    PatternPage(int sheet, Side side, uint32_t w, uint32_t h, int channels) : PageImage(w, h, channels)
    {
        unit_ = std::max<uint32_t>(1, std::min(w, h) / 64);
        for (char c : std::to_string(sheet))
            label_.push_back(c - '0');
        label_.push_back(side == Side::Front ? kGlyphF : kGlyphR);
    }

    // Rows outside the middle half stay white except for the marks at the top. With height 3300
    // the bands cover rows 825 to 2474.
    void Row(uint32_t y, uint8_t *out) const override
    {
        const uint32_t w = width();
        const int ch = channels();
        // Paper goes down first, so the bands and the ink below only overwrite the pixels they
        // cover.
        std::memset(out, kPaper, static_cast<size_t>(w) * static_cast<size_t>(ch));
        if (y >= height() / 4 && y < height() - height() / 4) {
            for (uint32_t x = 0; x < w; ++x) {
                // Maps x to a band 0-7 in 64-bit arithmetic so x*8 cannot wrap. With w 2550, x 318
                // is still band 0 and x 319 starts band 1.
                const int band = static_cast<int>(static_cast<uint64_t>(x) * kBands / w);
                Put(out, x, band);
            }
        }
        const uint32_t u = unit_;
        // The black corner square is 4u by 4u pixels from the top-left, clipped to the page width.
        if (y < 4 * u) {
            for (uint32_t x = 0; x < 4 * u && x < w; ++x)
                Ink(out, x);
        }
        // The label: one glyph cell is u x u pixels, glyphs 4u apart.
        if (y >= u && y < 6 * u) {
            // Rows u to 6u-1 map to glyph rows 0-4, each u pixels tall.
            const uint32_t glyphRow = (y - u) / u;
            for (size_t g = 0; g < label_.size(); ++g) {
                // Glyph g starts at 6u+4ug, two cells to the right of the square. Each glyph is 3
                // cells wide, with one blank cell before the next.
                const uint32_t left = 6 * u + static_cast<uint32_t>(g) * 4 * u;
                for (uint32_t c = 0; c < 3; ++c) {
                    if ((kGlyphs[label_[g]][glyphRow] >> (2 - c) & 1) == 0)
                        continue;
                    // Pixels past the page width are skipped, so a long label on a narrow page is
                    // cut off instead of running past the row.
                    for (uint32_t x = left + c * u; x < left + (c + 1) * u && x < w; ++x)
                        Ink(out, x);
                }
            }
        }
    }

private:
    // Writes the band colour for one pixel: a grey level on one-channel pages, otherwise three RGB
    // bytes at x*3.
    void Put(uint8_t *out, uint32_t x, int band) const
    {
        if (channels() == 1) {
            out[x] = PatternGrey(band);
        } else {
            std::memcpy(out + 3 * static_cast<size_t>(x), kColours[band], 3);
        }
    }
    void Ink(uint8_t *out, uint32_t x) const
    {
        std::memset(out + static_cast<size_t>(x) * static_cast<size_t>(channels()), kInk, static_cast<size_t>(channels()));
    }

    uint32_t unit_;
    std::vector<int> label_;
};

// Weighted sum whose weights add up to 1000, plus 500 to round to the nearest value. Pure red
// (255,0,0) gives (76245+500)/1000 = 76.
uint8_t Luma(const uint8_t rgb[3])
{
    return static_cast<uint8_t>((299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2] + 500) / 1000);
}

class FlatPage : public PageImage {
public:
    FlatPage(const uint8_t rgb[3], uint32_t w, uint32_t h, int channels) : PageImage(w, h, channels)
    {
        std::memcpy(rgb_, rgb, 3);
    }
    // Every row is the same, so y is ignored. Grey pages use the luma of the colour.
    void Row(uint32_t, uint8_t *out) const override
    {
        if (channels() == 1) {
            std::memset(out, Luma(rgb_), width());
            return;
        }
        for (uint32_t x = 0; x < width(); ++x)
            std::memcpy(out + 3 * static_cast<size_t>(x), rgb_, 3);
    }

private:
    uint8_t rgb_[3];
};

// A PNM picture: P5 grey or P6 colour, 8 bits.
bool ReadPnm(const std::string &path, bool headerOnly, Picture &pnm, std::string &error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read page image " + path;
        return false;
    }
    // The header is the magic word, then width, height and maxval as text, with '#' comment lines
    // allowed before each number.
    std::string magic;
    in >> magic;
    uint64_t fields[3] = {0, 0, 0};
    for (uint64_t &f : fields) {
        in >> std::ws;
        // A comment runs to the end of its line. Whitespace after it is skipped, so several
        // comment lines in a row are all taken.
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        in >> f;
    }
    // A failed extraction leaves the stream failed. That is caught here, together with a wrong
    // magic, a zero size, a size over 100000 and any maxval other than 255.
    if (!in || (magic != "P5" && magic != "P6") || fields[0] == 0 || fields[1] == 0 || fields[2] != 255 ||
        fields[0] > 100000 || fields[1] > 100000) {
        error = path + " is not an 8-bit P5 or P6 picture";
        return false;
    }
    in.get();  // the one blank after maxval
    pnm.width = static_cast<uint32_t>(fields[0]);
    pnm.height = static_cast<uint32_t>(fields[1]);
    pnm.channels = magic == "P5" ? 1 : 3;
    // CheckPageSource stops here. A file whose pixel data is short therefore passes the check and
    // fails only when the page is made.
    if (headerOnly)
        return true;
    // Exactly width*height*channels bytes are read. Any bytes after them in the file are ignored.
    pnm.pixels.resize(static_cast<size_t>(pnm.width) * pnm.height * static_cast<size_t>(pnm.channels));
    in.read(reinterpret_cast<char *>(pnm.pixels.data()), static_cast<std::streamsize>(pnm.pixels.size()));
    if (static_cast<size_t>(in.gcount()) != pnm.pixels.size()) {
        error = path + " ends before its pixels";
        return false;
    }
    return true;
}

// A picture cropped to the page, and padded with white where the page is
// larger.
class PicturePage : public PageImage {
public:
    // The picture is held through a shared pointer, so several pages can draw from one loaded
    // copy.
    PicturePage(std::shared_ptr<const Picture> picture, uint32_t w, uint32_t h, int channels)
        : PageImage(w, h, channels), pnm_(std::move(picture))
    {
    }
    void Row(uint32_t y, uint8_t *out) const override
    {
        const Picture &pnm = *pnm_;
        const int ch = channels();
        // White goes down first, so rows below the picture and columns to its right stay paper.
        std::memset(out, kPaper, static_cast<size_t>(width()) * static_cast<size_t>(ch));
        if (y >= pnm.height)
            return;
        const uint8_t *src = pnm.pixels.data() + static_cast<size_t>(y) * pnm.width * static_cast<size_t>(pnm.channels);
        // Only the columns both images have are copied. For example, a 100-wide picture on a
        // 150-wide page fills x 0-99.
        const uint32_t n = std::min(width(), pnm.width);
        for (uint32_t x = 0; x < n; ++x) {
            const uint8_t *p = src + static_cast<size_t>(x) * static_cast<size_t>(pnm.channels);
            // With the same channel count the bytes are copied. An RGB picture on a grey page goes
            // through Luma, and a grey picture on an RGB page repeats its level in all three
            // bytes.
            if (ch == pnm.channels)
                std::memcpy(out + static_cast<size_t>(x) * static_cast<size_t>(ch), p, static_cast<size_t>(ch));
            else if (ch == 1)
                out[x] = Luma(p);
            else
                std::memset(out + 3 * static_cast<size_t>(x), p[0], 3);
        }
    }

private:
    std::shared_ptr<const Picture> pnm_;
};

// The items split at commas must each be a whole decimal number 0-255. A single value becomes a
// grey triple, so '128' gives 128,128,128, while two values or none fail.
bool ParseFlat(const std::string &spec, uint8_t rgb[3])
{
    std::vector<int> v;
    std::stringstream s(spec);
    std::string item;
    while (std::getline(s, item, ',')) {
        char *end = nullptr;
        const long n = std::strtol(item.c_str(), &end, 10);
        if (item.empty() || *end != '\0' || n < 0 || n > 255)
            return false;
        v.push_back(static_cast<int>(n));
    }
    if (v.size() == 1)
        v = {v[0], v[0], v[0]};
    if (v.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i)
        rgb[i] = static_cast<uint8_t>(v[static_cast<size_t>(i)]);
    return true;
}

}  // namespace

// Computes band*255/7 with integer division: band 1 gives 36 and band 7 gives 255.
uint8_t PatternGrey(int band)
{
    return static_cast<uint8_t>(band * 255 / (kBands - 1));
}

void PatternColour(int band, uint8_t rgb[3])
{
    std::memcpy(rgb, kColours[band], 3);
}

// Runs the same checks in the same order as MakePageImage, so a source accepted here is read the
// same way there.
bool CheckPageSource(const std::string &source, std::string &error)
{
    uint8_t rgb[3];
    if (source == "pattern")
        return true;
    if (source.compare(0, 5, "flat:") == 0) {
        if (ParseFlat(source.substr(5), rgb))
            return true;
        error = "'" + source + "' is not flat:V or flat:R,G,B with values 0-255";
        return false;
    }
    Picture pnm;
    return ReadPnm(source, true, pnm, error);
}

std::unique_ptr<PageImage> MakePageImage(const std::string &source, int sheet, Side side, uint32_t width,
                                         uint32_t height, int channels, std::string &error)
{
    // 'pattern' must match exactly and 'flat:' only as a prefix. Anything else is taken as a PNM
    // path.
    if (source == "pattern")
        return std::make_unique<PatternPage>(sheet, side, width, height, channels);
    uint8_t rgb[3];
    if (source.compare(0, 5, "flat:") == 0) {
        if (!ParseFlat(source.substr(5), rgb)) {
            error = "'" + source + "' is not flat:V or flat:R,G,B with values 0-255";
            return nullptr;
        }
        return std::make_unique<FlatPage>(rgb, width, height, channels);
    }
    auto pnm = std::make_shared<Picture>();
    if (!ReadPnm(source, false, *pnm, error))
        return nullptr;
    return std::make_unique<PicturePage>(std::move(pnm), width, height, channels);
}

std::unique_ptr<PageImage> MakePicturePage(std::shared_ptr<const Picture> picture, uint32_t width,
                                           uint32_t height, int channels)
{
    return std::make_unique<PicturePage>(std::move(picture), width, height, channels);
}

}  // namespace vscan
