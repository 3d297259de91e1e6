#pragma once
// Files by flag bits, whole text files, the COGO report block, paths and temporary names,
// and the t-prefixed wrappers of the runtime's wide file functions.
//
// Paths are controller paths ("\Temp\x.txt", see platform/system/DevicePath.h).

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/framework/values/CString.h"
#include "platform/framework/values/WinTypes.h"

// file_open flag bits.
constexpr int FILE_MUST_EXIST = 0x01;  // never create the file
constexpr int FILE_READ = 0x02;
constexpr int FILE_WRITE = 0x04;
constexpr int FILE_APPEND = 0x08;
constexpr int FILE_TRUNCATE = 0x10;  // empty an existing file
constexpr int FILE_BINARY = 0x20;
constexpr int FILE_NOEFFECT = 0x40;

// Why the last file_open failed.
enum class FileOpenFailure { None, EmptyName, Missing, CannotOpen, CannotCreate };

// Opens path by the flag bits above (a missing file is created unless FILE_MUST_EXIST; with
// FILE_TRUNCATE an existing file is emptied). Without file out the file is only probed.
// Text mode gives a wide-character stream in the ANSI code page, binary mode a byte stream;
// every flush is committed to disk. 1 = done (the stream in *file when file is given), 0 = failed.
int file_open(LPCTSTR path, int flags, FILE** file);
int file_exists(LPCTSTR path);
// 1 when the file existed (and is now deleted), 0 when it did not.
int file_del(LPCTSTR path);
FileOpenFailure file_lastOpenFailure();
// The library's default folder (empty) joined with the name and extension of path.
CString file_defaultDirPath(LPCTSTR path);
// The size of an open file in bytes (low 32 bits); the position is kept.
long filelength(FILE* file);

// Reads a whole text file into wide characters, with "\r\n" turned into "\n". A UTF-16LE or
// UTF-8 byte-order mark, or text that is valid UTF-8 with characters beyond ASCII, is read
// as such; anything else as the ANSI code page (Windows-1252). 1 = read, 0 = not.
int file_readWideText(LPCTSTR path, std::wstring& text);
// Reads a whole text file as file_writeWideText writes it, with "\r\n" turned into "\n":
// UTF-8 or UTF-16LE only when it begins with that byte-order mark, else Windows-1252, never
// guessed from the bytes, so text written in the ANSI code page that happens to form valid
// UTF-8 reads back as it was written. 1 = read, 0 = not.
int file_readMarkedText(LPCTSTR path, std::wstring& text);
// The same for a file's bytes already read.
void file_decodeMarkedText(std::string_view bytes, std::wstring& text);
// Writes text with "\r\n" line ends through a temporary file beside path that replaces the
// old file only after it is complete on disk, so a failed write leaves the old file as it
// was. The ANSI code page is used when it defines every character (the five bytes it leaves
// undefined, 0x81, 0x8D, 0x8F, 0x90 and 0x9D, do not count), else UTF-8 with its mark.
// 1 = written, 0 = not (the old file is unchanged).
int file_writeWideText(LPCTSTR path, std::wstring_view text);
// The bytes file_writeWideText would write.
std::string file_encodeWideText(std::wstring_view text);

// One COGO result block: the first line of text as a title between two dash lines, the
// rest of it below. Nothing for a null file.
void fldrpt_cogoResults(LPCTSTR text, FILE* file);

// Paths. Each output of wce_splitPath may be null; each part is cut to 255 characters, so
// outputs of 256 characters are enough. The drive is always empty. wce_makePath writes at
// most MAX_PATH characters with the terminator; its inputs may overlap the destination.
void wce_splitPath(LPCTSTR path, wchar_t* drive, wchar_t* dir, wchar_t* name, wchar_t* ext);
void wce_makePath(wchar_t* dest, LPCTSTR drive, LPCTSTR dir, LPCTSTR name, LPCTSTR ext);
// A new empty file "\Temp\tmpXXXX.tmp"; its name in a buffer of the calling thread that the
// next call overwrites, or null when no name could be made.
const wchar_t* wce_tmpName();

// Wide wrappers of the runtime's file functions.
FILE* tfopen(LPCTSTR path, LPCTSTR mode);
wchar_t* tfgets(wchar_t* buffer, int n, FILE* file);
// Reads one line of standard input into buffer (n characters with the terminator), without
// its line feed; null at the end of input.
wchar_t* tgets(wchar_t* buffer, int n);
int tremove(LPCTSTR path);              // 0 = deleted
int trename(LPCTSTR from, LPCTSTR to);  // 0 = renamed
void t_splitpath(LPCTSTR path, wchar_t* drive, wchar_t* dir, wchar_t* name, wchar_t* ext);
void t_makepath(wchar_t* dest, LPCTSTR drive, LPCTSTR dir, LPCTSTR name, LPCTSTR ext);
const wchar_t* ttmpnam();
int t_chmod(LPCTSTR path, int mode);  // the controller has no file modes: 0
