// SPDX-License-Identifier: GPL-2.0-or-later
// Basic types of the class library: strings, colours, conversions, file services.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// UTF-16 throughout; converted at the OS boundary only.
using String = std::u16string;

class TObject {
 public:
  virtual ~TObject() = default;
};

// Red in bits 0-7, green in 8-15, blue in 16-23.
using TColor = std::int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clBtnFace = 0xF0F0F0;

// Every failure the layer raises derives from this.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EFOpenError : public Exception {
 public:
  using Exception::Exception;
};
class EReadError : public Exception {
 public:
  using Exception::Exception;
};

// Conversions at the OS boundary (GLib on Linux, MultiByteToWideChar on Windows).
String Utf8ToString(std::string_view text);
std::string StringToUtf8(const String& text);
// Decodes 8-bit text in the system's ANSI code page (the locale's charset on Linux).
String AnsiToString(const char* bytes, std::size_t count);
// A file name as the file system and a child's arguments hold it. On Linux that is any bytes:
// UTF-8 where they are UTF-8, and each other byte carried as one of U+DC80 to U+DCFF, so every
// name comes back as the same bytes. On Windows names are UTF-16 already; this is UTF-8 there.
String FileNameToString(std::string_view bytes);
std::string StringToFileName(const String& name);

String IntToStr(long long value);
String UIntToStr(unsigned long long value);

// The directory part of a path, with its trailing separator.
String ExtractFilePath(const String& path);
// The separator of this platform's paths.
extern const char16_t PathDelim;

bool FileExists(const String& path);
bool DirectoryExists(const String& path);
// The full path of a name given relative to the current directory; "." and ".." are resolved as
// names, links are kept as they are.
String ExpandFileName(const String& path);

// The program's command-line arguments: ParamStr(0) is the program, 1 to ParamCount() what it
// was given; an index beyond them reads as empty. On Linux each is the bytes as given, carried
// as a file name is (FileNameToString); on Windows the wide command line split by the system's
// own rules, so a name outside the ANSI code page arrives whole.
int ParamCount();
String ParamStr(int index);

// Another name of a file, to give a child in its place. The child then writes back no part of
// the file's own name, in any locale, and finds none of the names beside it. On Linux it is the
// file's descriptor as the child finds it, "/proc/self/fd/N", for children started while the
// object lives; nothing is made on disk. Where names cannot hold a line break (Windows), it is
// the path itself. Path() is empty when no alias could be made.
class TFileAlias : public TObject {
 public:
  explicit TFileAlias(const String& path);
  ~TFileAlias() override;
  TFileAlias(const TFileAlias&) = delete;
  TFileAlias& operator=(const TFileAlias&) = delete;
  const String& Path() const { return FPath; }

 private:
  String FPath;
  int FSlot = -1;
};

// Open modes for TFileStream.
constexpr unsigned fmOpenRead = 0x0000;
constexpr unsigned fmShareDenyNone = 0x0040;

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// A raw byte file. Opening fails with EFOpenError; the file is closed with the object.
class TFileStream : public TObject {
 public:
  TFileStream(const String& fileName, unsigned mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  // New position, or -1 when the seek failed.
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin);
  // Bytes read; 0 at the end or on failure.
  int Read(void* buffer, int count);
  // Exactly count bytes or EReadError.
  void ReadBuffer(void* buffer, int count);

 private:
  std::intptr_t FHandle;
};

// What a name the user chose holds, for playing from: a regular file this program can read,
// nothing at all, or something no player should be started on (a folder, a device, a pipe, a
// file it may not read, a name in a folder it may not enter). Only a regular file is opened to
// find out: opening a device or a pipe may wait, or do something.
enum TFileAccess { faReadable, faMissing, faUnreadable };
TFileAccess FileAccess(const String& path);
