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
 * a pointer to the 32-bit device handle (1 to 127) second. Records that
 * cross the interface are packed and little-endian, lead with a 16-bit
 * Version (200) and a 16-bit Size, and keep fixed offsets.
 *
 * 64-bit builds: every "long" of the interface is int32_t (KWLONG). Records
 * without pointers keep their historic size and offsets exactly. Records
 * that hold pointers (DEVICEABILITY_VER200, DEVLIST and its store header,
 * the KWSCSICommand block) carry native pointers in a packed layout; their
 * sizes and offsets are pinned below, and their Size field is sizeof of the
 * type, never the 32-bit figure. Copy them with sizeof, and never take the
 * address of a misaligned member as a typed pointer: copy it to a local.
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

/* Version that every record of this interface carries. */
#define KW_RECORD_VERSION 200

/* ------------------------------------------------------------------------
 * Status codes. The exports return the negated values.
 * ---------------------------------------------------------------------- */
typedef enum {
    QUIB_SUCCESS = 0,
    QUIB_DRIVER_BUSY = 2000,
    QUIB_SCANNER_BUSY = 2001,
    QUIB_PORT_BUSY = 2002,
    QUIB_HANDSHAKE_TIMEOUT = 2003,
    QUIB_SCANNER_CONNECT_FAILED = 2004,
    QUIB_PARAMETER_CHECK_ERROR = 2005,
    QUIB_ALLOCATE_MEMORY_FAILED = 2006,
    QUIB_LAMP_ERROR = 2007,
    QUIB_LOCK_ERROR = 2008,
    QUIB_SCANNER_WARM_UP = 2009,
    QUIB_READ_ABORT = 2010,
    QUIB_REGISTER_RW_FAILED = 2011,
    QUIB_MEMORY_RW_FAILED = 2012,
    QUIB_PAPER_JAM = 2013,
    QUIB_ADF_COVER_OPEN = 2014,
    QUIB_NO_PAPER_IN_ADF = 2015,
    QUIB_NOT_FOUND_XPA_KIT = 2016,
    QUIB_XPA_KIT_POWER_OFF = 2017,
    QUIB_NOT_FOUNT_WINASPI = 2018,
    QUIB_NOT_FOUND_SCANNER = 2019,
    QUIB_CALIBRATION_ERROR = 2020,
    QUIB_HOME_SENSOR_ERROR = 2021,
    QUIB_END_OF_PAGE = 2022,
    QUIB_SYSTEM_ERROR = 2023,
    QUIB_WRITE_NVM_ERROR = 2024,
    QUIB_PAPER_IN_MULTI_TRAY = 2025,
    QUIB_FRONT_DOOR_OPEN = 2026,
    QUIB_END_OF_PAGE_MULTI_FEED = 2027,
    QUIB_ENDORSER_ADF_COVER_OPEN = 2028,
    QUIB_ENDORSER_PAPER_JAM = 2029,
    QUIB_ADF_SLIDER_OPEN = 2030,
    QUIB_NEED_PREPARE_DATA = 2031,
    QUIB_WAIT_MEDIA = 2032,
    QUIB_SKEW_ERROR = 2033,
    QUIB_FUNCTION_SENSOR_ERROR = 2034,
    QUIB_LOGICAL_UNIT_ERROR = 2035,
    QUIB_ULTRASONIC_ERROR = 2036,
    QUIB_AFE_RW_TEST_ERROR = 2037,
    QUIB_UNKNOW_ERROR = 2999,
    QUIB_FB_HOME_SENSOR_ERR = 3001,
    QUIB_ADF_HOME_SENSOR_ERR = 3002,
    QUIB_FB_DRAM_ERR = 3003,
    QUIB_ADF_DRAM_ERR = 3004,
    QUIB_FB_LAMP_ERR = 3005,
    QUIB_ADF_LAMP_ERR = 3006,
    QUIB_FB_COVER_OPEN = 3007,
    QUIB_ACCESSARIES_UNPLUGGED = 3008,
    QUIB_PREFEEDING = 3009,
    QUIB_ADF_REAR_LAMP_ERR = 3010,
    QUIB_NEED_CALIBRATION = 3011,
    QUIB_SCANNER_BUSY_CURRENT_TASK = 3012,
    QUIB_MULTI_FEED = 3101,
    QUIB_MANUAL_CALIBRATION_FAIL = 3201,
    QUIB_MANUAL_CALIBRATION_FAIL_LEAD_EDGE_FAIL = 3202,
    QUIB_MANUAL_CALIBRATION_FAIL_SIDE_EDGE_FAIL = 3203,
    QUIB_MANUAL_CALIBRATION_FAIL_SHADING_TARGET_FAIL = 3204,
    QUIB_PAPER_JAM2 = 3205,
    QUIB_PAPER_JAM3 = 3206,
    QUIB_PAPER_JAM4 = 3207,
    QUIB_PICK_UP_ROLLER_ERROR = 3208,
    QUIB_ENDORSER_MODULE_ERR = 3209,
    QUIB_ENDORSER_HEAD_ERR = 3210,
    QUIB_ADF_NEXT_PAGE_MISS_FEED = 3211,
    QUIB_ADF_NEXT_PAGE_GAP_ERR = 3212,
    QUIB_CUSTOM_PAPER_JAM_MIN = 3301,
    QUIB_CUSTOM_PAPER_JAM_MAX = 3399,
    QUIB_CARD_LENGTH_EXCEED = 3400,
    QUIB_IP_FORMAT_INCORRECT = 3500,
    QUIB_IP_GETWAY_INVALID = 3501,
    QUIB_IP_MASK_INVALID = 3502,
    QUIB_IP_INVALID = 3503,
    QUIB_IP_DISCONTINUEOUS = 3504,
    QUIB_INTERNAL_SOP = 64001,          /* internal to the driver only */
    QUIB_INTERNAL_MULTI_EOPSOP = 64002, /* internal to the driver only */
    QUIB_INTERNAL_MULTI_EOP = 64003,    /* internal to the driver only */
    QUIB_INFO_WARM_UP = -2000,
    QUIB_INFO_NEED_PREPARE_DATA = -2001,
    QUIB_BUSY_CALIBRATION = -2002
} QUIB_STATUS;

