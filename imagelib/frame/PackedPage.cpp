// PackedPage - packed rows of a caller's page.
#include "frame/PackedPage.h"

#include "frame/Public.h"

#include <cstring>

LFPackedPage::~LFPackedPage()
{
    FreeMemory(copy_);
}

bool LFPackedPage::Pack(const LFConstImageView& page)
{
    FreeMemory(copy_);
    copy_ = nullptr;
    data_ = nullptr;
    const uint64_t row = page.RowBytes();
    if (page.Tight() || page.height == 0) {
        data_ = const_cast<uint8_t*>(page.data);
        return true;
    }
    // At least one byte: an empty row still gets a block to point at.
    copy_ = LFAllocateSize(nullptr, row * page.height == 0 ? 1 : row * page.height, 0);
    if (copy_ == nullptr)
        return false;
    data_ = static_cast<uint8_t*>(copy_);
    for (uint32_t y = 0; y < page.height; ++y)
        std::memcpy(data_ + y * row, page.Row(y), row);
    return true;
}
