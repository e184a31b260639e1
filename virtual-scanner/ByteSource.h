// The bytes a page part consists of, read by offset: a stored JPEG
// stream, raw lines computed from the page picture on demand, or the two
// sides of a sheet interleaved block by block.
#pragma once

#include "Bytes.h"
#include "PageImage.h"

#include <memory>

namespace vscan {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t size() const = 0;
    // Copies n bytes from offset; bytes past the end read as 0.
    virtual void Copy(uint64_t offset, uint8_t *out, size_t n) const = 0;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(Bytes bytes) : bytes_(std::move(bytes)) {}
    uint64_t size() const override { return bytes_.size(); }
    void Copy(uint64_t offset, uint8_t *out, size_t n) const override;

private:
    Bytes bytes_;
};

// Raw lines [y0, y1) of a page: grey bytes, RGB triplets, or 1 bit a pixel
// (most significant bit first, 1 for dark), bytesPerLine each (padded with
// zeros or cut to it).
enum class RawFormat { Grey8, Rgb24, LineArt1 };

class RawPageSource : public ByteSource {
public:
    RawPageSource(std::shared_ptr<const PageImage> page, uint32_t y0, uint32_t y1, RawFormat format,
                  uint32_t bytesPerLine);
    uint64_t size() const override;
    void Copy(uint64_t offset, uint8_t *out, size_t n) const override;

private:
    void MakeLine(uint32_t y) const;

    std::shared_ptr<const PageImage> page_;
    uint32_t y0_;
    uint32_t y1_;
    RawFormat format_;
    uint32_t bytesPerLine_;
    mutable Bytes line_;
    mutable Bytes pixels_;
    mutable int64_t lineY_ = -1;
};

// Two equally long sides as one stream: front block, rear block, each
// block bytes long, and so on. When the length is not a whole number of
// blocks the final pair is shorter: contiguous, or (withGap) with the front
// part at the start of a whole block and the rear part after it, the rest
// of that block being a gap of filler bytes.
class InterleavedSource : public ByteSource {
public:
    InterleavedSource(std::shared_ptr<const ByteSource> front, std::shared_ptr<const ByteSource> rear,
                      uint32_t block, bool withGap);
    uint64_t size() const override;
    void Copy(uint64_t offset, uint8_t *out, size_t n) const override;
    // Bytes of [offset, offset + n) that lie in the gap.
    uint64_t GapBytes(uint64_t offset, uint64_t n) const;

private:
    std::shared_ptr<const ByteSource> front_;
    std::shared_ptr<const ByteSource> rear_;
    uint64_t block_;
    bool withGap_;
    uint64_t side_;      // bytes of each side
    uint64_t pairs_;     // whole pairs
    uint64_t tail_;      // bytes of each side in the final short pair
};

}  // namespace vscan
