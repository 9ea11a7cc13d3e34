// SPDX-License-Identifier: GPL-2.0-or-later
// SetThreadExecutionState over the desktop's screensaver on the session bus
// (org.freedesktop.ScreenSaver, which GNOME, KDE and Xfce answer). The display kept on is an
// inhibition held under a cookie; the desktop drops it with our bus connection when the program
// ends in any way, killed too. No bus, or nobody answering on it, is no failure: the video plays
// as before.
#include <optional>
#include <string>

#include "../WinApi.h"
#include "GtkShared.h"

namespace {
constexpr char kService[] = "org.freedesktop.ScreenSaver";
constexpr char kPath[] = "/org/freedesktop/ScreenSaver";
// A screensaver that does not answer by then holds the window no longer.
constexpr int kCallTimeoutMs = 2000;

EXECUTION_STATE gState = ES_CONTINUOUS;
std::optional<guint32> gCookie;
GDBusConnection* gBus = nullptr;
bool gBusLooked = false;

// The session's bus, when the session has one. GLib would start a bus of its own for a session
// with none; a desktop has one, and none is no reason to start anything.
GDBusConnection* SessionBus() {
  if (gBusLooked) return gBus;
  gBusLooked = true;
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string runtimeBus = std::string(g_get_user_runtime_dir()) + "/bus";
  if ((address == nullptr || *address == '\0') &&
      !g_file_test(runtimeBus.c_str(), G_FILE_TEST_EXISTS)) {
    return nullptr;
  }
  gBus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // A bus that goes away must not end the program with it.
  if (gBus != nullptr) g_dbus_connection_set_exit_on_close(gBus, FALSE);
  return gBus;
}

GVariant* Call(const char* method, GVariant* parameters, const GVariantType* replyType) {
  GDBusConnection* bus = SessionBus();
  if (bus == nullptr || g_dbus_connection_is_closed(bus)) {
    g_variant_unref(g_variant_ref_sink(parameters));
    return nullptr;
  }
  return g_dbus_connection_call_sync(bus, kService, kPath, kService, method, parameters, replyType,
                                     G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr);
}

void Inhibit() {
  const char* application = g_get_application_name();
  GVariant* reply = Call(
      "Inhibit",
      g_variant_new("(ss)", application != nullptr ? application : "Vidorra", "Playing a video"),
      G_VARIANT_TYPE("(u)"));
  if (reply == nullptr) return;
  guint32 cookie = 0;
  g_variant_get(reply, "(u)", &cookie);
  g_variant_unref(reply);
  gCookie = cookie;
}

void UnInhibit() {
  if (!gCookie) return;
  if (GVariant* reply = Call("UnInhibit", g_variant_new("(u)", *gCookie), nullptr)) {
    g_variant_unref(reply);
  }
  gCookie.reset();
}
}  // namespace

EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE flags) {
  if ((flags & ES_CONTINUOUS) == 0) {
    ReportLayerProblem("SetThreadExecutionState: only a lasting state is offered");
    return 0;
  }
  const EXECUTION_STATE previous = gState;
  gState = flags;
  const bool awake = (flags & (ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED)) != 0;
  if (awake && !gCookie) Inhibit();
  if (!awake) UnInhibit();
  return previous;
}
