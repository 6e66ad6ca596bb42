// The graph record itself and the vertex hit test.
#include "graph/GraphStore.h"

GraphStore Graph;

int FindVertexAt(int x, int y)
{
    for (int v = 1; v <= Graph.slotCount; v++) {
        if (Graph.removed[v])
            continue;
        // 64-bit squares: any pair of 16-bit (or wider) coordinates fits.
        long long dx = (long long)Graph.posX[v] - x;
        long long dy = (long long)Graph.posY[v] - y;
        if (dx * dx + dy * dy <= (long long)HIT_RADIUS * HIT_RADIUS)
            return v;
    }
    return 0;
}
