// SPDX-License-Identifier: GPL-2.0-or-later
#include "../Classes.h"

// Keeps an ordered list of strings and turns it into line-by-line text and back; an index outside
// the list throws through at().
void TStringList::Add(const String& s) { FItems.push_back(s); }
void TStringList::Clear() { FItems.clear(); }
int TStringList::Count() const { return static_cast<int>(FItems.size()); }
String& TStringList::operator[](int index) { return FItems.at(static_cast<std::size_t>(index)); }
const String& TStringList::operator[](int index) const {
  return FItems.at(static_cast<std::size_t>(index));
}

String TStringList::Text() const {
  String text;
  for (const String& s : FItems) {
    text += s;
    text += u"\r\n";
  }
  return text;
}

// CR, LF and CR LF each end one line, and a final line end adds no empty item: "a\r\n\r\nb" gives
// "a", "" and "b".
void TStringList::SetText(const String& text) {
  FItems.clear();
  std::size_t start = 0;
  const std::size_t n = text.size();
  while (start < n) {
    std::size_t end = start;
    while (end < n && text[end] != u'\r' && text[end] != u'\n') ++end;
    FItems.push_back(text.substr(start, end - start));
    if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n') ++end;
    start = end + 1;
  }
}
