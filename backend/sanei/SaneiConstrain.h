// The option-value check that SANE front-ends rely on before a value is
// stored: range values are clamped to minimum, maximum and quantisation
// (element by element for word arrays) with the inexact flag; word lists
// take the nearest list value; a string is matched exactly, else by a
// unique case-insensitive prefix, and replaced by the list's spelling;
// booleans are only SANE_TRUE or SANE_FALSE.
#pragma once

#include <sane/sane.h>

SANE_Status qtxsanei_constrain_value(const SANE_Option_Descriptor *opt, void *value, SANE_Word *info);
