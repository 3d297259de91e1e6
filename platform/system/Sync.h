#pragma once
// Events, mutexes, critical sections and the waits on them.
//
// Events and mutexes are real synchronisation objects shared by handle. A name makes an object
// process-wide: creating one whose name is taken hands out a new handle to the same object and
// leaves ERROR_ALREADY_EXISTS as the last error (a new object leaves 0, so callers can test the
// error after every create). A named mutex is also seen by other programs on the same device
// root: when another running program holds a mutex of that name, creating it here answers
// ERROR_ALREADY_EXISTS too; a program that dies releases its names. The program uses this to
// refuse a second instance of itself.
//
// Mutexes are recursive (the owner may take one again and releases it as often) and are
// released by the system when the owning thread ends; the next waiter then gets
// WAIT_ABANDONED_0 + i and owns the mutex.
//
// Waits take milliseconds; INFINITE waits for ever. A wait never polls: it sleeps until an
// object changes or the time is up.

#include "platform/framework/values/WinTypes.h"
#include "platform/system/Handles.h"

#ifndef INFINITE
#define INFINITE 0xFFFFFFFFu
#endif

constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_ABANDONED = 0x00000080;
constexpr DWORD WAIT_ABANDONED_0 = 0x00000080;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// What wakes MsgWaitForMultipleObjects besides the objects: any of these means "a message was
// posted to this thread's queue".
#ifndef QS_POSTMESSAGE
#define QS_POSTMESSAGE 0x0008u
#define QS_ALLPOSTMESSAGE 0x0100u
#define QS_ALLEVENTS 0x04BFu
#define QS_ALLINPUT 0x04FFu
#endif

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// initialOwner: the calling thread owns the new mutex (not when it already existed).
// A named mutex also stands for its name among the programs on this device root: the last
// error is ERROR_ALREADY_EXISTS when this or another program holds the name, and
// ERROR_ACCESS_DENIED when the name's lock file cannot be made (the mutex then works inside
// this program only, and nothing tells whether another program holds the name).
HANDLE CreateMutex(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCWSTR name);
// FALSE with ERROR_NOT_OWNER when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);

// Events, mutexes, threads (signalled when ended) and processes (signalled when exited).
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// WAIT_OBJECT_0 + i for the first signalled object (or WAIT_OBJECT_0 when waitAll and all are).
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
// As WaitForMultipleObjects, but also answers WAIT_OBJECT_0 + count when the calling thread's
// message queue (see Threads.h) holds a message and wakeMask asks for posted messages.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask);

// A recursive lock inside one process, taken without a time-out.
struct CRITICAL_SECTION {
  void* impl = nullptr;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
void InitializeCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);

LONG InterlockedIncrement(LONG volatile* value);
LONG InterlockedDecrement(LONG volatile* value);
LONG InterlockedExchange(LONG volatile* target, LONG value);
