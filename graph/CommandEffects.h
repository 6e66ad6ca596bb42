// The seam through which the editing and file commands reach the window:
// the error beep, message boxes, the status prompt and the two fields they read.
// The window-side table lives with the main window; tests install a recording one.
#ifndef CORVALEN_COMMAND_EFFECTS_H
#define CORVALEN_COMMAND_EFFECTS_H

struct CommandEffects {
    void* window;                                                        // the main window, handed back to every effect
    void (*ErrorBeep)(void* window);                                     // MessageBeep(MB_ICONHAND)
    void (*ShowMessage)(void* window, const char* text, const char* caption); // modal MB_OK box owned by the window, not moved
    void (*SetPrompt)(void* window, const char* text);                   // status bar part 1
    void (*ReadCostText)(void* window, char* buffer, int size);          // GetWindowTextA(CostEdit, buffer, size)
    void (*ReadFileNameText)(void* window, char* buffer, int size);      // GetWindowTextA(FileNameEdit, buffer, size)
};

#endif
