/*
 * Keeps named pictures during a check and writes them out only when that check fails. The
 * constructor notes how many result parts the running gtest test already has. The destructor looks
 * only at parts added after that point, and does nothing if none failed or if no picture was
 * added. With the dump variable set, it writes grey and RGB pictures into a fresh kept folder and
 * prints each path. Otherwise it prints one hint line.
 */
#include "PicturesOnFailure.h"

#include "PnmWriter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace lftest {

namespace {

// Null when no gtest test is running, for example during static set-up. The object then never
// dumps.
const testing::TestResult* RunningResult()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    return info != nullptr ? info->result() : nullptr;
}

// Starting at firstPart ignores failures that came before the object was made.
bool FailedSince(const testing::TestResult& result, int firstPart)
{
    for (int i = firstPart; i < result.total_part_count(); ++i)
        if (result.GetTestPartResult(i).failed())
            return true;
    return false;
}

}  // namespace

PicturesOnFailure::PicturesOnFailure()
{
    const testing::TestResult* result = RunningResult();
    firstPart_ = result != nullptr ? result->total_part_count() : 0;
}

PicturesOnFailure::~PicturesOnFailure()
{
    const testing::TestResult* result = RunningResult();
    if (result == nullptr || pictures_.empty() || !FailedSince(*result, firstPart_))
        return;
    // An unset or empty variable means no dump.
    const char* ask = std::getenv(qtxtest::kFixtureDumpVariable);
    if (ask == nullptr || *ask == '\0') {
        std::printf("pictures of the failed check: set %s=1 to keep them\n",
                    qtxtest::kFixtureDumpVariable);
        return;
    }
    qtxtest::TempDir dir;
    for (const auto& [name, image] : pictures_) {
        // DumpOnRequest writes only one- and three-component pictures, so other pictures are
        // skipped without a line.
        if (image.components != 1 && image.components != 3)
            continue;
        std::printf("pictures of the failed check: %s\n",
                    qtxtest::DumpOnRequest(dir, name, image).c_str());
    }
}

void PicturesOnFailure::Add(const std::string& name, qtxtest::RawImage image)
{
    pictures_.emplace_back(name, std::move(image));
}

void PicturesOnFailure::Add(const std::string& name, const void* pixels, uint32_t width,
                            uint32_t height, int components)
{
    const auto* bytes = static_cast<const uint8_t*>(pixels);
    // Assumes packed rows; a 10 x 4 RGB picture copies 10*4*3 = 120 bytes. Null pixels give an
    // empty copy.
    const size_t size = pixels != nullptr ? size_t{width} * height * components : 0;
    Add(name, qtxtest::RawImage{static_cast<int>(width), static_cast<int>(height), components,
                                std::vector<uint8_t>(bytes, bytes + size)});
}

}  // namespace lftest
