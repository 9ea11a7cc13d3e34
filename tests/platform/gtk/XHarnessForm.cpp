// SPDX-License-Identifier: GPL-2.0-or-later
// A form with a File menu whose Exit (Alt+F4) closes it; the caption is the first argument.
#include <memory>

#include "Forms.h"

int main(int argc, char** argv) {
  Application->Initialize();
  TForm* form = nullptr;
  Application->CreateForm(form);
  form->SetCaption(argc > 1 ? Utf8ToString(argv[1]) : String(u"xharness form"));
  TMainMenu menu;
  TMenuItem* file = menu.Items()->Add(std::make_unique<TMenuItem>());
  file->SetCaption(u"File");
  TMenuItem* exit = file->Add(std::make_unique<TMenuItem>());
  exit->SetCaption(u"Exit");
  exit->SetShortCut(ShortCut(VK_F4, ssAlt));
  exit->OnClick = [form](TObject*) { form->Close(); };
  form->SetMenu(&menu);
  Application->Run();
  return 0;
}
