#include "LibUsbError.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#define VSCAN_EXPORT __attribute__((visibility("default")))

// libusb 0.1 keeps its error state in these globals (they are part of its
// exported names); usb_strerror() hands out usb_error_str.
extern "C" {
VSCAN_EXPORT char usb_error_str[8192];
VSCAN_EXPORT int usb_error_errno;
VSCAN_EXPORT int usb_error_type;  // 0 none, 1 a text, 2 an errno value
VSCAN_EXPORT int usb_debug;
}

namespace vscan {

int Fail(int err, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(usb_error_str, sizeof usb_error_str, format, args);
    va_end(args);
    const size_t used = n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof usb_error_str - 1);
    std::snprintf(usb_error_str + used, sizeof usb_error_str - used, ": %s", std::strerror(err));
    usb_error_errno = err;
    usb_error_type = 1;
    errno = err;
    return -err;
}

}  // namespace vscan
