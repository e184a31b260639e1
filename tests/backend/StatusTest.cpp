// Status mapping tables: driver codes, legacy codes, image-library detail
// statuses, and the names used in debug texts.
#include "LegacyDriver.h"
#include "Status.h"
#include "mardosk_qtxseries.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A driver code paired with the SANE status it must map to.
struct CodeCase {
    int32_t code;
    SANE_Status status;
};

// Lets gtest print a case readably, as code and status name, in failure messages.
void PrintTo(const CodeCase &c, std::ostream *os)
{
    *os << c.code << " -> " << get_error_string(c.status);
}

class NewApiMapping : public ::testing::TestWithParam<CodeCase> {};

// With g_bNewKwApi set, LLDToSaneErrorCode and GetSaneStatus for the new interface must both give
// the table's status; the first is compared by name so a mismatch prints the status names.
TEST_P(NewApiMapping, MapsDriverCode)
{
    g_bNewKwApi = 1;
    EXPECT_STREQ(get_error_string(LLDToSaneErrorCode(GetParam().code)), get_error_string(GetParam().status));
    EXPECT_EQ(GetSaneStatus(ERR_TYPE_NEWAPI, GetParam().code), GetParam().status);
}

// Codes of the new interface are negative; a positive code such as 2013 is not in its table and
// falls to IO_ERROR.
INSTANTIATE_TEST_SUITE_P(Table, NewApiMapping,
                         ::testing::Values(CodeCase{0, SANE_STATUS_GOOD}, CodeCase{-3101, SANE_STATUS_JAMMED},
                                           CodeCase{-2025, SANE_STATUS_JAMMED}, CodeCase{-2013, SANE_STATUS_JAMMED},
                                           CodeCase{-2026, SANE_STATUS_COVER_OPEN},
                                           CodeCase{-2014, SANE_STATUS_COVER_OPEN},
                                           CodeCase{-2019, SANE_STATUS_INVAL}, CodeCase{-2015, SANE_STATUS_NO_DOCS},
                                           CodeCase{-2010, SANE_STATUS_CANCELLED},
                                           CodeCase{-2006, SANE_STATUS_NO_MEM},
                                           CodeCase{-2001, SANE_STATUS_DEVICE_BUSY},
                                           CodeCase{-2009, SANE_STATUS_DEVICE_BUSY},
                                           CodeCase{-2041, SANE_STATUS_DEVICE_BUSY},
                                           CodeCase{-2033, SANE_STATUS_JAMMED},
                                           CodeCase{-2004, SANE_STATUS_ACCESS_DENIED},
                                           CodeCase{-2000, SANE_STATUS_DEVICE_BUSY},
                                           // Everything else, the end of page and end of file included.
                                           CodeCase{-2022, SANE_STATUS_IO_ERROR},
                                           CodeCase{-2038, SANE_STATUS_IO_ERROR},
                                           CodeCase{-2999, SANE_STATUS_IO_ERROR},
                                           CodeCase{2013, SANE_STATUS_IO_ERROR},
                                           CodeCase{-2002, SANE_STATUS_IO_ERROR}));

class LegacyMapping : public ::testing::TestWithParam<CodeCase> {};

// Clearing g_bNewKwApi switches LLDToSaneErrorCode to the positive legacy table; it is set again
// afterwards, since EXPECT does not return early, so later tests in the process see the new
// interface.
TEST_P(LegacyMapping, MapsLegacyCode)
{
    g_bNewKwApi = 0;
    EXPECT_EQ(LLDToSaneErrorCode(GetParam().code), GetParam().status);
    g_bNewKwApi = 1;
}

// Jams come from 2013, 2029, 3101, 3205 to 3207, 3301 and 3399; 2026 is a cover-open code only in
// the new table, and a negative code is never a legacy one.
INSTANTIATE_TEST_SUITE_P(
    Table, LegacyMapping,
    ::testing::Values(CodeCase{0, SANE_STATUS_GOOD}, CodeCase{2000, SANE_STATUS_DEVICE_BUSY},
                      CodeCase{2001, SANE_STATUS_DEVICE_BUSY}, CodeCase{2002, SANE_STATUS_DEVICE_BUSY},
                      CodeCase{2006, SANE_STATUS_NO_MEM}, CodeCase{2010, SANE_STATUS_CANCELLED},
                      CodeCase{2013, SANE_STATUS_JAMMED}, CodeCase{2014, SANE_STATUS_COVER_OPEN},
                      CodeCase{2015, SANE_STATUS_NO_DOCS}, CodeCase{2019, SANE_STATUS_INVAL},
                      CodeCase{2028, SANE_STATUS_COVER_OPEN}, CodeCase{2029, SANE_STATUS_JAMMED},
                      CodeCase{3101, SANE_STATUS_JAMMED}, CodeCase{3205, SANE_STATUS_JAMMED},
                      CodeCase{3206, SANE_STATUS_JAMMED}, CodeCase{3207, SANE_STATUS_JAMMED},
                      CodeCase{3301, SANE_STATUS_JAMMED}, CodeCase{3399, SANE_STATUS_JAMMED},
                      // Between the custom-jam bounds is not a listed code.
                      CodeCase{3300, SANE_STATUS_IO_ERROR}, CodeCase{3350, SANE_STATUS_IO_ERROR},
                      CodeCase{2026, SANE_STATUS_IO_ERROR}, CodeCase{-2013, SANE_STATUS_IO_ERROR}));