/* Results outside the enumeration, returned as they stand (already negative). */
enum {
    KW_STATUS_END_OF_FILE = -2038,      /* the feeder ran empty */
    KW_STATUS_BLANK_PAGE = -2039,
    KW_STATUS_SENSE_8023 = -2040,       /* the scanner's sense code 0x8023 */
    KW_STATUS_LAMP_OFF = -2041,         /* lamp found off (being switched on); retry later */
    KW_STATUS_SINGLE_CODE_MIN = -59999, /* codes from here up stand for one event */
    KW_STATUS_EOP_MULTI_FEED = -60000,  /* end of page together with a multifeed */
    KW_STATUS_EOP_BLANK_PAGE = -60001   /* end of page of a blank page */
};

/* ------------------------------------------------------------------------
 * Records. All packed, little-endian.
 * ---------------------------------------------------------------------- */
#pragma pack(push, 1)

/* Scan request handed to KWSetParameter (116 bytes). */
typedef struct {
    WORD Version;             /* 200 */
    WORD Size;                /* 116 */
    WORD BaseRes;             /* unit of Left, Top, Width, Length (dots per inch) */
    WORD Reserved;
    DWORD Left;
    DWORD Top;
    DWORD Width;
    DWORD Length;
    WORD XRes;
    WORD YRes;
    DWORD PixelNum;
    DWORD LineNum;
    DWORD BytesPerLine;
    DWORD ScanMode;           /* mode family in the high byte, image kind in the low bits */
    WORD ScanMethod;          /* paper source and sides */
    WORD Compression;         /* 0x84 = JPEG */
    BYTE BitsPerPixel;
    BYTE SpeedMode;
    int8_t Contrast;
    int8_t Brightness;
    BYTE DitherIndex;
    BYTE Highlight;
    BYTE Shadow;
    BYTE ColorFilter;
    BYTE Invert;
    WORD CtrlMode;            /* bit 0 page mode; bit 2 without bit 0 continuous scan */
    BYTE CacheMode;
    DWORD CacheSize;
    DWORD JobPages;
    DWORD DetectFeedLength;
    BYTE byBackgroundLines;
    BYTE Threshold;
    WORD TuneScanLengthBottom;
    WORD TuneScanLengthTop;
    WORD TuneScanLengthLeft;
    WORD TuneScanLengthRight;
    BYTE Reserved1[14];
    DWORD ExtParam0;          /* bits 4-5 multifeed, bits 6-8 skew: message or end of job */
    DWORD ExtParam1;
    DWORD ExtParam2;
    DWORD ExtParam3;
    DWORD ExtParam4;
} SCANPARAMETER_VER200;

/* Hardware image-process request handed to KWSetHWProcess (132 bytes).
 * The crop margins hold sign-magnitude values in their low byte. */
typedef struct {
    WORD Version;             /* 200 */
    WORD Size;
    BYTE AutoColor;
    BYTE BlurLevel;
    BYTE SharpenLevel;
    BYTE RemoveBG;
    BYTE BlankDetect;
    BYTE Hori_MagSwitch;
    BYTE Ver_MagSwitch;
    BYTE WatermarkSwitch;
    BYTE ImageMode;
    BYTE AutoOrientation;
    BYTE CropDeskew;
    WORD CropDeskewMarginBottom;
    WORD CropDeskewMarginRight;
    WORD CropDeskewMarginTop;
    WORD CropDeskewMarginLeft;
    BYTE Rotate;
    DWORD ImageWidthResize;
    DWORD ImageHeightResize;
    BYTE CropBgPaddingR;
    BYTE CropBgPaddingG;
    BYTE CropBgPaddingB;
    BYTE Reserved[97];        /* carried unchanged */
} HWIMAGEPROCPARAMETER_UNION;

/* Abilities of an opened device, owned by the driver (KWGetDeviceAbility).
 * 222 bytes with 32-bit pointers; here Size = sizeof (242 on x86_64). */
typedef struct {
    WORD Version;             /* 200 */
    WORD Size;                /* sizeof(DEVICEABILITY_VER200) */
    char *pVendorName;
    char *pModelName;
    char *pFWVersion;
    char *pPortType;
    char *pPortAddress;
    WORD BaseRes;             /* unit of the sizes below */
    DWORD FlatbedMaxWidth;
    DWORD FlatbedMaxLength;
    DWORD ADFMaxWidth;
    DWORD ADFMaxLength;
    DWORD XPAMaxWidth;
    DWORD XPAMaxLength;
    WORD FlatbedMinWidth;
    WORD FlatbedMinLength;
    WORD ADFMinWidth;
    WORD ADFMinLength;
    WORD XPAMinWidth;
    WORD XPAMinLength;
    WORD Reserved;
    BYTE LongPageLengthIndex;
    BYTE Reserved3[3];
    DWORD ImageType;          /* mask of supported image types */
    DWORD DeviceType;
    DWORD ScanMethod;         /* mask of scan methods */
    WORD OpticalRes;
    WORD ADFMotorRes;
    WORD FlatbedMotorRes;
    BYTE ResolutionIndex;
    BYTE HalftoneNum;         /* at most 8 */
    BYTE HalftoneIndex[8];
    BYTE ErrorDiffusionNum;   /* at most 8 */
    BYTE DiffusionIndex[8];
    BYTE LineartPixelBound;
    BYTE GrayPixelBound;
    BYTE ColorPixelBound;
    BYTE HalftonePixelBound;
    BYTE DiffusionPixelBound;
    BYTE Gray4bitsPixelBound;
    BYTE ButtonFunctionNumber;
    BYTE Reserved2[3];
    BYTE YCbCrCapability;
    WORD MinimumRes;
    BYTE FrontADFBackground_R;
    BYTE FrontADFBackground_G;
    BYTE FrontADFBackground_B;
    BYTE RearADFBackground_R;
    BYTE RearADFBackground_G;
    BYTE RearADFBackground_B;
    BYTE FlatbedBackground_R;
    BYTE FlatbedBackground_G;
    BYTE FlatbedBackground_B;
    BYTE Reserved0[11];
    DWORD ScannerCapability0;
    DWORD ScannerCapability1;
    DWORD ScannerCapability2;
    DWORD ScannerCapability3;
    DWORD ScannerCapability4;
    BYTE Reserved1[64];
} DEVICEABILITY_VER200;

