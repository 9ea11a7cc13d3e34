// SPDX-License-Identifier: GPL-2.0-or-later
// Keys.cpp: GDK's keys and modifiers in the layer's terms. All but VirtualKeyOfEvent are pure,
// so tests reach them without a display.
#pragma once

#include <cstdint>
#include <functional>

#include "../Classes.h"

// GDK's own name for its key event, declared as GDK declares it.
typedef struct _GdkEventKey GdkEventKey;

// The Win32 virtual-key code of a GDK key value (the unshifted one of the key pressed);
// 0 when the key has none.
std::uint16_t VirtualKeyFromKeyval(unsigned keyval);
// A keyboard's map as the key translation reads it: a key's unshifted symbol (GDK key value) in
// a group, 0 when the key has none there. Groups are the keymap's layouts, 0 to kKeyboardGroups-1.
constexpr int kKeyboardGroups = 4;
using KeySymbolOf = std::function<unsigned(unsigned keycode, int group)>;

// The first group in which the map has a Latin letter on a key's unshifted level; -1 for none.
int FirstLatinGroup(const KeySymbolOf& symbol);

// The virtual-key code Windows gives for the physical key keycode, pressed while the keyboard is
// in group: Windows keeps the letter and digit keys' codes under every layout. A key whose symbol
// in the group is no Latin letter or digit takes the code of its symbol in latinGroup (the map's
// first Latin group), or, with none (-1), the code of its place on a US keyboard. 0 for none.
std::uint16_t VirtualKeyOfKey(const KeySymbolOf& symbol, unsigned keycode, int group,
                              int latinGroup);

// The held modifiers of a GDK modifier state.
TShiftState ShiftFromModifiers(unsigned state);

namespace gtkbackend {
// The virtual-key code of a key press, as Windows gives it whatever the layout; 0 for none.
std::uint16_t VirtualKeyOfEvent(const GdkEventKey* event);
}  // namespace gtkbackend
