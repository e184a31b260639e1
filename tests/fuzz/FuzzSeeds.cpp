// Writes the fuzz targets' seed inputs that hold images under a corpus folder
// (<folder>/<target>/seed-*): valid calls in each target's input layout,
// their JPEG strips written by the library's own encoder. Run by hand when
// a target's layout changes; the seeds are committed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lumenforge.h"

namespace {

using Bytes = std::vector<uint8_t>;

template <typename T>
void Put(Bytes& out, T value)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

// A value the target reads with Range(lo, hi).
void PutRange(Bytes& out, uint32_t value, uint32_t lo)
{
    Put<uint32_t>(out, value - lo);
}

// A page with dark text-like bars on a light ground.
Bytes Pattern(uint32_t width, uint32_t height, uint32_t components)
{
    Bytes px(static_cast<size_t>(width) * height * components);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < components; ++c)
                px[(static_cast<size_t>(y) * width + x) * components + c] =
                    (y / 4) % 3 == 1 && (x / 6) % 4 != 3 ? static_cast<uint8_t>(30 + 40 * c) : 230;
    return px;
}

Bytes Encode(uint32_t width, uint32_t height, uint8_t bits)
{
    Bytes px = Pattern(width, height, bits / 8);
    NIDATA ni{};
    ni.Size = sizeof ni;
    ni.InImage.ScanMode = bits == 24 ? 4 : 2;
    ni.InImage.BitsPerPixel = bits;
    ni.InImage.SamplePerPixel = bits == 24 ? 3 : 1;
    ni.InImage.Pixel = width;
    ni.InImage.Line = height;
    ni.InImage.XRes = ni.InImage.YRes = 200;
    ni.InImage.BytesPerLine = width * bits / 8;
    ni.OutImage.Gray.Compression = 2;
    ni.OutImage.Gray.JPEGQuality = 0x0C;
    ni.OutImage.Color.Compression = 2;
    ni.OutImage.Color.JPEGQuality = 0x0C;
    void* out = nullptr;
    uint32_t size = 0;
    LF_STATUS status = 0;
    if (JpegEncoder(px.data(), &out, &ni, &size, &status) != ERR_SUCCESS) {
        std::fprintf(stderr, "encoder refused a seed strip (%d)\n", status);
        std::exit(1);
    }
    Bytes stream(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + size);
    FreeMemory(out);
    return stream;
}

