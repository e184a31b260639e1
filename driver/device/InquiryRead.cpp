// Reading INQUIRY page 0 (device/InquiryRead.h).
#include "device/InquiryRead.h"

#include "device/CommandSet.h"
#include "support/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kInquiryRequestLength = 256;

}  // namespace

uint32_t ReadInquiry(IoObject& io, uint8_t (&buffer)[inquiry::kKeptSize])
{
    std::memset(buffer, 0, sizeof buffer);
    if (!io.Inquiry(buffer, kInquiryRequestLength))
        return 0;
    // The transport reads what the data states, within one-byte lengths.
    return std::clamp<uint32_t>(GetDeviceWORD(buffer + inquiry::kLength), kInquiryHeadLength,
                                kInquiryMaxLength);
}
