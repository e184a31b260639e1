// Where a call of the open handle stands at its edges, for tests that
// hold it there.
#pragma once

// The first step of a call, before it reads the handle; its last, after
// it has given the handle back.
enum class CallEdge { kBeforeHandle, kAfterHandle };

// Tests hold a call at its edges: called there when set.
extern void (*g_CallEdgeHook)(CallEdge edge);
