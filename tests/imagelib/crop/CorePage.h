// A scanner page analysed up to the crop core as a first document is
// (PageAnalysis.h: background learnt from the top lines, preprocessing),
// on a record set of its own; then the crop core with the arguments the
// analysis call passes, and the deskewed box computed from its border as
// the output-size stage does.
#pragma once

#include "crop/records/CdcRecords.h"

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
    std::vector<uint8_t> EdgeMapCopy() const;
    uint8_t& Edge(int x, int y);
    const CDCBackground& Background() const { return set_.bg; }

    int backgroundResult = 0;

private:
    CDCRecordSet set_{};

public:
    CDCInfo& info = set_.info;

private:
    int width_, lines_;
};

// The border of a call turned into the deskewed frame as the output-size
// stage does (yT, yB, xL, xR), that box turned back into the source.
qtxtest::Quad DeskewedBorder(const CDCInfo& info, double angle);

// The true document of a page inset by the given source pixels on every
// side, in the source.
qtxtest::Quad InsetDocument(const qtxtest::ScannerPage& page, double insetX, double insetY);

// A document's corners turned by angleDeg, scaled, as the box they span in
// the frame turned by -angleDeg, inset per side and turned back.
qtxtest::Quad InsetTurnedDocument(const qtxtest::Quad& corners, double angleDeg, double scale,
                                  const qtxtest::Box& inset);

}  // namespace croptest
