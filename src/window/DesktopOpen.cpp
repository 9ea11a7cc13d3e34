// SPDX-License-Identifier: GPL-2.0-or-later
// The ways into the program besides the Open dialog: a file named on the command line (the file
// manager's "Open with" among them) and a file dropped on the window. Each plays its file as the
// dialog's choice of it does.
#include "PlayForm.h"

// The window is on the screen and placed by now, so the file is fitted as a chosen one is. One
// file is played; a second argument and any after it are left alone.
void TPlayForm::FormShow(TObject* /*Sender*/) {
  if (ParamCount() >= 1) PlayFile(ExpandFileName(ParamStr(1)));
}

// A folder is no choice the dialog would make: refused, with what plays left playing.
void TPlayForm::FormDropFile(TObject* /*Sender*/, const String& FileName) {
  if (DirectoryExists(FileName)) return;
  PlayFile(FileName);
}
