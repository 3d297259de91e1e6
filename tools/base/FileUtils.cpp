#include "tools/base/FileUtils.h"

#include <algorithm>
#include <cwchar>

#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "platform/system/SystemError.h"
#include "platform/system/TextCodec.h"

namespace {

FileOpenFailure g_lastFailure = FileOpenFailure::None;

int Fail(FileOpenFailure why) {
  g_lastFailure = why;
  return 0;
}

// Whether bytes are well-formed UTF-8 holding at least one character beyond ASCII.
bool LooksLikeUtf8(std::string_view bytes) {
  bool multi = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int more = 0;
    char32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + more >= bytes.size()) return false;
    for (int k = 1; k <= more; ++k) {
      const unsigned char d = static_cast<unsigned char>(bytes[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    multi = true;
    i += more + 1;
  }
  return multi;
}

std::wstring FromUtf16Le(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char32_t unit = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = static_cast<unsigned char>(bytes[i + 2]) | (static_cast<unsigned char>(bytes[i + 3]) << 8);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        out += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    out += (unit >= 0xD800 && unit <= 0xDFFF) ? L'\uFFFD' : static_cast<wchar_t>(unit);
  }
  return out;
}

// Guessing takes unmarked bytes that form valid UTF-8 as UTF-8; otherwise only a byte-order
// mark makes the text anything but Windows-1252.
std::wstring DecodeText(std::string_view bytes, bool guess) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
    return FromUtf16Le(bytes.substr(2));
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return tw::Utf8ToWide(bytes.substr(3));
  if (guess && LooksLikeUtf8(bytes)) return tw::Utf8ToWide(bytes);
  return tw::AnsiToWide(bytes);
}

bool HasMark(std::string_view bytes) {
  return (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
          static_cast<unsigned char>(bytes[1]) == 0xFE) ||
         (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF");
}

void DecodeLines(std::string_view bytes, std::wstring& text, bool guess) {
  if (!HasMark(bytes) && !(guess && LooksLikeUtf8(bytes))) {
    // Windows-1252, decoded and its CR LF made LF in one pass.
    text.assign(bytes.size(), L'\0');
    wchar_t* to = text.data();
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n; ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == '\r' && i + 1 < n && bytes[i + 1] == '\n') continue;
      *to++ = byte < 0x80 ? static_cast<wchar_t>(byte) : tw::WideCharFromAnsi(byte);
    }
    text.resize(static_cast<std::size_t>(to - text.data()));
    return;
  }
  std::wstring decoded = DecodeText(bytes, guess);
  text.clear();
  text.reserve(decoded.size());
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    if (decoded[i] == L'\r' && i + 1 < decoded.size() && decoded[i + 1] == L'\n') continue;
    text += decoded[i];
  }
}

int ReadText(LPCTSTR path, std::wstring& text, bool guess) {
  if (path == nullptr || *path == 0) return 0;
  std::string bytes;
  if (!tw::ReadFileBytes(path, bytes)) return 0;
  DecodeLines(bytes, text, guess);
  return 1;
}

// The characters Windows-1252 has no byte for: AnsiToWide gives them to the five undefined
// bytes, which readers of the code page refuse.
bool Cp1252Undefined(wchar_t c) { return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D; }

void CopyCut(wchar_t* out, std::wstring_view part, std::size_t maxChars) {
  if (out == nullptr) return;
  part = part.substr(0, std::min(part.size(), maxChars));
  std::wmemcpy(out, part.data(), part.size());
  out[part.size()] = 0;
}

}  // namespace

int file_open(LPCTSTR path, int flags, FILE** file) {
  if (file != nullptr) *file = nullptr;
  if (path == nullptr || *path == 0) return Fail(FileOpenFailure::EmptyName);

  // A folder is not a file: the host would open it for reading, the controller would not.
  if (tw::FolderExists(path)) return Fail(FileOpenFailure::CannotOpen);
  if (FILE* probe = _wfopen(path, L"rb")) {
    std::fclose(probe);
    if (flags & FILE_TRUNCATE) {
      FILE* empty = _wfopen(path, L"wbc");
      if (empty == nullptr) return Fail(FileOpenFailure::CannotOpen);
      std::fclose(empty);
    }
  } else {
    if (flags & FILE_MUST_EXIST) return Fail(FileOpenFailure::Missing);
    FILE* created = _wfopen(path, L"w+bc");
    if (created == nullptr) return Fail(FileOpenFailure::CannotCreate);
    std::fclose(created);
  }
  g_lastFailure = FileOpenFailure::None;
  if (file == nullptr) return 1;

  std::wstring mode;
  bool plus = false;
  if (flags & FILE_APPEND) {
    mode = L"a";
    plus = (flags & FILE_READ) != 0;
  } else if (flags & FILE_WRITE) {
    if (flags & FILE_TRUNCATE) {
      mode = L"w";
    } else {
      mode = L"r";
      plus = true;
    }
  } else if (flags & FILE_READ) {
    mode = L"r";
  } else {
    mode = L"r";
    plus = true;
  }
  if ((flags & FILE_READ) && (flags & FILE_WRITE)) plus = true;
  if (flags & FILE_BINARY) mode += L'b';
  mode += L'c';
  if (plus) mode += L'+';
  if (!(flags & FILE_BINARY)) mode += L", ccs=ANSI";
  FILE* f = _wfopen(path, mode.c_str());
  if (f == nullptr) return Fail(FileOpenFailure::CannotOpen);
  *file = f;
  return 1;
}

int file_exists(LPCTSTR path) { return file_open(path, FILE_MUST_EXIST, nullptr); }

int file_del(LPCTSTR path) {
  if (!file_exists(path)) return 0;
  DeleteFile(path);
  return 1;
}

FileOpenFailure file_lastOpenFailure() { return g_lastFailure; }

