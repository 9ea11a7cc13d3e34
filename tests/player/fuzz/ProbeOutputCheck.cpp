// SPDX-License-Identifier: GPL-2.0-or-later
#include "ProbeOutputCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "MediaProbe.h"

namespace probecheck {
namespace {

// A write the pipe always takes whole while it is empty, so the harness never blocks on itself:
// longer pieces go in several writes, each read before the next.
constexpr std::size_t LargestWrite = 32768;

// Aborts instead of returning an error, so a broken pipe stops the run and is never reported as a
// difference in the probe's results.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "probe check: %s\n", what);
  std::abort();
}

// Both ends of one pipe, closed on every path.
class Pipe {
 public:
  Pipe() {
    SECURITY_ATTRIBUTES inheritable{};
    inheritable.nLength = sizeof(inheritable);
    inheritable.bInheritHandle = TRUE;
    if (!CreatePipe(&FRead, &FWrite, &inheritable, 0)) Fail("CreatePipe failed");
  }
  ~Pipe() {
    CloseHandle(FRead);
    CloseHandle(FWrite);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  HANDLE Read() const { return FRead; }
  // WriteFile may take only part of the bytes, so the loop drops what went in and offers the rest.
  // A write of zero bytes counts as failure, since the loop would otherwise never end. Nothing
  // reads meanwhile, so the caller keeps each piece within LargestWrite and empties the pipe
  // between pieces.
  void Write(std::string_view bytes) const {
    while (!bytes.empty()) {
      DWORD written = 0;
      if (!WriteFile(FWrite, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
          written == 0) {
        Fail("WriteFile failed");
      }
      bytes.remove_prefix(written);
    }
  }

 private:
  HANDLE FRead = nullptr;
  HANDLE FWrite = nullptr;
};

// Works on the form's own FOutputLines, which every run shares: the lines are copied out after the
// parse and then cleared, so none stay for the next run.
void Parse(Outcome& outcome) {
  TStringList& lines = *Form().FOutputLines;
  lines.SetText(IdentifyOutputText(outcome.Raw));
  ParseIdentifyLines(lines, outcome.Width, outcome.Height);
  for (int i = 0; i < lines.Count(); ++i) outcome.Lines.push_back(lines[i]);
  lines.Clear();
}

std::string Shown(std::string_view bytes) {
  std::string out;
  for (const char c : bytes.substr(0, 200)) {
    // Without the cast, a byte such as 0xE9 would be negative where char is signed, and would
    // print as more than two hex digits.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && c != '\\') {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\x%02X", u);
      out += escaped;
    }
  }
  if (bytes.size() > 200) out += "...";
  return out;
}

}  // namespace

TPlayForm& Form() {
  static TPlayForm* form = [] {
    Application->Initialize();
    Application->SetTitle(u"Vidorra");
    Application->CreateForm(PlayForm);
    // Before the window system's own state goes at exit, whoever ends the program.
    std::atexit([] { Application->DestroyForms(); });
    return PlayForm;
  }();
  return *form;
}

Outcome ReadInPieces(std::string_view bytes, std::vector<std::size_t> boundaries) {
  // The modulus is one more than the size, so a cut at the very end stays possible and empty input
  // does not divide by zero. For 10 bytes, 25 becomes 3 and 10 stays 10.
  for (std::size_t& b : boundaries) b %= bytes.size() + 1;
  // The size as last boundary gets the tail written; a repeated boundary or one at 0 leaves
  // nothing to write and causes no read.
  boundaries.push_back(bytes.size());
  std::sort(boundaries.begin(), boundaries.end());

  TPlayForm& form = Form();
  Outcome outcome;
  const Pipe pipe;
  std::size_t at = 0;
  for (const std::size_t end : boundaries) {
    while (at < end) {
      // 70000 bytes without cuts go as 32768, 32768 and 4464.
      const std::size_t piece = std::min(end - at, LargestWrite);
      pipe.Write(bytes.substr(at, piece));
      at += piece;
      form.ReadPlayerOutput(pipe.Read(), outcome.Raw);
    }
  }
  // After the player's exit the probe reads once more; nothing new arrives here, and a read of
  // an empty pipe must neither block nor add anything.
  form.ReadPlayerOutput(pipe.Read(), outcome.Raw);
  Parse(outcome);
  return outcome;
}

Outcome ReadInOnePiece(std::string_view bytes) {
  Outcome outcome;
  outcome.Raw = std::string(bytes);
  Parse(outcome);
  return outcome;
}

// ReadInPieces reduces and sorts its own copy of the boundaries, so the report lists them as they
// were given.
std::string Compare(std::string_view bytes, const std::vector<std::size_t>& boundaries) {
  const Outcome pieces = ReadInPieces(bytes, boundaries);
  const Outcome whole = ReadInOnePiece(bytes);
  std::ostringstream report;
  if (pieces.Raw != whole.Raw) {
    report << "collected " << pieces.Raw.size() << " bytes of " << bytes.size() << " written: \""
           << Shown(pieces.Raw) << "\"\n";
  }
  if (pieces.Width != whole.Width || pieces.Height != whole.Height) {
    report << "size " << pieces.Width << " x " << pieces.Height << " in pieces, " << whole.Width
           << " x " << whole.Height << " in one piece\n";
  }
  if (pieces.Lines != whole.Lines) {
    report << pieces.Lines.size() << " lines in pieces, " << whole.Lines.size()
           << " in one piece\n";
  }
  if (!report.str().empty()) {
    report << "output: \"" << Shown(bytes) << "\"\nboundaries:";
    for (const std::size_t b : boundaries) report << ' ' << b;
    report << '\n';
  }
  return report.str();
}

Input Decode(const std::uint8_t* data, std::size_t size) {
  Input input;
  if (size == 0) return input;
  std::size_t count = data[0] & 0x0F;
  std::size_t at = 1;
  // Stops early when fewer than two bytes remain: 03 05 01 41 gives the single boundary 261
  // (0x0105), and the odd byte 41 becomes output.
  for (; count > 0 && at + 2 <= size; --count, at += 2) {
    input.Boundaries.push_back(static_cast<std::size_t>(data[at]) |
                               static_cast<std::size_t>(data[at + 1]) << 8);
  }
  // A view into data, not a copy: the Input is valid only as long as the caller's buffer.
  input.Bytes = std::string_view(reinterpret_cast<const char*>(data) + at, size - at);
  return input;
}

}  // namespace probecheck
