// The worker threads that paint a context's bands in parallel.
#ifndef CORVALEN_GDI_POOL_H
#define CORVALEN_GDI_POOL_H

typedef void (*GdiJob)(void* context, int index);

// Runs job(context, i) for every i in [0, count) on up to GdiThreadCount() threads, the
// calling one included, and returns when all have finished.
void GdiRunParallel(int count, GdiJob job, void* context);
int GdiThreadCount(void);

#endif
