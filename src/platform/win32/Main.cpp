// The Windows entry point of vidorra.exe.
#include "../ProgramEntry.h"
#include "../WinApi.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return VidorraMain(); }
