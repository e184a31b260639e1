// The build line a driver test program runs against (QTX_TEST_LINE, set by
// qtx_driver_test). Where the second line answers otherwise, a test holds
// both values and picks one here.
#pragma once

#ifndef QTX_TEST_LINE
#error "QTX_TEST_LINE (1 or 2) must be defined by qtx_driver_test"
#endif

template <typename T>
constexpr T ByLine(T firstLine, T secondLine)
{
    return QTX_TEST_LINE == 2 ? secondLine : firstLine;
}
