// PackedPage - a caller's page with packed rows, for the modules that read
// rows only packed: the caller's block itself when its rows are packed,
// else one copy on the library's allocator, released with the object.
#pragma once

#include "frame/ImageView.h"

#include <cstdint>

class LFPackedPage {
public:
    LFPackedPage() = default;
    ~LFPackedPage();
    LFPackedPage(const LFPackedPage&) = delete;
    LFPackedPage& operator=(const LFPackedPage&) = delete;

    // The page's rows packed; false (and Data() NULL) when the copy cannot
    // be allocated. The view's stride is at least its row.
    bool Pack(const LFConstImageView& page);
    // The packed rows: the caller's block or the copy. Modules take it
    // writable; a copy is the object's, the caller's block the caller's.
    uint8_t* Data() const { return data_; }
    // Whether Data() is a copy rather than the caller's block.
    bool Copied() const { return copy_ != nullptr; }

private:
    uint8_t* data_ = nullptr;
    void* copy_ = nullptr;
};
