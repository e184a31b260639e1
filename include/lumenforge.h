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
    ERR_SUCCESS = 0,              /* done; the status may still carry a warning or a result */
    ERR_UNKNOWN = -4000,          /* failure without a more specific reason */
    ERR_LOWMEMORY = -4001,        /* an allocation failed */
    ERR_NOTSUPPORT = -4002,       /* function, mode or depth not supported */
    ERR_BADVALUE = -4003,         /* a bad argument or NIDATA value */
    ERR_CONVERTFAIL = -4004,      /* a colour keep or drop step failed (module result only) */
    ERR_ILLEGALDATA = -4005,      /* data missing or illegal, INI key or file missing, folder not created */
    ERR_ILLEGALINPUTBUFFER = -4007 /* the source or destination pointer is missing */
};

/* LF_STATUS codes. -1005, -1016, -1017 and -1023 are not used. */
enum {
    SS_SUCCESS = 0,
    SS_NOTCOLORPAGE = -1001,       /* automatic colour detection found no colour */
    SS_COLORPAGE = -1002,          /* automatic colour detection found colour */
    SS_BLANKPAGE = -1003,          /* blank page, or no document found by a crop */
    SS_NOTCOLORINPUT = -1004,      /* the function needs colour input */
    SS_BADSCANMODE = -1006,        /* ScanMode not allowed, or a compression other than JPEG */
    SS_ILLEGALDATA = -1007,        /* illegal data or geometry */
    SS_BITSUNSUPPORTED = -1008,    /* BitsPerPixel not accepted */
    SS_NOMOREIMAGE = -1009,        /* no (further or matching) image */
    SS_ORIENTATIONNOTFOUND = -1010,
    SS_CONVERTFAIL = -1011,        /* a black-and-white or gray conversion failed */
    SS_LOWMEMORY = -1012,
    SS_BADNIDATA = -1013,          /* the NIDATA pointer, or a size pointer with it, is missing */
    SS_FUNCTIONUNSPPORTED = -1014,
    SS_PROCESSFAIL = -1015,        /* a module's processing or setting failed */
    SS_ILLEGALINPUTBUFFER = -1018, /* the source or destination pointer is missing */
    SS_ROTATE0 = -1019,            /* orientation results */
    SS_ROTATE270 = -1020,
    SS_ROTATE180 = -1021,
    SS_ROTATE90 = -1022,
    SS_WARNING = -1024,            /* finished with a warning; the message stays 0 */
    /* -1025 ... -1034: patch-code types; -1024 - k is the sheet "Patch k". */
    SS_JPEGDOMAINCROP = -1035,     /* JPEG crop strip states */
    SS_MORESTRIPS = -1036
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

/* Region argument of BarcodeDetection; Pixel and Line may be -1 (unchecked). */
typedef struct {
    int32_t X;
    int32_t Y;
    int32_t Pixel;
    int32_t Line;
    int32_t Type;            /* only logged */
    int32_t Param;           /* only logged */
} BarcodeRegion;

/* One record of BarcodeDetection's output block, which holds an int32_t
 * count followed by that many records. Text is a FreeMemory block. */
typedef struct {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t type;
    char* text;              /* native pointer: 28 bytes on 64-bit, 24 on 32-bit */
} BarcodeResult;

/* Header of the device-independent bitmap handed to SearchBarcode; the
 * colour table and the rows (bottom-up, each padded to 4 bytes) follow. */
typedef struct {
    uint32_t HeaderSize;     /* 40 */
    int32_t Width;
    int32_t Height;          /* positive: rows stored bottom-up */
    uint16_t Planes;         /* 1 */
    uint16_t BitsPerPixel;   /* 1, 8 or 24 */
    uint32_t Compression;    /* 0 */
    uint32_t ImageSize;      /* row stride x Height */
    int32_t XPixelsPerMetre;
    int32_t YPixelsPerMetre;
    uint32_t ColoursUsed;
    uint32_t ColoursImportant;
} BarcodeBitmapHeader;

#pragma pack(pop)

/* Node of a singly linked list of integer points; the list belongs to its
 * builder. */
typedef struct IntCoupleLink {
    int32_t x;
    int32_t y;
    struct IntCoupleLink* next; /* NULL at the end */
} IntCoupleLink;

/* ---- Start-up, shut-down and debug settings ---------------------------- */

/* Counts the initialisation and sets the debug defaults; always 0. */
LF_API LF_MSG InitializeLib(const char* pText);
/* Counts down (not below 0) and frees the library's process-wide blocks; 0. */
LF_API LF_MSG TerminateLib(void);
/* Level: bits 0-27 the log level, bit 30 the image dumps, bit 31 interface
 * messages. Creates the folder; ERR_ILLEGALDATA when it cannot (also when
 * it exists). An empty folder selects the library's own folder. */
LF_API LF_MSG SetDebugMode(uint32_t ulLevel, const char* pFolder);
/* Resets the product defaults; writes SS_SUCCESS through pStatus (required). */
LF_API LF_MSG IdentifyProductSetting(const char* pID, const char* pDataFile, LF_STATUS* pStatus);

/* ---- Allocator ----------------------------------------------------------
 * Every image block the library hands out comes from AllocateMemory and is
 * released by the caller with FreeMemory. An embedding program may replace
 * the C heap with all four hooks of SetAllocFunctions (a partial set makes
 * every allocation fail). */

#define LF_ALLOC_ZEROFILL 0x40 /* AllocateMemory flag: zero the first size bytes */

typedef void* (*LF_ALLOC_FUNC)(uint32_t ulSize);
typedef void (*LF_FREE_FUNC)(void* pBlock);
typedef void* (*LF_REALLOC_FUNC)(void* pBlock, uint32_t ulSize);
typedef uint32_t (*LF_SIZE_FUNC)(void* pBlock);

/* pBlock: an existing block of this allocator or NULL; a block too small
 * for ulSize grows (possibly moving). Returns the block to use from now on,
 * or NULL on failure, in which case pBlock stays valid and the caller's. */
LF_API void* AllocateMemory(void* pBlock, uint32_t ulSize, uint16_t wFlags);
/* NULL is ignored; always 0. */
LF_API LF_MSG FreeMemory(void* pBlock);
/* 1 when all four are given, else 0; the four are stored either way. */
LF_API int32_t SetAllocFunctions(LF_ALLOC_FUNC pAlloc, LF_FREE_FUNC pFree,
                                 LF_REALLOC_FUNC pRealloc, LF_SIZE_FUNC pGlobalSize);

/* ---- Per-page functions -------------------------------------------------
 * Shape: the source image, a pointer to the output-image pointer, the call
 * record, one call-specific argument and the detail status out. Output
 * blocks the library allocates belong to the caller (FreeMemory). */

typedef LF_MSG (*LF_PAGE_FUNC)(void* pSrc, void** ppDes, NIDATA* pNi, void* pExtra,
                               LF_STATUS* pStatus);

/* Decodes one JFIF stream (whole, in strips of Jpeg.JPEGDecodePosY/Lines,
 * or only its header when ppDes is NULL) and writes the geometry to pNi. */
LF_API LF_MSG JpegDecoder(void* pSrc, void** ppDes, NIDATA* pNi, uint32_t* pulJpegSize,
                          LF_STATUS* pStatus);
/* Binarises a gray or colour page into the caller's 1-bit block *ppDes. */
LF_API LF_MSG lThreshold(void* pSrc, void** ppDes, NIDATA* pNi, void* pExtra, LF_STATUS* pStatus);
/* Turns a gray or colour page into 8-bit gray in the caller's block *ppDes. */
LF_API LF_MSG GrayQuality(void* pSrc, void** ppDes, NIDATA* pNi, void* pExtra, LF_STATUS* pStatus);

LF_API LF_MSG JpegEncoder(void* pSrc, void** ppDes, NIDATA* pNi, uint32_t* pulJFIFSize,
                          LF_STATUS* pStatus);
LF_API LF_MSG JpegCrop(void* pSrc, void** ppDes, NIDATA* pNi, uint32_t* pulDesJFIFSize,
                       LF_STATUS* pStatus, uint32_t ulSrcJFIFSize, int32_t* plDesStripHeight);
LF_API LF_MSG JpegCropCont(void* pSrc, void** ppDes, NIDATA* pNi, uint32_t* pulDesJFIFSize,
                           LF_STATUS* pStatus, uint32_t ulSrcJFIFSize, void* pSrcRequest,
                           uint32_t ulSrcRequestJFIFSize, int32_t lSrcRequestLines,
                           int32_t* plDesStripHeight);

/* Writes the value's two low bytes at pAddress, most significant first
 * (a JFIF header field). */
LF_API void jpgPutWordBuffer(uint32_t ulValue, uint8_t* pAddress);

/* plCreateType: a patch type (-1034 ... -1025) creates a sheet, else reads. */
LF_API LF_MSG PatchCode(void* pSrc, void** ppDes, NIDATA* pNi, int32_t* plCreateType,
                        LF_STATUS* pStatus);
LF_API LF_MSG BarcodeDetection(void* pSrc, void** ppResult, NIDATA* pNi, BarcodeRegion* pRegion,
                               LF_STATUS* pStatus);

LF_API LF_MSG DoFilter(void* pSrc, void** ppDes, NIDATA* pNi, void* pExtra, LF_STATUS* pStatus);
LF_API LF_MSG BackgroundProcess(void* pSrc, void** ppDes, NIDATA* pNi, void* pExtra,
                                LF_STATUS* pStatus);
LF_API LF_MSG FormLinesRemoval(void* pSrc, void** ppDes, NIDATA* pNi, void* pExtra,
                               LF_STATUS* pStatus);
LF_API LF_MSG DoDespeckle(void* pSrc, void** ppDes, NIDATA* pNi, void* pExtra, LF_STATUS* pStatus);
LF_API LF_MSG PunchHoleRemoval(void* pSrc, void** ppDes, NIDATA* pNi, void* pExtra,
                               LF_STATUS* pStatus);

/* AutoResolution writes the chosen dpi through pStatus on success. */
LF_API LF_MSG AutoResolution(void* pSrc, void** ppDes, NIDATA* pNi, void* pExtra,
                             LF_STATUS* pStatus);
LF_API LF_MSG BlankPageDetection(void* pSrc, void** ppDes, NIDATA* pNi, void* pExtra,
                                 LF_STATUS* pStatus);
LF_API LF_MSG AutoColorDetection(void* pSrc, void** ppDes, NIDATA* pNi, void* pExtra,
                                 LF_STATUS* pStatus);
LF_API LF_MSG EdgeCleanup(void* pSrc, void** ppDes, NIDATA* pNi, void* pExtra, LF_STATUS* pStatus);
LF_API LF_MSG AdvColorKeep(void* pSrc, void** ppDes, NIDATA* pNi, void* pExtra,
                           LF_STATUS* pStatus);
LF_API LF_MSG AdvColorDrop(void* pSrc, void** ppDes, NIDATA* pNi, void* pExtra,
                           LF_STATUS* pStatus);
/* pColorList: RGB triples ending with 255, 255, 255. */
LF_API LF_MSG AdvColorDrop2(void* pSrc, void** ppDes, NIDATA* pNi, void* pColorList,
                            LF_STATUS* pStatus);

LF_API LF_MSG AutoOrientation(void* pSrc, void** ppDes, NIDATA* pNi, void* pExtra,
                              LF_STATUS* pStatus);
LF_API LF_MSG Merge2Side(void* pSrc, void** ppDes, NIDATA* pNi, void* pSrc2, LF_STATUS* pStatus);

/* MultiStream writes the number of streams through pStatus on success;
 * GetMultipleImage the number of images still to hand out. */
LF_API LF_MSG MultiStream(void* pSrc, void** ppDes, NIDATA* pNi, void* pExtra, LF_STATUS* pStatus);
LF_API LF_MSG GetMultipleImage(void* pSrc, void** ppDes, NIDATA* pNi, float* pAngle,
                               LF_STATUS* pStatus);

LF_API LF_MSG DeskewCropCont(void* pSrc, void** ppDes, NIDATA* pNi, float* pfSkewedAngle,
                             LF_STATUS* pStatus, int32_t* plSrcRequestLines);
LF_API LF_MSG GetDeskewCropContImage(void* pSrc, void** ppDes, NIDATA* pNi, void* pSrcRequest,
                                     LF_STATUS* pStatus, int32_t lSrcRequestLines);
/* pAngle: a float, the skew in degrees, on the multi-document path. */
LF_API LF_MSG DeskewCrop(void* pSrc, void** ppDes, NIDATA* pNi, void* pAngle, LF_STATUS* pStatus);
LF_API LF_MSG SwitchBackground(void* pSrc, void** ppDes, NIDATA* pNi, void* pExtra,
                               LF_STATUS* pStatus);

/* ---- Hooks ----------------------------------------------------------------
 * Exported, process-wide function pointers, NULL at load. */

/* Orientation of a page in 1/128 degree through pAngle; 0 when found.
 * InitializeLib binds it to the orientation engine. */
typedef int32_t (*LF_DETECT_ANGLE_FUNC)(void* pSrc, int32_t* pAngle, int32_t lBitsPerPixel,
                                        int32_t lWidth, int32_t lHeight, int32_t lBytesPerLine,
                                        int32_t lXRes, int32_t* pResultWidth,
                                        int32_t* pResultHeight, int32_t lAOAngleType,
                                        uint32_t ulAOMode, int32_t lAreaLeft, int32_t lAreaTop,
                                        int32_t lAreaRight, int32_t lAreaBottom);
/* Never called through; automatic orientation only requires it set. */
typedef int32_t (*LF_ROTATE_ANGLE_FUNC)(void);
/* An outside barcode engine: takes a device-independent bitmap and returns
 * an AllocateMemory block (int32_t count, then the results back to back:
 * int32_t type, int32_t text length n, n text bytes, int32_t point count m,
 * m pairs of float x, y). Nothing in the library sets it. */
typedef void* (*LF_SEARCH_BARCODE_FUNC)(void* pBitmap, int32_t lBitmapSize, int32_t lReserved1,
                                        int32_t lLeft, int32_t lTop, int32_t lRight,
                                        int32_t lBottom, int32_t lReserved2, int32_t* plSize,
                                        int32_t lParam240, const char* pText1,
                                        const char* pText2, int32_t lParam100);

LF_API extern LF_DETECT_ANGLE_FUNC DetectAngle;
LF_API extern LF_ROTATE_ANGLE_FUNC RotateAngle;
LF_API extern LF_SEARCH_BARCODE_FUNC SearchBarcode;

/* ---- Common pixel converters -------------------------------------------
 * One-bit rows: most significant bit first, 1 for white (at or above the
 * threshold). Colour pixels are 3 bytes, read as R, G, B. The converters
 * trust their arguments: the destination must hold the rows they write. */

/* Packs lInBytes gray pixels a row into ulOutBytes bytes a row; bit slots
 * past the row's pixels follow bBackground, further bytes are bBackground
 * itself. Always 0. */
LF_API int32_t Gray2BW(void* pDst, const void* pSrc, uint32_t ulLines, int32_t lInBytes,
                       uint32_t ulOutBytes, uint8_t bThreshold, uint8_t bBackground);
/* Gray2BW on one byte of each RGB pixel: G for bFilter 2, B for 3, else R.
 * lInBytes counts bytes (3 a pixel). Always 0. */
LF_API int32_t Color2BW(void* pDst, const void* pSrc, uint32_t ulLines, int32_t lInBytes,
                        uint32_t ulOutBytes, uint8_t bThreshold, uint8_t bBackground,
                        uint8_t bFilter);
/* 24-bit InImage page to 8-bit gray by OutImage.Gray.ColorFilter (0 weighted,
 * 2 G, 3 B, else R); an 8-bit page is left alone. Always 0. */
LF_API int32_t Color2Gray(void* pDst, const void* pSrc, NIDATA* pNi);
/* Tone table from brightness and contrast (percent, 100 neutral), the
 * shadow..highlight range and gamma (percent); pInvert given inverts. */
LF_API void BuildGammaTable(uint8_t abTable[256], int32_t lBrightness, int32_t lContrast,
                            uint8_t bHighlight, uint8_t bShadow, uint16_t wGamma,
                            const void* pInvert);
/* Quarter turns counter-clockwise, lAngle in 1/128 degree (11520, 23040,
 * 34560; 0 copies). Source rows lie lBytesPerLine apart; 8- and 24-bit
 * output rows are packed. *ppDes == pSrc turns in place, else *ppDes is
 * grown with AllocateMemory. 0, or SS_LOWMEMORY with *ppDes unchanged. */
LF_API int32_t RotateImage(void* pSrc, void** ppDes, int32_t lBits, int32_t lWidth,
                           int32_t lHeight, int32_t lBytesPerLine, int32_t* plOutBytesPerLine,
                           int32_t* plOutWidth, int32_t* plOutHeight, int32_t lAngle);
/* Content region of a page on a light (InImage.BackgroundColor bit 7) or
 * dark background, sampled every 2 * lHalfStep pixels inside lBorder;
 * pWork holds one byte a sample. alResults: eight (x, y) points in pixels
 * from the sampled area's corner: the ends of the content along its top,
 * bottom, left and right edge; all 0 when nothing stands out. */
LF_API void DetectInfoRegion(const void* pSrc, uint8_t* pWork, const NIDATA* pNi,
                             int32_t lHalfStep, int32_t lBorder, int32_t alResults[8][2]);

/* ---- Photo grey ------------------------------------------------------------ */

/* Row-pointer image: Data2 is a MUCCreate2DimensionBuffer block (row
 * pointers, then the rows), released with one FreeMemory. Native 64-bit
 * layout: it holds a pointer and never crosses a file or a wire. */
typedef struct {
    int32_t Reserved;  /* neither read nor written */
    uint8_t** Data2;   /* one pointer a row */
    uint16_t bits;     /* 8 or 24 */
    uint32_t width;    /* pixels */
    uint32_t height;   /* rows */
} PGImageData;

/* 0 at load; only SetCrop writes it. 1 keeps the photo grey measurement
 * from whitening border bands (for pictures already cropped). */
LF_API extern int32_t IsCrop;
/* Sets IsCrop; always 0. */
LF_API int32_t SetCrop(int32_t lValue);
/* Reduction into new rows: every lX-th row and lY-th column, interior
 * points the mean of their 3 x 3 neighbourhood; the output is
 * ceil(height / lX) x ceil(width / lY). Zooming repeats each pixel lY times
 * and each row lX times. Both set pOut's Data2 (the caller's, FreeMemory),
 * bits, width and height; out of memory: Data2 NULL, width and height 0.
 * Bits other than 8 and 24, a missing record or rows, or a step below 1
 * leave pOut untouched. lReserve is only logged. */
LF_API void Shrinking(const PGImageData* pIn, PGImageData* pOut, int32_t lX, int32_t lY,
                      int32_t lReserve);
LF_API void Zooming(const PGImageData* pIn, PGImageData* pOut, int32_t lX, int32_t lY,
                    int32_t lReserve);

/* ---- Resolution-reduction tables ----------------------------------------
 * A change of resolution by a small rational ratio. Tables are
 * AllocateMemory blocks the caller releases with FreeMemory. */

/* Source positions for every destination pixel of a q x q pattern, with
 * c = lSrcRes / lDesRes source pixels a destination pixel: entry i * q + j
 * holds column j's whole pixel (*ppXInteger) and fraction in sixtieths
 * (*ppXFraction), and row i's (*ppYInteger, *ppYFraction). *plP and *plQ
 * get the reduced ratio p / q of c (5/6, 4/5, 3/4, 2/3, 3/5, 1/2, 2/5,
 * 1/3, 1/4, 1/5, 1/6 or 1); any other ratio gives *plQ 0, leaves *plP and
 * the tables alone. An empty table pointer gets a zero-filled block of
 * q x q entries; a table already given must hold as many. 0,
 * ERR_NOTSUPPORT when a resolution is not a multiple of 100, or
 * ERR_LOWMEMORY (the tables this call allocated released, *plP and *plQ
 * unwritten). */
LF_API int32_t ARNarrowMask(int32_t lSrcRes, int32_t lDesRes, int32_t** ppXFraction,
                            int32_t** ppYFraction, int32_t** ppXInteger, int32_t** ppYInteger,
                            int32_t* plP, int32_t* plQ);
/* For the lN x lN entries of an ARNarrowMask pattern, three new tables of
 * 256 values an entry: (*ppXTable)[i][v] = x fraction x v x 60,
 * (*ppYTable)[i][v] = y fraction x 60 x v, (*ppXYTable)[i][v] = x fraction
 * x y fraction x v. 0, or ERR_LOWMEMORY with nothing allocated and the
 * pointers unwritten. */
LF_API int32_t ARBilinearTable(const int32_t* pXFractions, const int32_t* pYFractions, int32_t lN,
                               int32_t (**ppXTable)[256], int32_t (**ppYTable)[256],
                               int32_t (**ppXYTable)[256]);
/* An 8-bit image of lSrcWidth x lSrcHeight packed bytes into the caller's
 * block *ppDes. At equal size lMode 1 copies it and any other mode packs it
 * with Gray2BW (threshold 128, background 255, (lSrcWidth + 7) / 8 bytes a
 * row). At another size lMode 1 resamples it bilinearly to lDesWidth x
 * lDesHeight packed bytes; the last two destination rows and columns show
 * the last source row and column, so the bottom-right 2 x 2 pixels are the
 * last source pixel. Other modes write nothing. 0, ERR_LOWMEMORY when the
 * position tables cannot be allocated, ERR_ILLEGALINPUTBUFFER when pSrc,
 * ppDes or *ppDes is missing, ERR_BADVALUE for a size of 0 or below. */
LF_API int32_t ARGrayScalingToBW(const void* pSrc, int32_t lSrcWidth, int32_t lSrcHeight,
                                 void** ppDes, int32_t lDesWidth, int32_t lDesHeight,
                                 int32_t lMode);

/* ---- Binarisation building blocks ---------------------------------------
 * The dynamic threshold behind lThreshold, exported piece by piece. Planes
 * are row-major byte arrays addressed without clipping: a column left of 0
 * is the end of the row above. Cliff marks: 0 none, a bit of 0x44 strong,
 * anything else weak. Level cells: left, right, up, down, centre. */

/* Noise mode (1, 30 or 40) of a cliff-mark map of lWidth x lHeight. */
LF_API void CalcNoiseNumber(const uint8_t* pMarks, int32_t* plNoise, int32_t lWidth,
                            int32_t lHeight);
/* Level above the darkest hundredth of an 8-bit image; its low byte also
 * through pbLevel. */
LF_API int32_t GetLevelShadow(const uint8_t* pImage, int32_t lWidth, int32_t lHeight,
                              uint8_t* pbLevel);
/* Next peak and the valley after it in a histogram of 258 counts (the last
 * two 0), from lStart upwards; *pbMinLevel is read and updated. */
LF_API void GetPeakValley(const uint32_t* pHist, int32_t* plPeak, int32_t* plValley,
                          uint8_t* pbMinLevel, int32_t lStart, uint32_t ulPeakFloor,
                          uint32_t ulMargin);

/* Block fills: every pixel of the region whose gray value is at or below
 * its part's level turns 0 in the result image. */
typedef void LF_FILL_FUNC(const uint8_t* pGray, uint8_t* pResult, int32_t lStride,
                          const uint8_t* pLeft, const uint8_t* pRight, const uint8_t* pUp,
                          const uint8_t* pDown, const uint8_t* pCentre);
typedef void LF_FILL_NXN_FUNC(const uint8_t* pGray, uint8_t* pResult, int32_t lStride,
                              const uint8_t* pLeft, const uint8_t* pRight, const uint8_t* pUp,
                              const uint8_t* pDown, const uint8_t* pCentre, int32_t lBlock);
LF_API LF_FILL_FUNC FillProcess, FillProcess2x2, FillProcess3x3, FillProcess4x4;
LF_API LF_FILL_FUNC MoreFillProcess, MoreFillProcess2x2, MoreFillProcess3x3;
LF_API LF_FILL_NXN_FUNC FillProcessNxN, MoreFillProcessNxN;

/* Cliff kernels (1 with a local threshold in all five cells, else 0) and
 * members (1 handled, 0 too few marks around; QualityCalcCliff2x2 returns
 * the threshold it applied). lUnused is handed on and never read; lEdge 0
 * leaves out the top-left scan cells, 1 the bottom-right ones. */
#define LF_CLIFF_ARGS                                                                 \
    const uint8_t *pGray, uint8_t *pResult, const uint8_t *pReduced,                  \
        const uint8_t *pMarks, int32_t lReducedStride, int32_t lStride, int32_t lUnused, \
        uint8_t *pLeft, uint8_t *pRight, uint8_t *pUp, uint8_t *pDown, uint8_t *pCentre
typedef int32_t LF_CLIFF_FUNC(LF_CLIFF_ARGS);
typedef int32_t LF_CLIFF_EDGE_FUNC(LF_CLIFF_ARGS, int32_t lEdge);
typedef int32_t LF_CLIFF_NXN_FUNC(LF_CLIFF_ARGS, int32_t lBlock);
typedef int32_t LF_CLIFF_NXN_EDGE_FUNC(LF_CLIFF_ARGS, int32_t lBlock, int32_t lEdge);
#undef LF_CLIFF_ARGS
LF_API LF_CLIFF_FUNC CalcCliff, CalcCliff2x2;
LF_API LF_CLIFF_FUNC NormalCalcCliff, Noise12CalcCliff, Noise16CalcCliff;
LF_API LF_CLIFF_EDGE_FUNC NormalCalcCliffSpecial;
LF_API LF_CLIFF_FUNC NormalCalcCliff2x2, Noise12CalcCliff2x2, Noise16CalcCliff2x2;
LF_API LF_CLIFF_EDGE_FUNC NormalCalcCliff2x2Special, Noise12CalcCliff2x2Special,
    Noise16CalcCliff2x2Special;
LF_API LF_CLIFF_FUNC FastCalcCliff2x2, QualityCalcCliff2x2;
LF_API LF_CLIFF_FUNC NormalCalcCliff3x3, Noise12CalcCliff3x3, Noise16CalcCliff3x3;
LF_API LF_CLIFF_EDGE_FUNC NormalCalcCliff3x3Special, Noise12CalcCliff3x3Special,
    Noise16CalcCliff3x3Special;
LF_API LF_CLIFF_FUNC NormalCalcCliff4x4, Noise12CalcCliff4x4, Noise16CalcCliff4x4;
LF_API LF_CLIFF_EDGE_FUNC NormalCalcCliff4x4Special, Noise12CalcCliff4x4Special,
    Noise16CalcCliff4x4Special;
LF_API LF_CLIFF_NXN_FUNC NormalCalcCliffNxN, Noise12CalcCliffNxN, Noise16CalcCliffNxN;
LF_API LF_CLIFF_NXN_EDGE_FUNC NormalCalcCliffNxNSpecial, Noise12CalcCliffNxNSpecial,
    Noise16CalcCliffNxNSpecial;

/* Block reduction by resolution band: fills the full-resolution gray image
 * and the reduced image (one block average a sample) from an 8-bit or
 * 24-bit InImage page; *pbLevel holds the page mean on entry and the new
 * level on return (also returned, before it is cut to a byte). */
typedef int32_t LF_REDUCE_FUNC(uint8_t* pGray, const void* pSrc, uint8_t* pReduced,
                               const NIDATA* pNi, uint8_t* pbLevel, int32_t lPercent,
                               uint8_t bLightPage);
LF_API LF_REDUCE_FUNC Convert100dpiGamma, Convert200dpiGamma, Convert300dpiGamma,
    Convert600dpiGamma;
LF_API int32_t ConvertNdpiGamma(uint8_t* pGray, const void* pSrc, uint8_t* pReduced,
                                const NIDATA* pNi, uint8_t* pbLevel, int32_t lPercent,
                                int32_t lBlock, uint8_t bLightPage);

/* Result stage by resolution band: writes 0 into the result image (preset
 * to 255) for every pixel it finds black. The reduced image and the marks
 * are lWidth x (lHeight + 1), the last row 0. */
typedef void LF_RESULT_FUNC(const uint8_t* pReduced, const uint8_t* pMarks, uint8_t* pResult,
                            const uint8_t* pGray, int32_t lWidth, int32_t lHeight,
                            const NIDATA* pNi, int32_t lPageLevel, int32_t lNoise,
                            int32_t lCliffThreshold);
LF_API LF_RESULT_FUNC Process100dpiResult, Process200dpiResult, Process300dpiResult,
    Process600dpiResult;
LF_API void ProcessNdpiResult(const uint8_t* pReduced, const uint8_t* pMarks, uint8_t* pResult,
                              const uint8_t* pGray, int32_t lWidth, int32_t lHeight,
                              const NIDATA* pNi, int32_t lPageLevel, int32_t lNoise,
                              int32_t lCliffThreshold, int32_t lBlock);

/* ---- Maths helpers --------------------------------------------------------
 * Comparators in the shape qsort expects. The integer ones answer the
 * difference (clamped to int where it would overflow); the double ones
 * never answer equality: -1 when the first goes before, else 1, and -1 for
 * an unordered (NaN) pair. */
LF_API int ByteAscend(const void* pA, const void* pB);  /* unsigned bytes */
LF_API int ByteDescend(const void* pA, const void* pB);
LF_API int IntAscend(const void* pA, const void* pB);
LF_API int IntDescend(const void* pA, const void* pB);
LF_API int DoubleAscend(const void* pA, const void* pB);
LF_API int DoubleDescend(const void* pA, const void* pB);

LF_API int32_t LFMax3(int32_t a, int32_t b, int32_t c);
LF_API int32_t LFMin3(int32_t a, int32_t b, int32_t c);

/* alCenter = (sum x / n, sum y / n), truncated towards zero; returns n, or
 * SS_BADNIDATA when the list or alCenter is NULL. */
LF_API int32_t LFGravityCenterInt(const IntCoupleLink* pList, int32_t alCenter[2]);

/* Fits A x + B y + C = 0 through the list: type 1 x on y, 2 y on x, 3 the
 * better of the two (a vertical or horizontal point set takes its own
 * line). The coefficients are scaled by a power of two that brings the
 * largest magnitude into (32768, 65536]; the score is 100 for a perfect
 * fit, falling by 5 a unit of mean squared error to 0. Each output is
 * written only when given. 0, or -1 for another type, a NULL list, a
 * single point, or type 3 on points all equal. */
LF_API int32_t LeastSquare(const IntCoupleLink* pList, int32_t* plA, int32_t* plB, int32_t* plC,
                           uint32_t ulType, int32_t* plScore);

/* ---- Contour store, tracer and nesting ----------------------------------
 * Native 64-bit records: they hold pointers and never cross a file or a
 * wire. A store (CONTOURGROUP) is the caller's; the arrays it points to
 * are the store's, on the library's allocator. Coordinates: x the column,
 * y the row, 0 at the top left; boxes are inclusive. */

typedef struct {
    int32_t X;
    int32_t Y;
} CONTOURPOINT;

#define SC_KIND_OUTER 1 /* CONTOURINFO.Kind of an object's outline */
#define SC_KIND_INNER 5 /* CONTOURINFO.Kind of a hole's edge */

typedef struct CONTOURINFO {
    uint8_t Kind;                     /* SC_KIND_OUTER or SC_KIND_INNER */
    CONTOURPOINT* Points;             /* first point, inside the store's point array */
    int32_t PointCount;
    int32_t MinX, MaxX, MinY, MaxY;
    int32_t CenterX, CenterY;         /* (min + max) >> 1 */
    int32_t Width, Height;            /* max - min + 1 */
    struct CONTOURINFO** NestedOuter; /* outer contours inside this one */
    int32_t NestedOuterCount;
    struct CONTOURINFO** NestedInner; /* inner contours inside this one */
    int32_t NestedInnerCount;
} CONTOURINFO;

typedef struct {
    CONTOURPOINT* Points; /* shared by all contours, each one's points consecutive */
    int32_t PointCount;   /* points claimed by the stored contours */
    int32_t PointCapacity;
    CONTOURINFO* Outer;
    int32_t OuterCount;
    int32_t OuterCapacity;
    CONTOURINFO* Inner;
    int32_t InnerCount;
    int32_t InnerCapacity;
    CONTOURINFO** Nesting; /* every nesting list, back to back */
    int32_t NestingCount;
    int32_t NestingCapacity;
} CONTOURGROUP;

/* Store. Init zeroes the group and allocates the arrays whose capacity is
 * above 0; 0 or ERR_LOWMEMORY (nothing left allocated, the group zeroed).
 * Reset empties the lists and keeps the arrays; Release frees the arrays
 * and leaves the fields as they are. All three return 0. */
LF_API int SCInitContourGroup(CONTOURGROUP* pGroup, int32_t lPointCapacity,
                              int32_t lOuterCapacity, int32_t lInnerCapacity);
LF_API int SCResetContourGroup(CONTOURGROUP* pGroup);
LF_API int SCReleaseContourGroup(CONTOURGROUP* pGroup);
/* Appends a record (kind 1 outer, anything else inner, stored as 5) and
 * claims lPointCount points. A full list grows by 1024 records when bGrow
 * is not 0. 0, -1 (full, no growth, store unchanged) or ERR_LOWMEMORY. */
LF_API int SCInsertContour(CONTOURPOINT* pPoints, int32_t lPointCount, int32_t lMinX,
                           int32_t lMaxX, int32_t lMinY, int32_t lMaxY, uint8_t bKind,
                           uint8_t bGrow, CONTOURGROUP* pGroup);
/* Removes pRecord, or the record at lIndex when pRecord is NULL (the last
 * one when lIndex is past it), by moving the last record into its place;
 * an empty list is left alone. Always 0. */
LF_API int SCDeleteContour(uint8_t bKind, int32_t lIndex, CONTOURINFO* pRecord,
                           CONTOURGROUP* pGroup);
/* Occupancy report, cut to lLength bytes including the zero (nothing
 * written when lLength < 1); returns lLength. */
LF_API int SCContourStorageInfo(const CONTOURGROUP* pGroup, char* pText, int32_t lLength);
/* Paints every stored point into a 24-bit image lWidth pixels a row,
 * unclipped; each contour's first point carries its nesting counts. */
LF_API void SCPlotContour(uint8_t* pImage, int32_t lWidth, int32_t lHeight,
                          const CONTOURGROUP* pGroup, uint8_t bOuterRed, uint8_t bOuterGreen,
                          uint8_t bOuterBlue, uint8_t bInnerRed, uint8_t bInnerGreen,
                          uint8_t bInnerBlue);

/* Tracers: follow the 8-connected outline of the object (non-zero bytes)
 * through (x, y), searching clockwise from lStartDirection (0 up-left, 1 up,
 * ... 7 left). A contour of N points is followed by a copy of its start
 * point, except a lone pixel (N = 1). They return N.
 * _Internal: no bounds test (the image's outer rows and columns must be 0,
 * pPoints must have room); every pixel stepped on is set to 1 in pVisited,
 * which shares the image's stride. alOffsets: the eight byte offsets. */
LF_API int SCGetContour_Internal(int32_t x, int32_t y, const uint8_t* pImage, int32_t lStride,
                                 uint8_t* pVisited, const int32_t* alOffsets,
                                 int32_t lStartDirection, CONTOURPOINT* pPoints);
/* _Safe: as _Internal, written behind the group's claimed points; a full
 * array grows by 65,536 points when bGrow is not 0. N, -1 (full, no
 * growth) or ERR_LOWMEMORY. The points are claimed by SCInsertContour. */
LF_API int SCGetContour_Safe(int32_t x, int32_t y, const uint8_t* pImage, int32_t lStride,
                             uint8_t* pVisited, const int32_t* alOffsets, int32_t lStartDirection,
                             uint8_t bGrow, CONTOURGROUP* pGroup);
/* Any image: outside pixels are background; writes at most lMaxPoints
 * points and returns lMaxPoints when it stops there; 0 for no room. */
LF_API int SCGetContour(int32_t x, int32_t y, const uint8_t* pImage, int32_t lWidth,
                        int32_t lHeight, int32_t lStartDirection, CONTOURPOINT* pPoints,
                        int32_t lMaxPoints);
/* Inclusive box of lCount >= 1 points. */
LF_API void SCCalculateBoundingBox(const CONTOURPOINT* pPoints, int32_t lCount, int32_t* plMinX,
                                   int32_t* plMaxX, int32_t* plMinY, int32_t* plMaxY);

/* Sketchers: every contour of a byte image of lWidth x lHeight into the
 * store. The image's border pixels are ignored; the image is changed during
 * the call and restored before it returns. 0, -1 or ERR_LOWMEMORY. The
 * filtered form takes (minimum, maximum) pairs: point count, outer width,
 * outer height, inner width, inner height, rows, columns, excluded rows,
 * excluded columns; it ignores insertion failures. */
LF_API int SCSketchContour(uint8_t* pImage, int32_t lWidth, int32_t lHeight, uint8_t bGrow,
                           CONTOURGROUP* pGroup);
LF_API int SCSketchContourWithFilter(uint8_t* pImage, int32_t lWidth, int32_t lHeight,
                                     uint8_t bGrow, CONTOURGROUP* pGroup, int32_t lCountMin,
                                     int32_t lCountMax, int32_t lOuterWidthMin,
                                     int32_t lOuterWidthMax, int32_t lOuterHeightMin,
                                     int32_t lOuterHeightMax, int32_t lInnerWidthMin,
                                     int32_t lInnerWidthMax, int32_t lInnerHeightMin,
                                     int32_t lInnerHeightMax, int32_t lRowMin, int32_t lRowMax,
                                     int32_t lColumnMin, int32_t lColumnMax,
                                     int32_t lExcludedRowMin, int32_t lExcludedRowMax,
                                     int32_t lExcludedColumnMin, int32_t lExcludedColumnMax);

/* Nesting: 0 when (x, y) is a point of the chain, -1 inside, 1 outside. */
LF_API int SCIsInContour(int32_t x, int32_t y, const CONTOURPOINT* pPoints, int32_t lCount);
/* Gives every record the lists of the outer and inner contours inside it
 * (any depth), held in the store's nesting array. 0 or ERR_LOWMEMORY. */
LF_API int SCClassifySubContour(CONTOURGROUP* pGroup);

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(IntCoupleLink) == 8 + sizeof(void*), "IntCoupleLink layout");
static_assert(sizeof(CONTOURPOINT) == 8, "CONTOURPOINT layout");

static_assert(sizeof(BarcodeRegion) == 24, "BarcodeRegion layout");
static_assert(sizeof(BarcodeResult) == 20 + sizeof(char*), "BarcodeResult layout");
static_assert(sizeof(BarcodeBitmapHeader) == 40, "BarcodeBitmapHeader layout");

static_assert(sizeof(PGImageData) == 32, "PGImageData layout");
static_assert(offsetof(PGImageData, Data2) == 8, "");
static_assert(offsetof(PGImageData, bits) == 16, "");
static_assert(offsetof(PGImageData, width) == 20, "");
static_assert(offsetof(PGImageData, height) == 24, "");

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