class LumenforgeMapping : public ::testing::TestWithParam<CodeCase> {};

// The detail-status table of the image library does not depend on g_bNewKwApi.
TEST_P(LumenforgeMapping, MapsDetailStatus)
{
    EXPECT_EQ(GetSaneStatus(ERR_TYPE_LUMENFORGE, GetParam().code), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LumenforgeMapping,
    ::testing::Values(CodeCase{0, SANE_STATUS_GOOD}, CodeCase{-4000, SANE_STATUS_CANCELLED},
                      CodeCase{-4002, SANE_STATUS_CANCELLED}, CodeCase{-4003, SANE_STATUS_CANCELLED},
                      CodeCase{-4004, SANE_STATUS_CANCELLED}, CodeCase{-4005, SANE_STATUS_CANCELLED},
                      CodeCase{-4001, SANE_STATUS_NO_MEM}, CodeCase{-1012, SANE_STATUS_NO_MEM},
                      CodeCase{-1014, SANE_STATUS_UNSUPPORTED}, CodeCase{-1008, SANE_STATUS_UNSUPPORTED},
                      CodeCase{-1006, SANE_STATUS_UNSUPPORTED}, CodeCase{-1013, SANE_STATUS_INVAL},
                      CodeCase{-1007, SANE_STATUS_INVAL}, CodeCase{-1003, SANE_STATUS_NO_DOCS},
                      CodeCase{-1009, SANE_STATUS_IO_ERROR}, CodeCase{-4007, SANE_STATUS_IO_ERROR},
                      CodeCase{-1018, SANE_STATUS_IO_ERROR}, CodeCase{1, SANE_STATUS_IO_ERROR}));

TEST(GetSaneStatus, UnknownSourceIsAnIoError)
{
    // Any source that is none of the named kinds, here 3 and −1, maps to IO_ERROR whatever the
    // code.
    EXPECT_EQ(GetSaneStatus(3, 0), SANE_STATUS_IO_ERROR);
    EXPECT_EQ(GetSaneStatus(-1, 0), SANE_STATUS_IO_ERROR);
}

// The status the fake driver hook reports, set by each test before the call.
int32_t g_legacyLastStatus = 0;
// Stands in for the legacy driver's last-status query: it checks that no reserved pointer is
// passed, reports g_legacyLastStatus and returns 1.
int FakeGetLastStatusCode(void *reserved, int32_t *status)
{
    EXPECT_EQ(reserved, nullptr);
    *status = g_legacyLastStatus;
    return 1;
}

// For ERR_TYPE_API the status comes from the driver hook through the legacy table: 2015 gives
// NO_DOCS and 3206 gives JAMMED even though −2015 is passed.
TEST(GetSaneStatus, LegacySourceAsksTheDriverForItsLastStatus)
{
    g_bNewKwApi = 0;
    pfnGetLastStatusCode = FakeGetLastStatusCode;
    g_legacyLastStatus = 2015;
    // The code argument is ignored for this source.
    EXPECT_EQ(GetSaneStatus(ERR_TYPE_API, 0), SANE_STATUS_NO_DOCS);
    g_legacyLastStatus = 3206;
    EXPECT_EQ(GetSaneStatus(ERR_TYPE_API, -2015), SANE_STATUS_JAMMED);
    // With no hook installed the source cannot be asked, so the result is IO_ERROR.
    pfnGetLastStatusCode = nullptr;
    EXPECT_EQ(GetSaneStatus(ERR_TYPE_API, 0), SANE_STATUS_IO_ERROR);
    g_bNewKwApi = 1;
}

// Statuses 0 to 12 are named in enum order; 13 and −1, outside that range, are both unknown.
TEST(ErrorString, NamesEveryStatusAndUnknownOtherwise)
{
    const char *const names[] = {"SANE_STATUS_GOOD",       "SANE_STATUS_UNSUPPORTED", "SANE_STATUS_CANCELLED",
                                 "SANE_STATUS_DEVICE_BUSY", "SANE_STATUS_INVAL",       "SANE_STATUS_EOF",
                                 "SANE_STATUS_JAMMED",     "SANE_STATUS_NO_DOCS",     "SANE_STATUS_COVER_OPEN",
                                 "SANE_STATUS_IO_ERROR",   "SANE_STATUS_NO_MEM",      "SANE_STATUS_ACCESS_DENIED",
                                 "SANE_STATUS_WARMING_UP"};
    for (int i = 0; i < 13; ++i)
        EXPECT_STREQ(get_error_string(static_cast<SANE_Status>(i)), names[i]);
    EXPECT_STREQ(get_error_string(static_cast<SANE_Status>(13)), "SANE_STATUS_UNKNOWN");
    EXPECT_STREQ(get_error_string(static_cast<SANE_Status>(-1)), "SANE_STATUS_UNKNOWN");
}

}  // namespace
