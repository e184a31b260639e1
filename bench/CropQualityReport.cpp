// The whole-page crop and deskew (DeskewCrop) and the strip calls
// (DeskewCropCont, GetDeskewCropContImage) as a user sees them, on the
// fixture kit's pages: A4 and Letter, grey and colour, 200 and 300 dpi,
// dark, grey and light backgrounds, a background as light as the paper,
// light backings a few levels from the paper with the sheet's edges
// showing, skews across +-10 degrees, and a duplex feeder sequence whose rears take
// their front's crop. Every output is located on its flat document by its
// picture alone, and per page and in total the report prints:
//
//   IoU        with the whole document, and with the document less the
//              0.02 inch on every side (as the crop tests score)
//   edges      each edge's offset from the document's edge in pixels,
//              positive inside the paper (paper lost), negative outside
//              (background kept)
//   cut        an edge reaching past the paper margin into printed content
//   rings      rings from the output's edge inwards that are not all paper
//   skew       the detected angle against the drawn one, and the residual
//              skew of the output measured on its picture
//
// Goals: IoU 0.99 on every page, every edge within 2 pixels of the
// document, no printed content outside the output, residual skew within
// 0.1 degree. A report, not a benchmark: nothing is timed, nothing fails.
//
//     crop_quality_report [--quick]   (--quick: 200 dpi pages only)
#include "FeederSequence.h"
#include "OutputPlacement.h"
#include "PictureLayout.h"
#include "ScannerPage.h"
#include "TestPage.h"

#include "crop/CdcFront.h"
#include "frame/Public.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using qtxtest::RawImage;
using qtxtest::ScannerPageSpec;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTrimInch = 0.02;
// Reach of the placement search around the trims. Further, the
// document's pattern repeats closely enough to place an output falsely; an
// output found at the edge of the reach is reported as not placed.
constexpr double kSearchInch = 0.15;

struct Figures {
    std::string name;
    bool ok = false;
    bool placed = false;
    int width = 0, height = 0, docWidth = 0, docHeight = 0;
    double meanDifference = 0.0;
    double iou = 0.0, trimmedIou = 0.0;
    int edge[4] = {0, 0, 0, 0};  // left, top, right, bottom
    bool cut = false;
    int rings = -1;
    double drawn = 0.0, detected = 0.0, residual = 0.0;
    bool hasDetected = false;
};

ScannerPageSpec PageSpec(double widthInch, double heightInch, double angle, int background, int dpi,
                         int components, uint64_t seed)
{
    ScannerPageSpec spec;
    spec.xDpi = spec.yDpi = dpi;
    spec.components = components;
    spec.docWidthInch = widthInch;
    spec.docHeightInch = heightInch;
    // Room for 10 degrees either way and bare background above.
    spec.pageWidthInch = widthInch + 2.35;
    spec.pageHeightInch = heightInch + 1.9;
    spec.docCentreXInch = spec.pageWidthInch / 2;
    spec.docCentreYInch = spec.pageHeightInch / 2;
    spec.angleDeg = angle;
    spec.backgroundLevel = background;
    spec.sensorNoise = 3;
    spec.seed = seed;
    return spec;
}

RawImage Block(void* block, const NIDATA& ni, int components)
{
    RawImage out;
    out.width = static_cast<int>(ni.OutImage.ImageWidth);
    out.height = static_cast<int>(ni.OutImage.ImageHeight);
    out.components = components;
    const auto* p = static_cast<const uint8_t*>(block);
    out.pixels.assign(p, p + static_cast<size_t>(out.width) * out.height * components);
    FreeMemory(block);
    return out;
}

RawImage Columns(const RawImage& image, int x0, int x1)
{
    RawImage out;
    out.width = x1 - x0;
    out.height = image.height;
    out.components = image.components;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height * out.components);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(&out.pixels[static_cast<size_t>(y) * out.width * out.components],
                    &image.pixels[(static_cast<size_t>(y) * image.width + x0) * image.components],
                    static_cast<size_t>(out.width) * out.components);
    return out;
}

