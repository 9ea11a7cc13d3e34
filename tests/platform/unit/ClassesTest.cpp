// SPDX-License-Identifier: GPL-2.0-or-later
// The class library's pure parts: the string list, shortcut values and their text, filters.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Classes.h"
#include "Dialogs.h"
#include "Menus.h"
#include "WinApi.h"

namespace {

std::vector<String> Lines(const TStringList& list) {
  std::vector<String> lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list[i]);
  return lines;
}

// gtest prints u16 strings as code points; UTF-8 reads better in a failure.
std::string Show(const String& s) {
  std::string out;
  for (char16_t c : s) {
    if (c == u'\r') {
      out += "\\r";
    } else if (c == u'\n') {
      out += "\\n";
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += "\\u" + std::to_string(static_cast<unsigned>(c));
    }
  }
  return out;
}

struct SplitCase {
  String text;
  std::vector<String> lines;
};

TEST(StringListText, SplitsAtEveryKindOfLineBreak) {
  const std::vector<SplitCase> cases = {
      {u"", {}},
      {u"a", {u"a"}},
      {u"a\r\nb", {u"a", u"b"}},
      {u"a\rb", {u"a", u"b"}},
      {u"a\nb", {u"a", u"b"}},
      // A final break ends the last line and adds none.
      {u"a\r\n", {u"a"}},
      {u"a\r", {u"a"}},
      {u"a\n", {u"a"}},
      {u"\r\n", {u""}},
      // Empty lines between breaks are kept.
      {u"a\r\n\r\nb", {u"a", u"", u"b"}},
      {u"a\n\nb", {u"a", u"", u"b"}},
      {u"a\r\rb", {u"a", u"", u"b"}},
      {u"a\r\n\r\n", {u"a", u""}},
      {u"\r\n\r\n", {u"", u""}},
      {u"\na", {u"", u"a"}},
      // LF then CR is two breaks, not one.
      {u"a\n\rb", {u"a", u"", u"b"}},
      {u"a\r\n\nb", {u"a", u"", u"b"}},
      // The player's identification output, LF-ended on Linux, CR LF on Windows.
      {u"ID_VIDEO_WIDTH=640\nID_VIDEO_HEIGHT=480\n",
       {u"ID_VIDEO_WIDTH=640", u"ID_VIDEO_HEIGHT=480"}},
      {u"ID_VIDEO_WIDTH=640\r\nID_VIDEO_HEIGHT=480\r\n",
       {u"ID_VIDEO_WIDTH=640", u"ID_VIDEO_HEIGHT=480"}},
      {u" spaced \t\r\n", {u" spaced \t"}},
      {u"\u00e4\r\n\u00f6", {u"\u00e4", u"\u00f6"}},
  };
  for (const SplitCase& c : cases) {
    TStringList list;
    list.Add(u"left over");
    list.SetText(c.text);
    EXPECT_EQ(Lines(list), c.lines) << "text \"" << Show(c.text) << "\"";
  }
}

TEST(StringListText, JoinsEveryEntryWithCrLf) {
  const std::vector<std::pair<std::vector<String>, String>> cases = {
      {{}, u""},
      {{u""}, u"\r\n"},
      {{u"a"}, u"a\r\n"},
      {{u"a", u"b"}, u"a\r\nb\r\n"},
      {{u"a", u"", u"b"}, u"a\r\n\r\nb\r\n"},
      {{u"", u""}, u"\r\n\r\n"},
  };
  for (const auto& [lines, text] : cases) {
    TStringList list;
    for (const String& line : lines) list.Add(line);
    EXPECT_EQ(Show(list.Text()), Show(text));
    // And back: what Text writes, SetText reads as the same entries.
    TStringList again;
    again.SetText(list.Text());
    EXPECT_EQ(Lines(again), lines) << "text \"" << Show(text) << "\"";
  }
}

