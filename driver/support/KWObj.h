// KWObj: the common base of the model family (CScanner) and the command
// family (IoObject). It holds the object's last status: 0 or a negated
// QUIB_STATUS code, written after a failed exchange and read by the API.
#pragma once

#include "kwdriver.h"

#include <cstdint>

class KWObj {
public:
    // One row of the exported text table of the status codes.
    struct ErrorTableRow {
        int32_t lCode;
        char szText[32];
    };
    static constexpr int kErrorTableRows = 48;
    // Rows of code and text, ended by the row with code 65535.
    KW_API static const ErrorTableRow ErrorTable[kErrorTableRows];

    KWObj() = default;

    int32_t GetLastStatus() const { return m_lLastStatus; }
    void SetLastStatus(int32_t status) { m_lLastStatus = status; }

protected:
    int32_t m_lLastStatus = 0;
    uint32_t m_dwReserved = 0;
};
