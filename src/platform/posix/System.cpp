// SPDX-License-Identifier: GPL-2.0-or-later
// The basic services of the class library over POSIX and GLib.
#include "../System.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

#include "../common/OsServices.h"

// Text is held as UTF-16 and turned into UTF-8 or raw file-name bytes at each system call. Two
// kinds of conversion must not be mixed: the text ones put U+FFFD for what they cannot read, while
// the file-name pair keeps undecodable bytes as lone low surrogates, so a name taken from the
// system leads back to the same file. The path queries and the stream's open go through the
// file-name pair. A stream owns one descriptor from a successful open to its destructor, and
// reading and seeking share the kernel's position in it.
const char16_t PathDelim = u'/';

namespace {

// GLib's results come from its own allocator, so they must go back through g_free, not delete.
struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
template <class T>
using GPtr = std::unique_ptr<T, GFreeDeleter>;

constexpr char16_t kReplacement = u'\uFFFD';

// GLib's converters stop at a zero character, so text is converted between its zeros.
void AppendUtf8Piece(std::string_view piece, String& out) {
  if (piece.empty()) return;
  // Repairing first means the strict UTF-16 converter does not fail on a bad byte. The copy is
  // also zero-terminated, which the piece need not be, so -1 can serve as its length below.
  const GPtr<gchar> valid(g_utf8_make_valid(piece.data(), static_cast<gssize>(piece.size())));
  glong written = 0;
  const GPtr<gunichar2> wide(g_utf8_to_utf16(valid.get(), -1, nullptr, &written, nullptr));
  if (wide) {
    out.append(reinterpret_cast<const char16_t*>(wide.get()), static_cast<std::size_t>(written));
  } else {
    out += kReplacement;
  }
}

void AppendUtf16Piece(const char16_t* piece, std::size_t length, std::string& out) {
  if (length == 0) return;
  // A lone surrogate has no UTF-8 form: it becomes U+FFFD, as on Windows.
  std::u16string valid(piece, length);
  for (std::size_t i = 0; i < valid.size(); ++i) {
    const char16_t c = valid[i];
    // A high surrogate followed by a low one is a real character and is skipped whole: D83D DE00
    // stays, while D83D 0041 becomes FFFD 0041. Without this step GLib would refuse the whole
    // piece.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < valid.size() && valid[i + 1] >= 0xDC00 &&
        valid[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      valid[i] = kReplacement;
    }
  }
  glong written = 0;
  const GPtr<gchar> utf8(g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(valid.data()),
                                         static_cast<glong>(valid.size()), nullptr, &written,
                                         nullptr));
  if (utf8) out.append(utf8.get(), static_cast<std::size_t>(written));
}

String Utf8WithReplacement(const char* bytes, std::size_t count) {
  return Utf8ToString(std::string_view(bytes, count));
}

// For a charset iconv does not know: ASCII passes, everything else is unreadable.
String AsciiWithReplacement(const char* bytes, std::size_t count) {
  String out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    out += byte < 0x80 ? static_cast<char16_t>(byte) : kReplacement;
  }
  return out;
}

}  // namespace

String Utf8ToString(std::string_view text) {
  String out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (;;) {
    const std::size_t zero = text.find('\0', start);
    // A count of npos takes the rest. Text ending in a zero gives an empty last piece, which adds
    // nothing, so "a", zero comes out as just those two characters.
    AppendUtf8Piece(text.substr(start, zero == std::string_view::npos ? zero : zero - start), out);
    if (zero == std::string_view::npos) break;
    out += u'\0';
    start = zero + 1;
  }
  return out;
}

std::string StringToUtf8(const String& text) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (;;) {
    const std::size_t zero = text.find(u'\0', start);
    const std::size_t end = zero == String::npos ? text.size() : zero;
    AppendUtf16Piece(text.data() + start, end - start, out);
    if (zero == String::npos) break;
    out += '\0';
    start = zero + 1;
  }
  return out;
}

