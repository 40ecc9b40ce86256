// How the stand-in host reaches Win32: the real API on Windows, the stand-in
// library (with its control API) elsewhere.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include "win32_subset.h"
#include "win32sub_control.h"
#endif
