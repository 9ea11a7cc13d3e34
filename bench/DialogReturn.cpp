// SPDX-License-Identifier: GPL-2.0-or-later
// The program's Open dialog alone: a form like the program's, and the same file chooser over it.
// When the chooser returns, prints the steady clock's time in nanoseconds (the same clock in
// every process) and the file chosen, so a driver outside can tell how long the return took.
#include <chrono>
#include <cstdio>
#include <memory>

#include "Dialogs.h"
#include "Forms.h"

int main() {
  Application->Initialize();
  Application->SetTitle(u"Vidorra");
  TForm* form = nullptr;
  Application->CreateForm(form);
  form->SetCaption(u"Vidorra");
  form->Show();
  Application->ProcessMessages();
  // As the program's Open command makes it.
  auto dialog = std::make_unique<TOpenDialog>(form);
  dialog->SetDefaultExt(u"bik");
  dialog->SetFilter(u"BIK File (*.bik)|*.bik");
  const bool chosen = dialog->Execute();
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  std::printf("%lld %s\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
              chosen ? StringToUtf8(dialog->FileName()).c_str() : "");
  std::fflush(stdout);
  Application->DestroyForms();
  return chosen ? 0 : 1;
}
