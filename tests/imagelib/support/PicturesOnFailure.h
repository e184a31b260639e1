// The pictures of a check against the fixture kit's ground truth, left to
// look at when the check fails, the way the kit's own test leaves its
// pictures: with QTX_FIXTURE_DUMP set they are written as PNM into a kept
// folder, otherwise one line says how to ask for them.
//
//   lftest::PicturesOnFailure pictures;  // before the checks
//   pictures.Add("page", page.image);
//   pictures.Add("output", output);
//   EXPECT_...
//
// When the object goes and a check of the running test failed since it
// was made, it dumps what it holds and prints where.
#pragma once

#include "JpegOracle.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lftest {

class PicturesOnFailure {
public:
    PicturesOnFailure();
    ~PicturesOnFailure();
    PicturesOnFailure(const PicturesOnFailure&) = delete;
    PicturesOnFailure& operator=(const PicturesOnFailure&) = delete;

    // Keeps a copy; grey (1 component) and RGB (3) pictures are dumped.
    void Add(const std::string& name, qtxtest::RawImage image);
    // A copy of packed rows (a library block, for instance).
    void Add(const std::string& name, const void* pixels, uint32_t width, uint32_t height,
             int components);

private:
    int firstPart_;  // the running test's result parts before this object
    std::vector<std::pair<std::string, qtxtest::RawImage>> pictures_;
};

}  // namespace lftest
