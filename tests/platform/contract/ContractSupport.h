// SPDX-License-Identifier: GPL-2.0-or-later
// Helpers of the contract suite. A real window system answers asynchronously, so a test lets it
// catch up before it reads the state back; the in-memory one has answered already.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>

#include "Forms.h"
#include "TestSupport.h"
// The suite plays the window system too: key presses and moves arrive as a backend reports them.
#include "common/Native.h"

namespace contract {

// Handles the messages waiting, a few rounds, for echoes of what was just set.
inline void Settle() {
  for (int i = 0; i < 5; ++i) Application->ProcessMessages();
}

// Handles messages until done() holds or the limit has passed; false when it never held.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(3)) {
  return testsupport::WaitUntil(done, limit, [] { Application->ProcessMessages(); });
}

// A form's geometry at one moment: outer bounds and client size.
struct Bounds {
  int left = 0, top = 0, width = 0, height = 0;
  int clientWidth = 0, clientHeight = 0;
  static Bounds Of(const TForm& form) {
    return {form.Left(),   form.Top(),         form.Width(),
            form.Height(), form.ClientWidth(), form.ClientHeight()};
  }
  // The same outer bounds with another client size.
  Bounds WithClient(int newClientWidth, int newClientHeight) const {
    Bounds b = *this;
    b.clientWidth = newClientWidth;
    b.clientHeight = newClientHeight;
    return b;
  }
  bool operator==(const Bounds&) const = default;
};
inline void PrintTo(const Bounds& b, std::ostream* os) {
  *os << "(" << b.left << ", " << b.top << ") " << b.width << " x " << b.height << ", client "
      << b.clientWidth << " x " << b.clientHeight;
}

// Counts a form's OnResize events and remembers the client size each one saw.
struct ResizeLog {
  int count = 0;
  int lastClientWidth = 0, lastClientHeight = 0;
  void Attach(TForm& form) {
    form.OnResize = [this, &form](TObject* sender) {
      EXPECT_EQ(sender, &form);
      ++count;
      lastClientWidth = form.ClientWidth();
      lastClientHeight = form.ClientHeight();
    };
  }
};

// A shown main form made the way the program makes its own, destroyed after each test.
class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->CreateForm(form);
    ASSERT_EQ(Application->MainForm(), form);
    form->SetBounds(100, 80, 420, 330);
    form->Show();
    // A window system may hold the first showing until it has told its frame (GTK does), and
    // the frame's arrival changes the bounds: the cases begin once it is known. Every desktop
    // the suite runs on frames a sizeable window.
    ASSERT_TRUE(WaitUntil([&] { return form->Visible() && FrameHeight() > 0; }))
        << "no frame around the sizeable form";
    Settle();
  }
  void TearDown() override { Application->DestroyForms(); }

  // Outer minus client: what the frame and menu bar take.
  int FrameWidth() const { return form->Width() - form->ClientWidth(); }
  int FrameHeight() const { return form->Height() - form->ClientHeight(); }

  TForm* form = nullptr;
};

}  // namespace contract
