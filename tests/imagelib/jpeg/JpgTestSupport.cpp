/*
 * Runs our decoder front (jpgDecoder) over a whole stream or in strips, copies its output into a
 * vector and frees the decoder's buffer, and builds the reference picture with libjpeg (fast
 * integer IDCT, no fancy upsampling, YCbCr output turned into RGB by YCbCrToRgbFixed12). It also
 * encodes libjpeg test patterns and formats a mismatch report that names the first differing byte.
 */
#include "JpgTestSupport.h"

#include <cstring>
#include <sstream>

#include "jpeg/JpgDecoderFront.h"

namespace jpgtest {

namespace {

Decoded Call(const Bytes &stream, int32_t posY, int32_t lines, uint8_t **ppImage)
{
    Decoded d;
    d.msg = jpgDecoder(stream.data(), ppImage, static_cast<uint32_t>(stream.size()), posY, lines, &d.bits, &d.width,
                       &d.height, &d.bytesPerLine, &d.xRes, &d.yRes, &d.status);
    return d;
}

}  // namespace

Decoded DecodeWhole(const Bytes &stream)
{
    uint8_t *image = nullptr;
    Decoded d = Call(stream, 0, 0, &image);
    // Pixels are copied only on success with a buffer present, as bytesPerLine * height bytes, so
    // any row padding the decoder adds is kept.
    if (d.msg == 0 && image != nullptr)
        d.pixels.assign(image, image + static_cast<size_t>(d.bytesPerLine) * static_cast<size_t>(d.height));
    FreeMemory(image);
    return d;
}

Decoded DecodeInStrips(const Bytes &stream, int stripLines)
{
    Decoded all;
    // Each call asks for the strip that starts at line y. The loop ends at the first failing call
    // or once y reaches the height that call reports. The returned value is that last call's codes
    // and sizes, with the pixels joined from all earlier strips.
    for (int32_t y = 0;; y += stripLines) {
        uint8_t *image = nullptr;
        Decoded d = Call(stream, y, stripLines, &image);
        if (d.msg != 0) {
            FreeMemory(image);
            d.pixels = all.pixels;
            return d;
        }
        if (y >= d.height) {
            FreeMemory(image);
            d.pixels = all.pixels;
            return d;
        }
        // The last strip may hold fewer lines than asked for, e.g. a height of 19 in strips of 8
        // gives 8, 8 and then 3.
        const int32_t lines = std::min(stripLines, d.height - y);
        all.pixels.insert(all.pixels.end(), image, image + static_cast<size_t>(d.bytesPerLine) * lines);
        FreeMemory(image);
    }
}

qtxtest::RawImage OracleExpected(const Bytes &stream)
{
    qtxtest::JpegDecodeOptions options;
    options.fast_integer_no_fancy = true;
    options.ycbcr_output = true;
    qtxtest::JpegDecodeResult r = qtxtest::DecodeJpeg(stream, options);
    // An empty RawImage marks an oracle failure; callers check pixels.empty().
    if (!r.ok)
        return {};
    return qtxtest::YCbCrToRgbFixed12(r.image);
}

Bytes EncodePattern(int width, int height, int components, int quality, int hSamp, int vSamp, int restartInterval,
                    int restartRows)
{
    qtxtest::JpegEncodeOptions o;
    o.quality = quality;
    o.h_samp[0] = hSamp;
    o.v_samp[0] = vSamp;
    o.restart_interval = restartInterval;
    o.restart_in_rows = restartRows;
    return qtxtest::EncodeJpeg(qtxtest::TestPattern(width, height, components), o);
}

std::string Describe(const qtxtest::RawImage &expected, const Decoded &got)
{
    std::ostringstream s;
    s << "expected " << expected.width << "x" << expected.height << "x" << expected.components << ", got msg "
      << got.msg << " status " << got.status << " " << got.width << "x" << got.height << " bits " << got.bits;
    // Pixels are compared only when both sizes match. The stride is width * components of the
    // expected image, so the reported line and byte assume unpadded rows.
    if (expected.pixels.size() == got.pixels.size()) {
        size_t diff = 0, first = 0;
        for (size_t i = 0; i < got.pixels.size(); ++i) {
            if (got.pixels[i] != expected.pixels[i] && diff++ == 0)
                first = i;
        }
        if (diff > 0) {
            const size_t stride = static_cast<size_t>(expected.width) * static_cast<size_t>(expected.components);
            s << "; " << diff << " bytes differ, first at line " << first / stride << " byte " << first % stride
              << " (" << int(expected.pixels[first]) << " vs " << int(got.pixels[first]) << ")";
        }
    }
    return s.str();
}

}  // namespace jpgtest
