// CdcVectorChoice - whether the crop engine runs its AVX2 paths: the
// processor is asked once; tests switch to the scalar references to compare
// the two byte for byte.
#pragma once

// True when the processor has AVX2 and the vector paths are not switched off.
bool cdcVectorPathsOn();
// Tests: false runs every scalar reference, true goes back to the choice.
void cdcAllowVectorPaths(bool allow);
