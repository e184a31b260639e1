/*
 * Compresses a band of page rows to JPEG through libjpeg into a memory buffer, then keeps either
 * the whole stream or only the bytes after the SOS header. Compress does the libjpeg work under a
 * setjmp error handler; EncodeJpeg checks the sizes, owns the row buffer and frees libjpeg's
 * output; EntropyStart finds where to cut. PadJpeg and OwnQuantTables stand apart from this path.
 */
#include "JpegEncoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace vscan {
namespace {

// The standard (quality 50) tables in natural order.
constexpr uint8_t kStandardLuminance[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24, 40,  57,
    69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr uint8_t kStandardChrominance[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// pub must stay the first member, because OnError casts libjpeg's error pointer back to the whole
// struct.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Takes the place of libjpeg's exit on error: it formats the message, then jumps back to the
// setjmp in Compress.
void OnError(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Swallows libjpeg's warnings and trace messages.
void OnMessage(j_common_ptr, int) {}

// libjpeg reports errors by longjmp; this frame holds only trivially
// destructible state, and row is allocated by the caller.
bool Compress(const PageImage &page, uint32_t y0, uint32_t y1, const JpegSettings &s, uint8_t *row,
              unsigned char **out, unsigned long *outSize, char *message)
{
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = OnMessage;
    // A libjpeg error comes back here a second time with a nonzero value; the message is copied
    // out and the compressor destroyed.
    if (setjmp(err.jump)) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // libjpeg allocates and grows the output with malloc; EncodeJpeg frees it with std::free
    // whether or not compression succeeded.
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = page.width();
    cinfo.image_height = y1 - y0;
    cinfo.input_components = page.channels();
    cinfo.in_color_space = page.channels() == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Slot 0 gets the luminance table and, for colour pages only, slot 1 the chrominance table;
    // scale 100 keeps the values as given.
    unsigned int table[64];
    for (int t = 0; t < (page.channels() == 1 ? 1 : 2); ++t) {
        const uint8_t *q = t == 0 ? s.luminance : s.chrominance;
        for (size_t i = 0; i < 64; ++i)
            table[i] = q[i];
        jpeg_add_quant_table(&cinfo, t, table, 100, TRUE);
    }
    // Only the first component takes the settings' sampling; every other component stays at 1.
    for (int c = 0; c < cinfo.num_components; ++c) {
        cinfo.comp_info[c].h_samp_factor = c == 0 ? s.hSampling : 1;
        cinfo.comp_info[c].v_samp_factor = c == 0 ? s.vSampling : 1;
    }
    cinfo.restart_interval = 0;
    cinfo.restart_in_rows = 0;
    jpeg_start_compress(&cinfo, TRUE);
    // Rows are fetched one at a time into the caller's buffer, offset by y0, so output row 0 is
    // page row y0.
    while (cinfo.next_scanline < cinfo.image_height) {
        page.Row(y0 + cinfo.next_scanline, row);
        JSAMPROW r = row;
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// Where the entropy-coded data starts: after the SOS segment.
size_t EntropyStart(const Bytes &s)
{
    // Starts past the two-byte SOI and steps over each marker segment by its length, which counts
    // its own two bytes; an SOS at 20 with length 12 gives 34. A non-0xFF byte or the end of the
    // data yields the size, so nothing is kept.
    size_t i = 2;
    while (i + 4 <= s.size() && s[i] == 0xFF) {
        const size_t length = static_cast<size_t>(s[i + 2]) << 8 | s[i + 3];
        if (s[i + 1] == 0xDA)
            return i + 2 + length;
        i += 2 + length;
    }
    return s.size();
}

}  // namespace

bool EncodeJpeg(const PageImage &page, uint32_t y0, uint32_t y1, const JpegSettings &settings, Bytes &out,
                std::string &error)
{
    // An empty or reversed band, zero width, or a side over libjpeg's limit is refused before
    // libjpeg is called.
    if (y1 <= y0 || page.width() == 0 || page.width() > JPEG_MAX_DIMENSION || y1 - y0 > JPEG_MAX_DIMENSION) {
        error = "no JPEG page of " + std::to_string(page.width()) + " x " + std::to_string(y1 - y0) + " pixels";
        return false;
    }
    std::vector<uint8_t> row(static_cast<size_t>(page.width()) * static_cast<size_t>(page.channels()));
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
    const bool ok = Compress(page, y0, y1, settings, row.data(), &buffer, &size, message);
    if (ok) {
        const Bytes whole(buffer, buffer + size);
        out = settings.ownHeader ? whole : Bytes(whole.begin() + static_cast<std::ptrdiff_t>(EntropyStart(whole)), whole.end());
    } else {
        error = std::string("JPEG compression failed: ") + message;
    }
    std::free(buffer);
    return ok;
}

void PadJpeg(Bytes &stream, size_t size)
{
    // A stream already at or past size, or too short to hold EOI, is left as it is; otherwise 100
    // bytes padded to 120 get 20 0xFF bytes just before the final two.
    if (stream.size() >= size || stream.size() < 2)
        return;
    stream.insert(stream.end() - 2, size - stream.size(), 0xFF);
}

Bytes OwnQuantTables(int quality)
{
    // The usual scaling: below 50 the tables grow, above they shrink.
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    // Luminance fills bytes 0-63 and chrominance bytes 64-127.
    Bytes t(2 * kQuantTableSize);
    for (size_t i = 0; i < kQuantTableSize; ++i) {
        for (int k = 0; k < 2; ++k) {
            const int base = k == 0 ? kStandardLuminance[i] : kStandardChrominance[i];
            const int v = (base * scale + 50) / 100;
            t[static_cast<size_t>(k) * kQuantTableSize + i] = static_cast<uint8_t>(v < 1 ? 1 : v > 255 ? 255 : v);
        }
    }
    return t;
}

}  // namespace vscan
