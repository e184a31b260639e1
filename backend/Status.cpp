/*
 * Turns status codes from the driver, from the legacy driver and from the image library into SANE
 * statuses, and names SANE statuses for the logs. GetSaneStatus picks the mapping by the source it
 * is given. For driver codes, LLDToSaneErrorCode reads g_bNewKwApi to choose between the KW table
 * and the legacy table, so that flag must already match the loaded driver. KwStatus is the
 * shorthand used for the results of KW calls.
 */
#include "Status.h"

#include "BackendDebug.h"
#include "LegacyDriver.h"
#include "mardosk_qtxseries.h"

#include <kwdriver.h>
#include <lumenforge.h>

const char *get_error_string(SANE_Status status)
{
    // The table follows the numeric order of SANE_Status, so a status indexes its own name:
    // SANE_STATUS_JAMMED (6) gives "SANE_STATUS_JAMMED".
    static const char *const kNames[] = {
        "SANE_STATUS_GOOD",      "SANE_STATUS_UNSUPPORTED", "SANE_STATUS_CANCELLED",  "SANE_STATUS_DEVICE_BUSY",
        "SANE_STATUS_INVAL",     "SANE_STATUS_EOF",         "SANE_STATUS_JAMMED",     "SANE_STATUS_NO_DOCS",
        "SANE_STATUS_COVER_OPEN", "SANE_STATUS_IO_ERROR",   "SANE_STATUS_NO_MEM",     "SANE_STATUS_ACCESS_DENIED",
        "SANE_STATUS_WARMING_UP",
    };
    int index = static_cast<int>(status);
    // Negative values and values from 13 up fall outside the table, so a status newer than
    // WARMING_UP is logged as UNKNOWN.
    if (index < 0 || index >= static_cast<int>(sizeof kNames / sizeof kNames[0]))
        return "SANE_STATUS_UNKNOWN";
    return kNames[index];
}

namespace {

// What a driver status that reaches the front-end as an I/O error says,
// for its level-1 line. The driver's calls give no sense data to their
// caller: the sense code behind a status (ASC and ASCQ) is in the
// driver's own level-1 log line.
const char *DriverFailureText(int32_t code)
{
    switch (code) {
    // KW failures arrive as negated QUIB constants, while the KW_STATUS values are matched as they
    // are, without negation.
    case -QUIB_SYSTEM_ERROR:
        return "no answer in time, or a failed transfer";
    case -QUIB_PARAMETER_CHECK_ERROR:
        return "the page's data or parameters were refused";
    case -QUIB_UNKNOW_ERROR:
        return "unknown error";
    case KW_STATUS_END_OF_FILE:
        return "end of file where a page was due";
    case KW_STATUS_BLANK_PAGE:
    case KW_STATUS_EOP_BLANK_PAGE:
        return "blank page reported by the scanner";
    case -QUIB_SKEW_ERROR:
        return "skew";
    case -QUIB_LAMP_ERROR:
        return "lamp error";
    case -QUIB_ULTRASONIC_ERROR:
        return "ultrasonic sensor error";
    case -QUIB_LOGICAL_UNIT_ERROR:
        return "logical unit error";
    default:
        return "the scanner reported an error";
    }
}

}  // namespace

// A code not listed here, such as an end of file or a blank page, falls to IO_ERROR. For those,
// GetSaneStatus adds DriverFailureText to its level-1 log line.
SANE_Status NewApiToSaneStatus(int32_t code)
{
    switch (code) {
    case QUIB_SUCCESS:
        return SANE_STATUS_GOOD;
    case -QUIB_MULTI_FEED:
    case -QUIB_PAPER_IN_MULTI_TRAY:
    case -QUIB_PAPER_JAM:
    case -QUIB_SKEW_ERROR: // a paper-handling stop, like a jam
        return SANE_STATUS_JAMMED;
    case -QUIB_FRONT_DOOR_OPEN:
    case -QUIB_ADF_COVER_OPEN:
        return SANE_STATUS_COVER_OPEN;
    case -QUIB_NOT_FOUND_SCANNER:
        return SANE_STATUS_INVAL;
    case -QUIB_SCANNER_CONNECT_FAILED: // the device refused us: permissions
        return SANE_STATUS_ACCESS_DENIED;
    case -QUIB_NO_PAPER_IN_ADF:
        return SANE_STATUS_NO_DOCS;
    case -QUIB_READ_ABORT:
        return SANE_STATUS_CANCELLED;
    case -QUIB_ALLOCATE_MEMORY_FAILED:
        return SANE_STATUS_NO_MEM;
    case -QUIB_SCANNER_BUSY:
    case -QUIB_DRIVER_BUSY:
    // A lamp still not ready after the wait: "try again later". The stock
    // front-ends know no text for WARMING_UP.
    case -QUIB_SCANNER_WARM_UP:
    case KW_STATUS_LAMP_OFF:
        return SANE_STATUS_DEVICE_BUSY;
    default:
        return SANE_STATUS_IO_ERROR;
    }
}

