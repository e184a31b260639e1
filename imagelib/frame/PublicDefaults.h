// PublicDefaults - the product defaults table.
//
//   GetIPDefaultSetting(-, data, item, out)   item 0 resets the table; item 34
//                                             matches a product ID; others copy
//                                             the item to out in its width
//   SetDefaultValue(record)                   the reset of item 0
//   GetRegister(ID, key, buffer, -, size)     zero-fills size bytes (no registry here)
//
// Item widths: 1-6, 8, 19-34 and 40 are 32-bit (out must hold 4 bytes even
// where the value fits a byte); 9-14 and 41 bytes; 15-18 16-bit; 35-39
// doubles; 7 and items above 41 write nothing.
#pragma once

#include <cstdint>

// Named items the modules read.
enum {
    LF_IPDEF_RESET = 0,
    LF_IPDEF_AUTOCOLOR_THRESHOLD = 8,
    LF_IPDEF_CROP_SWITCHES = 19,  // 19-23: keep shadow, switch background, page
                                  // mode, background luminance and chrominance
    LF_IPDEF_CROP_SHADOWS = 26,   // 26-33: front then rear top, left, right, bottom
    LF_IPDEF_PRODUCT_MATCH = 34,
    LF_IPDEF_BW_DYTHRESHOLD = 40,
    LF_IPDEF_BW_STATFLAG = 41,
    LF_IPDEF_LAST = 41
};

struct IPDefaultInfo {
    char ProductID[8];           // never written by the library
    int32_t GrayDropKeep[6];     // items 1-6: pairs by OutImage.Gray.Mode
    int32_t AutoColorThreshold;  // item 8
    uint8_t Item9;               // items 9-14: no reader
    uint8_t Item10To12[3];
    uint8_t Item13To14[2];
    uint16_t Item15To18[4];      // no reader
    int32_t CropDeskew[15];      // items 19-33
    double BackgroundSwitch[5];  // items 35-39
    int32_t BWDyThreshold;       // item 40
    uint8_t BWStatFlag;          // item 41
};

extern "C" {

int32_t GetIPDefaultSetting(void* pUnused, const char* pData, uint32_t ulItem, void* pOut);
int32_t SetDefaultValue(IPDefaultInfo* pInfo);
int32_t GetRegister(const char* pID, const char* pKey, void* pBuffer, void* pUnused, int32_t lSize);

}  // extern "C"

// The same lookup on a given table (GetIPDefaultSetting uses the library's).
int32_t LFGetDefaultItem(IPDefaultInfo& info, const char* pData, uint32_t ulItem, void* pOut);
