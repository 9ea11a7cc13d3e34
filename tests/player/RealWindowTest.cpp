// The program's form on the GTK backend in a real X session, with the real player drawing the
// sample video into it: what a user would see, read back from the screen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <thread>

// clang-format off
// The layer first: GDK's headers define TRUE and FALSE as macros.
#include "LogicSupport.h"
#include "window/PlayForms.h"
#include "XDriver.h"
// clang-format on

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using xdriver::Rect;
using xdriver::Rgb;
using xdriver::XWindow;

constexpr auto Wait = 15s;
const Rgb Idle{0xF0, 0xF0, 0xF0};  // clBtnFace

void Pump() { Application->ProcessMessages(); }

XWindow Xid(const TForm& form) { return reinterpret_cast<XWindow>(form.Handle()); }

// Many colours, few of the idle one: a picture, not a background.
bool ShowsAPicture(const xdriver::Image& image) {
  if (image.Width() == 0 || image.Height() == 0 || image.Share(Idle) > 0.02) return false;
  std::map<int, int> colours;
  for (int y = 0; y < image.Height(); y += 4) {
    for (int x = 0; x < image.Width(); x += 4) {
      const Rgb c = image.At(x, y);
      ++colours[(c.r << 16) | (c.g << 8) | c.b];
    }
  }
  return colours.size() >= 64;
}

// Answers the window titled "Open" from a connection of its own while the dialog runs its loop
// in the test's thread: opens the location entry, types the path, presses Return.
class OpenDialogAnswer {
 public:
  explicit OpenDialogAnswer(std::string path)
      : FThread([this, path = std::move(path)] {
          xdriver::Driver x;
          const XWindow dialog = x.FindWindowByTitle("Open", Wait);
          if (dialog == 0) return;
          Found = true;
          x.Activate(dialog, Wait);
          std::this_thread::sleep_for(300ms);
          x.Press("ctrl+l");
          std::this_thread::sleep_for(500ms);
          x.Type(path);
          std::this_thread::sleep_for(500ms);
          x.Press("Return");
          if (!xdriver::WaitFor([&] { return !x.Viewable(dialog); }, Wait)) x.RequestClose(dialog);
        }) {}
  ~OpenDialogAnswer() { FThread.join(); }
  OpenDialogAnswer(const OpenDialogAnswer&) = delete;
  OpenDialogAnswer& operator=(const OpenDialogAnswer&) = delete;
  std::atomic<bool> Found{false};

 private:
  std::thread FThread;
};

class RealWindowTest : public ::testing::Test {
 public:
  void SetUp() override {
    if (!fs::exists(Video())) GTEST_SKIP() << "no sample video at " << Video();
    Application->SetTitle(u"Vidorra");
    Application->CreateForm(PlayForm);
    Form = PlayForm;
    logic::PlaceTestPlayer(Program.Path());
    AppDir = Program.Dir();
    Form->Show();
    ASSERT_TRUE(xdriver::WaitFor([&] { return X.Viewable(Xid(*Form)); }, Wait, Pump));
    Toplevel = X.ToplevelOf(Xid(*Form));
    ASSERT_NE(Toplevel, 0u);
  }

  void TearDown() override {
    if (HasFailure()) Screenshot();
    if (Form != nullptr) {
      Application->DestroyForms();
      PlayForm = nullptr;
      Pump();
    }
    if (const auto children = logic::ChildProcessCount()) {
      EXPECT_EQ(*children, 0) << "a player process was left";
    }
  }

  static fs::path Video() {
    std::error_code error;
    const fs::path video = fs::path(VIDORRA_MEDIA_DIR) / "credits.bik";
    // As the file chooser gives it: without ".." steps.
    const fs::path canonical = fs::canonical(video, error);
    return error ? video : canonical;
  }

  xdriver::Image Client() { return X.Grab(X.ClientGeometry(Xid(*Form))); }

  // Waits, handling the window's events meanwhile, until the client area shows a picture.
  bool WaitForPicture() {
    return xdriver::WaitFor([&] { return ShowsAPicture(Client()); }, Wait, Pump);
  }
  bool WaitForIdleColour() {
    return xdriver::WaitFor([&] { return Client().Share(Idle) > 0.98; }, Wait, Pump);
  }

  void Screenshot() {
    mkdir(VIDORRA_SCREENSHOT_DIR, 0755);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string file = X.Screenshot(std::string(VIDORRA_SCREENSHOT_DIR) + "/" +
                                          info->test_suite_name() + "." + info->name() + ".png");
    std::fprintf(stderr, "screenshot: %s\n", file.empty() ? "(not written)" : file.c_str());
  }

  xdriver::Driver X;
  TPlayForm* Form = nullptr;
  XWindow Toplevel = 0;
  logic::TempDir Program{"program"};
};

TEST_F(RealWindowTest, PlayerDrawsTheVideoIntoTheWindow) {
  const String path = logic::ToString(Video());
  Form->PlayFile(path);
  ASSERT_NE(PlayerProcess, nullptr);
  EXPECT_TRUE(WaitForPicture()) << "no video in the client area";
  Screenshot();

  Form->CloseMenuItemClick(nullptr);
  EXPECT_EQ(PlayerProcess, nullptr);
  if (const auto children = logic::ChildProcessCount()) {
    EXPECT_EQ(*children, 0);
  }
  EXPECT_TRUE(WaitForIdleColour()) << "the window did not return to its idle colour";
}

TEST_F(RealWindowTest, OpenChoosesAFileThatPlaysFittedAndCentred) {
  const String path = logic::ToString(Video());
  {
    OpenDialogAnswer answer(StringToUtf8(path));
    Form->OpenMenuItemClick(nullptr);
    EXPECT_TRUE(answer.Found) << "no Open dialog";
  }
  ASSERT_EQ(Form->FFileName, path);
  ASSERT_NE(PlayerProcess, nullptr);

  // 800 x 600 inside, centred on the screen, with the path in the title.
  EXPECT_TRUE(xdriver::WaitFor(
      [&] {
        const Rect client = X.ClientGeometry(Xid(*Form));
        return client.width == 800 && client.height == 600;
      },
      Wait, Pump))
      << xdriver::ToString(X.ClientGeometry(Xid(*Form)));
  const Rect screen = X.ScreenSize();
  const Rect outer = X.OuterGeometry(Toplevel);
  EXPECT_LE(std::abs(outer.x + outer.width / 2 - screen.width / 2), 1) << xdriver::ToString(outer);
  EXPECT_LE(std::abs(outer.y + outer.height / 2 - screen.height / 2), 1)
      << xdriver::ToString(outer);
  EXPECT_TRUE(xdriver::WaitFor(
      [&] { return X.Title(Toplevel) == "Vidorra - " + StringToUtf8(path); }, Wait, Pump))
      << X.Title(Toplevel);
  EXPECT_TRUE(WaitForPicture()) << "no video in the client area";
  Screenshot();

  Form->CloseMenuItemClick(nullptr);
  if (const auto children = logic::ChildProcessCount()) {
    EXPECT_EQ(*children, 0);
  }
  EXPECT_TRUE(WaitForIdleColour()) << "the window did not return to its idle colour";
  EXPECT_TRUE(xdriver::WaitFor([&] { return X.Title(Toplevel) == "Vidorra"; }, Wait, Pump))
      << X.Title(Toplevel);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The file dialog stores its settings; the test session has no settings service.
  setenv("GSETTINGS_BACKEND", "memory", 0);
  // Listing the tests needs no display.
  if (!::testing::GTEST_FLAG(list_tests)) Application->Initialize();
  return RUN_ALL_TESTS();
}
