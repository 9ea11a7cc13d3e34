// Windows services shared by the backends that run on Windows (Win32 and headless).
#pragma once

#include "../System.h"

// The full path of the running executable (GetModuleFileNameW).
String Win32ExeName();
