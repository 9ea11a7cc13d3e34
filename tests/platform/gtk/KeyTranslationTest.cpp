// SPDX-License-Identifier: GPL-2.0-or-later
// The virtual-key codes of physical keys under Latin, Cyrillic, Greek, Hebrew and Arabic layouts,
// alone and beside a Latin one. The layouts' unshifted symbols are xkeyboard-config's, on X's
// key codes of a PC keyboard.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// clang-format off
// The layer first: GDK's headers define TRUE and FALSE as macros.
#include "Keys.h"
#include "WinApi.h"
#include <gdk/gdk.h>
// clang-format on

namespace {

// X key codes of the keys the cases press, named by their place on a US keyboard.
enum Key : unsigned {
  kEscape = 9,
  k1 = 10,
  k0 = 19,
  kQ = 24,
  kY = 29,
  kO = 32,
  kA = 38,
  kSemicolon = 47,
  kZ = 52,
  kPeriod = 60,
  kSlash = 61,
  kF11 = 95,
};

// One layout: each key's unshifted symbol.
using Layout = std::map<unsigned, unsigned>;

const Layout kUs{{kEscape, GDK_KEY_Escape}, {k1, GDK_KEY_1},
                 {k0, GDK_KEY_0},           {kQ, GDK_KEY_q},
                 {kY, GDK_KEY_y},           {kO, GDK_KEY_o},
                 {kA, GDK_KEY_a},           {kSemicolon, GDK_KEY_semicolon},
                 {kZ, GDK_KEY_z},           {kPeriod, GDK_KEY_period},
                 {kSlash, GDK_KEY_slash},   {kF11, GDK_KEY_F11}};
const Layout kGerman{{kEscape, GDK_KEY_Escape}, {k1, GDK_KEY_1},
                     {k0, GDK_KEY_0},           {kQ, GDK_KEY_q},
                     {kY, GDK_KEY_z},           {kO, GDK_KEY_o},
                     {kA, GDK_KEY_a},           {kSemicolon, GDK_KEY_odiaeresis},
                     {kZ, GDK_KEY_y},           {kPeriod, GDK_KEY_period},
                     {kSlash, GDK_KEY_minus},   {kF11, GDK_KEY_F11}};
const Layout kRussian{{kEscape, GDK_KEY_Escape}, {k1, GDK_KEY_1},
                      {k0, GDK_KEY_0},           {kQ, GDK_KEY_Cyrillic_shorti},
                      {kY, GDK_KEY_Cyrillic_en}, {kO, GDK_KEY_Cyrillic_shcha},
                      {kA, GDK_KEY_Cyrillic_ef}, {kSemicolon, GDK_KEY_Cyrillic_zhe},
                      {kZ, GDK_KEY_Cyrillic_ya}, {kPeriod, GDK_KEY_Cyrillic_yu},
                      {kSlash, GDK_KEY_period},  {kF11, GDK_KEY_F11}};
const Layout kGreek{{kEscape, GDK_KEY_Escape},
                    {k1, GDK_KEY_1},
                    {k0, GDK_KEY_0},
                    {kQ, GDK_KEY_semicolon},
                    {kY, GDK_KEY_Greek_upsilon},
                    {kO, GDK_KEY_Greek_omicron},
                    {kA, GDK_KEY_Greek_alpha},
                    {kSemicolon, GDK_KEY_dead_acute},
                    {kZ, GDK_KEY_Greek_zeta},
                    {kPeriod, GDK_KEY_period},
                    {kSlash, GDK_KEY_slash},
                    {kF11, GDK_KEY_F11}};
// Hebrew has Latin capitals on some keys' shifted level, none unshifted.
const Layout kHebrew{{kEscape, GDK_KEY_Escape}, {k1, GDK_KEY_1},
                     {k0, GDK_KEY_0},           {kQ, GDK_KEY_slash},
                     {kY, GDK_KEY_hebrew_tet},  {kO, GDK_KEY_hebrew_finalmem},
                     {kA, GDK_KEY_hebrew_shin}, {kSemicolon, GDK_KEY_hebrew_finalpe},
                     {kZ, GDK_KEY_hebrew_zain}, {kPeriod, GDK_KEY_hebrew_finalzade},
                     {kSlash, GDK_KEY_period},  {kF11, GDK_KEY_F11}};
const Layout kArabic{{kEscape, GDK_KEY_Escape},
                     {k1, GDK_KEY_1},
                     {k0, GDK_KEY_0},
                     {kQ, GDK_KEY_Arabic_dad},
                     {kY, GDK_KEY_Arabic_ghain},
                     {kO, GDK_KEY_Arabic_khah},
                     {kA, GDK_KEY_Arabic_sheen},
                     {kSemicolon, GDK_KEY_Arabic_kaf},
                     {kZ, GDK_KEY_Arabic_hamzaonyeh},
                     {kPeriod, GDK_KEY_Arabic_zain},
                     {kSlash, GDK_KEY_Arabic_zah},
                     {kF11, GDK_KEY_F11}};

// What Windows gives for each key of a US keyboard, whatever the layout.
const std::map<unsigned, std::uint16_t> kUsKeys{{kEscape, VK_ESCAPE},
                                                {k1, '1'},
                                                {k0, '0'},
                                                {kQ, 'Q'},
                                                {kY, 'Y'},
                                                {kO, 'O'},
                                                {kA, 'A'},
                                                {kSemicolon, 0xBA},
                                                {kZ, 'Z'},
                                                {kPeriod, 0xBE},
                                                {kSlash, 0xBF},
                                                {kF11, VK_F11}};

KeySymbolOf Keymap(const std::vector<Layout>& groups) {
  return [groups](unsigned keycode, int group) -> unsigned {
    if (group < 0 || group >= static_cast<int>(groups.size())) return 0;
    const auto found = groups[group].find(keycode);
    return found != groups[group].end() ? found->second : 0;
  };
}

TEST(GtkKeyTranslationTest, TheFirstLatinGroupHasLatinLettersUnshifted) {
  struct {
    const char* name;
    std::vector<Layout> groups;
    int latin;
  } cases[] = {{"us", {kUs}, 0},
               {"de", {kGerman}, 0},
               {"ru", {kRussian}, -1},
               {"gr", {kGreek}, -1},
               {"il", {kHebrew}, -1},
               {"ara", {kArabic}, -1},
               {"us,ru", {kUs, kRussian}, 0},
               {"ru,us", {kRussian, kUs}, 1},
               {"gr,ru,de", {kGreek, kRussian, kGerman}, 2},
               {"ara,il,gr,ru", {kArabic, kHebrew, kGreek, kRussian}, -1}};
  for (const auto& c : cases) EXPECT_EQ(FirstLatinGroup(Keymap(c.groups)), c.latin) << c.name;
}

TEST(GtkKeyTranslationTest, KeysGiveTheirCodesUnderEveryLayout) {
  struct {
    const char* name;
    std::vector<Layout> groups;
    int active;
    // Where the codes differ from a US keyboard's.
    std::map<unsigned, std::uint16_t> differing;
  } cases[] = {
      {"us", {kUs}, 0, {}},
      {"ru alone: the US places", {kRussian}, 0, {}},
      {"us,ru in Russian", {kUs, kRussian}, 1, {}},
      {"ru,us in Russian", {kRussian, kUs}, 0, {}},
      {"gr alone", {kGreek}, 0, {}},
      {"us,gr in Greek", {kUs, kGreek}, 1, {}},
      {"il alone", {kHebrew}, 0, {}},
      {"us,il in Hebrew", {kUs, kHebrew}, 1, {}},
      {"ara alone", {kArabic}, 0, {}},
      {"us,ara in Arabic", {kUs, kArabic}, 1, {}},
      // A Latin layout's own letters, not their US places, as on Windows; its "ö" has no code
      // in the table of named keys.
      {"de", {kGerman}, 0, {{kY, 'Z'}, {kZ, 'Y'}, {kSemicolon, 0}, {kSlash, 0xBD}}},
      {"de,ru in Russian: German's letters",
       {kGerman, kRussian},
       1,
       {{kY, 'Z'}, {kZ, 'Y'}, {kSemicolon, 0}, {kSlash, 0xBD}}},
      {"gr,ru,us in Russian", {kGreek, kRussian, kUs}, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const KeySymbolOf symbol = Keymap(c.groups);
    const int latin = FirstLatinGroup(symbol);
    for (auto [keycode, vk] : kUsKeys) {
      if (const auto found = c.differing.find(keycode); found != c.differing.end())
        vk = found->second;
      EXPECT_EQ(VirtualKeyOfKey(symbol, keycode, c.active, latin), vk) << "key code " << keycode;
    }
  }
}

// A key the map has no symbol for in any group: none, wherever it is.
TEST(GtkKeyTranslationTest, AKeyWithoutSymbolsHasNoCode) {
  const KeySymbolOf symbol = Keymap({kUs});
  EXPECT_EQ(VirtualKeyOfKey(symbol, 200, 0, 0), 0);
  EXPECT_EQ(VirtualKeyOfKey(Keymap({kRussian}), 200, 0, -1), 0);
}

}  // namespace