TEST(StringList, IndexesAndClears) {
  TStringList list;
  list.Add(u"one");
  list.Add(u"two");
  ASSERT_EQ(list.Count(), 2);
  list[1] = u"zwei";
  EXPECT_EQ(list[1], u"zwei");
  EXPECT_THROW((void)list[2], std::out_of_range);
  EXPECT_THROW((void)list[-1], std::out_of_range);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Text(), u"");
}

struct ShortCutCase {
  std::uint16_t key;
  TShiftState shift;
  TShortCut value;
  String text;
};

TEST(ShortCutValue, EncodesKeyAndModifiersAndReadsAsText) {
  const std::vector<ShortCutCase> cases = {
      {'O', ssCtrl, 16463, u"Ctrl+O"},
      {VK_F11, 0, 122, u"F11"},
      {VK_F4, ssAlt, 32883, u"Alt+F4"},
      {VK_ESCAPE, 0, 27, u"Esc"},
      {'A', ssShift, 8257, u"Shift+A"},
      {'O', ssShift | ssCtrl | ssAlt, 79 + 8192 + 16384 + 32768, u"Shift+Ctrl+Alt+O"},
      {'5', ssCtrl, 16384 + 0x35, u"Ctrl+5"},
      {VK_F1, ssShift, 8192 + 0x70, u"Shift+F1"},
      {0x87, 0, 0x87, u"F24"},
      {VK_RETURN, ssAlt, 32768 + 13, u"Alt+Enter"},
      {VK_SPACE, 0, 32, u"Space"},
      {VK_LEFT, ssCtrl, 16384 + 0x25, u"Ctrl+Left"},
      {0x2E, 0, 0x2E, u"Del"},
      // A key that has no name in a menu gives no text, whatever its modifiers.
      {0xFF, ssCtrl, 16384 + 0xFF, u""},
      {0x88, 0, 0x88, u""},
  };
  for (const ShortCutCase& c : cases) {
    const TShortCut value = ShortCut(c.key, c.shift);
    EXPECT_EQ(value, c.value) << "key " << c.key << " shift " << c.shift;
    EXPECT_EQ(Show(ShortCutToText(value)), Show(c.text)) << "value " << value;
  }
}

TEST(ShortCutValue, KeysAboveTheByteRangeHaveNone) {
  for (std::uint16_t key : {256, 0x1FF, 0x4F + 0x100, 0xFFFF}) {
    EXPECT_EQ(ShortCut(key, 0), 0) << key;
    EXPECT_EQ(ShortCut(key, ssCtrl | ssAlt), 0) << key;
  }
  EXPECT_EQ(ShortCutToText(0), u"");
}

TEST(ParseFilter, PairsDescriptionsWithPatterns) {
  using Pairs = std::vector<std::pair<String, String>>;
  const std::vector<std::pair<String, Pairs>> cases = {
      {u"Bink video files (*.bik)|*.bik", {{u"Bink video files (*.bik)", u"*.bik"}}},
      {u"Videos|*.bik;*.BIK|All files|*.*", {{u"Videos", u"*.bik;*.BIK"}, {u"All files", u"*.*"}}},
      {u"", {}},
      {u"Only a description", {}},
      // A description without its pattern is dropped; the complete pairs stay.
      {u"A|*.a|B", {{u"A", u"*.a"}}},
      {u"A|*.a|", {{u"A", u"*.a"}}},
      // An empty pattern keeps its place, so the pairs after it stay aligned.
      {u"A||B|*.b", {{u"A", u""}, {u"B", u"*.b"}}},
      {u"Spaces (a b)| *.a ", {{u"Spaces (a b)", u" *.a "}}},
  };
  for (const auto& [filter, pairs] : cases) {
    EXPECT_EQ(ParseFilter(filter), pairs) << "filter \"" << Show(filter) << "\"";
  }
}

// File > Recent > Clear sits two levels below the bar, where a flat scan would miss it.
struct MenuTree {
  TMainMenu menu;
  TMenuItem* file = Add(menu.Items(), u"File", 0);
  TMenuItem* open = Add(file, u"Open...", ShortCut('O', ssCtrl));
  TMenuItem* line = Add(file, u"-", 0);
  TMenuItem* recent = Add(file, u"Recent", 0);
  TMenuItem* clear = Add(recent, u"Clear", ShortCut(VK_F4, ssCtrl));
  TMenuItem* help = Add(menu.Items(), u"Help", 0);
  TMenuItem* about = Add(help, u"About", ShortCut(VK_F1, 0));
  TMenuItem* aboutAgain = Add(help, u"About again", ShortCut(VK_F1, 0));

