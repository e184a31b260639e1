// Calls into a legacy driver between "=>Name()" and "<=Name(), ret" debug
// lines. Legacy calls answer non-zero on success; an unbound one fails.
#pragma once

#include "BackendDebug.h"

template <typename Fn, typename... Args>
int CallLegacy(const char *name, Fn fn, Args... args)
{
    DBG(DBG_DETAIL, "=>%s()\n", name);
    int ret = 0;
    if (fn != nullptr)
        ret = fn(args...);
    else
        DBG(1, "%s is not bound\n", name);
    DBG(DBG_DETAIL, "<=%s(), ret = %d\n", name, ret);
    return ret;
}
