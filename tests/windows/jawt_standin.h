#pragma once
// What the test program sets and reads in the stand-in jawt.dll.
#include <windows.h>

enum standin_mode { standin_ok, standin_no_awt, standin_no_surface, standin_lock_error, standin_no_info };

struct standin_state {
    HDC hdc;
    HWND hwnd;
    int mode;
    long version;  // of the last JAWT_GetAWT call
    int awts, surfaces, surfaces_freed, locks, unlocks, infos, infos_freed;
};

typedef standin_state* (*standin_function)();
