// SPDX-License-Identifier: GPL-2.0-or-later
// Command lines as Windows reads them, so one command-line string means the same arguments on
// every platform.
#pragma once

#include <vector>

#include "System.h"

// Splits like CommandLineToArgvW: the first argument up to the next blank or its closing quote;
// after it, 2n backslashes before a quote give n and a quote, 2n+1 give n and a literal quote.
std::vector<String> SplitCommandLine(const String& commandLine);

// Wraps one argument in double quotes so that SplitCommandLine gives it back unchanged. An
// argument without a double quote and without a trailing backslash becomes '"' + argument + '"'.
String QuoteCommandLineArgument(const String& argument);