/* Information on the page being delivered (KWRequestImageInfo, 64 bytes). */
typedef struct {
    WORD Version;             /* 200 */
    WORD Size;                /* 64 */
    DWORD Width;              /* pixels per line */
    DWORD Height;             /* lines */
    DWORD ImageSize;          /* bytes of the page */
    DWORD BytesPerLine;
    DWORD ScanMode;           /* 0 line art ... 2 grey, 4 colour */
    WORD JPEGDRI;             /* JPEG restart interval */
    BYTE Reserved[38];
} IMAGEINFORMATION_VER200;

/* Status list handed to the page callback with every delivery (48 bytes).
 * The callback uses the last non-zero Status entry before the first zero. */
typedef struct {
    WORD Version;             /* 200 */
    WORD Size;                /* 48 */
    BYTE bReserved[4];
    KWLONG Status[6];
    KWLONG lReserved[4];
} STATUSLIST_VER200;

/* Non-volatile memory record, version 1 of the device (132 bytes; Version 100
 * in memory). Multi-byte fields in host order. */
typedef struct {
    WORD CtrlID;
    BYTE Version;             /* 100 */
    BYTE Size;
    DWORD PadScanCount;
    DWORD ADFSingleModeScanCount;
    DWORD ADFDuplexModeScanCount;
    DWORD FletbedScanCount;
    WORD LeadingEdgeFletbed;
    WORD SideEdgeFletbed;
    WORD LeadingEdgeADFFrontPage;
    WORD SideEdgeADFFrontPage;
    WORD LeadingEdgeADFRearPage;
    WORD SideEdgeADFRearPage;
    WORD BornMonth;
    WORD BornDay;
    WORD BornYear;
    WORD FirstScanMonth;
    WORD FirstScanDay;
    WORD FirstScanYear;
    WORD VerticalMagnification;
    WORD HorizontalMagnification;
    BYTE CCDType;
    BYTE ScanSpeed;
    char SN[24];
    WORD PowerSavingTime;
    BYTE AutoFeed;
    DWORD RollerCount;
    DWORD MultifeedCount;
    DWORD JamCount;
    BYTE ReserveForFirmware;
    char IdentifyInfo[16];
    char FormalName[16];
    BYTE FunctionCode;
    BYTE PreFeed;
    BYTE PreFeedTime;
    BYTE ButtonNumber;
    WORD PowerOffTime;
    DWORD PrintOutCount;      /* the power-on time (tag 10) */
} NVMDATA_VER100;

/* Non-volatile memory record, version 2 of the device (262 bytes; Version
 * 200 in memory). Multi-byte fields in host order. */
typedef struct {
    WORD CtrlID;
    BYTE Version;             /* 200 */
    WORD Size;
    DWORD PadScanCount;
    DWORD ADFSingleModeScanCount;
    DWORD ADFDuplexModeScanCount;
    DWORD FletbedScanCount;
    WORD LeadingEdgeFletbed;
    WORD SideEdgeFletbed;
    WORD LeadingEdgeADFFrontPage;
    WORD SideEdgeADFFrontPage;
    WORD LeadingEdgeADFRearPage;
    WORD SideEdgeADFRearPage;
    WORD BornMonth;
    WORD BornDay;
    WORD BornYear;
    WORD FirstScanMonth;
    WORD FirstScanDay;
    WORD FirstScanYear;
    WORD VerticalMagnification;
    WORD HorizontalMagnification;
    BYTE CCDType;
    BYTE ScanSpeed;
    char SN[24];
    WORD PowerSavingTime;
    BYTE Reserved;
    DWORD RollerCount;
    DWORD MultifeedCount;
    DWORD JamCount;
    BYTE ReserveForFirmware;
    char IdentifyInfo[16];
    char FormalName[16];
    BYTE FunctionCode;
    BYTE PreFeed;
    BYTE PreFeedTime;
    BYTE FunctionIndex;
    WORD PowerOffTime;
    DWORD PowerOnTime;
    DWORD ReverseRollerCount;
    DWORD PickupRollerCount;
    BYTE Reserved1[121];
} NVMDATA_VER200;

/* NVM tags of KWReadNVMData / KWWriteNVMData (0 = the whole record). */
enum {
    NVM_TAG_WHOLE_RECORD = 0,
    NVM_TAG_FORMAL_NAME = 1,
    NVM_TAG_IDENTIFY_INFO = 2,
    NVM_TAG_FIRST_SCAN_DATE = 3,    /* month, day, year */
    NVM_TAG_PAD_SCAN_COUNT = 4,
    NVM_TAG_ROLLER_COUNT = 5,
    NVM_TAG_POWER_SAVING_TIME = 6,
    NVM_TAG_POWER_OFF_TIME = 7,
    NVM_TAG_PRE_FEED = 8,
    NVM_TAG_PRE_FEED_TIME = 9,
    NVM_TAG_POWER_ON_TIME = 10,
    NVM_TAG_REVERSE_ROLLER_COUNT = 11, /* version 200 records only */
    NVM_TAG_PICKUP_ROLLER_COUNT = 12   /* version 200 records only */
};

