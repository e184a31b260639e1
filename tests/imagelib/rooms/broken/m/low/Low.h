#pragma once
#include "m/high/High.h"
