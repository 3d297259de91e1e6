/*
 * Takes the launcher from its own path to a started main program. Launch derives the folder from
 * that path, places shortcuts, checks memory, has LocateProgram choose the program and passes it
 * to Start; without a path, consent or program it ends early with 0. LocateProgram may first
 * install a packed copy, which must match the configured digest. Messages, questions and waits go
 * through hooks that the constructor fills with defaults, so a caller sets its own before calling
 * Launch.
 */
#include "launcher/LauncherSteps.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "platform/system/Process.h"
#include "platform/system/Shortcut.h"

namespace tw::launcher {
namespace {

constexpr const wchar_t* kSystemFolder = L"\\Windows\\";
constexpr unsigned kMinimumMegabytes = 12;
constexpr unsigned kPauseAfterStart = 4000;

// The format must hold exactly one %ls. The 256 extra characters have to cover its fixed text and
// the closing null.
std::wstring Format(const wchar_t* format, const std::wstring& text) {
  std::vector<wchar_t> buffer(text.size() + 256);
  std::swprintf(buffer.data(), buffer.size(), format, text.c_str());
  return buffer.data();
}

bool Exists(const std::wstring& path) { return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Size and modification time of a controller path's file.
bool SizeAndTime(const std::wstring& path, struct stat& st) {
  std::string host;
  return DevicePathToHost(path, host) && ::stat(host.c_str(), &st) == 0;
}

}  // namespace

// A square screen counts as portrait: 480 x 480 gives 145.
unsigned SplashBitmapFor(int screenWidth, int screenHeight) { return screenWidth > screenHeight ? 144 : 145; }

// Reads in 64 KB blocks, so memory use does not grow with the file. An empty file still gives 64
// digits; only a failure gives an empty string.
std::string FileDigest(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return {};
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (!ctx || EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) {
    // EVP_MD_CTX_free accepts null, so this one exit serves both a failed allocation and a failed
    // init.
    EVP_MD_CTX_free(ctx);
    return {};
  }
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  while (ok && in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The last, short read sets the stream's fail state yet still delivers bytes, so gcount
    // decides, not the stream. A file of 100,000 bytes gives 65,536 and then 34,464.
    if (in.gcount() > 0) ok = EVP_DigestUpdate(ctx, buffer.data(), static_cast<size_t>(in.gcount())) == 1;
  }
  // The loop also stops on a read error. Only a clean end of file counts, or the digest of a
  // partly read file would be returned.
  ok = ok && in.eof() && !in.bad();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  ok = ok && EVP_DigestFinal_ex(ctx, digest, &length) == 1;
  EVP_MD_CTX_free(ctx);
  if (!ok) return {};
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < length; ++i) {
    // High half first: the byte 0xA7 becomes "a7".
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

LauncherSteps::LauncherSteps(LauncherConfig config) : config_(std::move(config)) {
  // With the defaults, low memory does not stop a launch and messages are dropped.
  askYesNo = [](const std::wstring&) { return true; };
  report = [](const std::wstring&) {};
  sleep = [](unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  availableMemory = [] { return AvailablePhysicalMemory(); };
  waitCursor = [](bool) {};
}

std::wstring LauncherSteps::OwnPath() const {
  if (!modulePath.empty()) return modulePath;
  wchar_t buffer[MAX_PATH] = {};
  const DWORD n = GetModuleFileName(nullptr, buffer, MAX_PATH);
  // A result of MAX_PATH means the path was cut off. It is treated as no path, and Launch then
  // answers 0.
  return n > 0 && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

void LauncherSteps::PlaceShortcuts(const std::wstring& ownPath) const {
  const std::wstring target = L"\"" + ownPath + L"\"";
  const std::wstring name = config_.productName + L".lnk";
  // Failed shortcuts are not reported: the program starts all the same.
  if (config_.moveShortcut) {
    // The first two entries have fixed roles here, Start Menu and then its Programs folder;
    // further entries are ignored.
    if (config_.shortcutFolders.size() < 2) return;
    const std::wstring startMenu = config_.shortcutFolders[0] + name;
    const std::wstring programs = config_.shortcutFolders[1] + name;
    // Deleting doubles as the test for whether a shortcut was there. If it was, it is made anew
    // with the current target and the one in Programs goes; if not, only Programs gets one.
    if (tw::DeleteShortcut(startMenu.c_str())) {
      SHCreateShortcut(startMenu.c_str(), target.c_str());
      tw::DeleteShortcut(programs.c_str());
    } else {
      SHCreateShortcut(programs.c_str(), target.c_str());
    }
    return;
  }
  for (const std::wstring& folder : config_.shortcutFolders) SHCreateShortcut((folder + name).c_str(), target.c_str());
}

bool LauncherSteps::MemoryAllowsStart() const {
  // The shift rounds down to whole megabytes: 11.9 MB counts as 11 and asks, 12.9 MB counts as 12
  // and passes. The 12MB in the question is plain text and must follow kMinimumMegabytes.
  const unsigned long long megabytes = availableMemory() >> 20;
  if (megabytes >= kMinimumMegabytes) return true;
  wchar_t question[400];
  std::swprintf(question, 400,
                L"Available free memory space is %4.1fMB and a minimum of 12MB is required, continuing may cause "
                L"inconsistent program behaviour. Continue with program start up?",
                static_cast<double>(megabytes));
  return askYesNo(question);
}

bool LauncherSteps::InstallPacked(const std::wstring& packed, const std::wstring& installed) const {
  std::string packedHost, installedHost;
  if (!DevicePathToHost(packed, packedHost) || !DevicePathToHost(installed, installedHost)) return false;
  // Only the program this launcher was built with is installed: an older or foreign packed
  // file is never copied over the installed program, and never run.
  if (config_.programDigest.empty() || FileDigest(packedHost) != config_.programDigest) {
    report(
        Format(L"%ls could not be updated: the installation file does not belong to this launcher. Please "
               L"re-install.",
               config_.productName));
    return false;
  }
  CreateDirectory(kSystemFolder);
  waitCursor(true);
  const BOOL copied = CopyFile(packed.c_str(), installed.c_str(), FALSE);
  // Turned off before the result is looked at, so the wait cursor never stays on under the error
  // message.
  waitCursor(false);
  // The program needs its execute permission to be started, so a copy that cannot be given it
  // counts as a failed update.
  if (!copied || ::chmod(installedHost.c_str(), 0755) != 0) {
    report(Format(L"%ls could not be updated. Please re-install.", config_.productName));
    return false;
  }
  return true;
}

std::wstring LauncherSteps::LocateProgram(const std::wstring& folder) const {
  const std::wstring beside = folder + config_.programName + L".exe";
  const std::wstring packed = folder + config_.programName + L".ex_";
  // A program beside the launcher wins outright; the packed and installed files are then not
  // looked at.
  if (!ResolveProgram(beside).empty()) return beside;
  const std::wstring installed = kSystemFolder + config_.programName + L".exe";
  const bool havePacked = Exists(packed);
  if (Exists(installed)) {
    struct stat a {
    }, b{};
    // Equal size and modification time, to the nanosecond, stand for an unchanged program and
    // spare the hashing and copying. Any difference leads to a new install, even when the packed
    // file is the older one.
    const bool same = havePacked && SizeAndTime(packed, a) && SizeAndTime(installed, b) && a.st_size == b.st_size &&
                      a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
    if (!havePacked || same) return installed;
    // When the refresh fails, the program already installed is not started in its place; the empty
    // path ends the launch.
    return InstallPacked(packed, installed) ? installed : std::wstring();
  }
  if (!havePacked) {
    report(Format(L"%ls not installed. Please re-install.", config_.productName));
    return {};
  }
  return InstallPacked(packed, installed) ? installed : std::wstring();
}

bool LauncherSteps::Start(const std::wstring& program, const std::wstring& folder) const {
  // The command line is the launcher's folder alone, in a local copy because CreateProcess takes a
  // writable buffer.
  std::wstring commandLine = folder;
  PROCESS_INFORMATION info;
  const BOOL started =
      CreateProcess(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info);
  if (started) {
    // Closing the handles only gives up this process's hold on them; the started program runs on.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  return started;
}

int LauncherSteps::Launch() {
  const std::wstring own = OwnPath();
  const size_t sep = own.find_last_of(L'\\');
  if (sep == std::wstring::npos) return 0;
  // Keeps the trailing backslash, since LocateProgram appends file names directly: \App\Start.exe
  // gives \App\.
  const std::wstring folder = own.substr(0, sep + 1);
  // Runs before the memory question, so the shortcuts are placed even when the user then declines
  // to go on.
  PlaceShortcuts(own);
  // The input-method library has no counterpart here: the framework's input panel is its own.
  if (!MemoryAllowsStart()) return 0;
  const std::wstring program = LocateProgram(folder);
  if (program.empty()) return 0;
  const bool started = Start(program, folder);
  // The pause follows a failed start as well; the result was taken beforehand.
  sleep(kPauseAfterStart);
  return started ? 1 : 0;
}

}  // namespace tw::launcher
