#pragma once
// File services over controller paths (see DevicePath.h): searching a folder, copying,
// moving, deleting, folders, temporary names, the program's own path and opening C streams.
// Every call maps its paths under the device root first; a refused path fails with the
// thread's last error set and touches nothing.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/values/WinTypes.h"
#include "platform/system/Handles.h"
#include "platform/system/SystemTime.h"

#ifndef MAX_PATH
#define MAX_PATH 260
#endif

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x0001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x0002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x0004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x0010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x0020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x0080;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x0100;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

struct WIN32_FIND_DATA {
  DWORD dwFileAttributes = 0;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh = 0;
  DWORD nFileSizeLow = 0;
  DWORD dwOID = 0;
  WCHAR cFileName[MAX_PATH] = {};
};
using WIN32_FIND_DATAW = WIN32_FIND_DATA;
using LPWIN32_FIND_DATA = WIN32_FIND_DATA*;

// Searches the folder of the pattern for entries whose name matches its last part ('*' any
// run of characters, '?' one character, letter case ignored; "*.*" matches every name). "."
// and ".." are never reported. No match: INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND (or
// ERROR_PATH_NOT_FOUND when the folder is missing). Names longer than MAX_PATH - 1 characters
// are skipped.
HANDLE FindFirstFile(LPCWSTR pattern, LPWIN32_FIND_DATA data);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATA data);
BOOL FindClose(HANDLE find);

// Copies contents and last-write time. With failIfExists an existing target fails with
// ERROR_FILE_EXISTS. The copy is written beside the target and renamed over it, so a failed
// copy never leaves a half-written target.
BOOL CopyFile(LPCWSTR from, LPCWSTR to, BOOL failIfExists);
// Renames a file or folder; an existing target fails with ERROR_ALREADY_EXISTS. Across file
// systems a file is copied and the original deleted.
BOOL MoveFile(LPCWSTR from, LPCWSTR to);
BOOL DeleteFile(LPCWSTR path);
// ERROR_ALREADY_EXISTS when the folder (or a file of that name) exists; the parent must exist.
BOOL CreateDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES security = nullptr);
// Only an empty folder (ERROR_DIR_NOT_EMPTY otherwise).
BOOL RemoveDirectory(LPCWSTR path);
// FILE_ATTRIBUTE_DIRECTORY / NORMAL / READONLY of an entry, INVALID_FILE_ATTRIBUTES when missing.
DWORD GetFileAttributes(LPCWSTR path);

// "\Temp\" into buffer (characters written without the NUL; 0 on failure; the size needed,
// NUL included, when the buffer is too small).
DWORD GetTempPath(DWORD bufferLength, LPWSTR buffer);
// Builds folder + first three characters of prefix + four hex digits + ".tmp" into out
// (MAX_PATH characters). With unique 0 the digits are chosen so the file does not exist yet
// and the file is created empty; otherwise the name uses unique and nothing is created.
// Answers the number used, 0 on failure.
UINT GetTempFileName(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR out);

// The program file as a controller path: the program folder (ProgramFolder) followed by a
// backslash and the name of the running program. module must be null (this program).
DWORD GetModuleFileName(HMODULE module, LPWSTR buffer, DWORD size);

// Opens a C stream on a controller path. Modes: "r", "w", "a", each with "+" for update, "b"
// for bytes or "t" for text (the default; line ends are not translated, the stream carries
// bytes as written), "c" to commit: every flush of the stream reaches the disk before fflush
// returns ("rc", "wc", "a+c"), and "n" for the default no-commit. ", ccs=UTF-8" or
// ", ccs=UTF-16LE" after the mode gives a wide-character stream in that encoding, and
// ", ccs=ANSI" one in the ANSI code page (Windows-1252). An unknown mode fails with
// ERROR_INVALID_PARAMETER. Null with the thread's last error set on failure.
FILE* _wfopen(const wchar_t* path, const wchar_t* mode);
inline FILE* _tfopen(const wchar_t* path, const wchar_t* mode) { return _wfopen(path, mode); }

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

// Opens a file, or a serial port when the name is a device name ("COM5:") or a tty path (see
// Serial.h). INVALID_HANDLE_VALUE with the last error set on failure. CloseHandle closes it.
HANDLE CreateFile(LPCWSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security, DWORD creation,
                  DWORD flags, HANDLE templateFile);
// overlapped must be null. Reading a file at its end answers TRUE with 0 bytes.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, DWORD* read, LPVOID overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD size, DWORD* written, LPVOID overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);

namespace tw {

// One entry of a folder listing.
struct FindEntry {
  std::wstring name;
  bool directory = false;
  unsigned long long size = 0;
  FILETIME lastWrite;
};

// The entries that FindFirstFile/FindNextFile would report for a pattern, sorted by name
// without regard to case. Empty when nothing matches or the folder is missing.
std::vector<FindEntry> FindFiles(std::wstring_view pattern);

bool FileExists(std::wstring_view path);    // a file, not a folder
bool FolderExists(std::wstring_view path);  // a folder

// Creates a folder and any missing parents; true when it exists afterwards.
bool CreateFolders(std::wstring_view path);

// Removes a folder with everything in it (a job folder). Refuses the device root itself.
bool RemoveFolderTree(std::wstring_view path);

// Reads or writes a whole file as bytes. Writing goes to a temporary file beside the target
// that is flushed to disk and renamed over it, so the old contents survive a failure.
bool ReadFileBytes(std::wstring_view path, std::string& bytes);
bool WriteFileAtomically(std::wstring_view path, std::string_view bytes);

// The same written piece by piece (a document too large to hold whole): the pieces go to a
// temporary file beside the target (a device path, or a host path starting with "/"); Commit
// flushes it to disk, renames it over the target and flushes the folder, and answers whether
// the target now holds every piece. Without a Commit, or after a failed write, the temporary
// goes and the target stays as it was.
class AtomicFile {
 public:
  explicit AtomicFile(std::wstring_view path);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // False when the temporary file could not be made (Error says why).
  bool IsOpen() const { return fd_ >= 0; }
  bool Write(const void* data, size_t size);
  bool Commit();
  // The errno of the first failure, 0 while there is none.
  int Error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
  std::string host_, temp_;
};

// Removes the temporary files that writes through a sibling file (WriteFileAtomically, CopyFile)
// leave in the folder when their program died before the rename: names ending ".~tw<pid>_<n>"
// whose process no longer runs. The number of files removed.
int RemoveStaleTempFiles(std::wstring_view folder);

// The host path of the running program (what the kernel says it is).
std::string ModuleHostPath();

}  // namespace tw
