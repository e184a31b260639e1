// CScanner: the base of the scanner model family. Its model classes, the
// INQUIRY copy and the feature lists come with the model layer; the scanner
// item owns one object of it.
#pragma once

#include "support/KWObj.h"

class CScanner : public KWObj {
public:
    CScanner() = default;
    virtual ~CScanner() = default;
    CScanner(const CScanner &) = delete;
    CScanner &operator=(const CScanner &) = delete;
};
