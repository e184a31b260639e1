// The fixture of the whole-job tests that read the real driver log: a scan
// job against the virtual scanner, run inside the namespace runner with a
// fresh trusted /tmp/DrvLog at level 1 (skipped elsewhere).
#pragma once

#include "DrvLogTest.h"
#include "ScanJobFixture.h"

#include <string>

class DriverLog : public ScanJob {
protected:
    void SetUp() override
    {
        if (!drvlogtest::InPrivateDrvLog())
            GTEST_SKIP() << "needs the private /tmp/DrvLog of tests/harness/ns-run";
        ScanJob::SetUp();
        ASSERT_TRUE(drvlogtest::ResetDrvLog());
        ASSERT_TRUE(
            drvlogtest::Spit(drvlogtest::kDrvLog + "/Debug.conf", "DebugLevel 1\nBufferedLog 0\n"));
    }
    static std::string Log() { return drvlogtest::Slurp(drvlogtest::kDrvLog + "/KWDrv.txt"); }
    static bool Has(const std::string& log, const char* line)
    {
        return log.find(std::string(" : ") + line + "\r\n") != std::string::npos;
    }
};