/* Element types of an NVM tag write: the value's length. */
enum {
    NVM_TYPE_1_BYTE = 1,
    NVM_TYPE_2_BYTES = 2,
    NVM_TYPE_4_BYTES = 3,
    NVM_TYPE_16_BYTES = 4,
    NVM_TYPE_24_BYTES = 5,
    NVM_TYPE_6_BYTES = 6
};

/* Element type of KWGeneralOperation: 2 to 15, element sizes 1, 2, 4, 8,
 * 1, 2, 4, 1, 1, 2, 4, 8, 4, 8 bytes in that order; other types size 0. */
typedef DWORD DDS_DATA_TYPE;

/* Operations of KWGeneralOperation. */
enum {
    KW_GENERAL_READ = 1,
    KW_GENERAL_WRITE = 2
};

/* Tags of KWGeneralOperation. */
enum {
    TAG_OVERSCAN_MAX_HEAD_ATTACH = 1,
    TAG_OVERSCAN_MAX_HEAD_TRUNCATE = 2,
    TAG_OVERSCAN_MAX_TAIL_ATTACH = 3,
    TAG_OVERSCAN_MAX_TAIL_TRUNCATE = 4,
    TAG_OVERSCAN_MAX_LEFT_ATTACH = 5,
    TAG_OVERSCAN_MAX_LEFT_TRUNCATE = 6,
    TAG_OVERSCAN_MAX_RIGHT_ATTACH = 7,
    TAG_OVERSCAN_MAX_RIGHT_TRUNCATE = 8,
    TAG_DEVICE_INTERNEL_NAME = 10,
    TAG_ADF_HARD_MAXIMUM_LENGTH = 11,
    TAG_MICR_STATUS = 12,
    TAG_ADF_EOP_TO_GAP_LENGTH = 13,
    TAG_ORIGINAL_SIZE_OPTIMIZATIION_STYLE = 14,
    TAG_ENDORSER_STATUS = 15,
    TAG_ENDORSER_NAME = 16,
    TAG_ENDORSER_FIRMWARE_VERSION = 17,
    TAG_IMPRINTER_STATUS = 18,
    TAG_OVERSCAN_MAX_HEAD_ATTACH_1ST_PAGE = 19,
    TAG_AVAILABLE_ADF_TRAYS = 20,
    TAG_ADF_PAPER_ALIGNMENT = 21,
    TAG_IMPRINTER_PAGES_SETTING_SUPPORT = 22,
    TAG_IMPRINTER_PAGES_SETTING_BUF_SIZE = 23,
    TAG_IR_SENSOR_SUPPORT = 24,
    TAG_IR_SENSOR_SWITCH_STATUS = 25,
    TAG_IR_SENSOR_ABILITY_SUPPORT = 26,
    TAG_IR_SENSOR_ABILITY_INDEX = 27,
    TAG_WIFI_SUPPORT = 28,
    TAG_IR_SCAN_SUPPORT = 29,
    TAG_MULTIFEED_EJECT_SUPPORT = 30,
    TAG_DEVICE_INFO_SUPPORT = 31,
    TAG_READ_DEVICE_INFO = 32,
    TAG_FUNCTION_SENSOR_SUPPORT = 33,
    TAG_FUNCTION_SENSOR_SWITCH = 34,
    TAG_FUNCTION_SENSOR_STATUS = 35,
    TAG_FUNCTION_SENSOR_ABILITY = 36,
    TAG_DETECT_SKEW_SENSOR_SUPPORT = 37,
    TAG_DETECT_SKEW_STOP_SCAN_SUPPORT = 38,
    TAG_READ_BUTTON_SETTING = 39,
    TAG_DETECTED_SKEW_EJECT_SUPPORT = 40,
    TAG_IMPRINTER_DATA_READ = 41,
    TAG_IMPRINTER_PAGE_COUNT_READ = 42,
    TAG_IMPRINTER_PRINTABLE_LENGTH = 43,
    TAG_FUNCTION_SENSOR_WORK_STATUS = 44,
    TAG_IMPRINTER_SCAN_IMAGE_LENGTH = 45,
    TAG_FAN_SUPPORT = 46,
    TAG_FAN_SPEED_READ = 47,
    TAG_IMPRINTER_INQUIRY = 48,
    TAG_DUPLEX_OUTPUT_ORDER = 49,
    TAG_SKEW_ANGLE_READ = 50,
    TAG_READ_LCD_STR_INFO_HEADER = 51,
    TAG_READ_LCD_STRING_DATA = 52,
    TAG_READ_LCD_MULTI_STRING_DATA = 53
};

/* The 260-byte record of general-operation read tags 26 and 27 and write
 * tag 0x400D, in host order. With Type 1, Data holds Length / 2 words. */
typedef struct {
    WORD Value;
    BYTE Type;
    BYTE Length;              /* bytes of Data in use */
    BYTE Reserved[2];
    BYTE Data[254];
} GENERALRECORD;

/* Raw-data control record (KWSendRawDataControl, 36 bytes). */
typedef struct {
    WORD Version;             /* 200 */
    WORD Size;
    WORD Value;               /* passed on to the control request */
    BYTE Param[6];            /* passed on to the control request */
    BYTE Reserved0[8];
    BYTE CalibrationMode;     /* byte 20: selects the flash-RAM value scaling */
    BYTE CalibrationTarget;   /* byte 21: 0, 1 or 5 pass through, else 1 */
    BYTE Reserved1[14];
} RAWDATACONTROL_VER200;

