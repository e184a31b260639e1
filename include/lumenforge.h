/*
 * lumenforge.h - interface of the image library (libLumenforge.so.0.0.0).
 *
 * The one definition of the records, codes and exported functions that the
 * image library offers. The SANE backend binds the functions at run time by
 * name; the library and the tests include this header directly.
 *
 * Conventions: every per-page call returns an LF_MSG and writes an LF_STATUS
 * through its last argument. Records are packed, little-endian, and keep
 * the byte offsets the library has always had; their 32-bit "pointer"
 * fields are reserved slots that nothing reads.
 */
#ifndef LUMENFORGE_H
#define LUMENFORGE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define LF_API __attribute__((visibility("default")))
#else
#define LF_API
#endif

typedef int32_t LF_MSG;    /* result of every call: 0 or a negative ERR_ code */
typedef int32_t LF_STATUS; /* detail status written through the last argument */

/* LF_MSG codes. */
enum {
    ERR_SUCCESS = 0,
    ERR_UNKNOWN = -4000,
    ERR_LOWMEMORY = -4001,
    ERR_NOTSUPPORT = -4002,
    ERR_BADVALUE = -4003,
    ERR_ILLEGALDATA = -4005,
    ERR_ILLEGALINPUTBUFFER = -4007
};

/* LF_STATUS codes. */
enum {
    SS_SUCCESS = 0,
    SS_BLANKPAGE = -1003,
    SS_BADSCANMODE = -1006,
    SS_ILLEGALDATA = -1007,
    SS_BITSUNSUPPORTED = -1008,
    SS_LOWMEMORY = -1012,
    SS_BADNIDATA = -1013,
    SS_FUNCTIONUNSPPORTED = -1014
};

#pragma pack(push, 1)

/* Source image description. */
typedef struct {
    uint8_t ScanType;       /* 0 flatbed, 1 feeder front, 2 feeder duplex, 3 feeder rear */
    uint8_t ScanMode;       /* low 3 bits: 1 black-and-white, 2 grey, 4 colour; bit 7 JFIF source */
    uint8_t BitsPerPixel;   /* 1, 8 or 24 */
    uint8_t SamplePerPixel; /* 1 or 3 */
    uint16_t x;
    uint16_t y;
    uint32_t Pixel;         /* width in pixels */
    uint32_t Line;          /* height in rows */
    uint16_t CurPages;      /* page number from 1; names the dump files */
    uint16_t ScanTypeMaxWidth;
    uint16_t XRes;          /* dots per inch */
    uint16_t YRes;
    uint32_t BytesPerLine;
    uint8_t ColorFilter;
    uint8_t BackgroundColor; /* bit 7 set for a light background */
    uint16_t EOPGap;
    uint8_t RefSkewAngle[2];
    uint8_t Reserved1[2];
} NIDATA_INIMAGE;

typedef struct {
    uint8_t Mode;
    uint8_t AdvDrop;
    uint8_t ColorFilter;
    uint8_t DropThreshold;
    uint16_t BytesPerLine;   /* output bytes a row; 0 means Pixel / 8 */
    uint8_t BackgroundColor;
    uint8_t BWThreshold;
    uint8_t DyThreshold;     /* dynamic threshold; 0 means 20 */
    uint8_t HalftoneSize[2];
    uint8_t BitsGTable;
    uint32_t HalftoneTable;  /* reserved slot (a 32-bit pointer once) */
    uint32_t TableM;         /* reserved slot */
    uint8_t Compression;
    uint8_t RDropValue;
    uint8_t GDropValue;
    uint8_t BDropValue;
    uint8_t DropTolerance;
    uint8_t Reserved1[3];
} NIDATA_BW;

typedef struct {
    uint8_t Mode;            /* 0 document, 1 photo */
    uint8_t AdvDrop;
    uint8_t ColorFilter;     /* 0 weighted, 1 R, 2 G, 3 B, 4 advanced colour dropout */
    uint8_t DropThreshold;
    uint8_t BackgroundLevel;
    uint8_t BackgroundColor;
    uint8_t Compression;     /* 2 JPEG */
    uint8_t BitsGTable;
    uint32_t TableM;         /* reserved slot */
    uint8_t JPEGQuality;
    uint8_t RDropValue;
    uint8_t GDropValue;
    uint8_t BDropValue;
    uint8_t DropTolerance;
    uint8_t Reserved1[11];
} NIDATA_GRAY;

typedef struct {
    uint8_t Mode;
    uint8_t IccProfile;
    uint8_t BackgroundColorR;
    uint8_t BackgroundColorG;
    uint8_t BackgroundColorB;
    uint8_t Reserved[2];
    uint8_t BitsGTable;
    uint32_t TableM;         /* reserved slots */
    uint32_t TableR;
    uint32_t TableG;
    uint32_t TableB;
    uint8_t Compression;
    uint8_t JPEGQuality;
    uint8_t Reserved1[2];
} NIDATA_COLOR;

typedef struct {
    uint16_t Left;
    uint16_t Top;
    uint16_t Right;
    uint16_t Bottom;
} NIDATA_EDGE;

typedef struct {
    int16_t Left;            /* crop adjustments in pixels */
    int16_t Top;
    int16_t Right;
    int16_t Bottom;
} NIDATA_ADJCROP;

