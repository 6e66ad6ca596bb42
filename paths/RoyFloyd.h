// The Roy-Floyd walk-through: one OK/Cancel step box per improved pair, Cancel ends it.
#ifndef CORVALEN_ROY_FLOYD_H
#define CORVALEN_ROY_FLOYD_H

#include "paths/WalkThroughView.h"

// Room of a step text, terminating zero included. The longest text a graph can give is
// 86 characters (two-digit vertices, twelve-digit old and new costs; checked in
// RoyFloyd.cpp); the room holds the text for any values of the formatted types.
#define ROY_FLOYD_STEP_ROOM 130

void RunRoyFloyd(const WalkThroughView* view);

#endif
