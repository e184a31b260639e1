// The transports of this driver: USB only.
#include "device/IoObjectTable.h"

#include "device/UsbIo.h"

const IoObjectTableRow IoObjects[] = {
    {&CUsbIO::GetDeviceList, &CUsbIO::Create},
    {nullptr, nullptr},
};
