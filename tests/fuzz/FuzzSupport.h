// Shared pieces of the fuzz targets: a check that stops the run with the
// failed condition, a reader that takes typed values from the input (zero
// once it runs out), and allocator hooks for the image library that count
// live blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qtxfuzz {

// Prints the condition and aborts, so the fuzzer keeps the input.
[[noreturn]] void Fail(const char* file, int line, const char* what);

#define FUZZ_REQUIRE(cond) ((cond) ? (void)0 : ::qtxfuzz::Fail(__FILE__, __LINE__, #cond))

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    template <typename T>
    T Take()
    {
        T value{};
        const size_t n = sizeof(T) < Left() ? sizeof(T) : Left();
        if (n > 0)
            std::memcpy(&value, data_ + pos_, n);
        pos_ += n;
        return value;
    }
    // A value in [lo, hi].
    uint32_t Range(uint32_t lo, uint32_t hi) { return lo + Take<uint32_t>() % (hi - lo + 1); }
    // Up to n bytes (fewer at the end).
    std::vector<uint8_t> Bytes(size_t n)
    {
        n = n < Left() ? n : Left();
        if (n == 0)
            return {};
        std::vector<uint8_t> out(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return out;
    }
    std::vector<uint8_t> Rest() { return Bytes(Left()); }
    size_t Left() const { return size_ - pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// The image library's four allocator hooks on the C heap, counting the
// blocks that are live; installed once for the process.
void InstallCountingAllocator();
size_t LiveLibraryBlocks();

}  // namespace qtxfuzz
