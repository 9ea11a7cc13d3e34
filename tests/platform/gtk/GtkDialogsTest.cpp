// SPDX-License-Identifier: GPL-2.0-or-later
// The backend's dialogs, answered from another X connection: message boxes and the Open dialog.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>

#include "Dialogs.h"
#include "GtkWindowFixture.h"
#include "TestSupport.h"
#include "WinApi.h"
#include "XDriver.h"
// After the layer's headers, which define TRUE and FALSE their own way.
#include <gtk/gtk.h>

using namespace gtkwindowtest;

namespace {

// Return, or Enter on the keypad, answers a message box as its OK button does, as on Windows.
TEST_F(GtkWindowTest, MessageBoxesShowTheirTitleAndAnswerOk) {
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  struct Case {
    const char* title;
    const char* key;
    std::function<int()> show;
    int ok;
  };
  const Case cases[] = {
      {"About", "Return",
       [&] {
         return MessageBoxW(form->Handle(), u"Vidorra\r\nA free player", u"About",
                            MB_OK | MB_ICONINFORMATION);
       },
       IDOK},
      {"About", "KP_Enter",
       [&] { return MessageBoxW(form->Handle(), u"Vidorra", u"About", MB_OK); }, IDOK},
      {"Error", "Return", [] { return MessageDlg(u"Something failed", mtError, mbOK, 0); }, mrOk},
      {"Error", "KP_Enter", [] { return MessageDlg(u"Something failed", mtError, mbOK, 0); }, mrOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title) + " " + c.key);
    DialogAnswerer answer(c.title, {}, {}, c.key);
    const int result = c.show();
    answer.returned = true;
    answer.Join();
    EXPECT_EQ(result, c.ok);
    EXPECT_TRUE(answer.found);
    EXPECT_TRUE(answer.closedByKey) << "the key did not close the message box";
  }
  EXPECT_EQ(MessageBoxW(reinterpret_cast<HWND>(0x7654321), u"x", u"y", MB_OK), 0)
      << "an owner that is no window of ours";
}

TEST_F(GtkWindowTest, OpenDialogTakesATypedPath) {
  const testsupport::TempDir temp("xharness");
  const std::string dir = temp.Path().string();
  std::ofstream(dir + "/INTRO.BIK") << "x";
  std::ofstream(dir + "/credits.bik") << "x";
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  struct {
    std::string typed, chosen;
  } cases[] = {{dir + "/INTRO.BIK", dir + "/INTRO.BIK"}, {dir + "/credits", dir + "/credits.bik"}};
  for (const auto& c : cases) {
    TOpenDialog dialog(form.get());
    dialog.SetFilter(u"Bink video (*.bik)|*.bik|All files (*.*)|*.*");
    dialog.SetDefaultExt(u"bik");
    bool executed = false;
    {
      // Ctrl+L opens the location entry.
      DialogAnswerer answer("Open", c.typed, "ctrl+l");
      executed = dialog.Execute();
      EXPECT_TRUE(answer.found);
    }
    EXPECT_TRUE(executed) << c.typed;
    EXPECT_EQ(StringToUtf8(dialog.FileName()), c.chosen);
  }
}

// A Latin-1 name, which cannot be typed: the dialog starts on it, and Return opens it. The name
// comes back as the same bytes.
TEST_F(GtkWindowTest, OpenDialogGivesBackANameThatIsNoUtf8) {
  const testsupport::TempDir temp("xharness");
  const std::string dir = temp.Path().string();
  const std::string name = dir + "/caf\xE9 cr\xE8me.bik";
  std::ofstream(name) << "x";
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  TOpenDialog dialog(form.get());
  dialog.SetFilter(u"Bink video (*.bik)|*.bik");
  dialog.SetDefaultExt(u"bik");
  dialog.SetFileName(FileNameToString(name));
  bool executed = false;
  {
    DialogAnswerer answer("Open");
    executed = dialog.Execute();
    EXPECT_TRUE(answer.found);
  }
  ASSERT_TRUE(executed);
  EXPECT_EQ(StringToFileName(dialog.FileName()), name);
  EXPECT_TRUE(FileExists(dialog.FileName()));
}
// The folder the next Open dialog shows: read from the chooser while it runs, then cancelled.
std::string FolderTheDialogShows(TForm& owner) {
  std::string folder = "(no chooser)";
  const guint timer = g_timeout_add(
      500,
      [](gpointer data) -> gboolean {
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item != nullptr; item = item->next) {
          if (!GTK_IS_FILE_CHOOSER_DIALOG(item->data) ||
              !gtk_widget_get_visible(GTK_WIDGET(item->data)))
            continue;
          gchar* current = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(item->data));
          *static_cast<std::string*>(data) = current != nullptr ? current : "(none)";
          g_free(current);
          gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_CANCEL);
        }
        g_list_free(windows);
        return G_SOURCE_CONTINUE;
      },
      &folder);
  TOpenDialog dialog(&owner);
  dialog.SetFilter(u"Bink video (*.bik)|*.bik");
  const bool executed = dialog.Execute();
  g_source_remove(timer);
  EXPECT_FALSE(executed);
  return folder;
}

// Each Open dialog starts in the folder of the file chosen last; a cancelled one changes nothing.
TEST_F(GtkWindowTest, OpenDialogStartsInTheFolderOfTheFileChosenLast) {
  const testsupport::TempDir temp("xharness");
  const std::string first = temp.Path().string() + "/first",
                    second = temp.Path().string() + "/second";
  for (const std::string& dir : {first, second}) {
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    std::ofstream(dir + "/video.bik") << "x";
  }
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  for (const std::string& dir : {first, second}) {
    SCOPED_TRACE(dir);
    TOpenDialog dialog(form.get());
    dialog.SetFilter(u"Bink video (*.bik)|*.bik");
    {
      DialogAnswerer answer("Open", dir + "/video.bik", "ctrl+l");
      ASSERT_TRUE(dialog.Execute());
      EXPECT_TRUE(answer.found);
    }
    EXPECT_EQ(FolderTheDialogShows(*form), dir);
    // Cancelled: the next one is in the same folder.
    EXPECT_EQ(FolderTheDialogShows(*form), dir);
  }
}
}  // namespace
