// SPDX-License-Identifier: GPL-2.0-or-later
// GDK key values to Win32 virtual-key codes, and modifier states to shift states.
// clang-format off
// The layer first: GLib then defines TRUE and FALSE as macros over the layer's constants.
#include "GtkShared.h"
#include "Keys.h"
// clang-format on

#include <array>

namespace {
struct KeyPair {
  unsigned keyval;
  std::uint16_t vk;
};

constexpr std::array<KeyPair, 60> kNamedKeys{{
    {GDK_KEY_BackSpace, 0x08},   {GDK_KEY_Tab, 0x09},          {GDK_KEY_ISO_Left_Tab, 0x09},
    {GDK_KEY_Clear, 0x0C},       {GDK_KEY_Return, 0x0D},       {GDK_KEY_KP_Enter, 0x0D},
    {GDK_KEY_Shift_L, 0x10},     {GDK_KEY_Shift_R, 0x10},      {GDK_KEY_Control_L, 0x11},
    {GDK_KEY_Control_R, 0x11},   {GDK_KEY_Alt_L, 0x12},        {GDK_KEY_Alt_R, 0x12},
    {GDK_KEY_Meta_L, 0x12},      {GDK_KEY_Meta_R, 0x12},       {GDK_KEY_Pause, 0x13},
    {GDK_KEY_Caps_Lock, 0x14},   {GDK_KEY_Escape, 0x1B},       {GDK_KEY_space, 0x20},
    {GDK_KEY_Page_Up, 0x21},     {GDK_KEY_Page_Down, 0x22},    {GDK_KEY_End, 0x23},
    {GDK_KEY_Home, 0x24},        {GDK_KEY_Left, 0x25},         {GDK_KEY_Up, 0x26},
    {GDK_KEY_Right, 0x27},       {GDK_KEY_Down, 0x28},         {GDK_KEY_Print, 0x2C},
    {GDK_KEY_Insert, 0x2D},      {GDK_KEY_Delete, 0x2E},       {GDK_KEY_Super_L, 0x5B},
    {GDK_KEY_Super_R, 0x5C},     {GDK_KEY_Menu, 0x5D},         {GDK_KEY_KP_Multiply, 0x6A},
    {GDK_KEY_KP_Add, 0x6B},      {GDK_KEY_KP_Separator, 0x6C}, {GDK_KEY_KP_Subtract, 0x6D},
    {GDK_KEY_KP_Decimal, 0x6E},  {GDK_KEY_KP_Divide, 0x6F},    {GDK_KEY_Num_Lock, 0x90},
    {GDK_KEY_Scroll_Lock, 0x91}, {GDK_KEY_semicolon, 0xBA},    {GDK_KEY_equal, 0xBB},
    {GDK_KEY_comma, 0xBC},       {GDK_KEY_minus, 0xBD},        {GDK_KEY_period, 0xBE},
    {GDK_KEY_slash, 0xBF},       {GDK_KEY_grave, 0xC0},        {GDK_KEY_bracketleft, 0xDB},
    {GDK_KEY_backslash, 0xDC},   {GDK_KEY_bracketright, 0xDD}, {GDK_KEY_apostrophe, 0xDE},
    {GDK_KEY_KP_Home, 0x24},     {GDK_KEY_KP_End, 0x23},       {GDK_KEY_KP_Left, 0x25},
    {GDK_KEY_KP_Up, 0x26},       {GDK_KEY_KP_Right, 0x27},     {GDK_KEY_KP_Down, 0x28},
    {GDK_KEY_KP_Page_Up, 0x21},  {GDK_KEY_KP_Page_Down, 0x22}, {GDK_KEY_KP_Delete, 0x2E},
}};
}  // namespace

std::uint16_t VirtualKeyFromKeyval(unsigned keyval) {
  if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return 'A' + (keyval - GDK_KEY_a);
  if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) return 'A' + (keyval - GDK_KEY_A);
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return '0' + (keyval - GDK_KEY_0);
  if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) return 0x60 + (keyval - GDK_KEY_KP_0);
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) return 0x70 + (keyval - GDK_KEY_F1);
  for (const KeyPair& k : kNamedKeys)
    if (k.keyval == keyval) return k.vk;
  return 0;
}

TShiftState ShiftFromModifiers(unsigned state) {
  TShiftState shift = 0;
  if (state & GDK_SHIFT_MASK) shift |= ssShift;
  if (state & GDK_CONTROL_MASK) shift |= ssCtrl;
  if (state & GDK_MOD1_MASK) shift |= ssAlt;
  return shift;
}