/* Control request of KWSendControlRawData (20 bytes). */
typedef struct {
    WORD Version;             /* 200; other versions are sent but not kept */
    WORD Size;
    WORD Value;
    BYTE Param[6];
    BYTE Control[4];          /* mode of the raw-data control record, the call's mode, 1, target */
    BYTE Reserved[4];
} CONTROLREQUEST_VER200;

/* Control result of KWSendControlRawData and KWShadingCalibration (36 bytes). */
typedef struct {
    WORD Version;             /* 200 */
    WORD Size;                /* 20 */
    WORD Values[5];           /* the scanner's reply, host order */
    BYTE Reserved[22];
} CONTROLRESULT_VER200;

/* Flash-RAM information (KWReadFlashRAMInfo, 44 bytes). */
typedef struct {
    WORD Version;             /* 200 */
    WORD Size;                /* 44 */
    BYTE Info[2];             /* 1, 4 */
    BYTE Reserved0[4];
    DWORD Signature;          /* 0x00AABBCC */
    WORD CalibrationValue;
    BYTE Reserved1[28];
} FLASHRAMINFO_VER200;

/* Push-button record (KWReadPushButton, 20 bytes), owned by the driver. */
typedef struct {
    WORD Version;             /* 200 */
    WORD Size;                /* 20 */
    BYTE ButtonStatus[8];
    BYTE Reserved[8];
} PUSHBUTTON_VER200;

/* Host-image description (KWSendImageInfo, 36 bytes). */
typedef struct {
    WORD Version;             /* 200 */
    WORD Size;
    DWORD ImageMode;          /* 0 to 5 */
    DWORD ImageWidth;         /* pixels */
    DWORD ImageHeight;        /* lines */
    BYTE BitsPerPixel;
    BYTE Reserved[19];
} SENDIMAGEINFORMATION_UNION;

/* I/O type of one phase of KWSCSICommand. */
typedef DWORD KWUSBIOTYPE;

/* Command pass-through block of KWSCSICommand, passed by value: the command,
 * data and status phases. 33 bytes with 32-bit pointers; 45 on x86_64. */
typedef struct {
    BYTE *pCommand;
    BYTE CommandSize;
    KWUSBIOTYPE CommandIoType;
    BYTE *pData;
    DWORD DataSize;
    KWUSBIOTYPE DataIoType;
    BYTE *pStatus;
    DWORD StatusSize;
    KWUSBIOTYPE StatusIoType;
} KWSCSICOMMAND_BLOCK;

/* One entry of the device list of KWGetDeviceList; the driver owns it.
 * 36 bytes with 32-bit pointers; 64 on x86_64. */
typedef struct DEVLIST {
    char *DeviceName;         /* 256-byte buffer */
    char *VendorName;         /* 64-byte buffer */
    char *ModelName;          /* 64-byte buffer */
    char *SerialNumber;       /* 128-byte buffer */
    char *Interface;          /* "usb", "scsi", "dualusb", "tcpip", "virtual" or "???" */
    DWORD VID;
    DWORD PID;
    char *Address;            /* always empty */
    struct DEVLIST *next;     /* none for the last entry */
} DEVLIST;

/* Store header of the device list: a zero word, then the first entry
 * (unaligned). 6 bytes with 32-bit pointers; 10 on x86_64. */
typedef struct {
    WORD wReserved;           /* 0 */
    DEVLIST *pFirst;
} DEVLISTSTORE;

#pragma pack(pop)

/* Page callback handed to KWStartScan / KWStartRead; runs on the driver's
 * read thread. ptr and pStatusList are valid only during the call.
 * Return 0 to go on, 2 to cancel the scan, any other value to stop. */
typedef KWLONG (*ImageBackFunc)(DWORD APID, DWORD *HDevice, BYTE *ptr, DWORD size,
                                KWLONG lines, KWLONG pixels, STATUSLIST_VER200 *pStatusList);

/* ------------------------------------------------------------------------
 * Exports. Each returns 0 or a negated QUIB_STATUS code (or one of the
 * KW_STATUS_ codes). An unknown device handle answers -2019.
 * ---------------------------------------------------------------------- */

/* Library start and end. */
KW_API KWLONG KWInitializeDriver(DWORD APID);
KW_API KWLONG KWTerminateDriver(DWORD APID);

/* Devices. */
KW_API KWLONG KWGetDeviceList(DWORD APID, DEVLISTSTORE **ppStore, DWORD *pdwCount);
KW_API KWLONG KWInitializeDevice(DWORD APID, const char *pszDeviceName, DWORD *phDevice);
KW_API KWLONG KWTerminateDevice(DWORD APID, DWORD *phDevice);
KW_API KWLONG KWResetDevice(DWORD APID, DWORD *phDevice, KWLONG lReserved);
KW_API KWLONG KWGetDeviceAbility(DWORD APID, DWORD *phDevice, DEVICEABILITY_VER200 **ppAbility);

/* Scan request. */
KW_API KWLONG KWSetParameter(DWORD APID, DWORD *phDevice, const SCANPARAMETER_VER200 *pParameter);
KW_API KWLONG KWSetGamma(DWORD APID, DWORD *phDevice, const BYTE *pTable, DWORD dwSize,
                         DWORD dwBits, DWORD dwFilter, DWORD dwHead);
KW_API KWLONG KWSetHWProcess(DWORD APID, DWORD *phDevice,
                             const HWIMAGEPROCPARAMETER_UNION *pParameter, DWORD dwSide);

/* Scan control. */
KW_API KWLONG KWStartJob(DWORD APID, DWORD *phDevice);
KW_API KWLONG KWStartScan(DWORD APID, DWORD *phDevice, ImageBackFunc pfnCallback,
                          KWLONG lBlockSize);