// Places the output on its flat document and measures it.
void Measure(Figures& f, const RawImage& out, const RawImage& flat, const ScannerPageSpec& spec)
{
    const int dpi = static_cast<int>(spec.xDpi);
    const double trim = kTrimInch * dpi;
    const int reach = static_cast<int>(std::lround(kSearchInch * dpi));
    // An output about the document's size is searched around the trims; one
    // much larger (the whole page kept where the paper cannot be told from
    // the background) around the document centred in it.
    const auto expectedAt = [&](int outSize, int docSize) {
        return outSize - docSize > reach ? (docSize - outSize) / 2
                                         : static_cast<int>(std::lround(trim));
    };
    const int expectedX = expectedAt(out.width, flat.width);
    const int expectedY = expectedAt(out.height, flat.height);
    const croptest::OutputOffset at =
        croptest::LocateOutput(out, flat, expectedX, expectedY, reach);
    f.width = out.width;
    f.height = out.height;
    f.docWidth = flat.width;
    f.docHeight = flat.height;
    f.meanDifference = at.meanDifference;
    f.placed = std::abs(at.dx - expectedX) < reach - 2 && std::abs(at.dy - expectedY) < reach - 2;
    const double w = spec.docWidthInch * dpi, h = spec.docHeightInch * dpi;
    f.iou = croptest::TrimmedDocumentIou(at, out.width, out.height, w, h, 0.0);
    f.trimmedIou = croptest::TrimmedDocumentIou(at, out.width, out.height, w, h, trim);
    f.edge[0] = at.dx;
    f.edge[1] = at.dy;
    f.edge[2] = flat.width - (at.dx + out.width);
    f.edge[3] = flat.height - (at.dy + out.height);
    const double margin = spec.paperMarginInch * dpi;
    f.cut = std::any_of(f.edge, f.edge + 4, [margin](int e) { return e >= margin; });
    f.rings = croptest::NonPaperRings(out);
    // The residual skew: the output's left and right thirds placed apart;
    // their vertical offsets differ by the turn left in the output.
    const int third = out.width / 3;
    if (third > 16) {
        const croptest::OutputOffset l =
            croptest::LocateOutput(Columns(out, 0, third), flat, at.dx, at.dy, 6);
        const croptest::OutputOffset r = croptest::LocateOutput(
            Columns(out, out.width - third, out.width), flat, at.dx + out.width - third, at.dy, 6);
        f.residual = std::atan2(double(r.dy - l.dy), double(r.dx - l.dx)) * 180.0 / kPi;
    }
    f.ok = true;
}

RawImage FlatOf(const ScannerPageSpec& spec)
{
    return qtxtest::FlatDocument(spec);
}

NIDATA Record(const RawImage& image, int dpi, uint8_t scanType, uint16_t curPages)
{
    NIDATA ni = lftest::MakePageRecord(
        static_cast<uint8_t>(8 * image.components), static_cast<uint32_t>(image.width),
        static_cast<uint32_t>(image.height), static_cast<uint16_t>(dpi));
    ni.InImage.ScanType = scanType;
    ni.InImage.CurPages = curPages;
    ni.OutImage.AutoCrop = 0x11;
    ni.OutImage.Rotate = 1;
    return ni;
}

// A feeder's front page through DeskewCrop.
Figures WholePage(const std::string& name, const ScannerPageSpec& spec)
{
    Figures f;
    f.name = name;
    f.drawn = spec.angleDeg;
    const qtxtest::ScannerPage page = qtxtest::MakeScannerPage(spec);
    const int dpi = static_cast<int>(spec.xDpi);
    lftest::TestPage src(Record(page.image, dpi, 1, 1));
    std::memcpy(src.data(), page.image.pixels.data(), page.image.pixels.size());
    void* out = nullptr;
    LF_STATUS status = 0;
    float angle = 0.0f;
    const LF_MSG msg = DeskewCrop(src.data(), &out, &src.ni, &angle, &status);
    if (msg != ERR_SUCCESS || out == nullptr) {
        std::printf("%-44s failed: message %d, status %d\n", name.c_str(), msg, status);
        if (out != nullptr)
            FreeMemory(out);
        return f;
    }
    // This road reports no angle.
    Measure(f, Block(out, src.ni, spec.components), FlatOf(spec), spec);
    return f;
}

