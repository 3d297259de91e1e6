/*
 * Exercises the controller's file calls against real files under a temporary device root:
 * searching, copying, moving, deleting, temporary names, streams and handles. Most tests plant or
 * inspect files through host paths, so that a result is checked without relying on the calls under
 * test. Failures are judged by the last error as well as the return value, and it must be read
 * before another call can replace it. The final test covers the clean-up of temporary files whose
 * writing process has ended.
 */
#include "platform/system/Files.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cwchar>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/system/SystemError.h"
#include "testing/TempDeviceRoot.h"

// glibc keeps the converter of a wide stream opened with ccs= in a cache it never frees; that is
// the C library's, not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:__gconv_lookup_cache\n"; }

namespace {

using Files = tw::testing::TempDeviceRoot;

// Reads in binary so that line ends and NUL bytes come back unchanged. A missing file reads as an
// empty string, the same as an empty file.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(Files, FindListsMatchingNamesWithSizeAndFolderFlag) {
  std::filesystem::create_directories(Host("Jobs/Sub"));
  std::ofstream(Host("Jobs/a.txt")) << "12345";
  std::ofstream(Host("Jobs/B.TXT")) << "1";
  std::ofstream(Host("Jobs/c.dbf")) << "";

  WIN32_FIND_DATA data;
  // Letter case is ignored in both the folder and the pattern: "\jobs" finds "Jobs", and "*.txt"
  // also finds "B.TXT".
  HANDLE find = FindFirstFile(L"\\jobs\\*.txt", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  std::set<std::wstring> names{data.cFileName};
  EXPECT_EQ(data.nFileSizeLow, 5u);  // sorted: a.txt first
  EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
  while (FindNextFile(find, &data)) names.insert(data.cFileName);
  // This error tells the normal end of a listing from a failed one.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(find));
  EXPECT_EQ(names, (std::set<std::wstring>{L"a.txt", L"B.TXT"}));

  // "*.*" also matches names without a dot, so the folder "Sub" joins the three files. By plain
  // character codes "Sub" would come before "a.txt"; here it is last.
  auto all = tw::FindFiles(L"\\Jobs\\*.*");
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[3].name, L"Sub");
  EXPECT_TRUE(all[3].directory);

