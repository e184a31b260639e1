// The build line this driver is compiled for. Both lines share one source
// tree: whole files differ through driver/variant/, a difference of a few
// lines is an `if constexpr (kSecondLine)` branch beside the first-line
// code. A member only the second line has is declared under
// `#if QTX_DRIVER_LINE == 2` where a record's layout is fixed.
#pragma once

#ifndef QTX_DRIVER_LINE
#error "QTX_DRIVER_LINE (1 or 2) must be defined by the build"
#endif
#if QTX_DRIVER_LINE != 1 && QTX_DRIVER_LINE != 2
#error "QTX_DRIVER_LINE must be 1 or 2"
#endif

constexpr bool kSecondLine = QTX_DRIVER_LINE == 2;
