/*
 * Wraps libjpeg for the tests. EncodeJpeg compresses a RawImage in memory under JpegEncodeOptions,
 * DecodeJpeg and DecodeJpegInto decompress a stream, and ReadCoefficients returns the quantized
 * DCT blocks and tables without making pixels. Each of these installs an ErrorManager and calls
 * setjmp before creating its libjpeg object, so a libjpeg error jumps back, the object is
 * destroyed and the message is returned or thrown. EntropyData, Psnr and YCbCrToRgbFixed12 inspect
 * streams and images, and TestPattern and DocumentPattern make seeded, repeatable inputs.
 */
#include "JpegOracle.h"

#include <csetjmp>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>

namespace qtxtest {
namespace {

// pub must stay the first member: libjpeg holds only a pointer to it, and OnError casts that
// pointer back to the whole ErrorManager to reach jump and message.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    // libjpeg's standard manager with errors turned into a longjmp and
    // warnings only counted.
    jpeg_error_mgr *Install();
};

// Replaces libjpeg's exit on error. The text is formatted into message before the jump because the
// caller destroys the object as soon as setjmp returns nonzero.
void OnError(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr, int) {}

jpeg_error_mgr *ErrorManager::Install()
{
    jpeg_error_mgr *p = jpeg_std_error(&pub);
    pub.error_exit = OnError;
    pub.emit_message = OnMessage;
    return p;
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(const RawImage &image, const JpegEncodeOptions &options)
{
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = err.Install();
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    // Armed before jpeg_create_compress so any later failure lands here; the buffer that the
    // memory destination allocated is released along with the object.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(out);
        throw std::runtime_error(std::string("libjpeg encode: ") + err.message);
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = image.components;
    // Set before jpeg_set_defaults, which derives the JPEG colour space and component settings
    // from in_color_space.
    cinfo.in_color_space = image.components == 1 ? JCS_GRAYSCALE
                           : options.colour_input_is_ycbcr ? JCS_YCbCr
                                                           : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Quality scales the default tables, and force-baseline keeps their entries within 1..255.
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    for (int t = 0; t < 2; ++t) {
        // A supplied table replaces the scaled one for slot 0 or 1 at scale 100, so its values are
        // used as given.
        if (options.quant_table[t] != nullptr)
            jpeg_add_quant_table(&cinfo, t, options.quant_table[t], 100, TRUE);
    }
    cinfo.write_JFIF_header = options.write_jfif_header ? TRUE : FALSE;
    // Set after jpeg_set_defaults, which would otherwise reset them; only the first three
    // components read h_samp and v_samp.
    for (int c = 0; c < cinfo.num_components && c < 3; ++c) {
        cinfo.comp_info[c].h_samp_factor = options.h_samp[c];
        cinfo.comp_info[c].v_samp_factor = options.v_samp[c];
    }
    if (options.fast_integer_dct)
        cinfo.dct_method = JDCT_IFAST;
    cinfo.optimize_coding = options.optimize_coding ? TRUE : FALSE;
    // When compression starts, a nonzero restart_in_rows takes precedence over restart_interval.
    cinfo.restart_interval = static_cast<unsigned int>(options.restart_interval);
    cinfo.restart_in_rows = options.restart_in_rows;
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = static_cast<size_t>(image.width) * static_cast<size_t>(image.components);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The const_cast only satisfies libjpeg's row type; compression reads the input rows.
        JSAMPROW row = const_cast<JSAMPROW>(image.pixels.data() + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> result(out, out + outSize);
    std::free(out);
    return result;
}

bool DecodeJpegInto(const uint8_t *data, size_t size, const JpegDecodeOptions &options, RawImage &img,
                    std::string *error, int *warnings)
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = err.Install();
    // On failure img may hold a partly decoded picture, so only the return value says whether it
    // is complete.
    if (setjmp(err.jump)) {
        if (error != nullptr)
            *error = err.message;
        if (warnings != nullptr)
            *warnings = static_cast<int>(err.pub.num_warnings);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    // Applied after jpeg_read_header, which resets the decompression parameters to their defaults.
    if (options.fast_integer_no_fancy) {
        cinfo.dct_method = JDCT_IFAST;
        cinfo.do_fancy_upsampling = FALSE;
    }
    // Only three-component streams get a choice; other layouts decode to libjpeg's default output
    // space.
    if (cinfo.num_components == 3)
        cinfo.out_color_space = options.ycbcr_output ? JCS_YCbCr : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    img.width = static_cast<int>(cinfo.output_width);
    img.height = static_cast<int>(cinfo.output_height);
    img.components = cinfo.output_components;
    const size_t stride = static_cast<size_t>(img.width) * static_cast<size_t>(img.components);
    img.pixels.resize(stride * static_cast<size_t>(img.height));
    while (cinfo.output_scanline < cinfo.output_height) {
        // Up to 16 row pointers into the final buffer per call. jpeg_read_scanlines may deliver
        // fewer, and the pointers are rebuilt from output_scanline on each pass, so no row is
        // skipped or written twice.
        JSAMPROW rows[16];
        int n = 0;
        for (; n < 16 && cinfo.output_scanline + static_cast<JDIMENSION>(n) < cinfo.output_height; ++n)
            rows[n] = img.pixels.data() + (cinfo.output_scanline + static_cast<JDIMENSION>(n)) * stride;
        jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(n));
    }
    jpeg_finish_decompress(&cinfo);
    if (warnings != nullptr)
        *warnings = static_cast<int>(err.pub.num_warnings);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

JpegDecodeResult DecodeJpeg(const uint8_t *data, size_t size, const JpegDecodeOptions &options)
{
    JpegDecodeResult result;
    result.ok = DecodeJpegInto(data, size, options, result.image, &result.error, &result.warnings);
    return result;
}

JpegCoefficients ReadCoefficients(const std::vector<uint8_t> &stream)
{
    JpegCoefficients result;
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = err.Install();
    if (setjmp(err.jump)) {
        result.ok = false;
        result.error = err.message;
        result.warnings = static_cast<int>(err.pub.num_warnings);
        jpeg_destroy_decompress(&cinfo);
        return result;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, stream.data(), static_cast<unsigned long>(stream.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Reads every scan into one virtual block array per component, without running the inverse
    // DCT.
    jvirt_barray_ptr *arrays = jpeg_read_coefficients(&cinfo);
    result.width = static_cast<int>(cinfo.image_width);
    result.height = static_cast<int>(cinfo.image_height);
    result.restart_interval = static_cast<int>(cinfo.restart_interval);
    // Holds one entry per table slot, left empty where the stream defines none, so
    // Component::quant_table indexes quant_tables directly.
    for (int t = 0; t < NUM_QUANT_TBLS; ++t) {
        std::vector<uint16_t> table;
        if (cinfo.quant_tbl_ptrs[t] != nullptr)
            table.assign(cinfo.quant_tbl_ptrs[t]->quantval, cinfo.quant_tbl_ptrs[t]->quantval + DCTSIZE2);
        result.quant_tables.push_back(table);
    }
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info &ci = cinfo.comp_info[c];
        JpegCoefficients::Component comp;
        comp.h = ci.h_samp_factor;
        comp.v = ci.v_samp_factor;
        comp.quant_table = ci.quant_tbl_no;
        comp.blocks_wide = static_cast<int>(ci.width_in_blocks);
        comp.blocks_high = static_cast<int>(ci.height_in_blocks);
        // Flattened row by row: block (bx, by) starts at (by x blocks_wide + bx) x 64 in coef.
        // Each row of blocks is fetched read-only.
        for (JDIMENSION row = 0; row < ci.height_in_blocks; ++row) {
            JBLOCKARRAY blocks = (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), arrays[c],
                                                                   row, 1, FALSE);
            for (JDIMENSION b = 0; b < ci.width_in_blocks; ++b)
                comp.coef.insert(comp.coef.end(), blocks[0][b], blocks[0][b] + DCTSIZE2);
        }
        result.components.push_back(comp);
    }
    jpeg_finish_decompress(&cinfo);
    result.warnings = static_cast<int>(err.pub.num_warnings);
    jpeg_destroy_decompress(&cinfo);
    result.ok = true;
    return result;
}

std::vector<uint8_t> EntropyData(const std::vector<uint8_t> &s)
{
    // Assumes a leading SOI. Each segment is FF, a marker, then a big-endian length that counts
    // its own two bytes.
    size_t i = 2;  // after SOI
    while (i + 4 <= s.size()) {
        // A byte other than FF where a segment should begin gives an empty result, as does running
        // off the end.
        if (s[i] != 0xFF)
            return {};
        const uint8_t marker = s[i + 1];
        const size_t len = (static_cast<size_t>(s[i + 2]) << 8) | s[i + 3];
        // At the first SOS the scan header is skipped (len 12 at i puts data at i + 14).
        // Everything after it, less a trailing EOI, is returned, including any later scans with
        // their markers.
        if (marker == 0xDA) {
            const size_t start = i + 2 + len;
            if (start > s.size())
                return {};
            size_t end = s.size();
            if (end >= 2 && s[end - 2] == 0xFF && s[end - 1] == 0xD9)
                end -= 2;
            return std::vector<uint8_t>(s.begin() + static_cast<std::ptrdiff_t>(start),
                                        s.begin() + static_cast<std::ptrdiff_t>(end));
        }
        i += 2 + len;
    }
    return {};
}

double Psnr(const RawImage &a, const RawImage &b)
{
    // Mismatched or empty images give 0, and identical ones give infinity. If every byte differs
    // by 1, mse is 1 and the result is 10 log10(65025), about 48.13 dB.
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty())
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const double d = static_cast<double>(a.pixels[i]) - static_cast<double>(b.pixels[i]);
        sum += d * d;
    }
    if (sum == 0.0)
        return INFINITY;
    const double mse = sum / static_cast<double>(a.pixels.size());
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

RawImage YCbCrToRgbFixed12(const RawImage &ycbcr)
{
    if (ycbcr.components != 3)
        return ycbcr;
    const auto limit = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    RawImage rgb = ycbcr;
    for (size_t i = 0; i + 2 < rgb.pixels.size(); i += 3) {
        const int y = ycbcr.pixels[i];
        const int cb = ycbcr.pixels[i + 1] - 128;
        const int cr = ycbcr.pixels[i + 2] - 128;
        // Coefficients carry 12 fractional bits: each product is shifted right by 12, added to y,
        // then clamped to 0..255.
        rgb.pixels[i] = limit(y + ((5743 * cr) >> 12));
        rgb.pixels[i + 1] = limit(y + ((-1409 * cb - 2924 * cr) >> 12));
        rgb.pixels[i + 2] = limit(y + ((7258 * cb) >> 12));
    }
    return rgb;
}

RawImage TestPattern(int width, int height, int components, unsigned seed)
{
    RawImage img;
    img.width = width;
    img.height = height;
    img.components = components;
    img.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(components));
    // The texture repeats for equal seeds; the state advances once per component, and only in the
    // bottom third.
    unsigned state = seed * 2654435761u + 1u;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < components; ++c) {
                int v;
                // Rows are split into thirds: a left-to-right ramp over 0..255, 16-pixel checker
                // squares of 40 and 220 that alternate per component, and texture in 96..159. For
                // three components each value is then rotated by 60 per component, so a ramp value
                // of 0 becomes 0, 60, 120.
                if (y < height / 3)
                    v = (x * 255) / (width > 1 ? width - 1 : 1);              // horizontal ramp
                else if (y < 2 * height / 3)
                    v = ((x / 16 + y / 16 + c) % 2) ? 220 : 40;                // checker bands
                else {
                    state = state * 1103515245u + 12345u;                      // texture
                    v = 128 + static_cast<int>((state >> 16) % 64) - 32;
                }
                if (components == 3)
                    v = (v + c * 60) % 256;
                img.pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * static_cast<size_t>(components) + static_cast<size_t>(c)] =
                    static_cast<uint8_t>(v);
            }
        }
    }
    return img;
}

