// SPDX-License-Identifier: GPL-2.0-or-later
// The Linux entry point of the vidorra program. The program reads no command-line arguments.
#include "../ProgramEntry.h"

int main() { return VidorraMain(); }
