// Process services of the POSIX layer that the Linux backends share.
#pragma once

#include "../System.h"

// The running executable's full path, from /proc/self/exe; empty if it cannot be read.
String PosixExeName();
