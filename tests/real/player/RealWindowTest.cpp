// SPDX-License-Identifier: GPL-2.0-or-later
// The program's form on the GTK backend in a real X session, with the real player drawing the
// sample video into it: what a user would see, read back from the screen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <thread>

// clang-format off
// The layer first: GDK's headers define TRUE and FALSE as macros.
#include "LogicSupport.h"
#include "window/PlayForm.h"
#include "XDriver.h"
// clang-format off
// After the layer's headers: GLib defines TRUE and FALSE as macros over their constants.
#include <gtk/gtk.h>
// clang-format on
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

// Device pixels per logical pixel when the desktop scales windows (GDK_SCALE): the program
// counts in logical pixels, the X server shows device ones.
int DeviceScale() {
  const char* scale = std::getenv("GDK_SCALE");
  return scale != nullptr && std::atoi(scale) > 1 ? std::atoi(scale) : 1;
}

// Many colours, few of the idle one: a picture, not a background.
bool ShowsAPicture(const xdriver::Image& image) {
  if (image.Width() == 0 || image.Height() == 0 || image.Share(Idle) > 0.02) return false;
  std::map<int, int> colours;
  // Every row of a flat picture, every fourth of others.
  const int step = image.Height() < 16 ? 1 : 4;
  for (int y = 0; y < image.Height(); y += step) {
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

// Answers the message box titled title from a connection of its own: once it shows, reads the
// part of its content where the icon goes (the left of the text), then closes it.
class MessageAnswer {
 public:
  explicit MessageAnswer(std::string title)
      : FThread([this, title = std::move(title)] {
          xdriver::Driver x;
          const XWindow box = x.FindWindowByTitle(title, Wait);
          if (box == 0) return;
          Found = true;
          x.Activate(box, Wait);
          std::this_thread::sleep_for(700ms);
          const Rect content = x.ClientGeometry(box);
          // The left of the box, above the button.
          IconPlace = x.Grab(Rect{content.x, content.y, std::min(content.width / 2, 96),
                                  std::max(content.height - 60, 24)});
          Whole = x.Grab(content);
          x.RequestClose(box);
        }) {}
  ~MessageAnswer() { Join(); }
  MessageAnswer(const MessageAnswer&) = delete;
  MessageAnswer& operator=(const MessageAnswer&) = delete;
  void Join() {
    if (FThread.joinable()) FThread.join();
  }
  std::atomic<bool> Found{false};
  xdriver::Image IconPlace{0, 0, {}};
  xdriver::Image Whole{0, 0, {}};

 private:
  std::thread FThread;
};

// The rows of the area that hold anything but its most common colour, its background: a line
// of text covers some 15, an icon of 48 pixels about 40 more.
int RowsOffTheBackground(const xdriver::Image& image) {
  std::map<int, int> colours;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) {
      const Rgb c = image.At(x, y);
      ++colours[(c.r << 16) | (c.g << 8) | c.b];
    }
  if (colours.empty()) return 0;
  const int background = std::max_element(colours.begin(), colours.end(), [](auto& a, auto& b) {
                           return a.second < b.second;
                         })->first;
  const Rgb bg{background >> 16, (background >> 8) & 0xFF, background & 0xFF};
  int rows = 0;
  for (int y = 0; y < image.Height(); ++y) {
    bool off = false;
    for (int x = 0; x < image.Width() && !off; ++x) {
      const Rgb c = image.At(x, y);
      off = std::abs(c.r - bg.r) + std::abs(c.g - bg.g) + std::abs(c.b - bg.b) > 30;
    }
    rows += off;
  }
  return rows;
}

class RealWindowTest : public ::testing::Test {
 public:
  void SetUp() override {
    if (!fs::exists(Video())) {
      if (testsupport::InputsRequired()) FAIL() << "no sample video at " << Video();
      GTEST_SKIP() << "no sample video at " << Video();
    }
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

  // Makes a video of this size in folder with ffmpeg and plays it; true once the player runs.
  // Any codec in a file named ".bik": the player goes by the content.
  bool PlayMadeVideo(const fs::path& folder, int width, int height) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const fs::path file = folder / (size + ".bik");
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=" + size +
        ":rate=5:duration=15 -c:v mpeg4 -q:v 20 -f avi '" + file.string() + "'";
    if (std::system(command.c_str()) != 0) {
      ADD_FAILURE() << command;
      return false;
    }
    Form->PlayFile(logic::ToString(file));
    EXPECT_EQ(Form->FVideoWidth, width);
    return PlayerProcess != nullptr && Form->FVideoWidth == width;
  }

  // Waits until the condition holds, then gives the window system a second and a half more:
  // true when it holds still then.
  bool HoldsOnceSettled(const std::function<bool()>& condition) {
    if (!xdriver::WaitFor(condition, Wait, Pump)) return false;
    std::this_thread::sleep_for(1500ms);
    Pump();
    return condition();
  }

  // The whole window, frame included, on the screen.
  bool WindowInsideTheScreen() {
    const Rect screen = X.ScreenSize();
    const Rect outer = X.OuterGeometry(Toplevel);
    return outer.x >= 0 && outer.y >= 0 && outer.x + outer.width <= screen.width &&
           outer.y + outer.height <= screen.height;
  }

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
        return client.width == 800 * DeviceScale() && client.height == 600 * DeviceScale();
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

// A video larger than the screen, made here: the window is fitted to the work area, whole on the
// screen, and the player's picture fills the client area of the video's shape.
TEST_F(RealWindowTest, VideosLargerThanTheScreenAreFittedIntoIt) {
  struct Case {
    int width, height;
  };
  logic::TempDir media{"large"};
  for (const Case& c : {Case{2048, 2048}, Case{1600, 900}}) {
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    SCOPED_TRACE(size);
    ASSERT_TRUE(PlayMadeVideo(media.Path(), c.width, c.height));
    const auto inside = [&] { return WindowInsideTheScreen(); };
    // The video's shape within a logical pixel; the idle window's is another.
    const auto shaped = [&] {
      const Rect client = X.ClientGeometry(Xid(*Form));
      return client.width > 100 && std::abs(client.width * static_cast<long long>(c.height) -
                                            client.height * static_cast<long long>(c.width)) <=
                                       std::max(c.width, c.height) * DeviceScale();
    };
    // Moved and resized by the window system in its own time: both must hold at once.
    EXPECT_TRUE(xdriver::WaitFor([&] { return shaped() && inside(); }, Wait, Pump))
        << xdriver::ToString(X.OuterGeometry(Toplevel)) << " client "
        << xdriver::ToString(X.ClientGeometry(Xid(*Form)));
    // Settled: what the window manager gave stays.
    std::this_thread::sleep_for(1500ms);
    Pump();
    ASSERT_TRUE(inside()) << xdriver::ToString(X.OuterGeometry(Toplevel));
    EXPECT_TRUE(shaped()) << "the client " << xdriver::ToString(X.ClientGeometry(Xid(*Form)))
                          << " has not the video's shape";
    EXPECT_TRUE(WaitForPicture()) << "no video in the client area";
    // The picture reaches every edge: the bars' colours at each of them, no border.
    const xdriver::Image picture = Client();
    // (Not the top left: the test picture's time code is dark.)
    for (const auto& [x, y] : {std::pair{2, picture.Height() / 2}, std::pair{picture.Width() - 3, 2},
                               std::pair{2, picture.Height() - 3},
                               std::pair{picture.Width() - 3, picture.Height() - 3}}) {
      const Rgb corner = picture.At(x, y);
      EXPECT_GT(corner.r + corner.g + corner.b, 150) << "a dark corner at " << x << ", " << y;
      EXPECT_FALSE(corner == Idle) << "the background at " << x << ", " << y;
    }
    X.Screenshot(std::string(VIDORRA_SCREENSHOT_DIR) + "/RealWindowTest.Fitted-" + size + ".png");
    Form->CloseMenuItemClick(nullptr);
    EXPECT_TRUE(WaitForIdleColour());
  }
}

// Videos far narrower or flatter than any window the screen holds, made here. GTK's menu bar
// holds the client at a smallest width, so a narrow video's shape cannot fit: the window is that
// width by the largest height that fits, the player letterboxes, and the aspect rule does not
// grow the window off the screen afterwards.
TEST_F(RealWindowTest, NarrowAndFlatVideosStayOnTheScreen) {
  struct Case {
    int width, height;
  };
  logic::TempDir media{"narrow"};
  for (const Case& c : {Case{16, 2048}, Case{64, 2048}, Case{2048, 16}}) {
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    SCOPED_TRACE(size);
    ASSERT_TRUE(PlayMadeVideo(media.Path(), c.width, c.height));
    const Rect screen = X.ScreenSize();
    const auto inside = [&] { return WindowInsideTheScreen(); };
    // What the window system shows is what the form holds, and no less than it grants.
    const auto settled = [&] {
      const Rect client = X.ClientGeometry(Xid(*Form));
      const int scale = DeviceScale();
      return client.width == Form->ClientWidth() * scale &&
             client.height == Form->ClientHeight() * scale &&
             client.width >= Form->MinClientWidth() * scale;
    };
    // The aspect rule runs on every resize the window system reports: it must not grow the
    // window afterwards.
    EXPECT_TRUE(HoldsOnceSettled([&] { return settled() && inside(); }))
        << xdriver::ToString(X.OuterGeometry(Toplevel)) << " client "
        << xdriver::ToString(X.ClientGeometry(Xid(*Form)));
    const Rect outer = X.OuterGeometry(Toplevel), client = X.ClientGeometry(Xid(*Form));
    std::printf("video %s on a %d x %d screen: window %s, client %d x %d\n", size.c_str(),
                screen.width, screen.height, xdriver::ToString(outer).c_str(), client.width,
                client.height);
    EXPECT_TRUE(WaitForPicture()) << "no video in the client area";
    X.Screenshot(std::string(VIDORRA_SCREENSHOT_DIR) + "/RealWindowTest.Narrow-" + size + ".png");
    Form->CloseMenuItemClick(nullptr);
    EXPECT_TRUE(WaitForIdleColour());
  }
}

// Old archives' names: Latin-1 bytes, no UTF-8. The file plays, and the title shows it as GLib
// shows such names.
TEST_F(RealWindowTest, AFileWhoseNameIsNoUtf8Plays) {
  logic::TempDir media{"latin1"};
  const fs::path file = media.Path() / fs::path(std::string("caf\xE9 cr\xE8me.bik"));
  fs::copy_file(Video(), file);
  const String path = logic::ToString(file);
  Form->PlayFile(path);
  ASSERT_NE(PlayerProcess, nullptr) << "the file did not start playing";
  EXPECT_EQ(Form->FFileName, path);
  EXPECT_EQ(Form->FVideoWidth, 800);
  EXPECT_TRUE(WaitForPicture()) << "no video in the client area";
  const std::string shown = media.Path().string() + "/caf\xEF\xBF\xBD cr\xEF\xBF\xBDme.bik";
  EXPECT_TRUE(
      xdriver::WaitFor([&] { return X.Title(Toplevel) == "Vidorra - " + shown; }, Wait, Pump))
      << X.Title(Toplevel);
  Screenshot();
  Form->CloseMenuItemClick(nullptr);
  EXPECT_TRUE(WaitForIdleColour());
}

// How far the area is from showing the theme's icon of that name at 48 pixels: the mean
// difference per channel over the icon's opaque pixels, at the placement that matches best.
double IconDistance(const xdriver::Image& area, const char* name) {
  GError* error = nullptr;
  GdkPixbuf* icon = gtk_icon_theme_load_icon(gtk_icon_theme_get_default(), name, 48,
                                             GTK_ICON_LOOKUP_FORCE_SIZE, &error);
  if (icon == nullptr) {
    ADD_FAILURE() << "the icon theme has no " << name << ": "
                  << (error != nullptr ? error->message : "");
    g_clear_error(&error);
    return 1e9;
  }
  const int w = gdk_pixbuf_get_width(icon), h = gdk_pixbuf_get_height(icon);
  const int stride = gdk_pixbuf_get_rowstride(icon), channels = gdk_pixbuf_get_n_channels(icon);
  const guchar* pixels = gdk_pixbuf_read_pixels(icon);
  const bool alpha = gdk_pixbuf_get_has_alpha(icon);
  double best = 1e9;
  for (int top = 0; top + h <= area.Height(); ++top) {
    for (int left = 0; left + w <= area.Width(); ++left) {
      long long sum = 0, count = 0;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const guchar* p = pixels + y * stride + x * channels;
          if (alpha && p[3] < 250) continue;
          const Rgb c = area.At(left + x, top + y);
          sum += std::abs(c.r - p[0]) + std::abs(c.g - p[1]) + std::abs(c.b - p[2]);
          ++count;
        }
      }
      if (count > 0) best = std::min(best, static_cast<double>(sum) / (3.0 * count));
    }
  }
  g_object_unref(icon);
  return best;
}

