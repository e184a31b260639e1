// The backend's tone step alone: a page handed out through the job's tone
// in the front-end's 32 KiB pieces (sane_read's copy), beside a plain copy
// of the same pieces. The page is the virtual scanner's A4 300 dpi
// picture after a JPEG round trip at quality 75, as the decoder hands it
// over; colour pages take the default colour curve, grey pages a
// brightness of 10 % (their default tone is the identity, which is not
// applied).
#include <benchmark/benchmark.h>

#include "JpegOracle.h"
#include "ToneTables.h"
#include "vscan.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kA4Width = 2480;   // 210 mm at 300 dpi
constexpr int kA4Height = 3507;  // 297 mm at 300 dpi
constexpr uint32_t kPiece = 32 * 1024;

const qtxtest::RawImage& Page(int channels)
{
    static qtxtest::RawImage pages[2];
    qtxtest::RawImage& page = pages[channels == 3];
    if (page.pixels.empty()) {
        qtxtest::RawImage picture;
        picture.width = kA4Width;
        picture.height = kA4Height;
        picture.components = channels;
        picture.pixels.resize(size_t{kA4Width} * kA4Height * static_cast<size_t>(channels));
        if (vscan_render_page(0, 1, 0, kA4Width, kA4Height, channels, picture.pixels.data()) != 0)
            throw std::runtime_error(vscan_last_error());
        const std::vector<uint8_t> stream = qtxtest::EncodeJpeg(picture);
        std::string error;
        if (!qtxtest::DecodeJpegInto(stream.data(), stream.size(), qtxtest::JpegDecodeOptions{},
                                     page, &error))
            throw std::runtime_error(error);
    }
    return page;
}

// A handle whose job tables are those of a neutral job (colour), or of a
// job with brightness 10 % (grey), with the page's tone chosen.
struct TonedPage {
    Kwellan_Scanner scanner{};
    std::vector<uint8_t> page;

    explicit TonedPage(int channels) : page(Page(channels).pixels)
    {
        g_bNewKwApi = 1;
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 256; ++i)
                scanner.gamma_table[k][i] = i;
        scanner.c_mode = channels == 3 ? KW_TRUECOLOR : KW_GRAYSCALE;
        if (channels == 1)
            scanner.val[OPT_BRIGHTNESS].w = SANE_FIX(10.0);
        uint8_t identity[4][256];
        BuildJobToneTables(&scanner, identity);
        scanner.driver_buffer.pBuffer = page.data();
        scanner.driver_buffer.dwBufferSize = static_cast<uint32_t>(page.size());
        const uint32_t bytesPerLine = static_cast<uint32_t>(kA4Width * channels);
        Image_Info info{kA4Width, kA4Height, bytesPerLine, static_cast<uint16_t>(8 * channels),
                        300};
        SetPageTone(&scanner, page.data(), info);
    }
};

void BM_ToneStep(benchmark::State& state)
{
    TonedPage toned(static_cast<int>(state.range(0)));
    if (toned.scanner.out_tone.bitsPerPixel == 0) {
        state.SkipWithError("the tone is the identity");
        return;
    }
    std::vector<uint8_t> piece(kPiece);
    const size_t bytes = toned.page.size();
    for (auto _ : state) {
        for (size_t at = 0; at < bytes; at += kPiece) {
            const uint32_t size = static_cast<uint32_t>(std::min<size_t>(kPiece, bytes - at));
            CopyToned(&toned.scanner, piece.data(), toned.page.data() + at, at, size);
            benchmark::DoNotOptimize(piece.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ToneStep)->ArgName("channels")->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PlainCopy(benchmark::State& state)
{
    const std::vector<uint8_t> page = Page(static_cast<int>(state.range(0))).pixels;
    std::vector<uint8_t> piece(kPiece);
    for (auto _ : state) {
        for (size_t at = 0; at < page.size(); at += kPiece) {
            std::memcpy(piece.data(), page.data() + at, std::min<size_t>(kPiece, page.size() - at));
            benchmark::DoNotOptimize(piece.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_PlainCopy)->ArgName("channels")->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