namespace {
bool LatinLetter(unsigned keyval) {
  return (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) ||
         (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z);
}
bool LatinLetterOrDigit(unsigned keyval) {
  return LatinLetter(keyval) || (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9);
}

// X key codes of the main block (evdev's, the X server's on Linux) and the virtual-key codes of
// those keys on a US keyboard.
constexpr unsigned kFirstKeycode = 8, kLastKeycode = 255;
struct UsKey {
  unsigned keycode;
  std::uint16_t vk;
};
constexpr std::array<UsKey, 47> kUsKeys{{
    {10, '1'}, {11, '2'},  {12, '3'},  {13, '4'},  {14, '5'},  {15, '6'},  {16, '7'},  {17, '8'},
    {18, '9'}, {19, '0'},  {20, 0xBD}, {21, 0xBB}, {24, 'Q'},  {25, 'W'},  {26, 'E'},  {27, 'R'},
    {28, 'T'}, {29, 'Y'},  {30, 'U'},  {31, 'I'},  {32, 'O'},  {33, 'P'},  {34, 0xDB}, {35, 0xDD},
    {38, 'A'}, {39, 'S'},  {40, 'D'},  {41, 'F'},  {42, 'G'},  {43, 'H'},  {44, 'J'},  {45, 'K'},
    {46, 'L'}, {47, 0xBA}, {48, 0xDE}, {49, 0xC0}, {51, 0xDC}, {52, 'Z'},  {53, 'X'},  {54, 'C'},
    {55, 'V'}, {56, 'B'},  {57, 'N'},  {58, 'M'},  {59, 0xBC}, {60, 0xBE}, {61, 0xBF},
}};

std::uint16_t UsVirtualKey(unsigned keycode) {
  for (const UsKey& k : kUsKeys)
    if (k.keycode == keycode) return k.vk;
  return 0;
}
}  // namespace

int FirstLatinGroup(const KeySymbolOf& symbol) {
  for (int group = 0; group < kKeyboardGroups; ++group)
    for (unsigned keycode = kFirstKeycode; keycode <= kLastKeycode; ++keycode)
      if (LatinLetter(symbol(keycode, group))) return group;
  return -1;
}

std::uint16_t VirtualKeyOfKey(const KeySymbolOf& symbol, unsigned keycode, int group,
                              int latinGroup) {
  const unsigned active = symbol(keycode, group);
  if (LatinLetterOrDigit(active)) return VirtualKeyFromKeyval(active);
  if (latinGroup >= 0) {
    if (const std::uint16_t vk = VirtualKeyFromKeyval(symbol(keycode, latinGroup))) return vk;
  } else if (const std::uint16_t vk = UsVirtualKey(keycode)) {
    return vk;
  }
  return VirtualKeyFromKeyval(active);
}

namespace gtkbackend {
namespace {
// The keymap's first Latin group, found again when the keymap changes (another layout chosen).
struct LatinGroupCache {
  GdkKeymap* keymap = nullptr;
  int group = -1;
  bool known = false;
};
LatinGroupCache gLatin;

void OnKeysChanged(GdkKeymap*, gpointer) { gLatin.known = false; }
}  // namespace

std::uint16_t VirtualKeyOfEvent(const GdkEventKey* event) {
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event->window));
  // Unshifted, as the virtual key names the physical key (Shift+1 is '1' with Shift), but with
  // Num Lock as it is, which tells the keypad's digits from its arrows.
  const auto numLock = static_cast<GdkModifierType>(event->state & GDK_MOD2_MASK);
  const KeySymbolOf symbol = [keymap, numLock](unsigned keycode, int group) -> unsigned {
    guint keyval = 0;
    gint effective = -1;
    // A group the key lacks would wrap round to another one: the key has no symbol there.
    if (!gdk_keymap_translate_keyboard_state(keymap, keycode, numLock, group, &keyval, &effective,
                                             nullptr, nullptr) ||
        effective != group)
      return 0;
    return keyval;
  };
  if (gLatin.keymap != keymap) {
    g_signal_connect(keymap, "keys-changed", G_CALLBACK(OnKeysChanged), nullptr);
    gLatin.keymap = keymap;
    gLatin.known = false;
  }
  if (!gLatin.known) {
    gLatin.group = FirstLatinGroup(symbol);
    gLatin.known = true;
  }
  if (const std::uint16_t key =
          VirtualKeyOfKey(symbol, event->hardware_keycode, event->group, gLatin.group))
    return key;
  // A key with no symbol of its own unshifted.
  return VirtualKeyFromKeyval(event->keyval);
}
}  // namespace gtkbackend
