#pragma once
#include "m/low/Low.h"