// Two sheets through the strip calls in page mode, front and rear in turn;
// each rear takes its front's crop.
std::vector<Figures> DuplexSequence(const std::string& name, double a4w, double a4h, int dpi,
                                    int components, int background)
{
    std::vector<Figures> all;
    const double angles[] = {2.0, -6.5};
    cdcResetCDC();
    uint16_t curPages = 0;
    for (int sheet = 0; sheet < 2; ++sheet) {
        const ScannerPageSpec spec =
            PageSpec(a4w, a4h, angles[sheet], background, dpi, components, 70 + sheet);
        const qtxtest::DuplexPair pair = qtxtest::MakeDuplexPair(spec);
        const RawImage flat = FlatOf(spec);
        for (int rear = 0; rear < 2; ++rear) {
            Figures f;
            f.name = name + " sheet " + std::to_string(sheet) + (rear ? " rear" : " front");
            f.drawn = rear ? -angles[sheet] : angles[sheet];
            const RawImage& image = rear ? pair.rear.image : pair.front.image;
            NIDATA ni = Record(image, dpi, 2, ++curPages);
            void* pSrc = const_cast<uint8_t*>(image.pixels.data());
            LF_STATUS status = 0;
            int32_t lines = -1;
            float angle = 0.0f;
            cdcPageMode(1);
            LF_MSG msg = DeskewCropCont(pSrc, nullptr, &ni, &angle, &status, &lines);
            void* out = nullptr;
            if (msg == ERR_SUCCESS) {
                cdcPageMode(1);
                msg = GetDeskewCropContImage(pSrc, &out, &ni, nullptr, &status, 0);
            }
            if (msg != ERR_SUCCESS || out == nullptr) {
                std::printf("%-44s failed: message %d, status %d\n", f.name.c_str(), msg, status);
                if (out != nullptr)
                    FreeMemory(out);
                all.push_back(f);
                continue;
            }
            f.detected = angle;
            f.hasDetected = true;
            Measure(f, Block(out, ni, components), rear ? qtxtest::MirrorLeftRight(flat) : flat,
                    spec);
            all.push_back(f);
        }
    }
    cdcResetCDC();
    return all;
}

void Print(const Figures& f)
{
    if (!f.ok)
        return;
    std::printf("%-38s %4dx%-4d of %4dx%-4d ", f.name.c_str(), f.width, f.height, f.docWidth,
                f.docHeight);
    if (!f.placed) {
        std::printf("not placed (best mean difference %.1f) rings %d\n", f.meanDifference, f.rings);
        return;
    }
    std::printf("IoU %.4f trimmed %.4f  L %+3d T %+3d R %+3d B %+3d %s rings %2d  drawn %+5.1f ",
                f.iou, f.trimmedIou, f.edge[0], f.edge[1], f.edge[2], f.edge[3],
                f.cut ? "CUT" : "   ", f.rings, f.drawn);
    if (f.hasDetected)
        std::printf("detected %+6.2f ", f.detected);
    std::printf("residual %+5.2f\n", f.residual);
}

