// Pictures as binary PNM (P4 black-and-white, P5 grey, P6 RGB), the form the virtual scanner
// also reads, and the dump a failing fixture test leaves when asked to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "JpegOracle.h"
#include "PictureDegraders.h"
#include "TempDir.h"

namespace qtxtest {

// Maxval 255; throws std::invalid_argument for other than 1 or 3 components.
std::vector<uint8_t> EncodePnm(const RawImage& image);
void WritePnm(const std::string& path, const RawImage& image);
// P4: rows of (width + 7) / 8 bytes, a set bit black (the bitmap's set
// bits are white); padding bits written clear. Throws
// std::invalid_argument when the rows are shorter than the width needs or
// the bits fewer than the rows.
std::vector<uint8_t> EncodePbm(const Bitmap& bitmap);
void WritePbm(const std::string& path, const Bitmap& bitmap);

// The environment variable that asks for dumps (any non-empty value).
constexpr const char* kFixtureDumpVariable = "QTX_FIXTURE_DUMP";

// For a failure message: when kFixtureDumpVariable is set, writes the picture
// as dir/name.pnm, keeps the folder and says where it is; otherwise says how
// to ask for it.
std::string DumpOnRequest(TempDir& dir, const std::string& name, const RawImage& image);

}  // namespace qtxtest
