// SPDX-License-Identifier: GPL-2.0-or-later
// The GTK backend on a real X server with openbox, checked from outside through the driver:
// what the window system shows must be what the form model says. What the suites share: a form
// shown and found, a menu like the program's, and a helper that answers dialogs.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Forms.h"
#include "Menus.h"
#include "WinApi.h"
#include "XDriver.h"

namespace gtkwindowtest {
using namespace std::chrono_literals;
using xdriver::Rect;
using xdriver::Rgb;
using xdriver::XWindow;

constexpr auto kWait = 5s;

inline void Pump() { Application->ProcessMessages(); }

inline XWindow Xid(const TForm& form) { return reinterpret_cast<XWindow>(form.Handle()); }

inline Rect ModelBounds(const TForm& f) { return Rect{f.Left(), f.Top(), f.Width(), f.Height()}; }

inline Rgb ColorOf(TColor c) { return Rgb{c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF}; }

// A menu like the program's: File with three shortcuts, Help without any.
struct TestMenu {
  TMainMenu menu;
  TMenuItem* open = nullptr;
  TMenuItem* fullscreen = nullptr;
  TMenuItem* exit = nullptr;
  TMenuItem* about = nullptr;
  std::vector<TMenuItem*> clicked;

  TestMenu() {
    TMenuItem* file = Add(menu.Items(), u"File", 0);
    open = Add(file, u"Open...", ShortCut('O', ssCtrl));
    Add(file, u"-", 0);
    fullscreen = Add(file, u"Fullscreen", ShortCut(VK_F11, 0));
    Add(file, u"-", 0);
    exit = Add(file, u"Exit", ShortCut(VK_F4, ssAlt));
    TMenuItem* help = Add(menu.Items(), u"Help", 0);
    about = Add(help, u"About", 0);
  }
  TMenuItem* Add(TMenuItem* parent, const char16_t* caption, TShortCut shortCut) {
    TMenuItem* item = parent->Add(std::make_unique<TMenuItem>());
    item->SetCaption(caption);
    item->SetShortCut(shortCut);
    item->OnClick = [this](TObject* sender) { clicked.push_back(static_cast<TMenuItem*>(sender)); };
    return item;
  }
};

struct KeyPress {
  std::uint16_t key;
  TShiftState shift;
  bool operator==(const KeyPress&) const = default;
};

class GtkWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TForm>();
    form->OnKeyDown = [this](TObject*, std::uint16_t& key, TShiftState shift) {
      keys.push_back(KeyPress{key, shift});
    };
    form->OnResize = [this](TObject*) {
      resizes.push_back(Rect{0, 0, form->ClientWidth(), form->ClientHeight()});
    };
  }

  void TearDown() override {
    if (HasFailure()) Screenshot(std::string("failed-") + Name());
    form.reset();
    Pump();
  }

  static std::string Name() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    return name;
  }

  void Screenshot(const std::string& name) {
    mkdir(VIDORRA_SCREENSHOT_DIR, 0755);
    const std::string file =
        X.Screenshot(std::string(VIDORRA_SCREENSHOT_DIR) + "/" + name + ".png");
    std::fprintf(stderr, "screenshot: %s\n",
                 file.empty() ? "(could not be written)" : file.c_str());
  }

  // Shows the form at a known place and waits until the window manager has it mapped there.
  XWindow ShowAndFind(const String& caption = u"xharness") {
    form->SetCaption(caption);
    form->Show();
    const XWindow top = X.FindWindowByTitle(StringToUtf8(caption), kWait, Pump);
    EXPECT_NE(top, 0u) << "no window titled " << StringToUtf8(caption);
    if (top != 0) {
      EXPECT_TRUE(xdriver::WaitFor([&] { return X.Viewable(top); }, kWait, Pump));
      EXPECT_TRUE(Settled(top)) << Describe(top);
    }
    return top;
  }

  // The window system shows the model's bounds and client size.
  bool Matches(XWindow top) {
    const Rect client = X.ClientGeometry(Xid(*form));
    return X.OuterGeometry(top) == ModelBounds(*form) && client.width == form->ClientWidth() &&
           client.height == form->ClientHeight();
  }
  bool Settled(XWindow top) {
    return xdriver::WaitFor([&] { return Matches(top); }, kWait, Pump);
  }
  std::string Describe(XWindow top) {
    return "window system: outer " + xdriver::ToString(X.OuterGeometry(top)) + ", client " +
           xdriver::ToString(X.ClientGeometry(Xid(*form))) + "; model: outer " +
           xdriver::ToString(ModelBounds(*form)) + ", client " +
           std::to_string(form->ClientWidth()) + "x" + std::to_string(form->ClientHeight());
  }

  // Pumps for a while so late answers of the window system arrive.
  void Linger(std::chrono::milliseconds time) {
    xdriver::WaitFor([] { return false; }, time, Pump);
  }

  xdriver::Driver X;
  std::unique_ptr<TForm> form;
  std::vector<KeyPress> keys;
  std::vector<Rect> resizes;
};

// Answers the first window titled title from another connection, while the dialog runs its
// own loop in this thread: presses the keys of first (if any), types typed, then presses key.
class DialogAnswerer {
 public:
  explicit DialogAnswerer(std::string title, std::string typed = {}, std::string first = {},
                          std::string key = "Return")
      : FThread([this, title = std::move(title), typed = std::move(typed), first = std::move(first),
                 key = std::move(key)] {
          xdriver::Driver x;
          const XWindow dialog = x.FindWindowByTitle(title, kWait);
          if (dialog == 0) return;
          found = true;
          x.Activate(dialog, kWait);
          std::this_thread::sleep_for(300ms);
          if (!first.empty()) {
            x.Press(first);
            // The widget the keys open must be up before the typing starts.
            std::this_thread::sleep_for(500ms);
          }
          x.Type(typed);
          // The dialog completes a typed name while it reads the folder; the key comes after.
          if (!typed.empty()) std::this_thread::sleep_for(500ms);
          x.Press(key);
          // The dialog's window goes only once its thread runs the loop again: its run
          // returning is the answer.
          closedByKey = xdriver::WaitFor([&] { return returned || !x.Viewable(dialog); }, kWait);
          // An answer that went astray must not leave the test waiting for ever.
          if (!closedByKey) x.RequestClose(dialog);
        }) {}
  ~DialogAnswerer() { Join(); }
  DialogAnswerer(const DialogAnswerer&) = delete;
  DialogAnswerer& operator=(const DialogAnswerer&) = delete;
  void Join() {
    if (FThread.joinable()) FThread.join();
  }
  std::atomic<bool> found{false};
  std::atomic<bool> closedByKey{false};
  // Set by the dialog's thread once the dialog's run has returned.
  std::atomic<bool> returned{false};

 private:
  std::thread FThread;
};
}  // namespace gtkwindowtest