// The locale's charset; a byte it cannot read becomes U+FFFD and decoding goes on after it.
String AnsiToString(const char* bytes, std::size_t count) {
  if (count == 0) return {};
  const char* charset = nullptr;
  // True means the locale's charset is already UTF-8, so iconv is not needed.
  if (g_get_charset(&charset)) return Utf8WithReplacement(bytes, count);

  String out;
  std::size_t position = 0;
  while (position < count) {
    gsize read = 0;
    gsize written = 0;
    GError* error = nullptr;
    // A failed conversion returns nothing, not even its good part, but read tells how many bytes
    // came before the bad one. With "ab", a bad byte and "c", read is 2: "ab" is converted again
    // by itself, U+FFFD follows, and the next round starts at position 3.
    const GPtr<gchar> utf8(g_convert(bytes + position, static_cast<gssize>(count - position),
                                     "UTF-8", charset, &read, &written, &error));
    if (utf8) {
      out += Utf8WithReplacement(utf8.get(), written);
      break;
    }
    const bool unreadable = error != nullptr && error->domain == G_CONVERT_ERROR &&
                            (error->code == G_CONVERT_ERROR_ILLEGAL_SEQUENCE ||
                             error->code == G_CONVERT_ERROR_PARTIAL_INPUT);
    if (error != nullptr) g_error_free(error);
    // Any other failure, such as an unknown charset, would recur on every round, so the rest is
    // taken as ASCII. The second test keeps the step of read + 1 from passing the end.
    if (!unreadable || read >= count - position) {
      out += AsciiWithReplacement(bytes + position, count - position);
      break;
    }
    if (read > 0) {
      gsize prefixWritten = 0;
      const GPtr<gchar> prefix(g_convert(bytes + position, static_cast<gssize>(read), "UTF-8",
                                         charset, nullptr, &prefixWritten, nullptr));
      out += prefix ? Utf8WithReplacement(prefix.get(), prefixWritten)
                    : AsciiWithReplacement(bytes + position, read);
    }
    out += kReplacement;
    position += read + 1;
  }
  return out;
}

// Valid UTF-8 runs go through GLib; only the bytes between them are carried by hand.
String FileNameToString(std::string_view bytes) {
  String out;
  out.reserve(bytes.size());
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    const gchar* valid = nullptr;
    // The result is ignored; what matters is where validation stopped, at the end or at the first
    // byte that cannot be taken.
    g_utf8_validate(p, end - p, &valid);
    // A zero validates as an end; names hold none, and it is carried as it is.
    if (valid > p) out += Utf8ToString(std::string_view(p, static_cast<std::size_t>(valid - p)));
    p = valid;
    if (p == end) break;
    const auto byte = static_cast<unsigned char>(*p++);
    // Byte E9 becomes U+DCE9. Valid UTF-8 never yields a lone surrogate, so the mark cannot be
    // confused with real text, and StringToFileName can undo it.
    out += byte < 0x80 ? static_cast<char16_t>(byte) : static_cast<char16_t>(0xDC00 + byte);
  }
  return out;
}

std::string StringToFileName(const String& name) {
  std::string out;
  out.reserve(name.size());
  std::size_t start = 0;
  // The index runs one past the end so that the last run is flushed too. For "a", U+DCE9, "b" the
  // flushes come at 1 and 3, giving "a", byte E9, "b".
  for (std::size_t i = 0; i <= name.size(); ++i) {
    // After a high surrogate the same values are half of a pair, not a carried byte: D83D DC80 is
    // one character and stays in its run.
    const bool carried = i < name.size() && name[i] >= 0xDC80 && name[i] <= 0xDCFF &&
                         (i == 0 || name[i - 1] < 0xD800 || name[i - 1] > 0xDBFF);
    if (i < name.size() && !carried) continue;
    out += StringToUtf8(name.substr(start, i - start));
    if (carried) out += static_cast<char>(name[i] - 0xDC00);
    start = i + 1;
  }
  return out;
}

String ExtractFilePath(const String& path) {
  // The slash is kept: "/a/b.txt" gives "/a/", and a name without one gives an empty string.
  const std::size_t last = path.rfind(u'/');
  return last == String::npos ? String() : path.substr(0, last + 1);
}

