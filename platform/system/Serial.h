#pragma once
// Serial ports: the instrument's cable, a USB adapter or a Bluetooth serial link (an RFCOMM
// tty). CreateFile (Files.h) opens a port by the controller's device name ("COM5:") or by a
// tty path ("/dev/ttyUSB0"); a port is opened exclusively, so a second open of the same
// device, from this program or another, fails with ERROR_SHARING_VIOLATION.
//
// Device names map to tty paths through, in this order: SetComPortPath; the environment
// variable TW_COM<n> (TW_COM5=/dev/rfcomm0); the lines "COM5: = /dev/rfcomm0" of the file
// "\ComPorts.txt" under the device root; and /dev/ttyS<n-1> for COM<n>:.
//
// When the device goes away (the adapter is pulled, the Bluetooth link drops, the far end of
// a pseudo-terminal closes) every read, write and wait on the port fails with
// ERROR_INVALID_HANDLE and tw::IsDeviceGone answers true: the port must be closed and opened
// again. Closing the handle wakes a thread blocked in ReadFile or WaitCommEvent on it.

#include <string>

#include "platform/framework/values/WinTypes.h"
#include "platform/system/Handles.h"

struct DCB {
  DWORD DCBlength = sizeof(DCB);
  DWORD BaudRate = 9600;
  DWORD fBinary : 1;
  DWORD fParity : 1;
  DWORD fOutxCtsFlow : 1;
  DWORD fOutxDsrFlow : 1;
  DWORD fDtrControl : 2;
  DWORD fDsrSensitivity : 1;
  DWORD fTXContinueOnXoff : 1;
  DWORD fOutX : 1;
  DWORD fInX : 1;
  DWORD fErrorChar : 1;
  DWORD fNull : 1;
  DWORD fRtsControl : 2;
  DWORD fAbortOnError : 1;
  DWORD fDummy2 : 17;
  WORD wReserved = 0;
  WORD XonLim = 0;
  WORD XoffLim = 0;
  BYTE ByteSize = 8;
  BYTE Parity = 0;
  BYTE StopBits = 0;
  char XonChar = 0x11;
  char XoffChar = 0x13;
  char ErrorChar = 0;
  char EofChar = 0;
  char EvtChar = 0;
  WORD wReserved1 = 0;
  DCB()
      : fBinary(1),
        fParity(0),
        fOutxCtsFlow(0),
        fOutxDsrFlow(0),
        fDtrControl(1),
        fDsrSensitivity(0),
        fTXContinueOnXoff(1),
        fOutX(0),
        fInX(0),
        fErrorChar(0),
        fNull(0),
        fRtsControl(1),
        fAbortOnError(0),
        fDummy2(0) {}
};
using LPDCB = DCB*;

constexpr BYTE NOPARITY = 0;
constexpr BYTE ODDPARITY = 1;
constexpr BYTE EVENPARITY = 2;
constexpr BYTE MARKPARITY = 3;
constexpr BYTE SPACEPARITY = 4;
constexpr BYTE ONESTOPBIT = 0;
constexpr BYTE ONE5STOPBITS = 1;
constexpr BYTE TWOSTOPBITS = 2;
constexpr DWORD DTR_CONTROL_DISABLE = 0;
constexpr DWORD DTR_CONTROL_ENABLE = 1;
constexpr DWORD DTR_CONTROL_HANDSHAKE = 2;
constexpr DWORD RTS_CONTROL_DISABLE = 0;
constexpr DWORD RTS_CONTROL_ENABLE = 1;
constexpr DWORD RTS_CONTROL_HANDSHAKE = 2;
constexpr DWORD RTS_CONTROL_TOGGLE = 3;

constexpr DWORD CBR_1200 = 1200;
constexpr DWORD CBR_2400 = 2400;
constexpr DWORD CBR_4800 = 4800;
constexpr DWORD CBR_9600 = 9600;
constexpr DWORD CBR_19200 = 19200;
constexpr DWORD CBR_38400 = 38400;
constexpr DWORD CBR_57600 = 57600;
constexpr DWORD CBR_115200 = 115200;

// Read and write time-outs in milliseconds, as the controller's ports take them:
// - ReadIntervalTimeout MAXDWORD with both read totals 0: a read returns at once with what
//   has arrived (possibly nothing);
// - ReadIntervalTimeout and ReadTotalTimeoutMultiplier MAXDWORD, a constant between 0 and
//   MAXDWORD: wait up to the constant for the first byte, then return what has arrived;
// - otherwise a read ends after multiplier x bytes + constant (0 and 0: no total limit), or
//   when the interval passes between two bytes (0: no interval limit), or when full.
// All zero: a read waits until the buffer is full.
struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout = 0;
  DWORD ReadTotalTimeoutMultiplier = 0;
  DWORD ReadTotalTimeoutConstant = 0;
  DWORD WriteTotalTimeoutMultiplier = 0;
  DWORD WriteTotalTimeoutConstant = 0;
};
using LPCOMMTIMEOUTS = COMMTIMEOUTS*;