// GTK 3 draws no icon in a message dialog of its own: the layer puts the theme's there, the
// error icon for an error and the information icon for About, never the one for the other.
TEST_F(RealWindowTest, MessageBoxesShowTheirIcons) {
  struct Case {
    const char* title;
    const char* icon;
    const char* other;
    std::function<void()> show;
  };
  const Case cases[] = {
      {"Error", "dialog-error", "dialog-information",
       [] { MessageDlg(u"Player error, please reinstall this software.", mtError, mbOK, 0); }},
      {"Error", "dialog-error", "dialog-information",
       [this] { MessageBoxW(Form->Handle(), u"Cannot open this file.", u"Error", MB_ICONERROR); }},
      {"About", "dialog-information", "dialog-error",
       [this] { MessageBoxW(Form->Handle(), u"Vidorra", u"About", MB_ICONINFORMATION); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    MessageAnswer answer(c.title);
    c.show();
    answer.Join();
    ASSERT_TRUE(answer.Found) << "no message box";
    answer.Whole.Save(std::string(VIDORRA_SCREENSHOT_DIR) + "/RealWindowTest.Message-" +
                      c.title + ".png");
    // Beside a line of text, the icon's place holds the icon, not the plain background.
    EXPECT_GE(RowsOffTheBackground(answer.IconPlace), 40);
    // And it is that icon, near enough (the dialog scales the theme's image its own way), and
    // clearly not the other one: the two lie some 45 and 135 apart.
    const double shown = IconDistance(answer.IconPlace, c.icon);
    const double other = IconDistance(answer.IconPlace, c.other);
    std::printf("%s: %s %.1f, %s %.1f\n", c.title, c.icon, shown, c.other, other);
    EXPECT_LT(shown, 25.0) << c.icon << " is not shown";
    EXPECT_GT(other, 2.5 * shown) << c.other << " looks as close";
  }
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
