// SPDX-License-Identifier: GPL-2.0-or-later
// The basic services of the class library over the Win32 API.
#include "../System.h"

#include <climits>
#include <vector>

#include "../common/OsServices.h"
#include "../win32/Win32.h"

// Converts text between UTF-16 and byte encodings, answers questions about paths and files, and
// reads files through Win32 handles. Both decoders share one helper, and file names use the UTF-8
// pair. A file stream owns one handle from construction to destruction, and its reads and seeks
// move that handle's single file position. Failures surface in different ways: opening a stream
// and ReadBuffer throw, while the path queries and Read answer with a plain value.
const char16_t PathDelim = u'\\';

namespace {
// Converts in two passes: the first call only measures, the second fills a buffer of that size.
// With CP_UTF8, the bytes C3 A9 measure as one UTF-16 unit.
String MultiByteToString(UINT codePage, const char* bytes, std::size_t count) {
  // The API treats a zero length as an error, so empty input is answered first.
  if (count == 0) return {};
  if (count > static_cast<std::size_t>(INT_MAX)) throw Exception("Text is too long to convert");
  const int n = static_cast<int>(count);
  const int length = MultiByteToWideChar(codePage, 0, bytes, n, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, bytes, n, wide.data(), length);
  return win32::FromWide(wide.data(), wide.size());
}
}  // namespace

String Utf8ToString(std::string_view text) {
  return MultiByteToString(CP_UTF8, text.data(), text.size());
}

String AnsiToString(const char* bytes, std::size_t count) {
  return MultiByteToString(CP_ACP, bytes, count);
}

std::string StringToUtf8(const String& text) {
  if (text.empty()) return {};
  if (text.size() > static_cast<std::size_t>(INT_MAX)) {
    throw Exception("Text is too long to convert");
  }
  const int n = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, win32::Wide(text), n, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, win32::Wide(text), n, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

// Windows hands names to programs as UTF-16; UTF-8 is the form a player writes back.
String FileNameToString(std::string_view bytes) { return Utf8ToString(bytes); }
std::string StringToFileName(const String& name) { return StringToUtf8(name); }

// Keeps the delimiter: "C:\Media\a.avi" gives "C:\Media\", "C:a.avi" gives "C:", and a bare
// "a.avi" gives an empty string.
String ExtractFilePath(const String& path) {
  const std::size_t last = path.find_last_of(u"\\/:");
  return last == String::npos ? String() : path.substr(0, last + 1);
}

bool FileExists(const String& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(win32::Wide(path));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const String& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(win32::Wide(path));
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so without the first
  // test a missing path would count as a directory.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

String ExpandFileName(const String& path) {
  if (path.empty()) return path;
  // The size asked for here includes the terminating null, but a successful second call returns
  // the length without it. A result of size or more means the buffer no longer sufficed, and the
  // path is returned unexpanded.
  const DWORD size = GetFullPathNameW(win32::Wide(path), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::vector<wchar_t> buffer(size);
  const DWORD length = GetFullPathNameW(win32::Wide(path), size, buffer.data(), nullptr);
  return length > 0 && length < size ? win32::FromWide(buffer.data(), length) : path;
}

// A Windows name holds no control character, so an echo of it cannot start a line of its own.
TFileAlias::TFileAlias(const String& path) : FPath(path) {}
TFileAlias::~TFileAlias() = default;

// GetModuleFileNameW; every Windows backend answers with this one.
String native::ExeName() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) throw Exception("Cannot read the program's path");
    // A truncated path reports the full buffer size, so only a smaller length proves the path
    // whole. Otherwise the buffer doubles, from 260 to 520 and so on.
    if (length < path.size()) return win32::FromWide(path.data(), length);
    path.resize(path.size() * 2);
  }
}

// Trailing spaces and full stops go too, so "Access is denied.\r\n" becomes "Access is denied" and
// callers can add their own punctuation.
String win32::ErrorText(DWORD error) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own buffer in text, hence the cast;
  // LocalFree must release it once copied.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return u"System error " + UIntToStr(error);
  String message = FromWide(text, length);
  LocalFree(text);
  while (!message.empty() && (message.back() == u'\n' || message.back() == u'\r' ||
                              message.back() == u' ' || message.back() == u'.')) {
    message.pop_back();
  }
  return message;
}

namespace {
HANDLE AsHandle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// The sharing choice sits in bits 4 to 7 of the mode; the access mode in the low four bits is
// masked off.
DWORD ShareFlags(unsigned mode) {
  switch (mode & 0xF0) {
    case 0x10:  // exclusive
      return 0;
    case 0x20:  // deny write
      return FILE_SHARE_READ;
    case 0x30:  // deny read
      return FILE_SHARE_WRITE;
    case fmShareDenyNone:
      return FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    default:  // compatibility mode
      return FILE_SHARE_READ | FILE_SHARE_WRITE;
  }
}
}  // namespace

TFileStream::TFileStream(const String& fileName, unsigned mode) {
  // Only reading is declared; any other access mode is refused rather than guessed.
  if ((mode & 0x0F) != fmOpenRead) {
    throw EFOpenError("Cannot open file \"" + StringToUtf8(fileName) + "\": unsupported open mode");
  }
  HANDLE h = CreateFileW(win32::Wide(fileName), GENERIC_READ, ShareFlags(mode), nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // Read before the message is built, since later calls may replace the thread's last error.
    const DWORD error = GetLastError();
    throw EFOpenError("Cannot open file \"" + StringToUtf8(fileName) + "\". " +
                      StringToUtf8(win32::ErrorText(error)));
  }
  FHandle = reinterpret_cast<std::intptr_t>(h);
}

TFileStream::~TFileStream() { CloseHandle(AsHandle(FHandle)); }

// Returns the new position from the start of the file, or -1 on failure; Seek(0, soEnd) therefore
// yields the file's size.
std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  DWORD method = FILE_BEGIN;
  if (origin == soCurrent) method = FILE_CURRENT;
  if (origin == soEnd) method = FILE_END;
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER position;
  if (!SetFilePointerEx(AsHandle(FHandle), distance, &position, method)) return -1;
  return position.QuadPart;
}

// May return fewer bytes than asked; 0 stands for end of file and for a failed read alike.
int TFileStream::Read(void* buffer, int count) {
  if (count <= 0) return 0;
  DWORD read = 0;
  if (!ReadFile(AsHandle(FHandle), buffer, static_cast<DWORD>(count), &read, nullptr)) return 0;
  return static_cast<int>(read);
}

// Fills the whole count or throws. With 10 bytes asked and 6 left, the first Read gives 6, the
// next 0, and the error leaves those 6 in the buffer and the position advanced.
void TFileStream::ReadBuffer(void* buffer, int count) {
  int done = 0;
  auto* bytes = static_cast<char*>(buffer);
  while (done < count) {
    const int n = Read(bytes + done, count - done);
    if (n <= 0) throw EReadError("Stream read error");
    done += n;
  }
}

TFileAccess FileAccess(const String& path) {
  if (path.empty()) return faMissing;
  const wchar_t* name = win32::Wide(path);
  const DWORD attributes = GetFileAttributesW(name);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // Only these two errors mean missing; others, such as denied access, leave open that the file
    // exists.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? faMissing
                                                                          : faUnreadable;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return faUnreadable;
  // Attributes do not show whether reading is permitted, so the file is actually opened. Sharing
  // everything keeps a handle that another program holds for writing from failing the probe by
  // itself.
  HANDLE file =
      CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return faUnreadable;
  const DWORD type = GetFileType(file);
  CloseHandle(file);
  return type == FILE_TYPE_DISK ? faReadable : faUnreadable;
}
