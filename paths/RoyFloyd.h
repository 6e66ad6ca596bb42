// The Roy-Floyd walk-through: one OK/Cancel step box per improved pair, Cancel ends it.
#ifndef CORVALEN_ROY_FLOYD_H
#define CORVALEN_ROY_FLOYD_H

#include "paths/WalkThroughView.h"

// Room of a step text, terminating zero included. The longest text is 82
// characters (two-digit vertices, ten-digit old and new costs); checked in RoyFloyd.cpp.
#define ROY_FLOYD_STEP_ROOM 100

void RunRoyFloyd(const WalkThroughView* view);

#endif
