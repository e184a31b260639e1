// Scanner pages are reproducible: the same parameters and seed give the same
// bytes, another seed other bytes.
#include "ScannerPage.h"

#include <gtest/gtest.h>

using namespace qtxtest;

TEST(ScannerPage, SameParametersAndSeedGiveIdenticalBytes)
{
    ScannerPageSpec s;
    s.pageWidthInch = 3.0;
    s.pageHeightInch = 3.0;
    s.docWidthInch = 2.0;
    s.docHeightInch = 2.0;
    s.docCentreXInch = 1.5;
    s.docCentreYInch = 1.6;
    s.angleDeg = 3.3;
    s.components = 3;
    s.shadowInch = 0.05;
    s.shadowLevel = 120;
    s.sensorNoise = 4;
    s.dustSpecks = 20;
    s.stuckColumn = 17;
    s.seed = 77;
    const ScannerPage a = MakeScannerPage(s);
    const ScannerPage b = MakeScannerPage(s);
    EXPECT_EQ(a.image.pixels, b.image.pixels) << s.Describe();
    s.seed = 78;
    EXPECT_NE(MakeScannerPage(s).image.pixels, a.image.pixels) << s.Describe();
}
