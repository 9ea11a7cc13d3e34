// SPDX-License-Identifier: GPL-2.0-or-later
// A desktop's screensaver for the tests: owns org.freedesktop.ScreenSaver on the session bus it
// is given, answers Inhibit and UnInhibit as a desktop does, and writes each call to a record,
// one line each, as it comes:
//   Inhibit APPLICATION|REASON COOKIE
//   UnInhibit COOKIE
//   Gone COOKIE            the connection that held the cookie left the bus without UnInhibit
// and "ready" once the name is owned.
//   fake-screensaver RECORD
#include <gio/gio.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr char kIntrospection[] =
    "<node><interface name='org.freedesktop.ScreenSaver'>"
    "<method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='UnInhibit'><arg type='u' direction='in'/></method>"
    "</interface></node>";

FILE* gRecord = nullptr;
guint32 gNextCookie = 1;
// Cookie by holder, and the watch of each holder's name.
std::map<guint32, std::string> gHolders;
std::map<std::string, guint> gWatches;

void Record(const std::string& line) {
  std::fprintf(gRecord, "%s\n", line.c_str());
  std::fflush(gRecord);
}

void OnHolderVanished(GDBusConnection*, const gchar* name, gpointer) {
  for (auto it = gHolders.begin(); it != gHolders.end();) {
    if (it->second == name) {
      Record("Gone " + std::to_string(it->first));
      it = gHolders.erase(it);
    } else {
      ++it;
    }
  }
  if (auto watch = gWatches.find(name); watch != gWatches.end()) {
    g_bus_unwatch_name(watch->second);
    gWatches.erase(watch);
  }
}

void OnCall(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*,
            const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
            gpointer) {
  if (g_strcmp0(method, "Inhibit") == 0) {
    const gchar* application = nullptr;
    const gchar* reason = nullptr;
    g_variant_get(parameters, "(&s&s)", &application, &reason);
    const guint32 cookie = gNextCookie++;
    gHolders[cookie] = sender;
    if (gWatches.count(sender) == 0) {
      gWatches[sender] = g_bus_watch_name_on_connection(
          bus, sender, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr, OnHolderVanished, nullptr, nullptr);
    }
    Record(std::string("Inhibit ") + application + "|" + reason + " " + std::to_string(cookie));
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", cookie));
    return;
  }
  guint32 cookie = 0;
  g_variant_get(parameters, "(u)", &cookie);
  Record("UnInhibit " + std::to_string(cookie));
  gHolders.erase(cookie);
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

const GDBusInterfaceVTable kVTable = {OnCall, nullptr, nullptr, {}};

void OnBus(GDBusConnection* bus, const gchar*, gpointer) {
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  for (const char* path : {"/org/freedesktop/ScreenSaver", "/ScreenSaver"}) {
    g_dbus_connection_register_object(bus, path, node->interfaces[0], &kVTable, nullptr, nullptr,
                                      nullptr);
  }
  g_dbus_node_info_unref(node);
}

void OnName(GDBusConnection*, const gchar*, gpointer) { Record("ready"); }

void OnNameLost(GDBusConnection*, const gchar* name, gpointer loop) {
  std::fprintf(stderr, "fake-screensaver: cannot own %s\n", name);
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fake-screensaver RECORD\n");
    return 2;
  }
  gRecord = std::fopen(argv[1], "a");
  if (gRecord == nullptr) return 1;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.ScreenSaver", G_BUS_NAME_OWNER_FLAGS_NONE,
                 OnBus, OnName, OnNameLost, loop, nullptr);
  g_main_loop_run(loop);
  return 1;
}
