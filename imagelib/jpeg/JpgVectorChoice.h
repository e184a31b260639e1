// Whether the codec runs its AVX2 paths: the processor is asked once; tests
// can switch to the scalar references to compare the two on whole streams.
#pragma once

// True when the processor has AVX2 and the vector paths are not switched off.
bool jpgVectorPathsOn();
// Tests: false runs every scalar reference, true goes back to the choice.
void jpgAllowVectorPaths(bool allow);