  static TMenuItem* Add(TMenuItem* parent, const String& caption, TShortCut shortCut) {
    TMenuItem* item = parent->Add(std::make_unique<TMenuItem>());
    item->SetCaption(caption);
    item->SetShortCut(shortCut);
    return item;
  }
};

TEST(MenuTree, FindShortCutFindsTheFirstEnabledItemAtAnyDepth) {
  MenuTree t;
  EXPECT_EQ(t.menu.FindShortCut(ShortCut('O', ssCtrl)), t.open);
  EXPECT_EQ(t.menu.FindShortCut(ShortCut(VK_F4, ssCtrl)), t.clear);
  EXPECT_EQ(t.menu.FindShortCut(ShortCut(VK_F1, 0)), t.about);
  EXPECT_EQ(t.menu.FindShortCut(ShortCut('O', 0)), nullptr);
  // Items without a shortcut never match a value of 0.
  EXPECT_EQ(t.menu.FindShortCut(0), nullptr);

  t.about->SetEnabled(false);
  EXPECT_EQ(t.menu.FindShortCut(ShortCut(VK_F1, 0)), t.aboutAgain);
  t.clear->SetEnabled(false);
  EXPECT_EQ(t.menu.FindShortCut(ShortCut(VK_F4, ssCtrl)), nullptr);
}

TEST(MenuTree, ItemsKnowTheirPlace) {
  MenuTree t;
  EXPECT_EQ(t.menu.Items()->Count(), 2);
  EXPECT_EQ(t.menu.Items()->Items(1), t.help);
  EXPECT_EQ(t.file->Count(), 3);
  EXPECT_EQ(t.clear->Parent(), t.recent);
  EXPECT_EQ(t.file->Parent(), t.menu.Items());
  EXPECT_TRUE(t.line->IsLine());
  EXPECT_FALSE(t.open->IsLine());
  EXPECT_THROW((void)t.file->Items(3), std::out_of_range);
}

TEST(MenuTree, ClickRunsOnClickOnlyWhenEnabled) {
  MenuTree t;
  int clicks = 0;
  t.open->OnClick = [&](TObject* sender) {
    EXPECT_EQ(sender, t.open);
    ++clicks;
  };
  t.open->Click();
  t.open->SetEnabled(false);
  t.open->Click();
  EXPECT_EQ(clicks, 1);
  // No handler is no fault.
  t.about->Click();
}

TEST(MenuTree, EveryChangeBelowTheMenuIsAnnounced) {
  MenuTree t;
  std::vector<TMenuItem*> changed;
  t.menu.OnChange = [&](TMenuItem& item) { changed.push_back(&item); };
  t.open->SetCaption(u"Open");
  t.clear->SetShortCut(0);
  t.about->SetChecked(true);
  t.recent->SetEnabled(false);
  EXPECT_EQ(changed, (std::vector<TMenuItem*>{t.open, t.clear, t.about, t.recent}));
  EXPECT_TRUE(t.about->Checked());
  EXPECT_FALSE(t.recent->Enabled());

  // A subtree built apart joins the menu, every level of it, when it is added.
  changed.clear();
  auto branch = std::make_unique<TMenuItem>();
  TMenuItem* leaf = MenuTree::Add(branch.get(), u"Leaf", 0);
  EXPECT_TRUE(changed.empty());
  t.help->Add(std::move(branch));
  leaf->SetChecked(true);
  EXPECT_EQ(changed, std::vector<TMenuItem*>{leaf});

  // An item of no menu announces nothing and needs no listener.
  TMenuItem loose;
  loose.SetCaption(u"loose");
  EXPECT_EQ(changed.size(), 1u);
}

}  // namespace
