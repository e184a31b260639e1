// One line per drawn page through FormLinesRemoval or BackgroundProcess:
// the page's settings, the call's answer and a 64-bit digest of the
// output's bytes. Two builds' lists compared line for line show whether a
// speed-up moved any output byte.
//
// Form lines: 1-bit ruled forms with the fixture's document text in their
// cells, rules 1 to 3 pixels (and 2 to 6 with gaps) at 300 dpi scaled to
// the resolution, 150 to 600 dpi. Background: cream grey documents with
// colour specks, colour forms on white and cream paper and tinted entry
// forms, colour and grey, 150 to 600 dpi, across the smoothing and removal
// settings.
//
//     background_form_digest [forms|background|all] [scalar]   (default all)
//
// scalar: the colour snap's vector path switched off, so that the lists of
// the two paths can be compared too.
#include "BenchPageRecord.h"
#include "ColourPage.h"
#include "JpegOracle.h"

#include "background/snap/BgpSnapRows.h"

#include "lumenforge.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

uint64_t Digest(const uint8_t* p, size_t n)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

struct FormSpec {
    double widthInch, heightInch;
    int dpi;
    bool gapped;  // thicker rules broken by short gaps
    unsigned seed;
};

// A ruled 1-bit form, bit 1 for white: at 300 dpi a column every 400
// pixels and a row every 300, scaled to the resolution.
std::vector<uint8_t> DrawForm(const FormSpec& f, uint32_t width, uint32_t height, uint32_t rowBytes)
{
    const qtxtest::RawImage grey = qtxtest::DocumentPattern(int(width), int(height), 1, f.seed);
    const double scale = f.dpi / 300.0;
    const uint32_t columnStep = uint32_t(400 * scale), rowStep = uint32_t(300 * scale);
    const uint32_t left = uint32_t(100 * scale), top = uint32_t(150 * scale);
    const uint32_t gapStep = uint32_t(97 * scale), gapLength = uint32_t(6 * scale) + 1;
    std::vector<uint8_t> bits(size_t(rowBytes) * height, 0xFF);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            bool black = grey.pixels[size_t(y) * width + x] < 128;
            const bool inside = x >= left && x < width - left && y >= top && y < height - top;
            if (!black && inside) {
                const uint32_t base = f.gapped ? 2 : 1;
                const uint32_t thickX =
                    uint32_t((base + (x / columnStep) % 3 * base) * scale + 0.5);
                const uint32_t thickY = uint32_t((base + (y / rowStep) % 3 * base) * scale + 0.5);
                const bool onColumn = x % columnStep < std::max(thickX, 1u);
                const bool onRow = y % rowStep < std::max(thickY, 1u);
                const bool gapColumn = f.gapped && y % gapStep < gapLength;
                const bool gapRow = f.gapped && x % gapStep < gapLength;
                black = (onColumn && !gapColumn) || (onRow && !gapRow);
            }
            if (black)
                bits[size_t(y) * rowBytes + x / 8] &= uint8_t(~(0x80u >> (x % 8)));
        }
    return bits;
}

void Forms()
{
    const FormSpec specs[] = {
        {8.27, 11.69, 150, false, 1}, {8.27, 11.69, 300, false, 1}, {8.27, 11.69, 600, false, 1},
        {8.5, 11.0, 200, true, 2},    {8.5, 11.0, 400, true, 2},    {5.8, 8.3, 300, true, 3},
        {5.8, 8.3, 600, false, 4},    {4.0, 6.0, 240, false, 5},
    };
    for (const FormSpec& f : specs) {
        const uint32_t width = uint32_t(f.widthInch * f.dpi),
                       height = uint32_t(f.heightInch * f.dpi);
        const uint32_t rowBytes = (width + 7) / 8;
        const std::vector<uint8_t> form = DrawForm(f, width, height, rowBytes);
        NIDATA ni = BenchPageRecord(1, width, height, uint16_t(f.dpi));
        ni.InImage.ScanMode = 1;
        ni.InImage.BitsPerPixel = 1;
        ni.InImage.BytesPerLine = rowBytes;
        ni.InImage.CurPages = 1;
        void* out = nullptr;
        LF_STATUS status = 0;
        const int answer =
            FormLinesRemoval(const_cast<uint8_t*>(form.data()), &out, &ni, nullptr, &status);
        const uint64_t digest =
            out != nullptr ? Digest(static_cast<const uint8_t*>(out), size_t(rowBytes) * height)
                           : 0;
        std::printf("form %ux%u %d dpi gapped %d seed %u: answer %d status %d digest %016llx\n",
                    width, height, f.dpi, f.gapped, f.seed, answer, int(status),
                    static_cast<unsigned long long>(digest));
        FreeMemory(out);
    }
}