bool FileExists(const String& path) {
  if (path.empty()) return false;
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file counts and a dangling one does not.
  return ::stat(StringToFileName(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DirectoryExists(const String& path) {
  if (path.empty()) return false;
  struct stat info {};
  return ::stat(StringToFileName(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

String ExpandFileName(const String& path) {
  if (path.empty()) return path;
  // Works on the text alone: a relative path is joined to the current directory and "." and ".."
  // are folded, but links are not resolved and the file need not exist.
  gchar* full = g_canonicalize_filename(StringToFileName(path).c_str(), nullptr);
  const String result = FileNameToString(full);
  g_free(full);
  return result;
}

// From /proc/self/exe; empty if it cannot be read. Every Linux backend answers with this one.
String native::ExeName() {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    // readlink cuts a long path silently and adds no terminator. A completely filled buffer may
    // therefore hold a cut path, so even a length of exactly 256 is tried again with 512.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      return FileNameToString(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

namespace {

int FdOf(std::intptr_t handle) { return static_cast<int>(handle); }

[[noreturn]] void ThrowOpenError(const String& fileName, int error) {
  throw EFOpenError("Cannot open file \"" + StringToUtf8(fileName) + "\". " +
                    std::generic_category().message(error));
}

}  // namespace

TFileStream::TFileStream(const String& fileName, unsigned mode) : FHandle(-1) {
  // Only reading is offered; the sharing bits mean nothing here.
  constexpr unsigned kAccessBits = 0x0003;
  if ((mode & kAccessBits) != fmOpenRead) ThrowOpenError(fileName, EINVAL);

  // The close-on-exec flag keeps the descriptor from leaking into programs started later.
  const int fd = ::open(StringToFileName(fileName).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowOpenError(fileName, errno);
  // A directory opens for reading here, unlike on Windows; it is no byte file.
  struct stat info {};
  // The destructor does not run when a constructor throws, so the descriptor has to be closed here
  // before the error is raised.
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    ThrowOpenError(fileName, EISDIR);
  }
  FHandle = fd;
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FdOf(FHandle));
}

// An origin other than the current position or the end counts from the start. On failure the
// result is -1 and the position is unchanged.
std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  int whence = SEEK_SET;
  if (origin == soCurrent) whence = SEEK_CUR;
  if (origin == soEnd) whence = SEEK_END;
  const off_t position = ::lseek(FdOf(FHandle), static_cast<off_t>(offset), whence);
  return position < 0 ? -1 : static_cast<std::int64_t>(position);
}

int TFileStream::Read(void* buffer, int count) {
  if (count <= 0 || buffer == nullptr) return 0;
  auto* bytes = static_cast<char*>(buffer);
  int total = 0;
  // One read may deliver less than asked, so it is repeated until the count is met, the file ends
  // or an error occurs. A signal's interruption is simply retried; after an error the bytes
  // already read are still counted.
  while (total < count) {
    const ssize_t n = ::read(FdOf(FHandle), bytes + total, static_cast<std::size_t>(count - total));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += static_cast<int>(n);
  }
  return total;
}

// A count of zero succeeds without touching the buffer. When a short read throws, the position has
// already moved past the bytes that were read.
void TFileStream::ReadBuffer(void* buffer, int count) {
  if (count < 0 || (count > 0 && Read(buffer, count) != count))
    throw EReadError("Stream read error");
}

TFileAccess FileAccess(const String& path) {
  if (path.empty()) return faMissing;
  const std::string name = StringToFileName(path);
  struct stat info {};
  // Only a name that leads nowhere is missing; a failure such as a forbidden directory on the way
  // means the file may exist but cannot be reached.
  if (::stat(name.c_str(), &info) != 0)
    return errno == ENOENT || errno == ENOTDIR ? faMissing : faUnreadable;
  // Checked before opening, since opening a device or a pipe can have effects of its own.
  if (!S_ISREG(info.st_mode)) return faUnreadable;
  // The path can change between the two calls, so the open itself must not wait on a pipe or
  // acquire a controlling terminal.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return faUnreadable;
  ::close(fd);
  return faReadable;
}
