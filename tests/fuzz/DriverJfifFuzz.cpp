// The JPEG page a scanner sends, as the read thread collects it: transfers
// of the input's bytes (starting with the scanner's own header, or entropy
// data only) appended to the JFIF writer, then the page finished with what
// the device's page information reports (width, height, restart interval,
// quantisation tables) and the job's depth, subsampling and densities.
// Every answer must be one of the writer's results; a finished stream lies
// inside the writer's buffer and, for a JPEG page, runs from SOI to EOI.
// The size the first write is told stays small (the target's bound); the
// finishing values are the device's, unbounded.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "pipeline/JfifWriter.h"

namespace {

bool IsWriterResult(int result)
{
    return result == kJfifOk || result == kJfifBadArgument || result == kJfifBilevelRestart ||
           result == kJfifBadData || result == kJfifNoMemory || result == kJfifRangeError;
}

// A transfer's bytes, in an exact-size block so any read past them shows.
int Append(_JFIF* jfif, const std::vector<uint8_t>& transfer)
{
    if (transfer.empty())
        return KWJFIFWrite(jfif, nullptr, 0, 0);
    std::vector<uint8_t> exact(transfer);
    exact.shrink_to_fit();
    return KWJFIFWrite(jfif, exact.data(), static_cast<int32_t>(exact.size()), 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qtxfuzz::ByteReader in(data, size);
    static const int32_t kDepths[3] = {1, 8, 24};
    const uint8_t form = in.Take<uint8_t>();
    _JFIF jfif{};
    jfif.width = static_cast<int32_t>(in.Range(1, 2048));
    jfif.height = static_cast<int32_t>(in.Range(1, 2048));
    // What the page's end brings.
    const int32_t bits = kDepths[(form & 3) % 3];
    const int32_t subsampling = (form >> 2) & 7;  // 0-3 known, the rest not
    const int32_t width = in.Take<int32_t>();
    const int32_t height = in.Take<int32_t>();
    const int32_t interval = (form & 0x20) != 0 ? in.Take<int32_t>() : (form & 0x40) != 0 ? -1 : 0;
    uint8_t tables[128];
    for (uint8_t& value : tables)
        value = in.Take<uint8_t>();

    int result = kJfifOk;
    while (result == kJfifOk && in.Left() > 0)
        result = Append(&jfif, in.Bytes(in.Take<uint16_t>()));
    FUZZ_REQUIRE(IsWriterResult(result));
    if (result == kJfifOk) {
        jfif.bits = bits;
        jfif.width = width;
        jfif.height = height;
        jfif.xDensity = jfif.yDensity = 300;
        jfif.subsampling = subsampling;
        jfif.restartInterval = interval;
        jfif.luminanceTable = tables;
        jfif.chrominanceTable = (form & 0x80) != 0 ? nullptr : tables + 64;
        result = KWJFIFWrite(&jfif, nullptr, 0, 1);
        FUZZ_REQUIRE(IsWriterResult(result));
    }
    if (std::getenv("QTX_FUZZ_VERBOSE") != nullptr)
        std::fprintf(stderr, "writer %d, %d bytes\n", result, jfif.length);
    if (result == kJfifOk && jfif.output != nullptr) {
        FUZZ_REQUIRE(jfif.output >= jfif.buffer && jfif.length >= 0 &&
                     jfif.output + jfif.length <= jfif.buffer + jfif.bufferSize);
        if (bits != 1) {
            const uint8_t* s = jfif.output;
            FUZZ_REQUIRE(jfif.length >= 4 && s[0] == 0xFF && s[1] == 0xD8 &&
                         s[jfif.length - 2] == 0xFF && s[jfif.length - 1] == 0xD9);
        }
    }
    KWJFIFFree(&jfif);
    return 0;
}
