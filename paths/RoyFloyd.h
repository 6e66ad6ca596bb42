// The Roy-Floyd walk-through: one OK/Cancel step box per improved pair, Cancel ends it.
#ifndef CORVALEN_ROY_FLOYD_H
#define CORVALEN_ROY_FLOYD_H

#include "paths/WalkThroughView.h"

void RunRoyFloyd(const WalkThroughView* view);

#endif
