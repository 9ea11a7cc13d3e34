// The Windows entry point of vidorra.exe.
#include "../../window/PlayForms.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return VidorraMain(); }
