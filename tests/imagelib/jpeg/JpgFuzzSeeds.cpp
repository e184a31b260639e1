// Writes the decoder fuzzer's seed streams into a folder: small grey and
// colour pages with every sampling and with restart intervals, encoded by
// libjpeg.
#include <cstdio>
#include <string>

#include "JpgTestSupport.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const struct {
        int w, h, components, quality, hs, vs, interval, rows;
    } seeds[] = {
        {24, 16, 1, 75, 1, 1, 0, 0}, {33, 17, 3, 50, 1, 2, 1, 0}, {40, 40, 3, 90, 2, 1, 0, 1},
        {48, 32, 3, 60, 2, 2, 3, 0}, {20, 20, 1, 30, 2, 2, 0, 1}, {64, 48, 3, 100, 1, 1, 0, 1},
    };
    int n = 0;
    for (const auto &s : seeds) {
        const jpgtest::Bytes stream =
            jpgtest::EncodePattern(s.w, s.h, s.components, s.quality, s.hs, s.vs, s.interval, s.rows);
        const std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++) + ".jpg";
        FILE *f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(stream.data(), 1, stream.size(), f) != stream.size()) {
            std::perror(path.c_str());
            return 1;
        }
        std::fclose(f);
    }
    return 0;
}
