// SPDX-License-Identifier: GPL-2.0-or-later
// Scripted dialogs: the Open dialog answers what the test scripted, message dialogs and message
// boxes answer OK.
#include <string>

#include "../WinApi.h"
#include "HeadlessState.h"

using namespace headless::detail;

bool TOpenDialog::Execute() {
  State& state = TheState();
  state.OpenDialogs.push_back({Owner(), DefaultExt(), Filter(), FileName()});
  state.Events.emplace_back("dialog:Open");
  if (state.OpenAnswers.empty()) {
    // Cancelling silently would let a test pass without ever choosing a file; no handler of the
    // program catches this, so the test fails with it.
    throw Exception(
        "headless: the Open dialog was shown with no scripted answer; "
        "call headless::ScriptOpenDialog first");
  }
  const std::optional<String> answer = state.OpenAnswers.front();
  state.OpenAnswers.pop_front();
  if (!answer) return false;
  SetFileName(*answer);
  return true;
}

int MessageDlg(const String& message, TMsgDlgType type, TMsgDlgButtons buttons, int) {
  RequireOkButton(buttons);
  const TMessageLook look = MessageLook(type);
  TForm* main = Application->MainForm();
  State& state = TheState();
  state.Messages.push_back({headless::MessageKind::MessageDlg, main ? main->Handle() : nullptr,
                            look.Title, message, look.Icon, buttons});
  state.Events.push_back("message:" + StringToUtf8(look.Title));
  return mrOk;
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  State& state = TheState();
  if (!MessageBoxTypeOffered(type)) {
    ReportLayerProblem("MessageBoxW: unsupported message box type " + std::to_string(type));
    return 0;
  }
  const TMessageIcon icon = MessageBoxIcon(type);
  state.Messages.push_back(
      {headless::MessageKind::MessageBoxW, owner, Text(caption), Text(text), icon, type});
  state.Events.push_back("message:" + StringToUtf8(Text(caption)));
  return IDOK;
}