KW_API KWLONG KWStopScan(DWORD APID, DWORD *phDevice, KWLONG lCtrl);
KW_API KWLONG KWStopJob(DWORD APID, DWORD *phDevice);
KW_API KWLONG KWRequestImageInfo(DWORD APID, DWORD *phDevice,
                                 IMAGEINFORMATION_VER200 **ppImageInfo);
KW_API KWLONG KWSensorStatus(DWORD APID, DWORD *phDevice, KWLONG *plSensorId, BYTE *pbStatus,
                             int nReserved);
KW_API KWLONG KWDeviceStatus(DWORD APID, DWORD *phDevice);
KW_API KWLONG KWReleasePaper(DWORD APID, DWORD *phDevice, KWLONG lReserved1, KWLONG lReserved2,
                             KWLONG lReserved3);

/* Tagged device values. */
KW_API KWLONG KWGeneralOperation(DWORD APID, DWORD *phDevice, BYTE bOperation, DWORD dwTag,
                                 DDS_DATA_TYPE dwDataType, DWORD dwCount, void *pData);

/* Non-volatile memory. ppData receives an NVMDATA_VER100 or NVMDATA_VER200
 * record (tag 0) or the field of the tag; the record stays the driver's. */
KW_API KWLONG KWReadNVMData(DWORD APID, DWORD *phDevice, void **ppData, KWLONG lTag,
                            DWORD *pdwReserved);
KW_API KWLONG KWWriteNVMData(DWORD APID, DWORD *phDevice, KWLONG lTag, KWLONG lType,
                             void *pData, KWLONG lWriteToDevice);
KW_API KWLONG KWInitializeNVM(DWORD APID, DWORD *phDevice, const void *pInitData);
KW_API KWLONG KWTestNVM(DWORD APID, DWORD *phDevice);

/* Raw data, calibration data and service exports. */
KW_API KWLONG KWReadRawData(DWORD APID, DWORD *phDevice, BYTE *pBuffer, DWORD dwSize);
KW_API KWLONG KWSendControlRawData(DWORD APID, DWORD *phDevice,
                                   const CONTROLREQUEST_VER200 *pRequest,
                                   CONTROLRESULT_VER200 *pResult);
KW_API KWLONG KWReadFlashRAMData(DWORD APID, DWORD *phDevice, BYTE *pBuffer, DWORD dwSize);
KW_API KWLONG KWReadFlashRAMInfo(DWORD APID, DWORD *phDevice, FLASHRAMINFO_VER200 *pInfo);
KW_API KWLONG KWSendRawDataControl(DWORD APID, DWORD *phDevice,
                                   const RAWDATACONTROL_VER200 *pControl);
KW_API KWLONG KWShadingCalibration(DWORD APID, DWORD *phDevice, BYTE bMode);
KW_API KWLONG KWReadPushButton(DWORD APID, DWORD *phDevice, PUSHBUTTON_VER200 **ppButton);
KW_API KWLONG KWSCSICommand(DWORD APID, DWORD *phDevice, KWSCSICOMMAND_BLOCK Block);
KW_API KWLONG KWReadUltraSonicRawData(DWORD APID, DWORD *phDevice, BYTE *pBuffer,
                                      DWORD dwSize);

/* Host image send and read control. */
KW_API KWLONG KWStartSend(DWORD APID, DWORD *phDevice);
KW_API KWLONG KWSendImageInfo(DWORD APID, DWORD *phDevice,
                              const SENDIMAGEINFORMATION_UNION *pImageInfo);
KW_API KWLONG KWSendImageData(DWORD APID, DWORD *phDevice, const BYTE *pData, DWORD dwSize);
KW_API KWLONG KWStopSend(DWORD APID, DWORD *phDevice);
KW_API KWLONG KWStartRead(DWORD APID, DWORD *phDevice, ImageBackFunc pfnCallback,
                          KWLONG lBlockSize);
KW_API KWLONG KWStopRead(DWORD APID, DWORD *phDevice);

#ifdef __cplusplus
} /* extern "C" */
#define KW_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define KW_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* Published sizes and offsets. */
KW_STATIC_ASSERT(sizeof(SCANPARAMETER_VER200) == 116, "SCANPARAMETER_VER200 is 116 bytes");
KW_STATIC_ASSERT(offsetof(SCANPARAMETER_VER200, XRes) == 24, "");
KW_STATIC_ASSERT(offsetof(SCANPARAMETER_VER200, ScanMode) == 40, "");
KW_STATIC_ASSERT(offsetof(SCANPARAMETER_VER200, Compression) == 46, "");
KW_STATIC_ASSERT(offsetof(SCANPARAMETER_VER200, Invert) == 56, "");
KW_STATIC_ASSERT(offsetof(SCANPARAMETER_VER200, CtrlMode) == 57, "");
KW_STATIC_ASSERT(offsetof(SCANPARAMETER_VER200, CacheSize) == 60, "");
KW_STATIC_ASSERT(offsetof(SCANPARAMETER_VER200, byBackgroundLines) == 72, "");
KW_STATIC_ASSERT(offsetof(SCANPARAMETER_VER200, TuneScanLengthBottom) == 74, "");
KW_STATIC_ASSERT(offsetof(SCANPARAMETER_VER200, Reserved1) == 82, "");
KW_STATIC_ASSERT(offsetof(SCANPARAMETER_VER200, ExtParam0) == 96, "");
KW_STATIC_ASSERT(offsetof(SCANPARAMETER_VER200, ExtParam4) == 112, "");

