// SPDX-License-Identifier: GPL-2.0-or-later
// The program's entry, called by the operating system's entry in the platform layer.
#include "../platform/ProgramEntry.h"
#include "PlayForm.h"

int VidorraMain() {
  Application->Initialize();
  Application->SetMainFormOnTaskbar(true);
  Application->SetTitle(u"Vidorra");
  Application->CreateForm(PlayForm);
  Application->Run();
  return 0;
}
