// Writes the decoder fuzzer's seed streams into a folder: grey and colour
// pages with every sampling and with restart intervals, encoded by libjpeg.
// The small ones end their segments within the block decoder's margin; the
// larger ones (a few KB, with segments longer than that margin) reach the
// decoder that serves blocks far from a segment's end, and a few of them
// stop inside their scan.
#include <cstdio>
#include <string>

#include "JpgTestSupport.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // kept: the percentage of the stream written; below 100 the stream
    // stops inside its scan, as a page whose transfer broke off.
    const struct {
        int w, h, components, quality, hs, vs, interval, rows, kept;
    } seeds[] = {
        {24, 16, 1, 75, 1, 1, 0, 0, 100},  {33, 17, 3, 50, 1, 2, 1, 0, 100},
        {40, 40, 3, 90, 2, 1, 0, 1, 100},  {48, 32, 3, 60, 2, 2, 3, 0, 100},
        {20, 20, 1, 30, 2, 2, 0, 1, 100},  {64, 48, 3, 100, 1, 1, 0, 1, 100},
        {96, 64, 1, 100, 1, 1, 0, 0, 100}, {128, 64, 1, 95, 1, 1, 0, 2, 100},
        {96, 64, 3, 90, 1, 1, 24, 0, 100}, {128, 64, 3, 100, 2, 1, 0, 0, 100},
        {128, 96, 3, 95, 2, 2, 0, 0, 100}, {192, 96, 3, 95, 2, 2, 0, 2, 100},
        {96, 64, 1, 95, 1, 1, 0, 0, 70},   {128, 64, 3, 90, 2, 1, 0, 0, 70},
        {128, 96, 3, 95, 2, 2, 0, 0, 60},
    };
    int n = 0;
    for (const auto &s : seeds) {
        const jpgtest::Bytes stream =
            jpgtest::EncodePattern(s.w, s.h, s.components, s.quality, s.hs, s.vs, s.interval, s.rows);
        const size_t size = stream.size() * static_cast<size_t>(s.kept) / 100;
        const std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++) + ".jpg";
        FILE *f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(stream.data(), 1, size, f) != size) {
            std::perror(path.c_str());
            return 1;
        }
        std::fclose(f);
    }
    return 0;
}
