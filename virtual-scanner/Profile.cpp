/*
 * Fills in per-position scanner defaults from the build's USB ids. The build stops if either id
 * macro is undefined.
 */
#include "Profile.h"

#include <cstdio>

#ifndef QTX_USB_VENDOR_ID
#error "QTX_USB_VENDOR_ID must name the build's USB vendor id"
#endif
#ifndef QTX_PRODUCT_ID_A
#error "QTX_PRODUCT_ID_A must name the product id of the first driver build"
#endif

namespace vscan {

uint16_t DefaultProduct()
{
    return static_cast<uint16_t>(QTX_PRODUCT_ID_A);
}

ScannerProfile DefaultScanner(size_t position, uint16_t product)
{
    ScannerProfile s;
    char text[32];
    // Position 0 gives device 005 and serial SN0001, and position 2 gives 007 and SN0003.
    std::snprintf(text, sizeof text, "%03zu", position + 5);
    s.device = text;
    std::snprintf(text, sizeof text, "SN%04zu", position + 1);
    s.serial = text;
    s.vendor = static_cast<uint16_t>(QTX_USB_VENDOR_ID);
    s.product = product;
    s.sheets.resize(1);
    return s;
}

Profile DefaultProfile()
{
    Profile p;
    p.scanners.push_back(DefaultScanner(0, p.product));
    return p;
}

}  // namespace vscan
