// SPDX-License-Identifier: GPL-2.0-or-later
// The window and shell services of the Win32 API, over GTK.
#include "../WinApi.h"

#include <cstdio>
#include <map>
#include <memory>
#include <utility>

#include "Callbacks.h"
#include "FormRegistry.h"

namespace {
// ShellExecute's results at or below 32 are errors.
constexpr std::intptr_t kShellNoAssociation = 31;  // SE_ERR_NOASSOC
constexpr std::intptr_t kShellFileNotFound = 2;    // ERROR_FILE_NOT_FOUND
constexpr std::intptr_t kShellDone = 42;

HINSTANCE ShellResult(std::intptr_t value) { return reinterpret_cast<HINSTANCE>(value); }
}  // namespace

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  const gtkbackend::FormWindow target = gtkbackend::Find(window);
  if (target.window == nullptr) {
    ReportLayerProblem("SetWindowPos: no such window");
    return FALSE;
  }
  if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
    FormBackend::Native(*target.form).SetTopmost(insertAfter == HWND_TOPMOST);
  } else if (insertAfter != nullptr) {
    ReportLayerProblem("SetWindowPos: only topmost and not topmost are offered");
    return FALSE;
  }
  // Moves and resizes go through the form, which keeps its bounds and client size in step.
  if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
    TForm& form = *target.form;
    const bool move = (flags & SWP_NOMOVE) == 0, size = (flags & SWP_NOSIZE) == 0;
    form.SetBounds(move ? x : form.Left(), move ? y : form.Top(), size ? cx : form.Width(),
                   size ? cy : form.Height());
  }
  if ((flags & SWP_NOACTIVATE) == 0) gtk_window_present(target.window);
  return TRUE;
}

HWND SetActiveWindow(HWND window) {
  const gtkbackend::FormWindow target = gtkbackend::Find(window);
  if (target.window == nullptr) {
    ReportLayerProblem("SetActiveWindow: no such window");
    return nullptr;
  }
  // The previously active window, as far as it is one of ours.
  HWND previous = nullptr;
  if (TForm* main = Application->MainForm(); main != nullptr) {
    const gtkbackend::FormWindow active = gtkbackend::Find(main->Handle());
    if (active.window != nullptr && gtk_window_is_active(active.window)) previous = main->Handle();
  }
  gtk_window_present(target.window);
  return previous;
}

HINSTANCE ShellExecuteW(HWND, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR, int) {
  const String verb = operation != nullptr ? String(operation) : String(u"open");
  if (verb != u"open" || file == nullptr || (parameters != nullptr && *parameters != 0)) {
    ReportLayerProblem("ShellExecuteW: only opening an address is offered");
    return ShellResult(kShellNoAssociation);
  }
  const std::string target = StringToUtf8(String(file));
  // A plain path is opened as a file; anything else must already be an address.
  std::string uri = target;
  if (!target.empty() && target.front() == '/') {
    gchar* converted = g_filename_to_uri(target.c_str(), nullptr, nullptr);
    if (converted == nullptr) return ShellResult(kShellFileNotFound);
    uri = converted;
    g_free(converted);
  }
  gchar* scheme = g_uri_parse_scheme(uri.c_str());
  if (scheme == nullptr) {
    ReportLayerProblem("ShellExecuteW: not an address: " + target);
    return ShellResult(kShellFileNotFound);
  }
  g_free(scheme);
  // The desktop's opener for the address; no shell ever reads it.
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    ReportLayerProblem("ShellExecuteW: cannot open " + uri + ": " + error->message);
    g_error_free(error);
    return ShellResult(kShellNoAssociation);
  }
  return ShellResult(kShellDone);
}

namespace {
struct Timer {
  HWND window = nullptr;
  UINT_PTR id = 0;
  TIMERPROC procedure = nullptr;
  guint source = 0;
};
// By window and id, as Win32 keys them; each entry lives until KillTimer or its window goes.
std::map<std::pair<HWND, UINT_PTR>, std::unique_ptr<Timer>> gTimers;

gboolean OnTimer(gpointer data) {
  const Timer timer = *static_cast<Timer*>(data);
  // A window's timers end with it, as on Win32.
  if (gtkbackend::FindForm(timer.window) == nullptr) {
    gTimers.erase({timer.window, timer.id});
    return G_SOURCE_REMOVE;
  }
  // The procedure may kill this timer, and so free data: nothing reads it afterwards.
  timer.procedure(timer.window, WM_TIMER, timer.id, GetTickCount());
  return G_SOURCE_CONTINUE;
}
}  // namespace

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
  if (procedure == nullptr || gtkbackend::FindForm(window) == nullptr) {
    ReportLayerProblem("SetTimer: a window of ours and a procedure are needed");
    return 0;
  }
  KillTimer(window, id);
  auto timer = std::make_unique<Timer>(Timer{window, id, procedure, 0});
  timer->source =
      g_timeout_add(elapse, gtkbackend::Guarded<OnTimer, G_SOURCE_CONTINUE>, timer.get());
  gTimers[{window, id}] = std::move(timer);
  return id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  const auto found = gTimers.find({window, id});
  if (found == gTimers.end()) return FALSE;
  g_source_remove(found->second->source);
  gTimers.erase(found);
  return TRUE;
}
