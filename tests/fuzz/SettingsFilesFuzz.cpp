// The image library's settings readers on hostile text: an INI file read
// for a section and key, and Debug.conf read for a key, each of the input's
// choosing, with every value type and output sizes from 0 to 64 bytes. A
// reader writes nothing past the caller's block (a block of exactly the
// given size, so the sanitizers see a stray byte), answers one of its
// listed results, and cuts text to the room given.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "interface/Interface.h"
#include "lumenforge.h"

namespace {

// A text of up to n bytes from the input, without NUL.
std::string Text(qtxfuzz::ByteReader& in, size_t n)
{
    const std::vector<uint8_t> bytes = in.Bytes(in.Range(0, static_cast<uint32_t>(n)));
    std::string text(bytes.begin(), bytes.end());
    for (char& c : text)
        if (c == '\0')
            c = '=';
    return text;
}

void ReadIni(qtxfuzz::ByteReader& in)
{
    const uint8_t kind = in.Take<uint8_t>();
    const std::string section = Text(in, 24);
    const std::string key = Text(in, 24);
    const int32_t room = static_cast<int32_t>(in.Range(0, 64));
    std::vector<uint8_t> file = in.Rest();
    FILE* stream = fmemopen(file.empty() ? nullptr : file.data(), file.size(), "r");
    if (stream == nullptr)
        return;
    std::vector<uint8_t> out(static_cast<size_t>(room));
    int32_t size = room;
    const char type = (kind & 1) != 0 ? 'i' : (kind & 2) != 0 ? 's' : static_cast<char>(kind);
    const int32_t result =
        LFReadIniStream(stream, (kind & 4) != 0 ? nullptr : section.c_str(), key.c_str(),
                        out.empty() ? nullptr : out.data(), &size, type);
    std::fclose(stream);
    FUZZ_REQUIRE(result == ERR_SUCCESS || result == ERR_ILLEGALDATA);
    if (result == ERR_SUCCESS) {
        FUZZ_REQUIRE(type == 'i' || type == 's');
        FUZZ_REQUIRE(size >= 0 && size <= room);
        if (type == 's' && room > 0)
            FUZZ_REQUIRE(std::memchr(out.data(), '\0', out.size()) != nullptr);
    }
}

void ReadConf(qtxfuzz::ByteReader& in)
{
    const uint8_t type = in.Take<uint8_t>() % 4;
    const std::string key = Text(in, 24);
    const uint32_t room = in.Range(1, 64);
    std::vector<uint8_t> file = in.Rest();
    FILE* stream = fmemopen(file.empty() ? nullptr : file.data(), file.size(), "r");
    if (stream == nullptr)
        return;
    std::vector<uint8_t> out(room, 0);
    const int32_t result = LFReadConfStream(stream, key.c_str(), out.data(), type, room);
    std::fclose(stream);
    FUZZ_REQUIRE(result == 0 || result == SS_PROCESSFAIL);
    if (type == 1)
        FUZZ_REQUIRE(out.back() == '\0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qtxfuzz::ByteReader in(data, size);
    if ((in.Take<uint8_t>() & 1) == 0)
        ReadIni(in);
    else
        ReadConf(in);
    return 0;
}
