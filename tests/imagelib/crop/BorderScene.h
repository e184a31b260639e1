// A sample image and edge map for the border searches, drawn by the test,
// with the CDCInfo that describes them, and the searches called with the
// crop core's argument lists (derived constants at 100 dpi, normal mode,
// no background learnt, horizontal detection off unless asked).
#pragma once

#include "crop/records/CdcRecords.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace croptest {

// The crop core's derived constants for a W x H sample.
struct CoreValues {
    int32_t listRows, listCols, probe, minHits, inset, sideThreshold;
    int32_t windowHits, topWin, rowHits, totalHits, cornerRun, cornerTolerance, newPageRows;

    CoreValues(int width, int height, bool detectHorizontal = false, bool pageMode = false,
               bool newPage = true);
};

struct BorderScene {
    int width, height;
    int edgeStep;
    std::vector<uint8_t> edgeBlock;  // the map with its 16-pixel margin, exactly
    std::vector<uint8_t> sample;
    std::vector<int32_t> profiles;  // top (W), left (H), right (H), bottom (W)
    CDCInfo info{};
    int32_t found[4] = {};
    int32_t shadows[4] = {};

    // Box (0, 0, W - 1, H - 1); sample all paper grey 200.
    BorderScene(int width_, int height_);

    uint8_t& Edge(int x, int y);
    uint8_t& Sample(int x, int y) { return sample[static_cast<size_t>(y) * width + x]; }
    void SetBox(int left, int top, int right, int bottom);
    int32_t* TopProfile() { return profiles.data(); }
    int32_t* LeftProfile() { return profiles.data() + width; }
    int32_t* RightProfile() { return profiles.data() + width + height; }
    int32_t* BottomProfile() { return profiles.data() + width + 2 * height; }
    // True when the margin around the map is still all zero.
    bool MarginClear() const;

    // The crop core's calls (angle in degrees; tangent of -angle).
    int Left(double angle, int keepShadow = 0, int window = 8, uint32_t auxMask = 0);
    int Right(double angle, int keepShadow = 0);
    int Top(double angle, int detectCorner, int detectHorizontal = 0, int lookAbove = 0,
            int keepShadow = 0, int shadowRows = 24, double cosine = 1.0, int cornerTolerance = -1);
    int Bottom(double angle, int detectCorner, int detectHorizontal = 0, int keepShadow = 0,
               int windowRows = 8, double cosine = 1.0, int cornerTolerance = -1);
    int Compensate(double angle);
};

// tan(-angle) as the crop core computes it.
double TangentOf(double angle);

}  // namespace croptest