struct COMSTAT {
  DWORD fCtsHold : 1;
  DWORD fDsrHold : 1;
  DWORD fRlsdHold : 1;
  DWORD fXoffHold : 1;
  DWORD fXoffSent : 1;
  DWORD fEof : 1;
  DWORD fTxim : 1;
  DWORD fReserved : 25;
  DWORD cbInQue = 0;
  DWORD cbOutQue = 0;
  COMSTAT() : fCtsHold(0), fDsrHold(0), fRlsdHold(0), fXoffHold(0), fXoffSent(0), fEof(0), fTxim(0), fReserved(0) {}
};
using LPCOMSTAT = COMSTAT*;

constexpr DWORD PURGE_TXABORT = 0x0001;
constexpr DWORD PURGE_RXABORT = 0x0002;
constexpr DWORD PURGE_TXCLEAR = 0x0004;
constexpr DWORD PURGE_RXCLEAR = 0x0008;

constexpr DWORD EV_RXCHAR = 0x0001;
constexpr DWORD EV_TXEMPTY = 0x0004;
constexpr DWORD EV_ERR = 0x0080;

constexpr DWORD CE_RXOVER = 0x0001;
constexpr DWORD CE_OVERRUN = 0x0002;
constexpr DWORD CE_RXPARITY = 0x0004;
constexpr DWORD CE_FRAME = 0x0008;
constexpr DWORD CE_BREAK = 0x0010;

constexpr DWORD SETRTS = 3;
constexpr DWORD CLRRTS = 4;
constexpr DWORD SETDTR = 5;
constexpr DWORD CLRDTR = 6;
constexpr DWORD SETBREAK = 8;
constexpr DWORD CLRBREAK = 9;

BOOL GetCommState(HANDLE port, LPDCB dcb);
// Baud rate (the standard rates 50 to 4000000), data bits 5 to 8, parity none, odd, even,
// mark or space, one or two stop bits (1.5 is taken as two), flow control. A setting the
// device refuses answers FALSE and leaves the line as it was.
BOOL SetCommState(HANDLE port, LPDCB dcb);
BOOL GetCommTimeouts(HANDLE port, LPCOMMTIMEOUTS timeouts);
BOOL SetCommTimeouts(HANDLE port, LPCOMMTIMEOUTS timeouts);
BOOL SetupComm(HANDLE port, DWORD inQueue, DWORD outQueue);
BOOL PurgeComm(HANDLE port, DWORD flags);
BOOL SetCommBreak(HANDLE port);
BOOL ClearCommBreak(HANDLE port);
BOOL EscapeCommFunction(HANDLE port, DWORD function);
// Answers and clears the line errors; stat gets the bytes waiting in each direction.
BOOL ClearCommError(HANDLE port, LPDWORD errors, LPCOMSTAT stat);
BOOL SetCommMask(HANDLE port, DWORD mask);
BOOL GetCommMask(HANDLE port, LPDWORD mask);
// Waits, without a time-out, until a byte is waiting (EV_RXCHAR in the mask), or until
// SetCommMask is called on the port (TRUE with event 0), the handle is closed or the device
// goes away (FALSE with ERROR_INVALID_HANDLE). overlapped must be null.
BOOL WaitCommEvent(HANDLE port, LPDWORD event, LPVOID overlapped);

namespace tw {

// The tty path a device name ("COM5:") maps to; empty when the name is no port name.
std::string ComPortPath(const std::wstring& deviceName);
// Maps a device name to a tty path for this run; an empty path removes the mapping.
void SetComPortPath(const std::wstring& deviceName, const std::string& ttyPath);

// Whether the device behind an open port has gone away: found by a read, a write or a wait, or
// reported by the line now (a hang-up that no read has met yet).
bool IsDeviceGone(HANDLE port);

// Waits up to milliseconds until a byte can be read: 1 ready, 0 time-out, -1 the device is
// gone or the handle closed. A reader thread waits here instead of polling a port that
// returns at once.
int WaitForSerialInput(HANDLE port, DWORD milliseconds);
// Ends a WaitForSerialInput in progress on the port now (it returns 0), or the next one to begin
// when none is in progress.
void WakeSerialWait(HANDLE port);

}  // namespace tw
