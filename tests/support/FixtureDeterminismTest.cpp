// Every generator is reproducible: the same parameters and seed give
// identical bytes twice, and another seed gives other bytes.
#include "CarrierSheet.h"
#include "ColourPage.h"
#include "FeederSequence.h"
#include "JpegStrips.h"
#include "MultiDocPage.h"
#include "PictureDegraders.h"
#include "PnmWriter.h"
#include "ScannerPage.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

using namespace qtxtest;

namespace {

struct Generator {
    std::string name;
    // The picture for a seed, and its parameters for a failure message.
    std::function<RawImage(uint64_t seed, std::string& describe)> make;
};

ScannerPageSpec BusyPage(uint64_t seed)
{
    ScannerPageSpec s;
    s.pageWidthInch = 3.0;
    s.pageHeightInch = 3.0;
    s.docWidthInch = 2.0;
    s.docHeightInch = 2.0;
    s.docCentreXInch = 1.5;
    s.docCentreYInch = 1.6;
    s.angleDeg = 3.3;
    s.components = 3;
    s.shadowInch = 0.05;
    s.shadowLevel = 120;
    s.sensorNoise = 4;
    s.dustSpecks = 20;
    s.stuckColumn = 17;
    s.seed = seed;
    return s;
}

// Concatenates the strip streams in order so that all of them can be compared as one byte vector.
std::vector<uint8_t> Joined(const std::vector<JpegStream>& strips)
{
    std::vector<uint8_t> all;
    for (const JpegStream& s : strips)
        all.insert(all.end(), s.begin(), s.end());
    return all;
}

}  // namespace

// Each generator is run twice with seed 77 and once with seed 78; the two runs with 77 must match
// byte for byte and the run with 78 must differ.
TEST(FixtureKit, SameParametersAndSeedGiveIdenticalBytes)
{
    const std::vector<Generator> generators = {
        {"scanner page",
         [](uint64_t seed, std::string& d) {
             // BusyPage is called twice with the same seed, so the description and the rendered
             // page come from equal specs.
             d = BusyPage(seed).Describe();
             return MakeScannerPage(BusyPage(seed)).image;
         }},
        {"scanner-like page",
         [](uint64_t seed, std::string& d) {
             // Starts from the busy page and also sets paper level, Gaussian noise, paper specks
             // and a bottom band, so these options are covered too.
             ScannerPageSpec s = BusyPage(seed);
             s.paperLevel = 225;
             s.noiseSigma = 3.0;
             s.paperSpecks = 3;
             s.speckSize = 3;
             s.bottomBandRows = 5;
             d = s.Describe();
             return MakeScannerPage(s).image;
         }},
        {"feeder pages",
         [](uint64_t seed, std::string& d) {
             ScannerPageSpec s = BusyPage(seed);
             s.components = 1;
             d = "3 successive pages up to 2 deg like " + s.Describe();
             // Only the three pages' bytes are compared; the angles drawn up to 2 degrees are
             // covered through the pictures they produce.
             const std::vector<ScannerPage> pages = SuccessivePages(s, 3, 2.0);
             // The pages are stacked into one tall picture; multiplying the height by 3 holds
             // because every page of the run shares the page size.
             RawImage all = pages[0].image;
             for (size_t i = 1; i < pages.size(); ++i)
                 all.pixels.insert(all.pixels.end(), pages[i].image.pixels.begin(),
                                   pages[i].image.pixels.end());
             all.height *= 3;
             return all;
         }},
        {"carrier sheet",
         [](uint64_t seed, std::string& d) {
             CarrierSheetSpec s;
             s.xDpi = s.yDpi = 50;
             s.angleDeg = -1.0;
             s.seed = seed;
             d = s.Describe();
             return MakeCarrierSheet(s).image;
         }},
        {"colour form through JPEG",
         [](uint64_t seed, std::string& d) {
             ColourFormSpec s;
             s.cream = true;
             s.jpegRoundTrip = true;
             s.seed = seed;
             d = s.Describe();
             return MakeColourForm(s).image;
         }},
        {"grey document with chroma noise and specks",
         [](uint64_t seed, std::string& d) {
             GreyDocumentSpec s;
             s.chromaNoise = 3;
             s.colourSpecks = 10;
             s.seed = seed;
             d = s.Describe();
             return MakeGreyDocument(s).image;
         }},
        {"degraded page",
         [](uint64_t seed, std::string& d) {
             d = "noise 20, blur, turn 0.7 deg of " + BusyPage(seed).Describe();
             return TurnBySmallAngle(
                 Blur3x3(AddNoise(MakeScannerPage(BusyPage(seed)).image, 20, seed)), 0.7, 255);
         }},
        {"multi-document page",
         [](uint64_t seed, std::string& d) {
             MultiDocPageSpec s = CutCardLayout(50, 3, 20, seed);
             // Sets options on the third and fourth documents, so the layout must hold at least
             // four.
             s.docs[2].window = true;
             s.docs[3].mark = true;
             s.docs[3].contentTurn = 90;
             s.lidShadow = PageEdge::Left;
             d = s.Describe();
             return MakeMultiDocPage(s).image;
         }},
        {"JPEG strips",
         [](uint64_t seed, std::string& d) {
             d = "16-line strips, restart every 5 MCUs, of " + BusyPage(seed).Describe();
             JpegEncodeOptions o;
             o.restart_interval = 5;
             // Each 16-line strip is encoded with a restart marker every 5 MCUs, and the joined
             // streams are compared as they are.
             const std::vector<uint8_t> bytes =
                 Joined(EncodeStrips(MakeScannerPage(BusyPage(seed)).image, 16, o));
             // The bytes are wrapped as a one-row, one-component picture of width equal to their
             // count, so the loop can compare them like pixels.
             return RawImage{static_cast<int>(bytes.size()), 1, 1, bytes};
         }},
    };
    for (const Generator& g : generators) {
        std::string describe;
        const RawImage a = g.make(77, describe);
        const RawImage b = g.make(77, describe);
        // On a mismatch the failure names the generator and its parameters and adds what
        // DumpOnRequest returns for each of the two pictures.
        if (a.pixels != b.pixels) {
            TempDir dir;
            ADD_FAILURE() << g.name << " differs on a second run: " << describe << "; "
                          << DumpOnRequest(dir, "first", a) << "; "
                          << DumpOnRequest(dir, "second", b);
        }
        // The seed-78 picture is compared with the first seed-77 picture; equal bytes mean the
        // generator ignores its seed.
        EXPECT_NE(g.make(78, describe).pixels, a.pixels) << g.name << " ignores its seed";
    }
}
