// libusb 0.1's error reporting: a negative errno result, errno itself set
// (hosts print it), and the text usb_strerror() returns.
#pragma once

// libusb 0.1's own error globals (exported, as the real library does).
extern "C" {
extern char usb_error_str[8192];
extern int usb_error_errno;
extern int usb_error_type;
extern int usb_debug;
}

namespace vscan {

// Sets errno and the error text; returns -err.
int Fail(int err, const char *format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace vscan
