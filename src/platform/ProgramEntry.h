// SPDX-License-Identifier: GPL-2.0-or-later
// The program's entry, defined by the program and called by the operating system's entry in the
// backend: declared here so that the backend needs none of the program's headers.
#pragma once

// Sets up the application, creates the window and runs the loop; returns the exit code.
int VidorraMain();
