// ArgumentLog - a call's named arguments logged as a table, one line each:
//
//     "[unit:line] function direction: name=value\n"
//
// at the site's level, values printed as printf's %d, %u, %f or %p would
// print them. Every module logs its fronts' arguments through it:
//
//     LFLogArguments(LF_LOG_SITE(kJpgLogFront, kJpgUnitFront, "In"),
//                    {{"lWidth", lWidth}, {"pDes", static_cast<void*>(pDes)}});
//
// Nothing is formatted while logging is off.
#pragma once

#include <cstdint>
#include <initializer_list>

// Where the lines come from: level, source unit, line, function and the
// direction ("In" or "Out").
struct LFLogSite {
    uint32_t level;
    const char* unit;
    int line;
    const char* function;
    const char* direction;
};

#define LF_LOG_SITE(level, unit, direction)                                                        \
    LFLogSite                                                                                      \
    {                                                                                              \
        (level), (unit), __LINE__, __func__, (direction)                                           \
    }

// One named value; the constructor chosen by the value's type picks its
// conversion.
class LFLogArgument {
public:
    LFLogArgument(const char* name, int32_t value) : name_(name), kind_(Kind::Int), i_(value) {}
    LFLogArgument(const char* name, uint32_t value) : name_(name), kind_(Kind::Unsigned), u_(value)
    {}
    LFLogArgument(const char* name, double value) : name_(name), kind_(Kind::Double), d_(value) {}
    LFLogArgument(const char* name, const void* value)
        : name_(name), kind_(Kind::Pointer), p_(value)
    {}

    const char* Name() const { return name_; }
    // The value as its conversion prints it, into text (size bytes).
    void Format(char* text, unsigned size) const;

private:
    enum class Kind { Int, Unsigned, Double, Pointer };
    const char* name_;
    Kind kind_;
    union {
        int32_t i_;
        uint32_t u_;
        double d_;
        const void* p_;
    };
};

void LFLogArguments(const LFLogSite& site, std::initializer_list<LFLogArgument> arguments);
