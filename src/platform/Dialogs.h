// SPDX-License-Identifier: GPL-2.0-or-later
// The open-file dialog and the message dialog.
#pragma once

#include <utility>
#include <vector>

#include "Classes.h"

class TOpenDialog : public TObject {
 public:
  explicit TOpenDialog(TObject* owner = nullptr) : FOwner(owner) {}

  const String& DefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const String& ext) { FDefaultExt = ext; }
  // "description|pattern" pairs, separated by "|".
  const String& Filter() const { return FFilter; }
  void SetFilter(const String& filter) { FFilter = filter; }
  const String& FileName() const { return FFileName; }
  void SetFileName(const String& name) { FFileName = name; }

  // Shows the dialog; true when the user confirmed a file, which is then in FileName.
  bool Execute();

  TObject* Owner() const { return FOwner; }

 private:
  TObject* FOwner;
  String FDefaultExt;
  String FFilter;
  String FFileName;
};

// The filter's pairs: (description, pattern). A pattern may hold several ";"-separated globs.
std::vector<std::pair<String, String>> ParseFilter(const String& filter);

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbOK = 4;
constexpr int mrOk = 1;

// A modal message; mtError is titled "Error" with an error icon.
int MessageDlg(const String& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext);
