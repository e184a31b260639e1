/*
 * qtxsanei_init_debug reads a domain's level once from the environment. qtxsanei_debug_vmsg then
 * filters each message against that level and chooses syslog or standard error for each call.
 */
#include "sanei/SaneiDebug.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

void qtxsanei_init_debug(const char *domain, int *level)
{
    std::string name = "SANE_DEBUG_";
    // Each byte is upper-cased, so domain "canon" reads SANE_DEBUG_CANON.
    for (const char *p = domain; *p != '\0'; ++p)
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));

    *level = 0;
    const char *value = std::getenv(name.c_str());
    if (value == nullptr)
        return;
    errno = 0;
    char *end = nullptr;
    long parsed = std::strtol(value, &end, 10);
    // A value that is empty, non-numeric, negative or too large leaves the level at 0. Trailing
    // text is ignored, so "3x" gives 3.
    if (end == value || errno != 0 || parsed < 0 || parsed > INT_MAX)
        return;
    *level = static_cast<int>(parsed);
}

static bool StderrIsSocket()
{
    struct stat st;
    return fstat(STDERR_FILENO, &st) == 0 && S_ISSOCK(st.st_mode);
}

void qtxsanei_debug_vmsg(int level, int max_level, const char *domain, const char *fmt, va_list ap)
{
    if (level > max_level)
        return;
    if (StderrIsSocket()) {
        // A syslog message is cut to 1023 characters, the buffer less its terminator.
        char text[1024];
        std::vsnprintf(text, sizeof text, fmt, ap);
        syslog(LOG_DEBUG, "[%s] %s", domain, text);
        return;
    }
    std::fprintf(stderr, "[%s] ", domain);
    std::vfprintf(stderr, fmt, ap);
}
