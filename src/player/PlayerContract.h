// SPDX-License-Identifier: GPL-2.0-or-later
// What the program passes to the player and what it relies on getting back. The pieces that
// differ between platforms are defined once per OS (PlayerContractLinux.cpp,
// PlayerContractWindows.cpp); the build links the one for its target.
#pragma once

#include <cstdint>

#include "../platform/System.h"

// The player's file name in the program's directory.
extern const char16_t* const PlayerExeName;
// The play run's video output: one that draws scaled into the window given by "-wid".
extern const char16_t* const PlayerVideoOutputOption;
// The play run's priority option; empty where the player refuses it.
extern const char16_t* const PlayerPriorityOption;

// Gives the player, through the environment the program's children inherit, the folder where it
// keeps its own settings; called once, before the first run.
void PreparePlayerEnvironment();

// The same on every platform.
constexpr const char16_t* PlayerIdentifyOptions = u" -ao null -vo null -frames 0 -identify";
constexpr const char16_t* PlayerWindowOption = u" -wid ";
constexpr const char16_t* PlayerColorKeyOption = u" -colorkey 0x";
constexpr const char16_t* PlayerSyncOptions = u" -framedrop -autosync 100 -vf screenshot";
constexpr const char16_t* PlayerSlaveOptions = u" -slave -quiet -identify";

// The program's directory (with its trailing separator) followed by PlayerExeName.
String PlayerExePath(const String& appDir);

// Whether a process can be started with the line: not empty (a refused path gives an empty one)
// and within the longest line CreateProcessW takes.
bool CommandLineFits(const String& commandLine);

// The identify run's command line. The media path is outside input: it is quoted so that it
// reaches the player as exactly one argument. Empty when playerPath holds a double quote, which
// no first argument can carry.
String IdentifyCommandLine(const String& playerPath, const String& mediaPath);

// The play run's command line, with the window handle as an unsigned decimal number and the
// colour key as six hexadecimal digits. The platform pieces default to the linked ones.
String PlayCommandLine(const String& playerPath, std::uintptr_t window, const String& colorKey,
                       const String& mediaPath,
                       const char16_t* videoOutput = PlayerVideoOutputOption,
                       const char16_t* priority = PlayerPriorityOption);
