/*
 * Provides three byte sources. MemorySource serves a stored buffer. RawPageSource turns page rows
 * into raw lines on demand and caches the last line it made. InterleavedSource maps each stream
 * offset onto the front source, the rear source or the filler gap, and copies in runs that each
 * lie in one region. Every Copy zero-fills its output first, so bytes past the end, in the gap or
 * beyond a line's content read as 0.
 */
#include "ByteSource.h"

#include <algorithm>
#include <cstring>

namespace vscan {

void MemorySource::Copy(uint64_t offset, uint8_t *out, size_t n) const
{
    std::memset(out, 0, n);
    // Example: with 10 stored bytes, offset 8 and n 5, 2 bytes are copied and 3 stay 0.
    if (offset >= bytes_.size())
        return;
    const size_t k = static_cast<size_t>(std::min<uint64_t>(n, bytes_.size() - offset));
    std::memcpy(out, bytes_.data() + offset, k);
}

// line_ holds one output line; pixels_ holds one page row of width × channels bytes.
RawPageSource::RawPageSource(std::shared_ptr<const PageImage> page, uint32_t y0, uint32_t y1, RawFormat format,
                             uint32_t bytesPerLine)
    : page_(std::move(page)), y0_(y0), y1_(y1), format_(format), bytesPerLine_(bytesPerLine),
      line_(bytesPerLine), pixels_(static_cast<size_t>(page_->width()) * static_cast<size_t>(page_->channels()))
{
}

uint64_t RawPageSource::size() const
{
    // Expects y0 <= y1. For example, 100 lines of 300 bytes give 30000.
    return static_cast<uint64_t>(y1_ - y0_) * bytesPerLine_;
}

void RawPageSource::MakeLine(uint32_t y) const
{
    // lineY_ starts at -1, so the first call always builds a line. Consecutive reads within one
    // line cost a single Row call.
    if (lineY_ == static_cast<int64_t>(y))
        return;
    lineY_ = y;
    page_->Row(y, pixels_.data());
    std::fill(line_.begin(), line_.end(), 0);
    const uint32_t w = page_->width();
    if (format_ == RawFormat::LineArt1) {
        for (uint32_t x = 0; x < w && x / 8 < bytesPerLine_; ++x) {
            // A pixel value below 128 counts as dark and sets its bit, most significant bit first:
            // x = 9 goes to byte 1 with mask 0x40.
            if (pixels_[x] < 128)
                line_[x / 8] = static_cast<uint8_t>(line_[x / 8] | 0x80 >> (x % 8));
        }
        return;
    }
    // Grey and RGB lines are the row bytes, cut to bytesPerLine or left zero-padded.
    std::copy_n(pixels_.begin(), std::min<size_t>(pixels_.size(), bytesPerLine_), line_.begin());
}

void RawPageSource::Copy(uint64_t offset, uint8_t *out, size_t n) const
{
    std::memset(out, 0, n);
    const uint64_t total = size();
    size_t done = 0;
    // Example: with 100 bytes a line, offset 250 and n 120, this copies 50 bytes from line y0+2
    // starting at byte 50, then 70 bytes from line y0+3.
    while (done < n && offset + done < total) {
        const uint64_t at = offset + done;
        const uint32_t y = static_cast<uint32_t>(at / bytesPerLine_);
        const size_t inLine = static_cast<size_t>(at % bytesPerLine_);
        MakeLine(y0_ + y);
        const size_t k = std::min(n - done, static_cast<size_t>(bytesPerLine_) - inLine);
        std::memcpy(out + done, line_.data() + inLine, k);
        done += k;
    }
}

InterleavedSource::InterleavedSource(std::shared_ptr<const ByteSource> front, std::shared_ptr<const ByteSource> rear,
                                     uint32_t block, bool withGap)
    : front_(std::move(front)), rear_(std::move(rear)), block_(std::max<uint32_t>(block, 1)), withGap_(withGap)
{
    // Each side counts as the longer of the two; the shorter one reads zeros past its end.
    // Example: with a side of 1000 bytes and a block of 300, there are 3 pairs and a tail of 100.
    side_ = std::max(front_->size(), rear_->size());
    pairs_ = side_ / block_;
    tail_ = side_ % block_;
}

uint64_t InterleavedSource::size() const
{
    if (tail_ == 0)
        return 2 * side_;
    // With the example above, this is 1800 + 300 + 100 = 2200 bytes with a gap, or 2000 bytes
    // without.
    return 2 * pairs_ * block_ + (withGap_ ? block_ : tail_) + tail_;
}

uint64_t InterleavedSource::GapBytes(uint64_t offset, uint64_t n) const
{
    if (!withGap_ || tail_ == 0)
        return 0;
    // In the example the gap is [1900, 2100).
    const uint64_t gapStart = 2 * pairs_ * block_ + tail_;
    const uint64_t gapEnd = 2 * pairs_ * block_ + block_;
    const uint64_t a = std::max(offset, gapStart);
    const uint64_t b = std::min(offset + n, gapEnd);
    return b > a ? b - a : 0;
}

void InterleavedSource::Copy(uint64_t offset, uint8_t *out, size_t n) const
{
    std::memset(out, 0, n);
    const uint64_t whole = 2 * pairs_ * block_;
    // Four regions follow each other: whole pairs, the front tail, the gap (when present), then
    // the rear tail. In the example the rear tail starts at 2100 with a gap and at 1900 without.
    const uint64_t rearTailAt = whole + (withGap_ ? block_ : tail_);
    size_t done = 0;
    while (done < n) {
        const uint64_t at = offset + done;
        if (at >= size())
            break;
        const ByteSource *side = nullptr;
        uint64_t sideOffset = 0;
        uint64_t runEnd = 0;  // stream offset where this run of one side ends
        if (at < whole) {
            // Example: at 700 with a block of 300, this is pair 1 and byte 100 of its front block,
            // so front offset 400, and the run ends at 900.
            const uint64_t pair = at / (2 * block_);
            const uint64_t inPair = at % (2 * block_);
            const bool rear = inPair >= block_;
            side = rear ? rear_.get() : front_.get();
            sideOffset = pair * block_ + (inPair % block_);
            runEnd = pair * 2 * block_ + (rear ? 2 * block_ : block_);
        } else if (at < whole + tail_) {
            side = front_.get();
            sideOffset = pairs_ * block_ + (at - whole);
            runEnd = whole + tail_;
        } else if (at < rearTailAt) {
            runEnd = rearTailAt;  // the gap: filler
        } else {
            side = rear_.get();
            sideOffset = pairs_ * block_ + (at - rearTailAt);
            runEnd = rearTailAt + tail_;
        }
        const size_t k = static_cast<size_t>(std::min<uint64_t>(n - done, runEnd - at));
        // Gap runs have no side, so they keep the zeros written by memset.
        if (side != nullptr)
            side->Copy(sideOffset, out + done, k);
        done += k;
    }
}

}  // namespace vscan
