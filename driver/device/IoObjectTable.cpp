// The transports of this driver. The USB transport's row arrives with the
// command layer; until then the table is empty and enumeration finds nothing.
#include "device/IoObjectTable.h"

const IoObjectTableRow IoObjects[] = {
    {nullptr, nullptr},
};
