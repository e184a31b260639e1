// The option table: twenty options in four groups, built at open from the
// device's abilities, and the two entry points that read and change them.
#pragma once

#include "mardosk_qtxseries.h"

#include <cstddef>

// Builds the table with its defaults.
SANE_Status InitSANEOptions(Kwellan_Scanner *s);

// Store a copy of the name and its value in the first empty list slot;
// NO_MEM when the list is full.
SANE_Status add_color_mode(Kwellan_Device *dev, color_mode mode, const char *name);
SANE_Status add_source_mode(Kwellan_Device *dev, source_mode mode, const char *name);

// The value of the list entry equal to name, or KW_GRAYSCALE / KW_NORMAL.
color_mode match_color_mode(Kwellan_Device *dev, const char *name);
source_mode match_source_mode(Kwellan_Device *dev, const char *name);

// "Disable", and "Enable" when the device has the ultrasonic sensor.
void Init_ultrasonic_status_list(Kwellan_Device *dev, bool hasSensor);

// Length of the longest string of a NULL-ended list, plus one.
size_t max_string_size(const SANE_String_Const *list);

// Maxima of the x and y ranges for the current source.
void UpdateScanAreaRanges(Kwellan_Scanner *s);

// Frees the string values the handle owns.
void FreeOptionValues(Kwellan_Scanner *s);

// The source option's current text ("" before the table exists).
const char *CurrentSourceName(const Kwellan_Scanner *s);
