// Path costs of the walk-throughs. The file format allows every arc cost up to NO_ARC - 1,
// so a path may cost up to 98 such arcs: distances and sums are exact 64-bit integers,
// and "no path" is a value of their own, far above any real cost.
#ifndef CORVALEN_PATH_COST_H
#define CORVALEN_PATH_COST_H

#include "graph/GraphStore.h"

// No path known. Above every real cost, and the sum of two still fits 64 bits, so a sum
// through a missing arc or an unknown path is never below a real cost.
#define NO_PATH (1LL << 61)

// The most a path can cost: 98 arcs of the largest cost.
#define MAX_PATH_COST ((long long)(MAX_VERTEX - 1) * (NO_ARC - 1))

static_assert(2 * NO_PATH > NO_PATH && NO_PATH > MAX_PATH_COST, "no path lies above every path");

// A cost-matrix entry as a path cost: NO_PATH where there is no arc, the diagonal's 0 as 0.
static inline long long PathCostOf(int entry)
{
    return entry == NO_ARC ? NO_PATH : entry;
}

#endif
