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

std::string DumpOnRequest(TempDir& dir, const std::string& name, const RawImage& image)
{
    const char* ask = std::getenv(kFixtureDumpVariable);
    if (ask == nullptr || *ask == '\0')
        return std::string("set ") + kFixtureDumpVariable + "=1 to keep the picture";
    const std::string path = dir.file(name + ".pnm");
    WritePnm(path, image);
    dir.keep();
    return "picture kept in " + path;
}

}  // namespace qtxtest
