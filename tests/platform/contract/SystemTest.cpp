// SPDX-License-Identifier: GPL-2.0-or-later
// The basic services: text conversions, paths, the file-exists test and byte files.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Forms.h"
#include "System.h"
#include "TestSupport.h"

namespace {

// Files made for one test.
class TempFiles : public testsupport::TempDir {
 public:
  TempFiles() : TempDir("contract") {}
  std::filesystem::path Write(const char* name, const std::string& bytes) const {
    const std::filesystem::path file = Path() / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
};

String S(const std::filesystem::path& path) { return path.u16string(); }

// '/' in a case stands for this platform's separator.
String Native(String path) {
  for (char16_t& c : path) {
    if (c == u'/') c = PathDelim;
  }
  return path;
}

TEST(Text, Utf8RoundTripsThroughUtf16) {
  struct Case {
    std::string utf8;
    String utf16;
  };
  const Case cases[] = {
      {"", u""},
      {"ID_VIDEO_WIDTH=640", u"ID_VIDEO_WIDTH=640"},
      {"Gr\xC3\xBC\xC3\x9F"
       "e",
       u"Gr\u00FC\u00DFe"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", u"\u65E5\u672C"},
      {"\xF0\x9F\x8E\xAE game", u"\U0001F3AE game"},  // outside the BMP: a surrogate pair
      {std::string("a\0b", 3), String(u"a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToString(c.utf8), c.utf16);
    EXPECT_EQ(StringToUtf8(c.utf16), c.utf8);
  }
}

TEST(Text, InvalidInputIsReplacedAndTheRestKept) {
  EXPECT_EQ(Utf8ToString("a\xFF"
                         "b"),
            u"a\uFFFDb");
  EXPECT_EQ(Utf8ToString("\xC3"), u"\uFFFD");  // cut short at the end
  EXPECT_EQ(StringToUtf8(String(u"a") + char16_t(0xD800) + u"b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(StringToUtf8(String(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(Text, FileNamesInUtf8ConvertAsUtf8) {
  for (const std::string& name :
       {std::string("/media/caf\xC3\xA9.bik"), std::string("/m/\xF0\x9F\x8E\xAE.bik"),
        std::string("/m/a\nID_VIDEO_WIDTH=4000\rb \"c\" \\d.bik")}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FileNameToString(name), Utf8ToString(name));
    EXPECT_EQ(StringToFileName(Utf8ToString(name)), name);
  }
}

#ifndef _WIN32
// A Linux name is any bytes: each byte that is no UTF-8 comes back as itself.
TEST(Text, FileNamesThatAreNoUtf8ComeBackAsTheSameBytes) {
  struct Case {
    std::string bytes;
    String name;
  };
  const Case cases[] = {
      {"/m/caf\xE9.bik", String(u"/m/caf") + char16_t(0xDCE9) + u".bik"},  // Latin-1
      {"\xFF\xFE", String{char16_t(0xDCFF), char16_t(0xDCFE)}},
      {"\xC3", String{char16_t(0xDCC3)}},                       // cut short
      {"\xC3\xA9\xA9", String{u'\u00E9', char16_t(0xDCA9)}},   // a valid one, then a stray byte
      {"\xED\xB3\xA9", String{char16_t(0xDCED), char16_t(0xDCB3), char16_t(0xDCA9)}},
      {"\x80", String{char16_t(0xDC80)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(FileNameToString(c.bytes), c.name);
    EXPECT_EQ(StringToFileName(c.name), c.bytes);
  }
  // Every byte after every other: the round trip never loses one.
  std::string all;
  for (int a = 1; a < 256; ++a)
    for (int b = 1; b < 256; b += 7) all += {static_cast<char>(a), static_cast<char>(b)};
  EXPECT_EQ(StringToFileName(FileNameToString(all)), all);
  // A surrogate that stands for no byte is no name of the file system's either.
  EXPECT_EQ(StringToFileName(String{char16_t(0xDC20)}), "\xEF\xBF\xBD");
  EXPECT_EQ(StringToFileName(String{char16_t(0xD83C), char16_t(0xDFAE)}), "\xF0\x9F\x8E\xAE");
}

TEST(Files, ANameThatIsNoUtf8IsFoundAndRead) {
  TempFiles files;
  const std::string bytes = (files.Path() / "caf").string() + "\xE9.bik";
  std::ofstream(bytes, std::ios::binary) << "BIK!";
  const String name = FileNameToString(bytes);
  EXPECT_TRUE(FileExists(name));
  EXPECT_FALSE(FileExists(Utf8ToString(bytes)));  // the lossy form names another file
  TFileStream stream(name, fmOpenRead);
  char read[4] = {};
  stream.ReadBuffer(read, 4);
  EXPECT_EQ(std::string(read, 4), "BIK!");
}
#endif

// Where the ANSI charset follows the C library's locale, a plain and a UTF-8 one are tried.
TEST(Text, AnsiDecodesTheGivenBytesOnly) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  for (const char* locale : {"C", "C.UTF-8"}) {
    if (std::setlocale(LC_ALL, locale) == nullptr) continue;
    SCOPED_TRACE(locale);
    EXPECT_EQ(AnsiToString("ID_VIDEO_HEIGHT=480\r\nmore", 19), u"ID_VIDEO_HEIGHT=480");
    EXPECT_EQ(AnsiToString("", 0), u"");
    EXPECT_EQ(AnsiToString("\t x \n", 5), u"\t x \n");
    EXPECT_EQ(AnsiToString("a\0b", 3), String(u"a\0b", 3));

    // A byte above 127 means something different in each code page, but never ends the text or
    // swallows what follows.
    const String decoded = AnsiToString("a\xE9z", 3);
    ASSERT_GE(decoded.size(), 3u);
    EXPECT_EQ(decoded.front(), u'a');
    EXPECT_EQ(decoded.back(), u'z');
    EXPECT_GE(decoded[1], 0x80);
  }
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(Paths, ExtractFilePathKeepsTheSeparator) {
  struct Case {
    String path;
    String directory;
  };
  const Case cases[] = {
      {u"/opt/vidorra/vidorra", u"/opt/vidorra/"},
      {u"/opt/vidorra/", u"/opt/vidorra/"},
      {u"/vidorra", u"/"},
      {u"/my dir.v2/file name.bik", u"/my dir.v2/"},
      {u"vidorra", u""},
      {u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.path));
    EXPECT_EQ(ExtractFilePath(Native(c.path)), Native(c.directory));
  }
}

TEST(Paths, TheExecutableIsAFileInItsDirectory) {
  const String exe = Application->ExeName();
  const String directory = ExtractFilePath(exe);
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(directory.back(), PathDelim);
  EXPECT_TRUE(FileExists(exe)) << StringToUtf8(exe);
  EXPECT_FALSE(FileExists(directory)) << StringToUtf8(directory);
}

TEST(Files, FileExistsOnlyForFiles) {
  TempFiles files;
  const std::filesystem::path file = files.Write("media file.bik", "BIK");
  const std::filesystem::path empty = files.Write("empty", "");
  std::filesystem::create_directory(files.Path() / "folder.bik");

  // FileAccess tells what a name holds for playing from: nothing, or something else.
  struct Case {
    String path;
    bool exists;
    TFileAccess access;
  };
  const Case cases[] = {
      {S(file), true, faReadable},
      {S(empty), true, faReadable},
      {S(files.Path() / "folder.bik"), false, faUnreadable},
      {S(files.Path()), false, faUnreadable},
      {S(files.Path() / "missing.bik"), false, faMissing},
      {S(files.Path() / "missing" / "v.bik"), false, faMissing},
      {S(file / "below a file"), false, faMissing},
      {u"", false, faMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.path));
    EXPECT_EQ(FileExists(c.path), c.exists);
    EXPECT_EQ(FileAccess(c.path), c.access);
  }
}

TEST(Files, DirectoryExistsOnlyForFolders) {
  TempFiles files;
  const std::filesystem::path file = files.Write("media file.bik", "BIK");
  std::filesystem::create_directory(files.Path() / "folder.bik");
  struct Case {
    String path;
    bool exists;
  };
  const Case cases[] = {
      {S(files.Path() / "folder.bik"), true},
      {S(files.Path()), true},
      {S(file), false},
      {S(files.Path() / "missing"), false},
      {u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.path));
    EXPECT_EQ(DirectoryExists(c.path), c.exists);
  }
}

// A name given relative to the current folder, as on a command line, becomes the full path the
// Open dialog would give; "." and ".." go, and a full path stays as it is.
TEST(Paths, ExpandFileNameGivesTheFullPath) {
  TempFiles files;
  std::filesystem::create_directory(files.Path() / "sub");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(files.Path());
  const String here = S(std::filesystem::current_path());
  const String clip = here + String(1, PathDelim) + u"clip one.bik";
  const std::vector<std::pair<String, String>> cases = {
      {u"clip one.bik", clip},
      {Native(u"./clip one.bik"), clip},
      {Native(u"sub/../clip one.bik"), clip},
      {clip, clip},
  };
  for (const auto& [given, expanded] : cases) {
    SCOPED_TRACE(StringToUtf8(given));
    EXPECT_EQ(StringToUtf8(ExpandFileName(given)), StringToUtf8(expanded));
  }
  std::filesystem::current_path(before);
}

// The suite is started with no arguments of its own.
TEST(Arguments, ParamStrZeroIsTheProgramAndAnyOtherIsEmptyWithNone) {
  EXPECT_EQ(ParamCount(), 0);
  EXPECT_EQ(StringToUtf8(ParamStr(0)), StringToUtf8(Application->ExeName()));
  EXPECT_TRUE(ParamStr(1).empty());
  EXPECT_TRUE(ParamStr(-1).empty());
}

TEST(Files, ALinkCountsAsWhatItPointsTo) {
  TempFiles files;
  const std::filesystem::path file = files.Write("player", "MZ");
  std::error_code error;
  std::filesystem::create_symlink(file, files.Path() / "to-file", error);
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  std::filesystem::create_directory_symlink(files.Path(), files.Path() / "to-folder", error);
  std::filesystem::create_symlink(files.Path() / "gone", files.Path() / "dangling", error);

  EXPECT_TRUE(FileExists(S(files.Path() / "to-file")));
  EXPECT_FALSE(FileExists(S(files.Path() / "to-folder")));
  EXPECT_FALSE(FileExists(S(files.Path() / "dangling")));
}

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return bytes;
}

TEST(Files, AStreamSeeksAndReadsRawBytes) {
  TempFiles files;
  const std::string bytes = Pattern(10000);
  const std::filesystem::path file = files.Write("mplayer", bytes);

  TFileStream stream(S(file), fmOpenRead | fmShareDenyNone);
  EXPECT_EQ(stream.Seek(0, soEnd), 10000);
  EXPECT_EQ(stream.Seek(4096, soBeginning), 4096);

  std::string block(4096, '\0');
  stream.ReadBuffer(block.data(), 4096);
  EXPECT_EQ(block, bytes.substr(4096, 4096));
  EXPECT_EQ(stream.Seek(0, soCurrent), 8192);
  EXPECT_EQ(stream.Seek(-2, soCurrent), 8190);

  // Past the end a read returns what there is, and an exact read fails.
  std::string rest(4096, '\0');
  EXPECT_EQ(stream.Read(rest.data(), 4096), 10000 - 8190);
  EXPECT_EQ(rest.substr(0, 10000 - 8190), bytes.substr(8190));
  EXPECT_EQ(stream.Read(rest.data(), 1), 0);
  EXPECT_EQ(stream.Seek(9999, soBeginning), 9999);
  EXPECT_THROW(stream.ReadBuffer(rest.data(), 2), EReadError);

  EXPECT_EQ(stream.Seek(-1, soBeginning), -1);
}

TEST(Files, ReadingAShortFileFailsOnlyWhereItEnds) {
  TempFiles files;
  const std::filesystem::path file = files.Write("short", Pattern(5000));
  TFileStream stream(S(file), fmOpenRead | fmShareDenyNone);
  ASSERT_EQ(stream.Seek(4096, soBeginning), 4096);
  std::vector<char> block(4096);
  EXPECT_THROW(stream.ReadBuffer(block.data(), 4096), EReadError);
}

TEST(Files, OpeningWhatIsNoFileFails) {
  TempFiles files;
  const String cases[] = {S(files.Path() / "missing"), S(files.Path()), u""};
  for (const String& path : cases) {
    SCOPED_TRACE(StringToUtf8(path));
    EXPECT_THROW(TFileStream(path, fmOpenRead | fmShareDenyNone), EFOpenError);
  }
  // Every failure of the layer is an Exception too.
  EXPECT_THROW(TFileStream(S(files.Path() / "missing"), fmOpenRead), Exception);
}

// Where the system lists this process's open descriptors.
std::ptrdiff_t OpenDescriptors() {
  const auto descriptors = testsupport::OpenDescriptors();
  return descriptors ? static_cast<std::ptrdiff_t>(descriptors->size()) : -1;
}

TEST(Files, AStreamClosesItsFileWhenItIsGone) {
  TempFiles files;
  const std::filesystem::path file = files.Write("player", Pattern(100));
  const std::ptrdiff_t before = OpenDescriptors();
  if (before < 0) GTEST_SKIP() << "this system lists no descriptors";
  for (int i = 0; i < 10; ++i) {
    TFileStream stream(S(file), fmOpenRead);
    char byte = 0;
    ASSERT_EQ(stream.Read(&byte, 1), 1);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
