// SPDX-License-Identifier: GPL-2.0-or-later
// The barrier between GLib's C frames and the program's handlers: no exception may unwind
// through them. What a handler throws is shown as an error, as the Win32 window procedure does,
// and the callback answers GLib with the value given.
#pragma once

#include <exception>
#include <type_traits>

#include "../System.h"
#include "../WinApi.h"

namespace gtkbackend {

// Shows the failure; never throws, even when showing fails.
inline void ReportUnexpected(const char* what) noexcept {
  try {
    const String text = Utf8ToString(what != nullptr ? what : "Unexpected failure");
    MessageBoxW(nullptr, text.c_str(), u"Error", MB_ICONERROR | MB_OK);
  } catch (...) {
  }
}

template <auto Callback, auto Fallback, class Signature = decltype(Callback)>
struct GuardOf;

template <auto Callback, auto Fallback, class R, class... Args>
struct GuardOf<Callback, Fallback, R (*)(Args...)> {
  static R Call(Args... args) noexcept {
    try {
      return Callback(args...);
    } catch (const std::exception& e) {
      ReportUnexpected(e.what());
    } catch (...) {
      ReportUnexpected(nullptr);
    }
    if constexpr (!std::is_void_v<R>) return static_cast<R>(Fallback);
  }
};

// Callback, a plain function GLib calls, behind the barrier; after a failure it returns
// Fallback: TRUE for an event that was dealt with, G_SOURCE_REMOVE for a timer, nothing for
// a void signal.
template <auto Callback, auto Fallback = 0>
constexpr auto Guarded = &GuardOf<Callback, Fallback>::Call;

}  // namespace gtkbackend
