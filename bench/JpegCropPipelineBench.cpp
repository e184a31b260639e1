// The JPEG crop pipeline's roads on one page.
//
// Page: A4 at 300 dpi in colour turned 2.5 degrees on a dark background
// (cropbench::Page), as a JFIF stream at the crop's quality code 44; output
// JPEG at code 44, crop and deskew asked. DecodeCropEncode: jpgLFJpegCrop
// on a whole page, the page decoded (JpegDecoder), cropped and deskewed
// (DeskewCrop) and encoded (JpegEncoder); DecodeCropEncodeCont the same in
// continuous mode (DeskewCropCont, GetDeskewCropContImage). Stages: the
// whole-page road's three steps through the exported calls, timed apart
// (decode_ms, crop_ms, encode_ms, thread CPU time). JpegDomain: the
// JPEG-domain road forced on the same page, as the pipeline runs it for
// long pages and when memory runs short (JPGKWJpegCrop under both codec
// busy marks), which crops without deskew. Each reports peak_MiB, the most
// the road held at once in blocks of the library's allocator.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "CropBenchPage.h"
#include "RoadMeasure.h"
#include "interface/jpegcrop/JpgCropOutput.h"
#include "interface/jpegcrop/JpgCropPipeline.h"
#include "jpeg/JpgDomainCrop.h"
#include "jpeg/JpgEncoderFront.h"
#include "jpeg/JpgQualityCode.h"

namespace {

struct Page {
    std::vector<uint8_t> stream;
    int width = 0, height = 0;
};

const Page& GetPage()
{
    static Page page;
    if (!page.stream.empty())
        return page;
    const qtxtest::RawImage& image = cropbench::Page(3).image;
    page.width = image.width;
    page.height = image.height;
    uint8_t* out = nullptr;
    uint32_t size = 0;
    LF_STATUS status = 0;
    const int dpi = static_cast<int>(cropbench::kDpi);
    if (jpgEncoder(image.pixels.data(), &out, kJpgCropQualityCode, 24, page.width, page.height,
                   page.width * 3, dpi, dpi, &size, &status) != ERR_SUCCESS)
        throw std::runtime_error("encoding the page failed");
    page.stream.assign(out, out + size);
    FreeMemory(out);
    return page;
}

// The first page of a front side, JPEG in, JPEG out at code 44, crop and
// deskew asked.
NIDATA PageRecord()
{
    NIDATA ni;
    std::memset(&ni, 0, sizeof ni);
    ni.Size = sizeof ni;
    ni.InImage.ScanType = 1;
    ni.InImage.CurPages = 1;
    ni.InImage.ScanMode = kJpgScanModeJpeg | kJpgOutModeColour;
    ni.OutImage.Color.Compression = 2;
    ni.OutImage.Color.JPEGQuality = kJpgCropQualityCode;
    ni.OutImage.AutoCrop = 1;
    ni.OutImage.Rotate = 1;
    return ni;
}

void Check(LF_MSG msg, const char* step)
{
    if (msg != ERR_SUCCESS)
        throw std::runtime_error(step);
}

template <int32_t kContScan>
Run DecodeCropEncode(const Page& page)
{
    return Measure([&] {
        NIDATA ni = PageRecord();
        std::vector<uint8_t> stream = page.stream;
        void* out = nullptr;
        uint32_t size = 0;
        LF_STATUS status = 0;
        Check(jpgLFJpegCrop(kContScan, stream.data(), static_cast<uint32_t>(stream.size()), nullptr,
                            0, 0, &out, &size, &ni, &status),
              "jpgLFJpegCrop");
        FreeMemory(out);
    });
}

Run JpegDomain(const Page& page)
{
    return Measure([&] {
        uint8_t* out = nullptr;
        uint32_t size = 0;
        int32_t width = 0, height = 0, bytesPerLine = 0;
        LF_STATUS status = 0;
        const int dpi = static_cast<int>(cropbench::kDpi);
        JpgCodecHold hold;
        Check(JPGKWJpegCrop(1, 1, 1, page.stream.data(), static_cast<uint32_t>(page.stream.size()),
                            24, page.width, page.height, page.width * 3, dpi, dpi, 1,
                            kJpgCropQualityCode, &out, &size, &width, &height, &bytesPerLine,
                            &status),
              "JPGKWJpegCrop");
        FreeMemory(out);
    });
}

template <Run (*Road)(const Page&)>
void BM_Road(benchmark::State& state)
{
    const Page& page = GetPage();
    ReportRoadPeak(state, [&] { return Road(page); });
}

// The decode-crop-encode road's steps, each timed on its own.
void BM_Stages(benchmark::State& state)
{
    const Page& page = GetPage();
    double decode = 0, crop = 0, encode = 0;
    int64_t peak = 0;
    for (auto _ : state) {
        std::vector<uint8_t> stream = page.stream;
        void* decoded = nullptr;
        void* cropped = nullptr;
        void* out = nullptr;
        NIDATA ni = PageRecord();
        const Run whole = Measure([&] {
            uint32_t size = static_cast<uint32_t>(stream.size());
            LF_STATUS status = 0;
            double t = ThreadCpuSeconds();
            Check(JpegDecoder(stream.data(), &decoded, &ni, &size, &status), "JpegDecoder");
            decode += ThreadCpuSeconds() - t;
            t = ThreadCpuSeconds();
            Check(DeskewCrop(decoded, &cropped, &ni, nullptr, &status), "DeskewCrop");
            crop += ThreadCpuSeconds() - t;
            FreeMemory(decoded);
            NIDATA encodeNi = ni;
            encodeNi.InImage.Pixel = ni.OutImage.ImageWidth;
            encodeNi.InImage.Line = ni.OutImage.ImageHeight;
            encodeNi.InImage.BytesPerLine = 3 * ni.OutImage.ImageWidth;
            t = ThreadCpuSeconds();
            Check(JpegEncoder(cropped, &out, &encodeNi, &size, &status), "JpegEncoder");
            encode += ThreadCpuSeconds() - t;
            FreeMemory(cropped);
            FreeMemory(out);
        });
        peak = std::max(peak, whole.peak);
    }
    const auto perPage = [&](double seconds) {
        return benchmark::Counter(seconds * 1e3, benchmark::Counter::kAvgIterations);
    };
    state.counters["decode_ms"] = perPage(decode);
    state.counters["crop_ms"] = perPage(crop);
    state.counters["encode_ms"] = perPage(encode);
    state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
}

}  // namespace

BENCHMARK(BM_Road<DecodeCropEncode<0>>)->Name("BM_DecodeCropEncode")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Road<DecodeCropEncode<1>>)
    ->Name("BM_DecodeCropEncodeCont")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Road<JpegDomain>)->Name("BM_JpegDomain")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunMeteredBenchmarks(argc, argv);
}