KW_STATIC_ASSERT(sizeof(HWIMAGEPROCPARAMETER_UNION) == 132, "HWIMAGEPROCPARAMETER_UNION is 132 bytes");
KW_STATIC_ASSERT(offsetof(HWIMAGEPROCPARAMETER_UNION, CropDeskew) == 14, "");
KW_STATIC_ASSERT(offsetof(HWIMAGEPROCPARAMETER_UNION, CropDeskewMarginBottom) == 15, "");
KW_STATIC_ASSERT(offsetof(HWIMAGEPROCPARAMETER_UNION, Rotate) == 23, "");
KW_STATIC_ASSERT(offsetof(HWIMAGEPROCPARAMETER_UNION, ImageWidthResize) == 24, "");
KW_STATIC_ASSERT(offsetof(HWIMAGEPROCPARAMETER_UNION, CropBgPaddingR) == 32, "");
KW_STATIC_ASSERT(offsetof(HWIMAGEPROCPARAMETER_UNION, Reserved) == 35, "");

/* DEVICEABILITY_VER200: the published offsets after the five text pointers
 * move by 5 x (sizeof(void *) - 4). */
#define KW_ABILITY_SHIFT (5 * (sizeof(void *) - 4))
KW_STATIC_ASSERT(sizeof(DEVICEABILITY_VER200) == 222 + KW_ABILITY_SHIFT, "");
KW_STATIC_ASSERT(offsetof(DEVICEABILITY_VER200, pVendorName) == 4, "");
KW_STATIC_ASSERT(offsetof(DEVICEABILITY_VER200, pPortAddress) == 4 + 4 * sizeof(void *), "");
KW_STATIC_ASSERT(offsetof(DEVICEABILITY_VER200, BaseRes) == 24 + KW_ABILITY_SHIFT, "");
KW_STATIC_ASSERT(offsetof(DEVICEABILITY_VER200, FlatbedMaxWidth) == 26 + KW_ABILITY_SHIFT, "");
KW_STATIC_ASSERT(offsetof(DEVICEABILITY_VER200, FlatbedMinWidth) == 50 + KW_ABILITY_SHIFT, "");
KW_STATIC_ASSERT(offsetof(DEVICEABILITY_VER200, LongPageLengthIndex) == 64 + KW_ABILITY_SHIFT, "");
KW_STATIC_ASSERT(offsetof(DEVICEABILITY_VER200, ImageType) == 68 + KW_ABILITY_SHIFT, "");
KW_STATIC_ASSERT(offsetof(DEVICEABILITY_VER200, OpticalRes) == 80 + KW_ABILITY_SHIFT, "");
KW_STATIC_ASSERT(offsetof(DEVICEABILITY_VER200, ResolutionIndex) == 86 + KW_ABILITY_SHIFT, "");
KW_STATIC_ASSERT(offsetof(DEVICEABILITY_VER200, HalftoneIndex) == 88 + KW_ABILITY_SHIFT, "");
KW_STATIC_ASSERT(offsetof(DEVICEABILITY_VER200, DiffusionIndex) == 97 + KW_ABILITY_SHIFT, "");
KW_STATIC_ASSERT(offsetof(DEVICEABILITY_VER200, LineartPixelBound) == 105 + KW_ABILITY_SHIFT, "");
KW_STATIC_ASSERT(offsetof(DEVICEABILITY_VER200, ButtonFunctionNumber) == 111 + KW_ABILITY_SHIFT, "");
KW_STATIC_ASSERT(offsetof(DEVICEABILITY_VER200, YCbCrCapability) == 115 + KW_ABILITY_SHIFT, "");
KW_STATIC_ASSERT(offsetof(DEVICEABILITY_VER200, MinimumRes) == 116 + KW_ABILITY_SHIFT, "");
KW_STATIC_ASSERT(offsetof(DEVICEABILITY_VER200, FrontADFBackground_R) == 118 + KW_ABILITY_SHIFT, "");
KW_STATIC_ASSERT(offsetof(DEVICEABILITY_VER200, FlatbedBackground_B) == 126 + KW_ABILITY_SHIFT, "");
KW_STATIC_ASSERT(offsetof(DEVICEABILITY_VER200, ScannerCapability0) == 138 + KW_ABILITY_SHIFT, "");
KW_STATIC_ASSERT(offsetof(DEVICEABILITY_VER200, ScannerCapability4) == 154 + KW_ABILITY_SHIFT, "");
KW_STATIC_ASSERT(offsetof(DEVICEABILITY_VER200, Reserved1) == 158 + KW_ABILITY_SHIFT, "");

KW_STATIC_ASSERT(sizeof(IMAGEINFORMATION_VER200) == 64, "IMAGEINFORMATION_VER200 is 64 bytes");
KW_STATIC_ASSERT(offsetof(IMAGEINFORMATION_VER200, ScanMode) == 20, "");
KW_STATIC_ASSERT(offsetof(IMAGEINFORMATION_VER200, JPEGDRI) == 24, "");

KW_STATIC_ASSERT(sizeof(STATUSLIST_VER200) == 48, "STATUSLIST_VER200 is 48 bytes");
KW_STATIC_ASSERT(offsetof(STATUSLIST_VER200, Status) == 8, "");
KW_STATIC_ASSERT(offsetof(STATUSLIST_VER200, lReserved) == 32, "");

KW_STATIC_ASSERT(sizeof(NVMDATA_VER100) == 132, "NVMDATA_VER100 is 132 bytes");
KW_STATIC_ASSERT(offsetof(NVMDATA_VER100, PadScanCount) == 4, "");
KW_STATIC_ASSERT(offsetof(NVMDATA_VER100, FirstScanMonth) == 38, "");
KW_STATIC_ASSERT(offsetof(NVMDATA_VER100, SN) == 50, "");
KW_STATIC_ASSERT(offsetof(NVMDATA_VER100, PowerSavingTime) == 74, "");
KW_STATIC_ASSERT(offsetof(NVMDATA_VER100, RollerCount) == 77, "");
KW_STATIC_ASSERT(offsetof(NVMDATA_VER100, IdentifyInfo) == 90, "");
KW_STATIC_ASSERT(offsetof(NVMDATA_VER100, FormalName) == 106, "");
KW_STATIC_ASSERT(offsetof(NVMDATA_VER100, PreFeed) == 123, "");
KW_STATIC_ASSERT(offsetof(NVMDATA_VER100, PowerOffTime) == 126, "");
KW_STATIC_ASSERT(offsetof(NVMDATA_VER100, PrintOutCount) == 128, "");

