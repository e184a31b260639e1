/*
 * Writes a step's entry, exit and message lines at the step level, and its run time, counted from
 * the tick taken when the step's log is built, at the run-time level.
 */
#include "multicrop/records/McdLog.h"

void mcdLogStepMessage(const char* unit, int line, const char* text)
{
    MDBG(kMcdLogStep, "", kMcdStepPrefix, "\n [%s:%d]  \n %s \n", unit, line, text);
}

McdStepLog::McdStepLog(const char* function, const char* tag, const char* unit, int line)
    : function_(function), tag_(tag), unit_(unit)
{
    MGetTickCount(&start_);
    MDBG(kMcdLogStep, "", kMcdStepPrefix, "\n =>In %s <%s> \n [%s:%d]  \n", function_, tag_, unit_,
         line);
}

void McdStepLog::Finish(int line)
{
    MDBG(kMcdLogStep, "", kMcdStepPrefix, "\n <=Out %s <%s> \n [%s:%d]  \n", function_, tag_, unit_,
         line);
    mcdLogElapsed(kMcdStepPrefix, unit_, line, start_);
}

void mcdLogElapsed(const char* prefix, const char* unit, int line, int32_t start)
{
    int32_t end = 0;
    MGetTickCount(&end);
    // Both ticks are cast to long before subtracting, so the argument matches the %ld format.
    MDBG(LF_LV_TIME, "", prefix, "\n[%s:%d] Time=%ld ms\n", unit, line,
         static_cast<long>(end) - static_cast<long>(start));
}
