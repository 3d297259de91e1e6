#pragma once
// Threads, their message queues, sleeping and the process's identity.
//
// Every thread has a message queue of its own. A thread made by CreateThread has it from the
// start, so a message posted right after CreateThread returns is never lost; any other thread
// gets one the first time it asks for its id or reads its queue. A queue holds at most 10000
// messages; posting to a full queue fails (ERROR_NOT_ENOUGH_QUOTA) rather than growing without
// bound behind a consumer that has stopped.
//
// Queues carry thread messages only (the window handle of a queued message is null); windows
// have their own queues in the framework.

#include <cstddef>

#include "platform/framework/values/WinMessages.h"  // WM_QUIT, WM_USER
#include "platform/framework/values/WinTypes.h"
#include "platform/system/Handles.h"

#ifndef WINAPI
#define WINAPI
#endif

#ifndef PM_NOREMOVE
#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u
#endif

constexpr DWORD ERROR_NOT_ENOUGH_QUOTA = 1816;
constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;
constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD CREATE_SUSPENDED = 0x00000004;

constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

using LPDWORD = DWORD*;
using LPMSG = MSG*;
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);

// Starts fn(parameter) on a new thread. The handle is signalled when the thread has ended (fn
// returned and the thread's thread-local objects were destroyed); its exit code is fn's result.
// With CREATE_SUSPENDED the thread waits for ResumeThread.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, unsigned long stackSize, LPTHREAD_START_ROUTINE fn,
                    LPVOID parameter, DWORD flags, LPDWORD threadId);
DWORD ResumeThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);

// The calling thread, for SetThreadPriority and GetThreadPriority only.
HANDLE GetCurrentThread();
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

// Priorities are hints: they are kept and answered, and the host's scheduler treats all the
// program's threads alike (a thread raised to stop it quickly stops just as quickly).
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
// The controller's 0 (highest) to 255 (lowest) scale; 251 is normal.
BOOL CeSetThreadPriority(HANDLE thread, int priority);
int CeGetThreadPriority(HANDLE thread);

void Sleep(DWORD milliseconds);

// Queues a message for thread threadId. FALSE with ERROR_INVALID_THREAD_ID when no such thread
// (or it has ended).
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Takes the first message of the calling thread's queue with a number in [filterMin, filterMax]
// (both 0: any), waiting for one. FALSE when it is WM_QUIT, -1 when window is not null.
BOOL GetMessage(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
// The same without waiting: FALSE when no such message is queued. PM_REMOVE takes it out.
BOOL PeekMessage(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);

namespace tw {

// Waits up to milliseconds for the thread to end; true when it has.
bool JoinThread(HANDLE thread, DWORD milliseconds);

// The number of messages waiting in a thread's queue (for tests and diagnostics).
size_t QueuedMessageCount(DWORD threadId);

}  // namespace tw
