// libjpeg-turbo as an independent JPEG oracle for tests: encode fixtures
// with chosen tables, sampling and restart intervals, and decode streams the
// way our codec's arithmetic is meant to match (fast integer IDCT, no fancy
// upsampling) or with libjpeg's defaults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qtxtest {

struct RawImage {
    int width = 0;
    int height = 0;
    int components = 0;          // 1 grey, 3 colour (RGB, or YCbCr when asked)
    std::vector<uint8_t> pixels; // rows top first, width * components bytes each
};

struct JpegEncodeOptions {
    int quality = 75;
    // Sampling factors per component (h, v); colour uses all three.
    int h_samp[3] = {1, 1, 1};
    int v_samp[3] = {1, 1, 1};
    int restart_interval = 0;  // in MCUs; 0 none
    int restart_in_rows = 0;   // in MCU rows; 0 none
    // Optional quantisation tables in natural (row-major) order; table 0
    // serves luminance, table 1 chrominance. Scaled by quality unless
    // force_baseline_tables is false and quality is 50.
    const unsigned int *quant_table[2] = {nullptr, nullptr};
    bool write_jfif_header = true;
    bool colour_input_is_ycbcr = false; // pixels already YCbCr
    bool fast_integer_dct = false;      // JDCT_IFAST instead of the default
    bool optimize_coding = false;       // Huffman tables fitted to the picture
};

// Encodes a baseline stream; throws std::runtime_error on a libjpeg error.
std::vector<uint8_t> EncodeJpeg(const RawImage &image, const JpegEncodeOptions &options = {});

struct JpegDecodeOptions {
    bool fast_integer_no_fancy = true; // JDCT_IFAST, do_fancy_upsampling FALSE
    bool ycbcr_output = false;         // colour streams: YCbCr samples instead of RGB
};

struct JpegDecodeResult {
    bool ok = false;
    std::string error;  // libjpeg's message when !ok
    int warnings = 0;   // libjpeg's warning count (0 for a clean stream)
    RawImage image;
};

JpegDecodeResult DecodeJpeg(const uint8_t *data, size_t size, const JpegDecodeOptions &options = {});
// The same into a caller's image, whose pixel block is reused when it has
// the size already (benchmarks); false with libjpeg's message on failure.
bool DecodeJpegInto(const uint8_t *data, size_t size, const JpegDecodeOptions &options, RawImage &image,
                    std::string *error = nullptr, int *warnings = nullptr);
inline JpegDecodeResult DecodeJpeg(const std::vector<uint8_t> &data, const JpegDecodeOptions &options = {})
{
    return DecodeJpeg(data.data(), data.size(), options);
}

// A stream's quantised coefficients and tables as libjpeg reads them
// (jpeg_read_header, jpeg_read_coefficients).
struct JpegCoefficients {
    bool ok = false;
    std::string error;
    int warnings = 0;
    int width = 0, height = 0;
    int restart_interval = 0;
    struct Component {
        int h = 0, v = 0, quant_table = 0;
        int blocks_wide = 0, blocks_high = 0;  // as stored (whole MCUs)
        std::vector<int16_t> coef;             // 64 a block, natural order, row by row
    };
    std::vector<Component> components;
    std::vector<std::vector<uint16_t>> quant_tables;  // natural order; empty when absent
};

JpegCoefficients ReadCoefficients(const std::vector<uint8_t> &stream);

// The bytes between the end of the SOS segment and the EOI marker (the
// entropy-coded data, restart markers included). Empty when not found.
std::vector<uint8_t> EntropyData(const std::vector<uint8_t> &stream);

// YCbCr to RGB as a baseline decoder does it in integer arithmetic is left
// to each codec; tests convert with their own rule. This helper only gives
// peak signal-to-noise ratio between two same-sized images, in dB.
double Psnr(const RawImage &a, const RawImage &b);

// YCbCr samples (as DecodeJpeg gives them with ycbcr_output) to RGB by
// the codec's fixed-point rule: constants (int)(4096 c + 0.5) truncated
// toward zero for c = 1.402, -0.34414, -0.71414, 1.772, arithmetic shifts
// by 12, results limited to 0..255. Grey images are returned unchanged.
RawImage YCbCrToRgbFixed12(const RawImage &ycbcr);

// A deterministic test picture: gradients and flat bands, width x height,
// 1 or 3 components.
RawImage TestPattern(int width, int height, int components, unsigned seed = 1);

// A deterministic scanned-document-like page: off-white paper with sensor
// noise, rows of dark glyph-like strokes, and (in colour) a photo block of
// gradients and a coloured header band.
RawImage DocumentPattern(int width, int height, int components, unsigned seed = 1);

}  // namespace qtxtest
