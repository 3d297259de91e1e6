#pragma once
// Starting other programs and the memory the device has left.
//
// A program is started from an argument vector, never through a shell, so no text the user
// typed can become a command. The program is named by a controller path (mapped under the
// device root), by a host path beginning with '/', or by the name of a program that stands
// beside the running one ("\Programs\VarnelLayoutWM6.exe" finds "VarnelLayoutWM6" next to this
// program when the device root holds no such file). The process handle is signalled when the
// program ends; its exit code is then that of the program, or 128 + the signal number when a
// signal ended it.

#include <string>
#include <vector>

#include "platform/framework/values/WinTypes.h"
#include "platform/system/Handles.h"

struct STARTUPINFO {
  DWORD cb = 0;
  LPWSTR lpDesktop = nullptr;
  LPWSTR lpTitle = nullptr;
  DWORD dwFlags = 0;
  WORD wShowWindow = 0;
};
using LPSTARTUPINFO = STARTUPINFO*;

struct PROCESS_INFORMATION {
  HANDLE hProcess = nullptr;
  HANDLE hThread = nullptr;  // stands for the program's main thread; signalled with the process
  DWORD dwProcessId = 0;
  DWORD dwThreadId = 0;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// Starts the program applicationName. The controller hands a started program its command
// line as one text, so commandLine (when not empty) becomes the single argument after the
// program's name. Without applicationName the first word of commandLine (or its quoted first
// part) names the program and the rest is the argument. The other parameters are accepted
// and ignored, except currentDirectory (a controller path) when given.
BOOL CreateProcess(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processSecurity,
                   LPSECURITY_ATTRIBUTES threadSecurity, BOOL inheritHandles, DWORD creationFlags, LPVOID environment,
                   LPCWSTR currentDirectory, LPSTARTUPINFO startupInfo, LPPROCESS_INFORMATION processInformation);
// STILL_ACTIVE (259) while the program runs.
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);
// Ends the program at once; its exit code becomes exitCode.
BOOL TerminateProcess(HANDLE process, UINT exitCode);

struct MEMORYSTATUS {
  DWORD dwLength = sizeof(MEMORYSTATUS);
  DWORD dwMemoryLoad = 0;  // percent in use
  unsigned long long dwTotalPhys = 0;
  unsigned long long dwAvailPhys = 0;
  unsigned long long dwTotalPageFile = 0;
  unsigned long long dwAvailPageFile = 0;
  unsigned long long dwTotalVirtual = 0;
  unsigned long long dwAvailVirtual = 0;
};
using LPMEMORYSTATUS = MEMORYSTATUS*;

// Sizes in bytes; the available physical memory is what the host could give the program
// without swapping.
void GlobalMemoryStatus(LPMEMORYSTATUS status);

namespace tw {

// Starts program with arguments (argv[0] is filled in from the program); null with the last
// error set when it cannot be started (ERROR_FILE_NOT_FOUND for a missing program,
// ERROR_BAD_EXE_FORMAT for a file that cannot run). workingFolder is a controller path or empty.
HANDLE StartProcess(const std::wstring& program, const std::vector<std::wstring>& arguments,
                    const std::wstring& workingFolder = {});

// Waits up to milliseconds for the program to end; true with its exit code when it has.
bool WaitForProcess(HANDLE process, DWORD milliseconds, DWORD* exitCode = nullptr);

// The host path a program name resolves to (see above), empty when there is none.
std::string ResolveProgram(const std::wstring& program);

unsigned long long AvailablePhysicalMemory();

}  // namespace tw