typedef struct {
    int8_t isZeroBlack;
    uint8_t ratio;
    uint8_t dotsNumber;
} NIDATA_NOISE;

typedef struct {
    uint8_t AOMode;
    uint16_t AreaLeft;
    uint16_t AreaTop;
    uint16_t AreaRight;
    uint16_t AreaBottom;
} NIDATA_AO;

typedef struct {
    uint16_t JPEGDecodePosY;  /* first line of a strip decode */
    uint16_t JPEGDecodeLines; /* lines of a strip decode; 0 with PosY 0: whole image */
} NIDATA_JPEG;

/* Output settings and results. */
typedef struct {
    uint16_t OutMode;        /* bit 0 black-and-white, bit 1 grey, bit 2 colour; bit 7 JFIF output */
    uint8_t ACThreshold;
    uint16_t Option;
    NIDATA_BW BW;
    NIDATA_GRAY Gray;
    NIDATA_COLOR Color;
    uint8_t Merge2Side;
    uint8_t Despeckle;
    uint8_t AutoCrop;
    uint8_t Rotate;
    uint32_t ImageWidth;     /* output geometry every call writes back */
    uint32_t ImageHeight;
    uint32_t RefBlankSize;
    uint8_t BlankPageDetect;
    uint8_t BlankThreshold;
    uint8_t HoleRemoval;
    uint8_t Reserved1;
    uint8_t BackgroundSmooth;
    uint8_t Filter;
    union {                  /* one byte, read under three names */
        uint8_t BackgroundSensitivity;
        uint8_t UnsharpMskSensitivity;
        uint8_t FilterMaskSize;
    } Mask;
    uint8_t EdgeCleanup;
    NIDATA_EDGE Edge;
    NIDATA_ADJCROP AdjCrop;
    NIDATA_NOISE Noise;
    NIDATA_AO AO;
    NIDATA_JPEG Jpeg;
    uint8_t Reserved[32];
} NIDATA_OUTIMAGE;

/* The call record of every per-page function (241 bytes). */
typedef struct {
    uint32_t Size;
    char Model[24];          /* model text; the defaults table matches its first 8 characters */
    NIDATA_INIMAGE InImage;
    NIDATA_OUTIMAGE OutImage;
} NIDATA;

#pragma pack(pop)

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(NIDATA_INIMAGE) == 36, "InImage layout");
static_assert(sizeof(NIDATA_BW) == 28, "BW layout");
static_assert(sizeof(NIDATA_GRAY) == 28, "Gray layout");
static_assert(sizeof(NIDATA_COLOR) == 28, "Color layout");
static_assert(sizeof(NIDATA) == 241, "NIDATA is 241 bytes");
static_assert(offsetof(NIDATA, InImage.ScanType) == 28, "");
static_assert(offsetof(NIDATA, InImage.ScanMode) == 29, "");
static_assert(offsetof(NIDATA, InImage.BitsPerPixel) == 30, "");
static_assert(offsetof(NIDATA, InImage.SamplePerPixel) == 31, "");
static_assert(offsetof(NIDATA, InImage.Pixel) == 36, "");
static_assert(offsetof(NIDATA, InImage.Line) == 40, "");
static_assert(offsetof(NIDATA, InImage.CurPages) == 44, "");
static_assert(offsetof(NIDATA, InImage.ScanTypeMaxWidth) == 46, "");
static_assert(offsetof(NIDATA, InImage.XRes) == 48, "");
static_assert(offsetof(NIDATA, InImage.YRes) == 50, "");
static_assert(offsetof(NIDATA, InImage.BytesPerLine) == 52, "");
static_assert(offsetof(NIDATA, InImage.BackgroundColor) == 57, "");
static_assert(offsetof(NIDATA, OutImage.OutMode) == 64, "");
static_assert(offsetof(NIDATA, OutImage.BW.Mode) == 69, "");
static_assert(offsetof(NIDATA, OutImage.BW.ColorFilter) == 71, "");
static_assert(offsetof(NIDATA, OutImage.BW.BytesPerLine) == 73, "");
static_assert(offsetof(NIDATA, OutImage.BW.BWThreshold) == 76, "");
static_assert(offsetof(NIDATA, OutImage.BW.DyThreshold) == 77, "");
static_assert(offsetof(NIDATA, OutImage.Gray.Mode) == 97, "");
static_assert(offsetof(NIDATA, OutImage.Gray.BackgroundLevel) == 101, "");
static_assert(offsetof(NIDATA, OutImage.Gray.BackgroundColor) == 102, "");
static_assert(offsetof(NIDATA, OutImage.Color.Mode) == 125, "");
static_assert(offsetof(NIDATA, OutImage.ImageWidth) == 157, "");
static_assert(offsetof(NIDATA, OutImage.ImageHeight) == 161, "");
static_assert(offsetof(NIDATA, OutImage.Edge) == 177, "");
static_assert(offsetof(NIDATA, OutImage.AO) == 196, "");
static_assert(offsetof(NIDATA, OutImage.Jpeg.JPEGDecodePosY) == 205, "");
static_assert(offsetof(NIDATA, OutImage.Jpeg.JPEGDecodeLines) == 207, "");
static_assert(offsetof(NIDATA, OutImage.Reserved) == 209, "");
#endif

#endif /* LUMENFORGE_H */
