/*
 * Calls usb_init, which returns nothing, so success is always reported.
 */
#include "sanei/SaneiUsb.h"

#include <usb.h>

SANE_Status qtxsanei_usb_init()
{
    usb_init();
    return SANE_STATUS_GOOD;
}