CString file_defaultDirPath(LPCTSTR path) {
  wchar_t name[256];
  wchar_t ext[256];
  wce_splitPath(path, nullptr, nullptr, name, ext);
  // The default folder is empty, so the name and extension stand alone.
  wchar_t out[MAX_PATH];
  wce_makePath(out, L"", L"", name, ext);
  return CString(out);
}

long filelength(FILE* file) {
  if (file == nullptr) return -1;
  const long at = std::ftell(file);
  if (at < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(file);
  std::fseek(file, at, SEEK_SET);
  return static_cast<long>(static_cast<unsigned long>(size) & 0xFFFFFFFFUL);
}

int file_readWideText(LPCTSTR path, std::wstring& text) { return ReadText(path, text, true); }

int file_readMarkedText(LPCTSTR path, std::wstring& text) { return ReadText(path, text, false); }

void file_decodeMarkedText(std::string_view bytes, std::wstring& text) { DecodeLines(bytes, text, false); }

std::string file_encodeWideText(std::wstring_view text) {
  std::wstring crlf;
  crlf.reserve(text.size() + text.size() / 16);
  for (wchar_t c : text) {
    if (c == L'\n') crlf += L'\r';
    crlf += c;
  }
  const bool undefined = std::any_of(crlf.begin(), crlf.end(), Cp1252Undefined);
  std::string ansi = tw::WideToAnsi(crlf);
  if (!undefined && tw::AnsiToWide(ansi) == crlf) return ansi;
  return "\xEF\xBB\xBF" + tw::WideToUtf8(crlf);
}

int file_writeWideText(LPCTSTR path, std::wstring_view text) {
  if (path == nullptr || *path == 0) return 0;
  return tw::WriteFileAtomically(path, file_encodeWideText(text)) ? 1 : 0;
}

void fldrpt_cogoResults(LPCTSTR text, FILE* file) {
  if (file == nullptr) return;
  std::wstring_view all = text ? text : L"";
  const std::size_t lf = all.find(L'\n');
  std::wstring block = L"\n-------------------------------\n ";
  block += all.substr(0, lf);
  block += L"\n-------------------------------\n";
  if (lf != std::wstring_view::npos) {
    block += all.substr(lf + 1);
    block += L"\n";
  }
  if (std::fwide(file, 0) > 0) {
    std::fputws(block.c_str(), file);
  } else {
    const std::string bytes = tw::WideToAnsi(block);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
  }
}

void wce_splitPath(LPCTSTR path, wchar_t* drive, wchar_t* dir, wchar_t* name, wchar_t* ext) {
  constexpr std::size_t kPart = 255;
  std::wstring_view p = path ? path : L"";
  const std::size_t sep = p.find_last_of(L"/\\");
  const std::size_t nameStart = sep == std::wstring_view::npos ? 0 : sep + 1;
  const std::wstring_view rest = p.substr(nameStart);
  const std::size_t dot = rest.rfind(L'.');
  CopyCut(drive, L"", kPart);
  CopyCut(dir, p.substr(0, nameStart), kPart);
  if (dot == std::wstring_view::npos) {
    CopyCut(name, rest, kPart);
    CopyCut(ext, L"", kPart);
  } else {
    CopyCut(name, rest.substr(0, dot), kPart);
    CopyCut(ext, rest.substr(dot), kPart);
  }
}

void wce_makePath(wchar_t* dest, LPCTSTR drive, LPCTSTR dir, LPCTSTR name, LPCTSTR ext) {
  if (dest == nullptr) return;
  // Copies first: the parts may lie in dest.
  const std::wstring d = drive ? drive : L"";
  const std::wstring f = dir ? dir : L"";
  const std::wstring n = name ? name : L"";
  const std::wstring e = ext ? ext : L"";
  std::wstring out;
  if (!d.empty()) {
    out += d[0];
    out += L':';
  }
  if (!f.empty()) {
    out += f;
    if (f.back() != L'/' && f.back() != L'\\') out += L'\\';
  }
  out += n;
  if (!e.empty()) {
    if (e[0] != L'.') out += L'.';
    out += e;
  }
  CopyCut(dest, out, MAX_PATH - 1);
}

const wchar_t* wce_tmpName() {
  thread_local wchar_t buffer[MAX_PATH];
  if (GetTempFileName(tw::TempFolder().c_str(), L"tmp", 0, buffer) == 0) return nullptr;
  return buffer;
}

FILE* tfopen(LPCTSTR path, LPCTSTR mode) { return _wfopen(path, mode); }

wchar_t* tfgets(wchar_t* buffer, int n, FILE* file) { return std::fgetws(buffer, n, file); }

wchar_t* tgets(wchar_t* buffer, int n) {
  if (buffer == nullptr || n <= 0) return nullptr;
  if (std::fgetws(buffer, n, stdin) == nullptr) return nullptr;
  const std::size_t len = std::wcslen(buffer);
  if (len > 0 && buffer[len - 1] == L'\n') buffer[len - 1] = 0;
  return buffer;
}

int tremove(LPCTSTR path) { return DeleteFile(path) ? 0 : -1; }

int trename(LPCTSTR from, LPCTSTR to) { return MoveFile(from, to) ? 0 : -1; }

void t_splitpath(LPCTSTR path, wchar_t* drive, wchar_t* dir, wchar_t* name, wchar_t* ext) {
  wce_splitPath(path, drive, dir, name, ext);
}

void t_makepath(wchar_t* dest, LPCTSTR drive, LPCTSTR dir, LPCTSTR name, LPCTSTR ext) {
  wce_makePath(dest, drive, dir, name, ext);
}

const wchar_t* ttmpnam() { return wce_tmpName(); }

int t_chmod(LPCTSTR, int) { return 0; }
