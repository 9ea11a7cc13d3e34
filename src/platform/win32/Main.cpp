// SPDX-License-Identifier: GPL-2.0-or-later
// The Windows entry point of vidorra.exe.
#include "../ProgramEntry.h"
#include "../WinApi.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return VidorraMain(); }
