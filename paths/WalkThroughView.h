// The window-side operations the walk-throughs call, so that they run without a window.
// The main window provides one table; tests provide a recording one.
#ifndef CORVALEN_WALK_THROUGH_VIEW_H
#define CORVALEN_WALK_THROUGH_VIEW_H

// The answers of ShowStepMessage, equal to the message-box results IDOK and IDCANCEL.
#define STEP_OK 1
#define STEP_CANCEL 2

struct WalkThroughView {
    void* window;                                                             // the main window, handed back to every operation
    int (*ShowStepMessage)(void* window, const char* text, const char* caption); // OK/Cancel box beside the graph; STEP_OK or STEP_CANCEL
    void (*ShowNotice)(void* window, const char* text, const char* caption);    // plain OK box at the default place
    void (*SetStatusText)(void* window, int part, const char* text);
    void (*RequestRepaint)(void* window);                                      // invalidate the drawing area with erase
    void (*StartVertexText)(void* window, char* buffer, int size);             // GetWindowTextA(StartVertexEdit, buffer, size)
};

#endif
