// SPDX-License-Identifier: GPL-2.0-or-later
// The program's life around a running player: start, Open in full screen, Exit. The stand-in
// player is installed beside this test program and plays fixture files.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "FormFixture.h"
#include "ProgramEntry.h"
#include "StandinProtocol.h"
#include "TestSupport.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#endif

namespace window_test {
namespace {

namespace fs = std::filesystem;

bool ProcessAlive(long pid) {
#ifdef _WIN32
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return false;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
#else
  // A zombie would still answer: ending the player must also reap it.
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
#endif
}

class LifecycleTest : public WindowTest {
 protected:
  void ConfigureWindowSystem() override {
    headless::SetDesktop(0, 0, 1280, 1024);
    media.emplace("window-test");
    fs::remove(PlayRecord());
  }
  void TearDown() override {
    WindowTest::TearDown();
    media.reset();
  }

  fs::path PlayRecord() const {
    return fs::path(StringToUtf8(ExtractFilePath(Application->ExeName()))) / standin::RecordPlay;
  }

  // A media file the stand-in identifies as a video of this size.
  String Fixture(const std::string& name, int width, int height) {
    const fs::path path = media->Path() / name;
    std::ofstream(path) << standin::FixtureMagic << "\nline ID_VIDEO_WIDTH=" << width
                        << "\nline ID_VIDEO_HEIGHT=" << height << "\n";
    return Utf8ToString(path.string());
  }

  // The running player's process id, from the record the stand-in writes when it starts.
  std::optional<long> PlayerPid() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream record(PlayRecord());
      std::string word;
      long pid = 0;
      if (record >> word >> pid && word == "pid") return pid;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }

