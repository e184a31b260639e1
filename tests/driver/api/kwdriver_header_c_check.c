/* The interface header compiles as C as well (its size checks included). */
#include "kwdriver.h"

size_t kwdriver_header_c_scanparameter_size(void);

size_t kwdriver_header_c_scanparameter_size(void)
{
    return sizeof(SCANPARAMETER_VER200);
}
