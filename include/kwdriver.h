/*
 * kwdriver.h - interface of the scanner driver library (the KW functions).
 *
 * The one definition of the records, status codes, callback type and
 * exported functions of the driver library. The SANE backend binds the
 * functions at run time by name; the driver and the tests include this
 * header directly.
 *
 * Conventions: every export returns 0 or a negated QUIB_STATUS code as a
 * 32-bit value; the application id comes first and, for per-device calls,
 * a pointer to the 32-bit device handle second. Records that cross the
 * interface are packed and little-endian, lead with a 16-bit Version (200)
 * and a 16-bit Size, and keep fixed offsets; records that hold pointers
 * use native pointers and state their 64-bit size.
 */
#ifndef KWDRIVER_H
#define KWDRIVER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define KW_API __attribute__((visibility("default")))
#else
#define KW_API
#endif

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t KWLONG; /* "long" of the interface: 32 bits on every platform */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* KWDRIVER_H */
