/*
 * Turns test pictures into binary PNM bytes and writes them through WriteFile: grey and RGB
 * pictures as P5 or P6 with maxval 255 and the pixels unchanged, and 1-bit bitmaps as P4 with
 * every bit inverted and the padding cleared. DumpOnRequest writes a picture only when the dump
 * variable is non-empty.
 */
#include "PnmWriter.h"

#include <cstdlib>
#include <stdexcept>

namespace qtxtest {

std::vector<uint8_t> EncodePnm(const RawImage& image)
{
    if (image.components != 1 && image.components != 3)
        throw std::invalid_argument("PNM needs 1 or 3 components");
    const std::string header = std::string(image.components == 1 ? "P5" : "P6") + "\n" +
                               std::to_string(image.width) + " " + std::to_string(image.height) +
                               "\n255\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    out.insert(out.end(), image.pixels.begin(), image.pixels.end());
    return out;
}

void WritePnm(const std::string& path, const RawImage& image)
{
    WriteFile(path, EncodePnm(image));
}

std::vector<uint8_t> EncodePbm(const Bitmap& bitmap)
{
    const size_t row = (static_cast<size_t>(bitmap.width) + 7) / 8;
    if (bitmap.width < 0 || bitmap.height < 0 || static_cast<size_t>(bitmap.bytesPerLine) < row ||
        bitmap.bits.size() < static_cast<size_t>(bitmap.bytesPerLine) * bitmap.height)
        throw std::invalid_argument("PBM: rows or bits shorter than the bitmap's size");
    const std::string header =
        "P4\n" + std::to_string(bitmap.width) + " " + std::to_string(bitmap.height) + "\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    // The last byte's bits past the width.
    const int spare = static_cast<int>(row * 8) - bitmap.width;
    const uint8_t lastMask = static_cast<uint8_t>(0xFF << spare);
    for (int y = 0; y < bitmap.height; ++y) {
        const uint8_t* src = bitmap.bits.data() + static_cast<size_t>(y) * bitmap.bytesPerLine;
        for (size_t i = 0; i < row; ++i)
            out.push_back(static_cast<uint8_t>(~src[i] & (i + 1 == row ? lastMask : 0xFF)));
    }
    return out;
}

void WritePbm(const std::string& path, const Bitmap& bitmap)
{
    WriteFile(path, EncodePbm(bitmap));
}

std::string DumpOnRequest(TempDir& dir, const std::string& name, const RawImage& image)
{
    const char* ask = std::getenv(kFixtureDumpVariable);
    if (ask == nullptr || *ask == '\0')
        return std::string("set ") + kFixtureDumpVariable + "=1 to keep the picture";
    const std::string path = dir.file(name + ".pnm");
    WritePnm(path, image);
    // Keeping comes after the write, so the kept folder holds the picture the message names.
    dir.keep();
    return "picture kept in " + path;
}

}  // namespace qtxtest
