#include "CallsInFlight.h"

void (*g_CallEdgeHook)(CallEdge edge) = nullptr;