  // Without a wildcard the search finds the folder itself, not what it contains.
  ASSERT_NE(find = FindFirstFile(L"\\Jobs\\SUB", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
  FindClose(find);
}

TEST_F(Files, FindReportsMissingFilesAndFoldersClearly) {
  WIN32_FIND_DATA data;
  // A missing folder and a folder without a match give different errors, so a caller can tell the
  // two apart.
  EXPECT_EQ(FindFirstFile(L"\\NoSuchFolder\\*.*", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(FindFirstFile(L"\\Res*.dll", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFile(L"..\\..\\*", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_BAD_PATHNAME);
  EXPECT_FALSE(FindNextFile(INVALID_HANDLE_VALUE, &data));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Files, CopyKeepsAnExistingTargetWhenAskedTo) {
  std::ofstream(Host("src.txt")) << "new";
  std::ofstream(Host("dst.txt")) << "old";
  // TRUE means fail if the target exists; FALSE below replaces it.
  EXPECT_FALSE(CopyFile(L"\\src.txt", L"\\dst.txt", TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(Slurp(Host("dst.txt")), "old");
  EXPECT_TRUE(CopyFile(L"\\src.txt", L"\\dst.txt", FALSE));
  EXPECT_EQ(Slurp(Host("dst.txt")), "new");
  // A missing source must not cost the existing target its content, which is still "new"
  // afterwards.
  EXPECT_FALSE(CopyFile(L"\\missing.txt", L"\\dst.txt", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Slurp(Host("dst.txt")), "new");
  // Nothing but the two files: no temporary copy is left behind.
  EXPECT_EQ(tw::FindFiles(L"\\*").size(), 2u);
}

TEST_F(Files, MoveDeleteAndFoldersAnswerWithTheControllersErrors) {
  std::ofstream(Host("a.txt")) << "a";
  std::ofstream(Host("b.txt")) << "b";
  // An existing target stops the move, whereas a plain POSIX rename would replace it.
  EXPECT_FALSE(MoveFile(L"\\a.txt", L"\\b.txt"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(Slurp(Host("b.txt")), "b");
  EXPECT_TRUE(MoveFile(L"\\a.txt", L"\\c.txt"));
  EXPECT_EQ(Slurp(Host("c.txt")), "a");

  EXPECT_FALSE(DeleteFile(L"\\a.txt"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(DeleteFile(L"\\c.txt"));

  EXPECT_TRUE(CreateDirectory(L"\\Job", nullptr));
  EXPECT_FALSE(CreateDirectory(L"\\Job", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // CreateDirectory makes just the last folder of the path, so a missing parent is an error.
  EXPECT_FALSE(CreateDirectory(L"\\No\\Parent", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  std::ofstream(Host("Job/x")) << "x";
  EXPECT_FALSE(RemoveDirectory(L"\\Job"));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  EXPECT_FALSE(DeleteFile(L"\\Job"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Unlike RemoveDirectory above, this takes the folder together with its contents. The device
  // root itself is refused.
  EXPECT_TRUE(tw::RemoveFolderTree(L"\\Job"));
  EXPECT_FALSE(tw::FolderExists(L"\\Job"));
  EXPECT_FALSE(tw::RemoveFolderTree(L"\\"));
}

TEST_F(Files, TemporaryNamesAreUniqueAndCreated) {
  const std::wstring temp = tw::TempFolder();
  EXPECT_EQ(temp, L"\\Temp\\");
  wchar_t first[MAX_PATH], second[MAX_PATH];
  // The number 0 asks for a free name and creates the file, which keeps the second call from
  // getting the same name.
  ASSERT_NE(GetTempFileName(temp.c_str(), L"twxyz", 0, first), 0u);
  ASSERT_NE(GetTempFileName(temp.c_str(), L"twxyz", 0, second), 0u);
  EXPECT_NE(std::wcscmp(first, second), 0);
  // The prefix is cut to three characters: "\Temp\" and "twx" make the 9 compared.
  EXPECT_EQ(std::wcsncmp(first, L"\\Temp\\twx", 9), 0);
  EXPECT_TRUE(tw::FileExists(first));
  EXPECT_TRUE(tw::FileExists(second));
  // A number other than 0 is used as given and written in hex, so 0x12 yields "ab12.tmp", and the
  // same number is returned.
  EXPECT_EQ(GetTempFileName(temp.c_str(), L"ab", 0x12, first), 0x12u);
  EXPECT_STREQ(first, L"\\Temp\\ab12.tmp");
}

TEST_F(Files, ModuleFileNameLiesInTheProgramFolder) {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileName(nullptr, path, MAX_PATH);
  ASSERT_GT(n, 0u);
  const std::wstring folder = tw::ProgramFolder();
  EXPECT_EQ(std::wstring(path).substr(0, folder.size() + 1), folder + L"\\");
  EXPECT_EQ(std::wstring(path).find(L"tw_system_tests"), folder.size() + 1);
  wchar_t tiny[4];
  // A buffer of 4 receives 3 characters and the terminator; the cut shows in the last error, not
  // in a return of 0.
  EXPECT_EQ(GetModuleFileName(nullptr, tiny, 4), 3u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(Files, StreamsOpenInTheRuntimeModesTheProgramUses) {
  FILE* f = _wfopen(L"\\log.txt", L"wc");
  ASSERT_NE(f, nullptr);
  // Commit mode: the descriptor under the stream writes through to the disk.
  EXPECT_NE(fcntl(fileno(f), F_GETFL) & O_DSYNC, 0);
  std::fputs("one\n", f);
  // The stream is still open, so its buffer must be flushed before the file is read by another
  // route.
  std::fflush(f);
  EXPECT_EQ(Slurp(Host("log.txt")), "one\n");
  std::fclose(f);

  ASSERT_NE(f = _wfopen(L"\\log.txt", L"a+c"), nullptr);
  std::fputs("two\n", f);
  std::fclose(f);
  ASSERT_NE(f = _wfopen(L"\\LOG.TXT", L"r"), nullptr);
  // Without "c" in the mode the descriptor has no write-through flag.
  EXPECT_EQ(fcntl(fileno(f), F_GETFL) & O_DSYNC, 0);
  char line[16];
  ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "one\n");
  std::fclose(f);
  EXPECT_EQ(Slurp(Host("log.txt")), "one\ntwo\n");

  // "r+" writes over the start without truncating: "ONE" replaces "one" and the second line stays.
  ASSERT_NE(f = _wfopen(L"\\log.txt", L"r+"), nullptr);
  std::fputs("ONE", f);
  std::fclose(f);
  EXPECT_EQ(Slurp(Host("log.txt")), "ONE\ntwo\n");

  ASSERT_NE(f = _wfopen(L"\\bytes.bin", L"wb"), nullptr);
  // The four bytes are CR, LF, NUL and "x". Binary mode must not translate the line end, and the
  // explicit lengths carry the NUL.
  std::fwrite("\r\n\0x", 1, 4, f);
  std::fclose(f);
  EXPECT_EQ(Slurp(Host("bytes.bin")), std::string("\r\n\0x", 4));
}

TEST_F(Files, WideStreamsInTheAnsiCodePageWriteWindows1252) {
  FILE* f = _wfopen(L"\\ansi.txt", L"w, ccs=ANSI");
  ASSERT_NE(f, nullptr);
  // U+00E9 becomes the byte E9, and the euro sign U+20AC becomes 80, a place that Windows-1252
  // gives it and Latin-1 does not.
  std::fputws(L"\u00e9\u20ac", f);
  std::fclose(f);
  EXPECT_EQ(Slurp(Host("ansi.txt")), "\xE9\x80");
}

TEST_F(Files, AMissingFileOrBadModeGivesAClearError) {
  // Cleared first so that ENOENT can only come from the call below.
  errno = 0;
  EXPECT_EQ(_wfopen(L"\\nothing.txt", L"r"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(_wfopen(L"\\No\\Folder\\x.txt", L"w"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // The file is missing too, yet the error names the parameter: a bad mode is reported ahead of
  // the missing file. An unknown character set and "ccs=" combined with binary count as bad modes.
  for (const wchar_t* mode : {L"", L"x", L"rw", L"r, ccs=KLINGON", L"rb, ccs=UTF-8", L"q+"}) {
    EXPECT_EQ(_wfopen(L"\\nothing.txt", mode), nullptr) << mode;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << mode;
  }
  EXPECT_EQ(_wfopen(L"..\\..\\x", L"w"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_PATHNAME);
  std::string bytes;
  EXPECT_FALSE(tw::ReadFileBytes(L"\\nothing.txt", bytes));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Files, FileHandlesReadWriteSeekAndReportSize) {
  HANDLE h = CreateFile(L"\\data.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "abcdef", 6, &n, nullptr));
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(GetFileSize(h, nullptr), 6u);
  EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
  char buf[8] = {};
  EXPECT_TRUE(ReadFile(h, buf, 8, &n, nullptr));
  // From offset 2 just 4 of the 6 bytes remain, so a request for 8 succeeds with a short count.
  // The zeroed buffer supplies the terminator for the comparison.
  EXPECT_EQ(n, 4u);
  EXPECT_STREQ(buf, "cdef");
  // Reading at the end of the file is a success with 0 bytes, so callers must look at the count.
  EXPECT_TRUE(ReadFile(h, buf, 8, &n, nullptr));
  EXPECT_EQ(n, 0u);
  EXPECT_TRUE(CloseHandle(h));
  // A closed handle is recognised as invalid when it is closed again.
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  EXPECT_EQ(CreateFile(L"\\data.bin", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(CreateFile(L"\\none.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace

// A write cut short by a crash leaves its sibling temporary file; the next run removes those of
// processes that no longer run and nothing else.
TEST_F(Files, StaleTemporaryFilesOfEndedProcessesAreRemoved) {
  // A child that ends at once supplies the id of a process that no longer runs. It leaves by _exit
  // so that it doesn't run the test program's exit handlers or flush its copied output buffers.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  // The child has to be waited for: until then its id stays in use, and it could pass for a
  // running process.
  int status = 0;
  ::waitpid(ended, &status, 0);
  const std::string dead = std::to_string(ended), alive = std::to_string(::getpid());
  // The names consist of the target, ".~tw", the writer's process id, "_" and a number. Two carry
  // the ended id and must go; one carries this process's id, and "abc" is no process id, so both
  // stay.
  Write("Job/Job.ini.~tw" + dead + "_3", "half");
  Write("Job/Job.dbf.~tw" + dead + "_12", "half");
  Write("Job/Job.raw.~tw" + alive + "_1", "mine, still writing");
  Write("Job/Job.raw", "kept");
  Write("Job/notes.~twabc_1", "not ours");
  EXPECT_EQ(tw::RemoveStaleTempFiles(L"\\Job"), 2);
  EXPECT_FALSE(Exists("Job/Job.ini.~tw" + dead + "_3"));
  EXPECT_FALSE(Exists("Job/Job.dbf.~tw" + dead + "_12"));
  EXPECT_TRUE(Exists("Job/Job.raw.~tw" + alive + "_1"));
  EXPECT_TRUE(Exists("Job/Job.raw"));
  EXPECT_TRUE(Exists("Job/notes.~twabc_1"));
  // A missing folder counts as nothing to remove.
  EXPECT_EQ(tw::RemoveStaleTempFiles(L"\\Missing"), 0);
}