void Write(const std::string& folder, const std::string& name, const Bytes& bytes)
{
    const std::string path = folder + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
        std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

void JpegCropSeeds(const std::string& folder)
{
    // mode bits: 1 JpegCropCont, 2 crop, 4 JPEG out, 8 rear, 16 raw strips, 32 colour
    const uint8_t modes[] = {0x00, 0x03, 0x05, 0x27, 0x0A, 0x11, 0x33};
    int n = 0;
    for (const uint8_t mode : modes) {
        const uint8_t bits = (mode & 32) != 0 ? 24 : 8;
        const bool raw = (mode & 16) != 0;
        const uint32_t width = 64, strips = 3;
        Bytes in;
        Put<uint8_t>(in, mode);
        PutRange(in, strips, 1);
        PutRange(in, width, 1);
        PutRange(in, 200, 50);
        for (uint32_t s = 0; s < strips; ++s) {
            const uint32_t rows = 8 + 8 * s;
            const Bytes strip = raw ? Pattern(width, 4, bits / 8) : Encode(width, rows, bits);
            PutRange(in, rows, 1);
            PutRange(in, static_cast<uint32_t>(strip.size()), 0);
            in.insert(in.end(), strip.begin(), strip.end());
        }
        Put<int8_t>(in, 0);
        Put<int8_t>(in, 0);
        Put<uint8_t>(in, 0x0C);
        Write(folder, "seed-" + std::to_string(n++), in);
    }
}

// What a seed of the page-calls target sets beyond a call's plain page.
struct CallSeed {
    uint8_t call;
    uint8_t depth;     // 0 one bit, 1 eight bits, 2 colour
    uint8_t scanType;  // 0 flatbed, 1 simplex feeder, 2 duplex
    uint32_t res;
    uint16_t outMode;
    uint8_t advDrop;  // Gray.AdvDrop
    uint8_t merge;    // OutImage.Merge2Side
    uint8_t hook;     // the orientation hooks (0x80 the library's, 0xC0 none, else scripted)
    const char* name;
    // The record's shape byte (0: none): bits 0-2 the stride (1 zero, 2
    // padded to four bytes, 3 padded far, 4 below the row, 5 negative),
    // bit 6 a ScanMode of its own; size and resolutions stay ordinary.
    uint8_t shape = 0;
    uint8_t scanMode = 0;    // with shape bit 6
    uint32_t strideArg = 0;  // the stride's own input value (shape strides 3 to 5)
};

void ImageCallSeed(const std::string& folder, const CallSeed& seed, const Bytes& jpeg)
{
    constexpr uint8_t kDecoderRow = 22;
    const bool decoder = seed.call == kDecoderRow;
    Bytes in;
    Put<uint8_t>(in, seed.call);
    Put<uint8_t>(in, static_cast<uint8_t>(seed.depth | seed.scanType << 2 | 0x10 |
                                          (seed.shape != 0 ? 0x40 : 0)));
    if (seed.shape != 0)
        Put<uint8_t>(in, seed.shape);
    if ((seed.shape & 0x40) != 0)
        Put<uint8_t>(in, seed.scanMode);
    PutRange(in, decoder ? static_cast<uint32_t>(jpeg.size()) : 96, 1);
    PutRange(in, decoder ? 1 : 64, 1);
    PutRange(in, seed.res, 50);
    const uint8_t stride = seed.shape & 7;
    if (stride == 3)
        PutRange(in, seed.strideArg, 8);
    else if (stride == 4)
        PutRange(in, seed.strideArg, 1);
    else if (stride == 5)
        Put<uint32_t>(in, seed.strideArg);
    NIDATA_OUTIMAGE out{};
    out.OutMode = seed.outMode;
    out.Gray.Compression = 2;
    out.Gray.JPEGQuality = 0x0C;
    out.Gray.AdvDrop = seed.advDrop;
    // The automatic dropout (AdvDrop past 1) works on a red filter here.
    out.Gray.ColorFilter = seed.advDrop > 1 ? 1 : 0;
    out.Color.Compression = 2;
    out.Color.JPEGQuality = 0x0C;
    out.Merge2Side = seed.merge;
    Put(in, out);
    for (int i = 0; i < 16; ++i)
        Put<int32_t>(in, 0);
    Put<uint8_t>(in, seed.hook);
    const Bytes fill = decoder ? jpeg : Pattern(24, 4, seed.depth == 2 ? 3 : 1);
    in.insert(in.end(), fill.begin(), fill.end());
    Write(folder, seed.name, in);
}

// One seed per call row, in the target's order: the depth each call takes;
// then the settings the calls that refuse a plain page need to run.
void ImageCallsSeeds(const std::string& folder)
{
    const uint8_t depth[] = {1, 1, 1, 1, 0, 0, 1, 1, 1, 2, 1, 2, 2, 2,
                             1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1};
    const Bytes jpeg = Encode(32, 16, 8);
    for (uint8_t call = 0; call < sizeof depth; ++call) {
        const uint16_t outMode = depth[call] == 2 ? 4 : depth[call] == 1 ? 2 : 1;
        const std::string name = "seed-" + std::to_string(call);
        ImageCallSeed(folder, {call, depth[call], 0, 200, outMode, 0, 0, 0x80, name.c_str()}, jpeg);
    }
    const CallSeed settings[] = {
        {7, 1, 0, 300, 2, 0, 0, 0x80, "seed-autoresolution-300dpi"},
        {7, 2, 0, 300, 4, 0, 0, 0x80, "seed-autoresolution-colour"},
        {13, 2, 0, 200, 2, 0x01, 0, 0x80, "seed-colordrop2-plain"},
        {13, 2, 0, 200, 2, 0x41, 0, 0x80, "seed-colordrop2-auto-fast"},
        {13, 2, 0, 200, 2, 0x81, 0, 0x80, "seed-colordrop2-auto-quality"},
        {14, 1, 1, 200, 2, 0, 0, 0x80, "seed-switchbackground-feeder"},
        {15, 1, 2, 200, 2, 0, 0x01, 0x80, "seed-merge2side-duplex"},
        {17, 1, 1, 200, 2, 0, 0, 0x80, "seed-deskewcrop-feeder"},
        {18, 2, 1, 200, 4, 0, 0, 0x80, "seed-deskewcropcont-feeder-colour"},
        {23, 1, 0, 200, 2, 0, 0, 0x04, "seed-autoorientation-quarter"},
        {23, 0, 0, 200, 1, 0, 0, 0x08, "seed-autoorientation-half-bw"},
        {23, 1, 0, 200, 2, 0, 0, 0xC0, "seed-autoorientation-no-hooks"},
        // Padded, packed-by-zero, short, negative and mismatched records.
        {23, 1, 0, 200, 2, 0, 0, 0x80, "seed-autoorientation-padded", 0x02},
        {8, 1, 0, 200, 2, 0, 0, 0x80, "seed-blankpage-padded", 0x03, 0, 9},
        {7, 2, 0, 300, 4, 0, 0, 0x80, "seed-autoresolution-zero-stride", 0x01},
        {5, 0, 0, 200, 1, 0, 0, 0x80, "seed-despeckle-padded", 0x02},
        {2, 1, 0, 200, 2, 0, 0, 0x80, "seed-filter-below-row", 0x04, 0, 40},
        {4, 1, 0, 200, 2, 0, 0, 0x80, "seed-formlines-negative", 0x05, 0, 7},
        {6, 2, 0, 200, 4, 0, 0, 0x80, "seed-punchhole-mode-grey-depth-24", 0x40, 2},
        {8, 1, 0, 200, 2, 0, 0, 0x80, "seed-blankpage-mode-colour-depth-8", 0x40, 4},
        {25, 2, 0, 200, 4, 0, 0, 0x80, "seed-fphrmain-colour"},
        {26, 2, 0, 100, 4, 0, 0, 0x80, "seed-multicrop-colour"},
        {27, 0, 0, 200, 1, 0, 0, 0x80, "seed-kwdetectangle-bw-padded", 0x02},
    };
    for (const CallSeed& seed : settings)
        ImageCallSeed(folder, seed, jpeg);
}

// The driver's JPEG page target: a page of the library's encoder in
// transfers, with the page information that matches it.
void DriverJfifSeeds(const std::string& folder)
{
    struct JfifSeed {
        uint8_t form;  // depth index, subsampling << 2, 0x20 interval given, 0x40 computed
        uint32_t transfers;
        const char* name;
    };
    const JfifSeed seeds[] = {
        {0x01, 1, "seed-gray-one-transfer"},
        {0x01, 3, "seed-gray-three-transfers"},
        {0x02 | 0x40, 2, "seed-colour-computed-interval"},
        {0x02 | 0x20, 1, "seed-colour-interval-given"},
        {0x00, 2, "seed-bilevel"},
    };
    constexpr uint32_t kWidth = 32, kHeight = 16;
    for (const JfifSeed& seed : seeds) {
        const uint8_t bits = seed.form % 4 == 2 ? 24 : 8;
        const Bytes page =
            seed.form % 4 == 0 ? Pattern(kWidth / 8, kHeight, 1) : Encode(kWidth, kHeight, bits);
        Bytes in;
        Put<uint8_t>(in, seed.form);
        PutRange(in, kWidth, 1);
        PutRange(in, kHeight, 1);
        Put<int32_t>(in, kWidth);
        Put<int32_t>(in, kHeight);
        if ((seed.form & 0x20) != 0)
            Put<int32_t>(in, 0);
        for (uint32_t i = 0; i < 128; ++i)
            Put<uint8_t>(in, static_cast<uint8_t>(1 + i % 64));
        // The first transfer holds the scanner's header whole (up to the
        // start of scan), the entropy data is split evenly.
        size_t headerEnd = 0;
        for (size_t i = 0; seed.form % 4 != 0 && i + 3 < page.size(); ++i) {
            if (page[i] == 0xFF && page[i + 1] == 0xDA) {
                headerEnd = i + 2 + (size_t{page[i + 2]} << 8 | page[i + 3]);
                break;
            }
        }
        const size_t step = (page.size() - headerEnd + seed.transfers - 1) / seed.transfers;
        for (size_t at = 0; at < page.size();) {
            const size_t n = std::min(at == 0 ? headerEnd + step : step, page.size() - at);
            Put<uint16_t>(in, static_cast<uint16_t>(n));
            in.insert(in.end(), page.begin() + static_cast<std::ptrdiff_t>(at),
                      page.begin() + static_cast<std::ptrdiff_t>(at + n));
            at += n;
        }
        Write(folder, seed.name, in);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus-folder>\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    InitializeLib(nullptr);
    JpegCropSeeds(root + "/jpeg_crop_fuzz");
    ImageCallsSeeds(root + "/image_calls_fuzz");
    DriverJfifSeeds(root + "/driver_jfif_fuzz");
    TerminateLib();
    return 0;
}
