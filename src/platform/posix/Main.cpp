// SPDX-License-Identifier: GPL-2.0-or-later
// The Linux entry point of the vidorra program. The arguments are file names: taken as the bytes
// they are, whatever the locale, as a name from the Open dialog is.
#include <vector>

#include "../ProgramEntry.h"
#include "../common/OsServices.h"

int main(int argc, char** argv) {
  std::vector<String> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(FileNameToString(argv[i]));
  native::SetProgramArguments(std::move(arguments));
  return VidorraMain();
}
