// Compiled once per driver build: the product id is a build setting.
#include "support/BuildIdentity.h"

#ifndef QTX_PRODUCT_ID
#error "QTX_PRODUCT_ID must be defined by the build"
#endif

const uint16_t kBuildUsbVendorId = QTX_USB_VENDOR_ID;
const uint16_t kBuildUsbProductId = QTX_PRODUCT_ID;
