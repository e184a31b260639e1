// InterfaceMerge2Side - the seams of the exported Merge2Side (lumenforge.h):
// the crop engine's two-side merge and the product-defaults lookup it
// calls, replaceable so that a test sees the arguments handed over and
// scripts the answers.
#pragma once

#include "crop/Crop.h"
#include "frame/PublicDefaults.h"

using LFMergeTwoSidesFunc = decltype(&m2sMergeTwoSides);
using LFDefaultSettingFunc = decltype(&GetIPDefaultSetting);

extern LFMergeTwoSidesFunc g_lfMergeTwoSides;      // m2sMergeTwoSides
extern LFDefaultSettingFunc g_lfMergeJobDefaults;  // GetIPDefaultSetting
