// EntryExitLog: a function's "=>" entry line, written when the log is made,
// and its "<=" exit line, written when the function's scope ends. The exit
// line carries the function's result when its spelling has one
// (" ret=%d" or " Ret=%d"); Return records it on the way out. A scope left
// by an exception writes no exit line: the function did not return.
#pragma once

#include "support/DebugLog.h"

#include <cstdint>
#include <exception>

class EntryExitLog {
public:
    // How the exit line ends: nothing, " ret=%d" or " Ret=%d".
    enum class Result { kNone, kRet, kRetCapital };

    // entry and exit are the whole texts before any result ("=>StartJob()",
    // "<=StartJob()"); they must outlive the log.
    EntryExitLog(const char* entry, const char* exit, Result result = Result::kNone,
                 uint32_t level = 1)
        : m_exit(exit), m_style(result), m_level(level)
    {
        DbgPrintf(m_level, "%s", entry);
    }

    ~EntryExitLog()
    {
        if (std::uncaught_exceptions() > m_exceptionsAtEntry)
            return;
        switch (m_style) {
        case Result::kNone:
            DbgPrintf(m_level, "%s", m_exit);
            break;
        case Result::kRet:
            DbgPrintf(m_level, "%s ret=%d", m_exit, m_result);
            break;
        case Result::kRetCapital:
            DbgPrintf(m_level, "%s Ret=%d", m_exit, m_result);
            break;
        }
    }

    EntryExitLog(const EntryExitLog&) = delete;
    EntryExitLog& operator=(const EntryExitLog&) = delete;

    // Records value as the result of the exit line (a bool as 1 or 0) and
    // hands it back: return log.Return(ok);
    template <typename T>
    T Return(T value)
    {
        m_result = static_cast<int>(value);
        return value;
    }

private:
    const char* m_exit;
    Result m_style;
    uint32_t m_level;
    int m_result = 0;
    int m_exceptionsAtEntry = std::uncaught_exceptions();
};