// The legacy interface reports positive QUIB values, so the same constant needs the opposite sign
// from NewApiToSaneStatus. PORT_BUSY is matched only here.
SANE_Status LegacyToSaneStatus(int32_t code)
{
    switch (code) {
    case QUIB_SUCCESS:
        return SANE_STATUS_GOOD;
    case QUIB_DRIVER_BUSY:
    case QUIB_SCANNER_BUSY:
    case QUIB_PORT_BUSY:
        return SANE_STATUS_DEVICE_BUSY;
    case QUIB_ALLOCATE_MEMORY_FAILED:
        return SANE_STATUS_NO_MEM;
    case QUIB_READ_ABORT:
        return SANE_STATUS_CANCELLED;
    case QUIB_PAPER_JAM:
    case QUIB_ENDORSER_PAPER_JAM:
    case QUIB_MULTI_FEED:
    case QUIB_PAPER_JAM2:
    case QUIB_PAPER_JAM3:
    case QUIB_PAPER_JAM4:
    case QUIB_CUSTOM_PAPER_JAM_MIN:
    case QUIB_CUSTOM_PAPER_JAM_MAX:
        return SANE_STATUS_JAMMED;
    case QUIB_ADF_COVER_OPEN:
    case QUIB_ENDORSER_ADF_COVER_OPEN:
        return SANE_STATUS_COVER_OPEN;
    case QUIB_NO_PAPER_IN_ADF:
        return SANE_STATUS_NO_DOCS;
    case QUIB_NOT_FOUND_SCANNER:
        return SANE_STATUS_INVAL;
    default:
        return SANE_STATUS_IO_ERROR;
    }
}

SANE_Status LumenforgeToSaneStatus(int32_t detail)
{
    switch (detail) {
    case SS_SUCCESS:
        return SANE_STATUS_GOOD;
    // Message codes; they map only when a detail status carries one.
    case ERR_UNKNOWN:
    case ERR_NOTSUPPORT:
    case ERR_BADVALUE:
    case ERR_CONVERTFAIL:
    case ERR_ILLEGALDATA:
        return SANE_STATUS_CANCELLED;
    case ERR_LOWMEMORY:
    case SS_LOWMEMORY:
        return SANE_STATUS_NO_MEM;
    case SS_FUNCTIONUNSPPORTED:
    case SS_BITSUNSUPPORTED:
    case SS_BADSCANMODE:
        return SANE_STATUS_UNSUPPORTED;
    case SS_BADNIDATA:
    case SS_ILLEGALDATA:
        return SANE_STATUS_INVAL;
    // A blank page reported by the image library reaches the front-end as "no documents".
    case SS_BLANKPAGE:
        return SANE_STATUS_NO_DOCS;
    default:
        return SANE_STATUS_IO_ERROR;
    }
}

SANE_Status LLDToSaneErrorCode(int32_t code)
{
    // One numeric code can mean different things under the two interfaces, so the code alone does
    // not decide the mapping.
    return g_bNewKwApi ? NewApiToSaneStatus(code) : LegacyToSaneStatus(code);
}

SANE_Status GetSaneStatus(int source, int32_t code)
{
    DBG(DBG_ENTRY, "=>GetSaneStatus()\n");
    SANE_Status status;
    switch (source) {
    case ERR_TYPE_API: {
        int32_t last = 0;
        // This source ignores `code`: the status comes from the legacy driver's last status
        // instead.
        DBG(DBG_DETAIL, "=>GetLastStatusCode()\n");
        if (pfnGetLastStatusCode != nullptr)
            pfnGetLastStatusCode(nullptr, &last);
        else
            last = -1;  // nothing to ask: an I/O error
        DBG(DBG_DETAIL, "<=GetLastStatusCode(), error_code = %ld\n", static_cast<long>(last));
        status = LLDToSaneErrorCode(last);
        break;
    }
    case ERR_TYPE_LUMENFORGE:
        status = LumenforgeToSaneStatus(code);
        break;
    case ERR_TYPE_NEWAPI:
        status = LLDToSaneErrorCode(code);
        // Only statuses that end as IO_ERROR get a level-1 line with the raw code. Many driver
        // failures share that one SANE status, so the raw code is what still tells them apart.
        if (status == SANE_STATUS_IO_ERROR)
            DBG(1, "I/O error: driver status %ld, %s\n", static_cast<long>(code), DriverFailureText(code));
        break;
    default:
        // An unknown source is never passed through; it is reported as an I/O error.
        status = SANE_STATUS_IO_ERROR;
        break;
    }
    DBG(DBG_ENTRY, "<=GetSaneStatus(), status = %s\n", get_error_string(status));
    return status;
}

SANE_Status KwStatus(int32_t code)
{
    // ERR_TYPE_NEWAPI still reaches LLDToSaneErrorCode, so with the legacy interface loaded the
    // code is read through the legacy table.
    return GetSaneStatus(ERR_TYPE_NEWAPI, code);
}