  std::optional<testsupport::TempDir> media;
};

TEST_F(LifecycleTest, FirstCaptionIsTheTitle) {
  EXPECT_EQ(Utf8(form->Caption()), "Vidorra");
  EXPECT_EQ(Utf8(NativeState().Caption), "Vidorra");
  EXPECT_EQ(PlayerProcess, nullptr);
  EXPECT_TRUE(form->FFileName.empty());
}

TEST_F(LifecycleTest, ExitWhileAFilePlaysEndsThePlayerWithTheWindow) {
  const String video = Fixture("credits.bik", 640, 480);
  form->PlayFile(video);
  ASSERT_NE(PlayerProcess, nullptr) << "messages: " << headless::Messages().size();
  const std::optional<long> pid = PlayerPid();
  ASSERT_TRUE(pid.has_value());
  EXPECT_TRUE(ProcessAlive(*pid));

  form->ExitMenuItem->Click();
  EXPECT_TRUE(Application->Terminated());
  // The loop ends first; the window and its player go with the window's destruction.
  EXPECT_TRUE(ProcessAlive(*pid));
  Application->DestroyForms();
  EXPECT_FALSE(ProcessAlive(*pid));
  EXPECT_EQ(PlayerProcess, nullptr);
}

TEST_F(LifecycleTest, AltF4InFullScreenWhileAFilePlaysEndsThePlayer) {
  form->PlayFile(Fixture("credits.bik", 640, 480));
  ASSERT_NE(PlayerProcess, nullptr);
  const std::optional<long> pid = PlayerPid();
  ASSERT_TRUE(pid.has_value());
  headless::PressKey(*form, VK_F11);
  ASSERT_TRUE(form->FullscreenMenuItem->Checked());

  headless::PressKey(*form, VK_F4, ssAlt);
  EXPECT_TRUE(Application->Terminated());
  Application->DestroyForms();
  EXPECT_FALSE(ProcessAlive(*pid));
}

TEST_F(LifecycleTest, OpenInFullScreenPlaysTheNextFileInFullScreen) {
  form->PlayFile(Fixture("first.bik", 640, 480));
  ASSERT_NE(PlayerProcess, nullptr);
  ASSERT_EQ(form->ClientWidth(), 640);
  ASSERT_EQ(form->ClientHeight(), 480);
  const std::optional<long> first = PlayerPid();
  ASSERT_TRUE(first.has_value());
  const Bounds windowed = BoundsOf(*form);
  const HWND handle = form->Handle();

  headless::PressKey(*form, VK_F11);
  ASSERT_TRUE(form->FullscreenMenuItem->Checked());
  const Bounds fullscreen = BoundsOf(*form);
  EXPECT_EQ(fullscreen, (Bounds{0, 0, 1280, 1024}));

  fs::remove(PlayRecord());
  const String next = Fixture("next.bik", 800, 600);
  headless::ScriptOpenDialog(next);
  headless::PressKey(*form, 'O', ssCtrl);
  EXPECT_EQ(headless::OpenDialogs().size(), 1u);
  ASSERT_NE(PlayerProcess, nullptr);
  EXPECT_EQ(form->FFileName, next);
  EXPECT_EQ(form->Caption(), u"Vidorra - " + next);
  // Still full screen, at the same bounds, in the same window.
  EXPECT_TRUE(form->FullscreenMenuItem->Checked());
  EXPECT_EQ(BoundsOf(*form), fullscreen);
  EXPECT_EQ(form->Handle(), handle);
  EXPECT_FALSE(ProcessAlive(*first));
  EXPECT_TRUE(PlayerPid().has_value());

  // The same shape as before: Escape brings back exactly the window from before.
  headless::PressKey(*form, VK_ESCAPE);
  EXPECT_FALSE(form->FullscreenMenuItem->Checked());
  EXPECT_EQ(BoundsOf(*form), windowed);
  EXPECT_EQ(form->ClientWidth(), 640);
  EXPECT_EQ(form->ClientHeight(), 480);
}

TEST_F(LifecycleTest, LeavingFullScreenFitsAFileOfAnotherShape) {
  form->PlayFile(Fixture("first.bik", 640, 480));
  ASSERT_NE(PlayerProcess, nullptr);
  const Bounds windowed = BoundsOf(*form);
  headless::PressKey(*form, VK_F11);
  headless::ScriptOpenDialog(Fixture("wide.bik", 1280, 720));
  headless::PressKey(*form, 'O', ssCtrl);
  ASSERT_NE(PlayerProcess, nullptr);

  // The saved bounds come back; with the menu back, the aspect rule fits the client area to the
  // new video by growing the side that is short.
  headless::PressKey(*form, VK_ESCAPE);
  EXPECT_EQ(form->Left(), windowed.Left);
  EXPECT_EQ(form->Top(), windowed.Top);
  EXPECT_EQ(form->Height(), windowed.Height);
  EXPECT_EQ(form->ClientHeight(), 480);
  EXPECT_EQ(form->ClientWidth(), 853);  // 480 x 16 / 9 = 853.33
}

TEST_F(LifecycleTest, CancelledOpenInFullScreenKeepsPlaying) {
  const String video = Fixture("credits.bik", 640, 480);
  form->PlayFile(video);
  ASSERT_NE(PlayerProcess, nullptr);
  const HANDLE player = PlayerProcess;
  headless::PressKey(*form, VK_F11);
  headless::ScriptOpenDialog(headless::Cancel);
  headless::PressKey(*form, 'O', ssCtrl);
  EXPECT_EQ(PlayerProcess, player);
  EXPECT_EQ(form->FFileName, video);
  EXPECT_TRUE(form->FullscreenMenuItem->Checked());
}

// The entry runs the whole life on the in-memory window system, whose loop returns at once.
TEST(EntryTest, EntrySetsUpTheApplicationAndEndsWithTheWindowDestroyed) {
  headless::Reset();
  Application->SetTitle(u"");
  Application->SetMainFormOnTaskbar(false);
  AppDir.clear();
  EXPECT_EQ(VidorraMain(), 0);
  PlayForm = nullptr;
  EXPECT_EQ(Utf8(Application->Title()), "Vidorra");
  EXPECT_TRUE(Application->MainFormOnTaskbar());
  // The window was made (its set-up found the program's directory) and is gone again.
  EXPECT_EQ(AppDir, ExtractFilePath(Application->ExeName()));
  EXPECT_EQ(Application->MainForm(), nullptr);
  EXPECT_EQ(PlayerProcess, nullptr);
}

}  // namespace
}  // namespace window_test
