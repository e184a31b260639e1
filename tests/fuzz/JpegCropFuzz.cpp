// JPEG crop calls on hostile strips: a side is collected from up to four
// strips (JPEG streams or raw rows, from the input, with records that may
// contradict them) and handed out again, with or without the crop, as JPEG
// or raw rows. Every answer is a listed code, a hand-out ends within a
// bound, and after the sides' resets and the library's terminate no block
// is left.
#include <cstdint>
#include <vector>

#include "FuzzCodes.h"
#include "FuzzSupport.h"
#include "lumenforge.h"

namespace {

constexpr uint8_t kJpegSource = 0x80;

NIDATA Record(uint8_t bits, uint32_t width, uint32_t height, uint16_t dpi, uint8_t scanType)
{
    NIDATA ni{};
    ni.Size = sizeof(NIDATA);
    ni.InImage.ScanType = scanType;
    ni.InImage.ScanMode = bits == 24 ? 4 : bits == 8 ? 2 : 1;
    ni.InImage.BitsPerPixel = bits;
    ni.InImage.SamplePerPixel = bits == 24 ? 3 : 1;
    ni.InImage.Pixel = width;
    ni.InImage.Line = height;
    ni.InImage.CurPages = 1;
    ni.InImage.XRes = dpi;
    ni.InImage.YRes = dpi;
    ni.InImage.BytesPerLine = (width * bits + 7) / 8;
    ni.InImage.BackgroundColor = 0x80;
    return ni;
}

LF_MSG Call(bool cont, void* src, void** out, NIDATA* ni, uint32_t* size, LF_STATUS* status,
            uint32_t srcSize, int32_t* stripHeight)
{
    return cont ? JpegCropCont(src, out, ni, size, status, srcSize, nullptr, 0, 0, stripHeight)
                : JpegCrop(src, out, ni, size, status, srcSize, stripHeight);
}

void Check(LF_MSG msg, LF_STATUS status)
{
    FUZZ_REQUIRE(qtxfuzz::IsListedMessage(msg));
    FUZZ_REQUIRE(qtxfuzz::IsListedStatus(status));
}

void ResetSides()
{
    for (const uint8_t scanType : {1, 3}) {
        NIDATA ni = Record(8, 1, 1, 200, scanType);
        FUZZ_REQUIRE(JpegCrop(nullptr, nullptr, &ni, nullptr, nullptr, 0, nullptr) == ERR_SUCCESS);
        FUZZ_REQUIRE(JpegCropCont(nullptr, nullptr, &ni, nullptr, nullptr, 0, nullptr, 0, 0,
                                  nullptr) == ERR_SUCCESS);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qtxfuzz::InstallCountingAllocator();
    InitializeLib(nullptr);
    qtxfuzz::ByteReader in(data, size);
    const uint8_t mode = in.Take<uint8_t>();
    const bool cont = (mode & 1) != 0;
    const bool jpegOut = (mode & 4) != 0;
    const uint8_t scanType = (mode & 8) != 0 ? 3 : 1;
    const bool jpegIn = (mode & 16) == 0;
    const uint8_t bits = (mode & 32) != 0 ? 24 : 8;
    const uint32_t strips = in.Range(1, 4);
    const uint32_t width = in.Range(1, 1024);
    const uint16_t dpi = static_cast<uint16_t>(in.Range(50, 600));

    uint32_t lines = 0;
    for (uint32_t s = 0; s < strips && in.Left() > 0; ++s) {
        const uint32_t rows = in.Range(1, 512);
        std::vector<uint8_t> strip = in.Bytes(in.Range(0, 16384));
        // A raw strip is the rows the record claims, its bytes repeated.
        if (!jpegIn) {
            const size_t want = static_cast<size_t>(rows) * ((width * bits + 7) / 8);
            std::vector<uint8_t> raw(want, 0xFF);
            for (size_t i = 0; i < want && !strip.empty(); ++i)
                raw[i] = strip[i % strip.size()];
            strip.swap(raw);
        }
        NIDATA ni = Record(bits, width, rows, dpi, scanType);
        if (jpegIn)
            ni.InImage.ScanMode |= kJpegSource;
        ni.OutImage.AutoCrop = (mode & 2) != 0 ? 1 : 0;
        uint32_t outSize = 0;
        LF_STATUS status = 0;
        int32_t stripHeight = -1;
        const uint32_t srcSize = static_cast<uint32_t>(strip.size());
        const LF_MSG msg = Call(cont, strip.empty() ? nullptr : strip.data(), nullptr, &ni,
                                &outSize, &status, srcSize, &stripHeight);
        Check(msg, status);
        if (msg != ERR_SUCCESS)
            break;
        lines += rows;
    }

    // Hand the side out: the rows it holds, in at most one call per strip
    // and one more.
    NIDATA ask = Record(bits, width, lines == 0 ? 1 : lines, dpi, scanType);
    ask.OutImage.AutoCrop = (mode & 2) != 0 ? 1 : 0;
    ask.OutImage.AdjCrop.Left = in.Take<int8_t>();
    ask.OutImage.AdjCrop.Top = in.Take<int8_t>();
    if (jpegOut) {
        ask.OutImage.Gray.Compression = 2;
        ask.OutImage.Color.Compression = 2;
        ask.OutImage.Gray.JPEGQuality = in.Take<uint8_t>();
        ask.OutImage.Color.JPEGQuality = ask.OutImage.Gray.JPEGQuality;
    }
    for (uint32_t call = 0; call <= strips; ++call) {
        void* out = nullptr;
        uint32_t outSize = 0;
        LF_STATUS status = 0;
        int32_t stripHeight = -1;
        NIDATA ni = ask;
        const LF_MSG msg = Call(cont, nullptr, &out, &ni, &outSize, &status, 0, &stripHeight);
        Check(msg, status);
        if (msg != ERR_SUCCESS) {
            FUZZ_REQUIRE(out == nullptr);
            break;
        }
        FreeMemory(out);
        if (status != SS_MORESTRIPS)
            break;
        FUZZ_REQUIRE(call < strips);
    }
    ResetSides();
    TerminateLib();
    FUZZ_REQUIRE(qtxfuzz::LiveLibraryBlocks() == 0);
    return 0;
}
