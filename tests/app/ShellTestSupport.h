// What the shell tests share: the main window built in-process as start-up builds it.
#ifndef CORVALEN_SHELL_TEST_SUPPORT_H
#define CORVALEN_SHELL_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include "app/Shell.h"
#include "win32/win32_testing.h"

// Creates the application, registers the class, creates and shows the main window.
inline void OpenMainWindowForTest(int* argc, char** argv)
{
    W32Init(argc, argv);
    ASSERT_TRUE(RegisterMainWindowClass((HINSTANCE)1));
    ASSERT_NE(CreateMainWindow((HINSTANCE)1), nullptr);
    ShowWindow(MainWindow, SW_SHOWNORMAL);
}

#endif
