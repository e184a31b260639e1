// PhrMain - the punch-hole pipeline behind PHRMain, in the pieces the
// module's tests look at.
//
//   PhrSensitivityOf        sensitivity K and circle threshold J of a level
//   PhrScaleFactor, PhrMargin   200-dpi coordinates to the page, and the margin
//   PhrWorkingImages        the 200-dpi page, gray image, threshold mask, edge map
//   PhrMakeWorkingImages / PhrReleaseWorkingImages
//   PhrHoleLists            the five hole lists as one value
//   PhrRemovePunchHoles     PHRMain, also handing back the mapped holes
//
// Method: all searching runs on a 200-dpi copy: nearest-neighbour
// resampling, a gray image, a mask of the levels on the far side of 104
// from the backing, and a Sobel edge map (on a light backing cleared where
// the mask is set, so only rims against the page remain). Outlines of the
// edge map that reach into the 150-pixel band along an edge are traced,
// winding noise is dropped, and hole detection fills the five lists. The
// holes are mapped to the page with S / 1024 and grown by the margin M
// (1 mm on a dark backing, 1.8 mm on a light one), and repaired in a copy
// of the page.
#pragma once

#include "punchhole/PhrHoles.h"

#include <cstdint>

inline constexpr const char* kPhrMainUnit = "PHRMain";

// The lowest resolution served: the working copy is 200 dpi, so this
// bounds it at 16 times the page's pixels (a page of a few dpi would ask
// for gigabytes).
inline constexpr uint16_t kPhrLeastResolution = 50;

struct PhrSensitivity {
    int32_t k;  // 1..100; below 10 the amoeba pass runs on a dark backing
    int32_t j;  // the circle-candidate threshold
};

// 0 gives (50, 70), a negative level (1, 41); a positive level K =
// min(level, 100) and J = (30 K - 1500) / 50 + 70, truncating.
PhrSensitivity PhrSensitivityOf(int32_t level);

// S = res x 1024 / 200: a 200-dpi coordinate c lies at (S x c) >> 10.
int32_t PhrScaleFactor(int32_t res);
// M in page pixels: trunc(res / 25.4) on a dark backing, trunc(res x 1.8
// / 25.4) on a light one.
int32_t PhrMargin(int32_t res, uint8_t bgColor);

// The 200-dpi working images, sw x sh, one byte a pixel except the scaled
// colour page. gray is the scaled page itself for a gray page.
struct PhrWorkingImages {
    uint8_t* scaled = nullptr;
    uint8_t* gray = nullptr;
    uint8_t* mask = nullptr;
    uint8_t* edges = nullptr;
    int32_t sw = 0, sh = 0;
};

// Resamples the page (bytesPerPixel 1 or 3, res above 0) to 200 dpi and
// builds the gray image, the threshold mask (levels above 104 on a backing
// below 104, else levels below 104) and the edge map, cleared where the
// mask is set for a backing above 104. The 200-dpi page must have a pixel.
// 0, or ERR_LOWMEMORY (logged) with what was made held in *images.
int PhrMakeWorkingImages(const uint8_t* page, int32_t width, int32_t height, int32_t res,
                         int32_t bytesPerPixel, uint8_t bgColor, PhrWorkingImages* images);
void PhrReleaseWorkingImages(PhrWorkingImages* images);

struct PhrHoleLists {
    PHRCircleHole circles[kPhrListCapacity];
    int32_t circleCount;
    PHRSquareHole squares[kPhrListCapacity];
    int32_t squareCount;
    PHREllipseHole doublePunches[kPhrListCapacity];
    int32_t doublePunchCount;
    PHREllipseHole ellipses[kPhrListCapacity];
    int32_t ellipseCount;
    PHRSquareHole amoebas[kPhrListCapacity];
    int32_t amoebaCount;
};

// PHRMain; when mapped is not null it receives the holes as repair got
// them (page coordinates, grown by the margin), all counts 0 when the
// pipeline did not reach repair.
int32_t PhrRemovePunchHoles(const void* pSrc, int32_t ImageWidth, int32_t ImageHeight, uint16_t Res,
                            uint8_t ScanMode, uint8_t BGColor, int32_t SensitiveLevel, void** ppDes,
                            PhrHoleLists* mapped);