RawImage DocumentPattern(int width, int height, int components, unsigned seed)
{
    RawImage img;
    img.width = width;
    img.height = height;
    img.components = components;
    const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(components);
    img.pixels.resize(stride * static_cast<size_t>(height));
    // next() runs once per pixel for the paper level (236..244) and again in the picture block and
    // on stroke pixels, so adding or moving a call shifts every later value.
    unsigned state = seed * 2654435761u + 7u;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    // The margin is width / 12. Text lines are height / 60 tall but at least 12 px, and are inked
    // from their third row to two thirds of the way down.
    const int margin = width / 12;
    const int lineHeight = height / 60 > 12 ? height / 60 : 12;
    for (int y = 0; y < height; ++y) {
        uint8_t *row = img.pixels.data() + static_cast<size_t>(y) * stride;
        const int textRow = (y - margin) / lineHeight;
        const int inLine = (y - margin) % lineHeight;
        const bool inText = y >= margin && y < height - margin && inLine >= 2 && inLine < lineHeight * 2 / 3;
        for (int x = 0; x < width; ++x) {
            int rgb[3];
            const int paper = 236 + static_cast<int>(next() % 9);
            rgb[0] = rgb[1] = rgb[2] = paper;
            // For colour, a top band of height / 14 carries a red ramp and falling blue, and a
            // block in the right half below the middle is patterned.
            if (components == 3 && y < height / 14) {
                rgb[0] = 40 + x * 150 / (width > 0 ? width : 1);
                rgb[1] = 90;
                rgb[2] = 170 - y * 60 / (height / 14 + 1);
            } else if (components == 3 && y > height / 2 && y < height / 2 + height / 5 && x > width / 2 &&
                       x < width - margin) {
                rgb[0] = (x * 7 + y * 3) % 256;
                rgb[1] = (x * 2 + static_cast<int>(next() % 24)) % 256;
                rgb[2] = (y * 5) % 256;
            } else if (inText && x >= margin && x < width - margin) {
                // Glyph-like strokes: words of vertical and slanted bars.
                const int word = (x - margin) / 90 + textRow * 7;
                const int inWord = (x - margin) % 90;
                const int glyph = inWord / 11;
                // Within 11-pixel glyph cells, the phase slants by one pixel every three rows, to
                // the left, not at all, or to the right, as chosen by word and glyph.
                const int bar = (inWord % 11 + inLine * ((word + glyph) % 3 - 1) / 3 + 11) % 11;
                // Only the first 72 of each word's 90 pixels ink. Columns 0 and 1 form the stem,
                // and some glyphs add a top bar or a middle stroke.
                if (inWord < 72 && (bar < 2 || (inLine == 2 && glyph % 2 == 0) || (bar == 6 && glyph % 3 == 1)))
                    rgb[0] = rgb[1] = rgb[2] = 20 + static_cast<int>(next() % 40);
            }
            for (int c = 0; c < components; ++c)
                row[static_cast<size_t>(x) * components + c] = static_cast<uint8_t>(rgb[c] < 0 ? 0 : (rgb[c] > 255 ? 255 : rgb[c]));
        }
    }
    return img;
}

}  // namespace qtxtest
