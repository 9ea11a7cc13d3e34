// SPDX-License-Identifier: GPL-2.0-or-later
// The barrier between GLib's C frames and the program's handlers: no exception may unwind
// through them. What a handler throws is shown as an error, as the Win32 window procedure does,
// and the callback answers GLib with the value given.
#pragma once

#include <exception>
#include <type_traits>

#include "../System.h"
#include "../WinApi.h"
// After the layer's headers, which define TRUE and FALSE their own way.
#include <glib.h>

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

// A GLib timeout or idle that cannot outlive its owner: its source goes when it is armed anew,
// cancelled or destroyed, so no callback ever reaches an object that is gone. The callback runs
// once, behind the barrier.
class GlibSource {
 public:
  using Callback = void (*)(gpointer data);

  GlibSource() = default;
  ~GlibSource() { Cancel(); }
  GlibSource(const GlibSource&) = delete;
  GlibSource& operator=(const GlibSource&) = delete;

  // callback(data) once ms milliseconds have passed.
  void After(guint ms, Callback callback, gpointer data) {
    Cancel();
    Bind(callback, data);
    FId = g_timeout_add(ms, Guarded<Fire>, this);
  }
  // callback(data) once the loop is idle at priority.
  void Idle(Callback callback, gpointer data, gint priority = G_PRIORITY_DEFAULT_IDLE) {
    Cancel();
    Bind(callback, data);
    FId = g_idle_add_full(priority, Guarded<Fire>, this, nullptr);
  }
  void Cancel() {
    if (FId != 0) g_source_remove(FId);
    FId = 0;
  }
  bool Armed() const { return FId != 0; }

 private:
  void Bind(Callback callback, gpointer data) {
    FCallback = callback;
    FData = data;
  }
  static gboolean Fire(gpointer self) {
    auto* source = static_cast<GlibSource*>(self);
    // Done before the callback, which may arm the source again.
    source->FId = 0;
    source->FCallback(source->FData);
    return G_SOURCE_REMOVE;
  }

  guint FId = 0;
  Callback FCallback = nullptr;
  gpointer FData = nullptr;
};

}  // namespace gtkbackend
