// USB start-up of the SANE support routines. The backend walks the bus
// itself, so the result is informational only.
#pragma once

#include <sane/sane.h>

SANE_Status qtxsanei_usb_init();
