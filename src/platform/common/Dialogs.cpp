// SPDX-License-Identifier: GPL-2.0-or-later
#include "../Dialogs.h"

#include <cstdio>

#include "Native.h"

// Holds the dialog rules that do not depend on a window system: splitting a file filter into
// pairs, choosing a message's title and icon, and refusing what the layer does not offer. One
// table links the layer's icons to the MB_ICON bits, and the lookups in both directions and the
// message box check all go through it.
std::vector<std::pair<String, String>> ParseFilter(const String& filter) {
  std::vector<String> parts;
  std::size_t start = 0;
  // With <= a final bar still yields an empty last part, so "All|" gives the pair "All" and "".
  while (start <= filter.size()) {
    std::size_t bar = filter.find(u'|', start);
    if (bar == String::npos) bar = filter.size();
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<std::pair<String, String>> pairs;
  // A last part without a partner is dropped; an empty filter gives no pairs.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) pairs.emplace_back(parts[i], parts[i + 1]);
  return pairs;
}

TMessageLook MessageLook(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return {u"Warning", TMessageIcon::Warning};
    case mtError:
      return {u"Error", TMessageIcon::Error};
    case mtInformation:
      return {u"Information", TMessageIcon::Information};
    case mtConfirmation:
      return {u"Confirm", TMessageIcon::Question};
    case mtCustom:
      break;
  }
  return {Application->Title(), TMessageIcon::None};
}

namespace {
struct TIconBits {
  TMessageIcon Icon;
  UINT Bits;
};
constexpr TIconBits IconBits[] = {{TMessageIcon::Error, MB_ICONERROR},
                                  {TMessageIcon::Question, MB_ICONQUESTION},
                                  {TMessageIcon::Warning, MB_ICONWARNING},
                                  {TMessageIcon::Information, MB_ICONINFORMATION}};
constexpr UINT IconMask = 0x000000F0;
}  // namespace

TMessageIcon MessageBoxIcon(UINT type) {
  for (const TIconBits& entry : IconBits) {
    // The whole field is compared because the values share bits: 0x30 (warning) contains both 0x10
    // and 0x20.
    if ((type & IconMask) == entry.Bits) return entry.Icon;
  }
  return TMessageIcon::None;
}

UINT MessageBoxIconBits(TMessageIcon icon) {
  for (const TIconBits& entry : IconBits) {
    if (entry.Icon == icon) return entry.Bits;
  }
  return 0;
}

void ReportLayerProblem(const std::string& problem) {
  std::fprintf(stderr, "vidorra: %s\n", problem.c_str());
}

void RequireOkButton(TMsgDlgButtons buttons) {
  if (buttons != mbOK) throw Exception("MessageDlg offers the OK button only");
}

// A nonzero icon field that is not in the table is refused, such as 0x50; bits outside the two
// masks are ignored.
bool MessageBoxTypeOffered(UINT type) {
  constexpr UINT Buttons = 0x0000000F;
  return (type & Buttons) == MB_OK &&
         ((type & IconMask) == 0 || MessageBoxIcon(type) != TMessageIcon::None);
}