void Totals(const char* title, const std::vector<Figures>& all)
{
    int pages = 0, failed = 0, unplaced = 0, iouGoal = 0, edgesGoal = 0, cut = 0, skewGoal = 0;
    double worstIou = 1.0, worstTrimmed = 1.0, worstResidual = 0.0, worstAngle = 0.0, sumIou = 0;
    int edgeLow[4] = {1 << 20, 1 << 20, 1 << 20, 1 << 20};
    int edgeHigh[4] = {-(1 << 20), -(1 << 20), -(1 << 20), -(1 << 20)};
    int worstRings = 0;
    for (const Figures& f : all) {
        if (!f.ok) {
            ++failed;
            continue;
        }
        if (!f.placed) {
            ++unplaced;
            continue;
        }
        ++pages;
        sumIou += f.iou;
        worstIou = std::min(worstIou, f.iou);
        worstTrimmed = std::min(worstTrimmed, f.trimmedIou);
        iouGoal += f.iou >= 0.99;
        edgesGoal += std::all_of(f.edge, f.edge + 4, [](int e) { return std::abs(e) <= 2; });
        cut += f.cut;
        skewGoal += std::fabs(f.residual) <= 0.1;
        worstResidual = std::max(worstResidual, std::fabs(f.residual));
        if (f.hasDetected)
            worstAngle = std::max(worstAngle, std::fabs(f.detected - f.drawn));
        worstRings = std::max(worstRings, f.rings);
        for (int e = 0; e < 4; ++e) {
            edgeLow[e] = std::min(edgeLow[e], f.edge[e]);
            edgeHigh[e] = std::max(edgeHigh[e], f.edge[e]);
        }
    }
    std::printf("\n%s: %d pages measured, %d not placed on their document (content lost or "
                "background kept beyond %.2f inch), %d failed\n",
                title, pages, unplaced, kSearchInch, failed);
    if (pages == 0)
        return;
    std::printf("  IoU: mean %.4f, least %.4f (trimmed least %.4f); %d of %d at 0.99 or more\n",
                sumIou / pages, worstIou, worstTrimmed, iouGoal, pages);
    std::printf("  edges from the document (+ inside): L %+d..%+d  T %+d..%+d  R %+d..%+d  "
                "B %+d..%+d; all four within 2 px on %d of %d\n",
                edgeLow[0], edgeHigh[0], edgeLow[1], edgeHigh[1], edgeLow[2], edgeHigh[2],
                edgeLow[3], edgeHigh[3], edgesGoal, pages);
    std::printf("  printed content cut on %d of %d; most rings not paper %d\n", cut, pages,
                worstRings);
    std::printf("  skew: residual at most %.2f deg, within 0.1 on %d of %d", worstResidual,
                skewGoal, pages);
    if (std::any_of(all.begin(), all.end(), [](const Figures& f) { return f.hasDetected; }))
        std::printf("; detected against drawn at most %.2f deg", worstAngle);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    bool quick = false;
    for (int i = 1; i < argc; ++i)
        quick = quick || std::strcmp(argv[i], "--quick") == 0;

    namespace bl = qtxtest::background_level;
    struct Bg {
        const char* name;
        int level;
    };
    const Bg backgrounds[] = {{"dark", bl::kDark}, {"grey", bl::kGrey}, {"light", bl::kLight}};
    const double skews[3][2] = {{2.5, -9.5}, {-5.0, 0.0}, {7.4, -1.0}};

    std::printf("offsets in pixels from the document's edge, + inside the paper; trimmed: IoU with "
                "the document less %.2f inch a side\n\n",
                kTrimInch);
    std::vector<Figures> whole;
    uint64_t seed = 11;
    for (const int dpi : {200, 300}) {
        if (quick && dpi != 200)
            continue;
        for (const int components : {1, 3})
            for (int b = 0; b < 3; ++b)
                for (const double skew : skews[b]) {
                    const bool letter = (b + components) % 2 == 0;
                    const std::string name =
                        std::string(letter ? "Letter " : "A4 ") + std::to_string(dpi) + " " +
                        (components == 1 ? "grey " : "colour ") + backgrounds[b].name + " " +
                        std::to_string(skew).substr(0, 4);
                    const ScannerPageSpec spec =
                        letter ? PageSpec(8.5, 11.0, skew, backgrounds[b].level, dpi, components,
                                          ++seed)
                               : PageSpec(8.27, 11.69, skew, backgrounds[b].level, dpi, components,
                                          ++seed);
                    whole.push_back(WholePage(name, spec));
                    Print(whole.back());
                }
    }
    // A background as light as the paper.
    for (const double skew : {0.0, 2.5}) {
        const ScannerPageSpec spec = PageSpec(8.5, 11.0, skew, 238, 200, 1, 90);
        whole.push_back(
            WholePage("Letter 200 grey paper-light " + std::to_string(skew).substr(0, 3), spec));
        Print(whole.back());
    }

    // Light backings a few levels from the paper, the sheet's edges showing
    // by a slight shadow all round; on the turned sheet the shadow is darker
    // than the paper by more than ink is.
    struct LightBacking {
        int dpi, backing, paper, shadowLevel;
        double skew;
    };
    for (const LightBacking& b :
         {LightBacking{300, 232, 235, 220, 0.0}, LightBacking{200, 229, 237, 215, 2.0},
          LightBacking{300, 232, 235, 190, -4.9}}) {
        if (quick && b.dpi != 200)
            continue;
        ScannerPageSpec spec = PageSpec(8.27, 11.69, b.skew, b.backing, b.dpi, 3, 91);
        spec.paperLevel = b.paper;
        spec.shadowInch = 0.02;
        spec.shadowLevel = b.shadowLevel;
        spec.shadowAllRound = true;
        whole.push_back(WholePage("A4 " + std::to_string(b.dpi) + " colour " +
                                      std::to_string(b.backing) + "/" + std::to_string(b.paper) +
                                      " shadow " + std::to_string(b.shadowLevel) + " " +
                                      std::to_string(b.skew).substr(0, 4),
                                  spec));
        Print(whole.back());
    }

    std::vector<Figures> duplex;
    for (const int dpi : {200, 300}) {
        if (quick && dpi != 200)
            continue;
        for (const int components : {1, 3}) {
            const std::string name =
                "duplex A4 " + std::to_string(dpi) + (components == 1 ? " grey" : " colour");
            for (const Figures& f : DuplexSequence(name, 8.27, 11.69, dpi, components, bl::kDark)) {
                duplex.push_back(f);
                Print(f);
            }
        }
    }

    Totals("whole page (DeskewCrop)", whole);
    std::vector<Figures> fronts, rears;
    for (const Figures& f : duplex)
        (f.name.find(" rear") != std::string::npos ? rears : fronts).push_back(f);
    Totals("duplex fronts (strip calls)", fronts);
    Totals("duplex rears taking their front's crop (strip calls)", rears);
    return 0;
}
