// A scanner page analysed up to the crop core the way the analysis call
// prepares a new page: the side's background learnt from the bare lines
// above the document, the 100-dpi sample, its edge map (with the 16-pixel
// margin) and the first estimate of the document's extent. Then the crop
// core with the arguments the analysis call passes, and the deskewed box
// computed from its border as the output-size stage does.
#pragma once

#include "crop/Crop.h"

#include "FixtureGeometry.h"
#include "ScannerPage.h"

#include <cstdint>
#include <vector>

namespace croptest {

struct CoreFlags {
    int side = 0;
    int pageMode = 0;
    int newPage = 1;
    int carrier = 0;
    int detectTop = 1;
    int detectBottom = 1;
    double gap = 0.08;  // what every caller passes outside page mode
};

class CorePage {
public:
    // The whole page as one strip, or its first `lines` lines.
    explicit CorePage(const qtxtest::RawImage& image, double dpi, int lines = -1);
    ~CorePage();
    CorePage(const CorePage&) = delete;
    CorePage& operator=(const CorePage&) = delete;

    // cdcCropDeskew on the prepared analysis; writes the request lines.
    int Run(int* requestLines, const CoreFlags& flags = CoreFlags{});

    int SourceWidth() const { return width_; }
    int SourceHeight() const { return lines_; }
    const uint8_t* EdgeBlock() const { return edgeBlock_.data(); }
    std::vector<uint8_t> EdgeMapCopy() const { return edgeBlock_; }
    uint8_t& Edge(int x, int y);

    CDCInfo info{};
    CdcBackgroundValues background{};
    int backgroundResult = 0;
    int isLinePair = 0;

private:
    int width_, lines_;
    std::vector<uint8_t> sample_;
    std::vector<uint8_t> edgeBlock_;
    CDCBackground store_{};
    std::vector<int32_t> sampleBg_, sampleComBg_;
};

// The border of a call turned into the deskewed frame as the output-size
// stage does (yT, yB, xL, xR), that box turned back into the source.
qtxtest::Quad DeskewedBorder(const CDCInfo& info, double angle);

// The true document of a page inset by `inset` source pixels on every
// side, in the source.
qtxtest::Quad InsetDocument(const qtxtest::ScannerPage& page, double insetX, double insetY);

}  // namespace croptest