KW_STATIC_ASSERT(sizeof(NVMDATA_VER200) == 262, "NVMDATA_VER200 is 262 bytes");
KW_STATIC_ASSERT(offsetof(NVMDATA_VER200, PadScanCount) == 5, "");
KW_STATIC_ASSERT(offsetof(NVMDATA_VER200, FirstScanMonth) == 39, "");
KW_STATIC_ASSERT(offsetof(NVMDATA_VER200, SN) == 51, "");
KW_STATIC_ASSERT(offsetof(NVMDATA_VER200, PowerSavingTime) == 75, "");
KW_STATIC_ASSERT(offsetof(NVMDATA_VER200, RollerCount) == 78, "");
KW_STATIC_ASSERT(offsetof(NVMDATA_VER200, IdentifyInfo) == 91, "");
KW_STATIC_ASSERT(offsetof(NVMDATA_VER200, FormalName) == 107, "");
KW_STATIC_ASSERT(offsetof(NVMDATA_VER200, PreFeed) == 124, "");
KW_STATIC_ASSERT(offsetof(NVMDATA_VER200, PowerOffTime) == 127, "");
KW_STATIC_ASSERT(offsetof(NVMDATA_VER200, PowerOnTime) == 129, "");
KW_STATIC_ASSERT(offsetof(NVMDATA_VER200, ReverseRollerCount) == 133, "");
KW_STATIC_ASSERT(offsetof(NVMDATA_VER200, PickupRollerCount) == 137, "");
KW_STATIC_ASSERT(offsetof(NVMDATA_VER200, Reserved1) == 141, "");

KW_STATIC_ASSERT(sizeof(GENERALRECORD) == 260, "GENERALRECORD is 260 bytes");
KW_STATIC_ASSERT(offsetof(GENERALRECORD, Data) == 6, "");
KW_STATIC_ASSERT(sizeof(RAWDATACONTROL_VER200) == 36, "");
KW_STATIC_ASSERT(offsetof(RAWDATACONTROL_VER200, CalibrationMode) == 20, "");
KW_STATIC_ASSERT(offsetof(RAWDATACONTROL_VER200, CalibrationTarget) == 21, "");
KW_STATIC_ASSERT(sizeof(CONTROLREQUEST_VER200) == 20, "");
KW_STATIC_ASSERT(offsetof(CONTROLREQUEST_VER200, Control) == 12, "");
KW_STATIC_ASSERT(sizeof(CONTROLRESULT_VER200) == 36, "");
KW_STATIC_ASSERT(offsetof(CONTROLRESULT_VER200, Reserved) == 14, "");
KW_STATIC_ASSERT(sizeof(FLASHRAMINFO_VER200) == 44, "");
KW_STATIC_ASSERT(offsetof(FLASHRAMINFO_VER200, Signature) == 10, "");
KW_STATIC_ASSERT(offsetof(FLASHRAMINFO_VER200, CalibrationValue) == 14, "");
KW_STATIC_ASSERT(sizeof(PUSHBUTTON_VER200) == 20, "");
KW_STATIC_ASSERT(sizeof(SENDIMAGEINFORMATION_UNION) == 36, "");
KW_STATIC_ASSERT(offsetof(SENDIMAGEINFORMATION_UNION, BitsPerPixel) == 16, "");

/* Pointer-holding records: native pointers, packed, pinned here. */
KW_STATIC_ASSERT(sizeof(KWSCSICOMMAND_BLOCK) == 1 + 3 * sizeof(void *) + 5 * 4, "");
KW_STATIC_ASSERT(offsetof(KWSCSICOMMAND_BLOCK, CommandSize) == sizeof(void *), "");
KW_STATIC_ASSERT(offsetof(KWSCSICOMMAND_BLOCK, pData) == sizeof(void *) + 5, "");
KW_STATIC_ASSERT(offsetof(KWSCSICOMMAND_BLOCK, pStatus) == 2 * sizeof(void *) + 13, "");
KW_STATIC_ASSERT(offsetof(KWSCSICOMMAND_BLOCK, StatusIoType) == 3 * sizeof(void *) + 17, "");
KW_STATIC_ASSERT(sizeof(DEVLIST) == 7 * sizeof(void *) + 8, "");
KW_STATIC_ASSERT(offsetof(DEVLIST, VID) == 5 * sizeof(void *), "");
KW_STATIC_ASSERT(offsetof(DEVLIST, Address) == 5 * sizeof(void *) + 8, "");
KW_STATIC_ASSERT(offsetof(DEVLIST, next) == 6 * sizeof(void *) + 8, "");
KW_STATIC_ASSERT(sizeof(DEVLISTSTORE) == 2 + sizeof(void *), "");
KW_STATIC_ASSERT(offsetof(DEVLISTSTORE, pFirst) == 2, "");

#if defined(__x86_64__)
KW_STATIC_ASSERT(sizeof(DEVICEABILITY_VER200) == 242, "DEVICEABILITY_VER200 is 242 bytes on x86_64");
KW_STATIC_ASSERT(sizeof(KWSCSICOMMAND_BLOCK) == 45, "");
KW_STATIC_ASSERT(sizeof(DEVLIST) == 64, "");
KW_STATIC_ASSERT(sizeof(DEVLISTSTORE) == 10, "");
#endif

#undef KW_ABILITY_SHIFT
#undef KW_STATIC_ASSERT

#endif /* KWDRIVER_H */
