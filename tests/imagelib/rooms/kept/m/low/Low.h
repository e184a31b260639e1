#pragma once
#include "m/M.h"