struct DrawnPage {
    std::string name;
    qtxtest::RawImage image;  // RGB
};

std::vector<DrawnPage> ColourPages(double dpi)
{
    std::vector<DrawnPage> pages;
    qtxtest::GreyDocumentSpec grey;
    grey.widthInch = 4.0;
    grey.heightInch = 3.2;
    grey.dpi = dpi;
    grey.cream = true;
    grey.chromaNoise = 3;
    grey.colourSpecks = 40;
    pages.push_back({"cream document", qtxtest::MakeGreyDocument(grey).image});
    for (const bool cream : {false, true}) {
        qtxtest::ColourFormSpec form;
        form.dpi = dpi;
        form.cream = cream;
        form.jpegRoundTrip = cream;
        pages.push_back({cream ? "cream form" : "white form", qtxtest::MakeColourForm(form).image});
    }
    qtxtest::EntryFormSpec entry;
    entry.widthInch = 4.0;
    entry.heightInch = 3.2;
    entry.dpi = dpi;
    entry.hue = qtxtest::DropHue(int(dpi) % 3);
    pages.push_back({"entry form", qtxtest::MakeEntryForm(entry).image});
    return pages;
}

void Backgrounds()
{
    const uint8_t smooths[] = {0x21, 0x30, 0x11, 0x40, 0xC0, 0xC2};
    const uint8_t sensitivities[] = {0, 3, 12};
    for (const int dpi : {150, 300, 600}) {
        for (const DrawnPage& page : ColourPages(dpi)) {
            const uint32_t width = uint32_t(page.image.width), height = uint32_t(page.image.height);
            std::vector<uint8_t> grey(size_t(width) * height);
            for (size_t i = 0; i < grey.size(); ++i)
                grey[i] = uint8_t((page.image.pixels[3 * i] + page.image.pixels[3 * i + 1] +
                                   page.image.pixels[3 * i + 2]) /
                                  3);
            for (const int components : {3, 1}) {
                const std::vector<uint8_t>& pixels = components == 3 ? page.image.pixels : grey;
                for (const uint8_t smooth : smooths)
                    for (const uint8_t sensitivity : sensitivities) {
                        NIDATA ni = BenchPageRecord(components, width, height, uint16_t(dpi));
                        ni.OutImage.BackgroundSmooth = smooth;
                        ni.OutImage.Mask.BackgroundSensitivity = sensitivity;
                        ni.OutImage.Gray.BackgroundColor = 255;
                        ni.OutImage.Color.BackgroundColorR = ni.OutImage.Color.BackgroundColorG =
                            ni.OutImage.Color.BackgroundColorB = 255;
                        void* out = nullptr;
                        LF_STATUS status = 0;
                        const int answer = BackgroundProcess(const_cast<uint8_t*>(pixels.data()),
                                                             &out, &ni, nullptr, &status);
                        const uint64_t digest = out != nullptr
                                                    ? Digest(static_cast<const uint8_t*>(out),
                                                             size_t(width) * components * height)
                                                    : 0;
                        std::printf("background %s %ux%u %d dpi %s smooth 0x%02X sens %d: "
                                    "answer %d status %d digest %016llx\n",
                                    page.name.c_str(), width, height, dpi,
                                    components == 3 ? "colour" : "grey", smooth, sensitivity,
                                    answer, int(status), static_cast<unsigned long long>(digest));
                        FreeMemory(out);
                    }
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "all";
    if (argc > 2 && std::string(argv[2]) == "scalar")
        bgpAllowVectorPaths(false);
    if (what == "forms" || what == "all")
        Forms();
    if (what == "background" || what == "all")
        Backgrounds();
    return 0;
}
