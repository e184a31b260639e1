// PublicDefaults - the built-in module defaults, handed out item by item.
#include "frame/PublicDefaults.h"

#include <cctype>
#include <cstring>

namespace {

IPDefaultInfo DInfo;  // all zero until the first reset

// The value's bytes are copied rather than stored through a typed pointer, so pOut needs no
// alignment and receives exactly sizeof(T) bytes.
template <typename T>
void Put(void* pOut, T value)
{
    std::memcpy(pOut, &value, sizeof value);
}

bool IsNonZeroHexDigit(char c)
{
    // True only for 1-9, a-f and A-F.
    return std::isxdigit(static_cast<unsigned char>(c)) && c != '0';
}

// The product ID's two 4-character halves crossed over, without regard to
// letter case. With no digit other than "0" in the text, no match.
int32_t MatchesProduct(const IPDefaultInfo& info, const char* pData)
{
    char data[8] = {};
    // At most 8 bytes are taken and shorter text leaves zero bytes, so a short text matches only
    // where the ID also holds zero bytes.
    std::memcpy(data, pData, strnlen(pData, sizeof data));
    bool hasDigit = false;
    for (char c : data)
        hasDigit = hasDigit || IsNonZeroHexDigit(c);
    if (!hasDigit)
        return 0;
    for (int i = 0; i < 8; ++i) {
        // Text byte i is compared with ID byte i + 4 wrapped at 8: the ID "ABCD1234" matches the
        // text "1234abcd".
        const char slot = info.ProductID[(i + 4) % 8];
        if (std::tolower(static_cast<unsigned char>(data[i])) !=
            std::tolower(static_cast<unsigned char>(slot)))
            return 0;
    }
    return 1;
}

}  // namespace

int32_t LFGetDefaultItem(IPDefaultInfo& info, const char* pData, uint32_t ulItem, void* pOut)
{
    // A reset neither needs nor writes pOut.
    if (ulItem == LF_IPDEF_RESET) {
        SetDefaultValue(&info);
        return 0;
    }
    // With no out, every item other than the reset does nothing and still reports 0.
    if (pOut == nullptr)
        return 0;
    if (ulItem >= 1 && ulItem <= 6)
        Put(pOut, info.GrayDropKeep[ulItem - 1]);
    else if (ulItem == LF_IPDEF_AUTOCOLOR_THRESHOLD)
        Put(pOut, info.AutoColorThreshold);
    else if (ulItem == 9)
        Put(pOut, info.Item9);
    else if (ulItem >= 10 && ulItem <= 12)
        Put(pOut, info.Item10To12[ulItem - 10]);
    else if (ulItem >= 13 && ulItem <= 14)
        Put(pOut, info.Item13To14[ulItem - 13]);
    else if (ulItem >= 15 && ulItem <= 18)
        Put(pOut, info.Item15To18[ulItem - 15]);
    else if (ulItem >= 19 && ulItem <= 33)
        Put(pOut, info.CropDeskew[ulItem - 19]);
    else if (ulItem == LF_IPDEF_PRODUCT_MATCH)
        Put(pOut, pData == nullptr ? int32_t{0} : MatchesProduct(info, pData));
    else if (ulItem >= 35 && ulItem <= 39)
        Put(pOut, info.BackgroundSwitch[ulItem - 35]);
    else if (ulItem == LF_IPDEF_BW_DYTHRESHOLD)
        Put(pOut, info.BWDyThreshold);
    else if (ulItem == LF_IPDEF_BW_STATFLAG)
        Put(pOut, info.BWStatFlag);
    // Items with no branch, such as 7 or anything above 41, fall through here and write nothing.
    return 0;
}

extern "C" {

int32_t GetIPDefaultSetting(void*, const char* pData, uint32_t ulItem, void* pOut)
{
    return LFGetDefaultItem(DInfo, pData, ulItem, pOut);
}

int32_t SetDefaultValue(IPDefaultInfo* pInfo)
{
    if (pInfo == nullptr)
        return 0;
    // The product ID is saved so that it survives the reset. Every other field restarts from zero
    // before the defaults below are set.
    char productID[sizeof pInfo->ProductID];
    std::memcpy(productID, pInfo->ProductID, sizeof productID);
    *pInfo = IPDefaultInfo{};
    std::memcpy(pInfo->ProductID, productID, sizeof productID);

    const int32_t grayDropKeep[6] = {20, 25, 0, 0, 50, 50};
    std::memcpy(pInfo->GrayDropKeep, grayDropKeep, sizeof grayDropKeep);
    pInfo->AutoColorThreshold = 37;
    pInfo->Item10To12[0] = pInfo->Item10To12[1] = pInfo->Item10To12[2] = 255;
    pInfo->Item13To14[0] = pInfo->Item13To14[1] = 105;
    pInfo->CropDeskew[23 - 19] = 1;  // strip crop: nDoUseBackgroundChr
    pInfo->CropDeskew[24 - 19] = 1;  // two-side merge: nDoSwitchBackground
    // Items 35 to 38 get 2.0 and item 39 gets 12.7.
    for (int i = 0; i < 4; ++i)
        pInfo->BackgroundSwitch[i] = 2.0;
    pInfo->BackgroundSwitch[4] = 12.7;
    pInfo->BWDyThreshold = 20;
    return 0;
}

int32_t GetRegister(const char*, const char*, void* pBuffer, void*, int32_t lSize)
{
    // A zero or negative size writes nothing, and the call always returns 0.
    if (pBuffer != nullptr && lSize > 0)
        std::memset(pBuffer, 0, static_cast<size_t>(lSize));
    return 0;
}

}  // extern "C"
