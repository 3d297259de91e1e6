// The receiver connection and the long tasks behind the wait dialog, the raw-logging glue and
// the mount-point setter of the driver base.
#include <cstring>

#include "app/gnss/G2Base.h"
#include "app/gnss/G2Host.h"
#include "app/gnss/G2Replay.h"
#include "app/shell/SurveyUtility.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/system/Threads.h"

namespace {
// The wait dialog's title and text, as string resource numbers, for one task code.
struct TaskTexts {
  int code;
  UINT title;
  UINT text;
};
constexpr TaskTexts kTaskTexts[] = {
    {1, 26461, 26428}, {2, 26462, 26463}, {3, 26464, 26465}, {4, 26466, 26463}, {5, 26481, 26482}, {6, 26481, 26483},
};
// Tried in this order by Connect; the first rate at which the receiver answers ends the search.
constexpr int kSearchRates[] = {115200, 19200, 57600, 38400, 9600, 4800};
}  // namespace

// Runs one task on its own thread while the wait dialog holds the caller. TaskEntry closes the
// dialog with the outcome, so the dialog's result is also the task's: 1 done, kTaskCancelled for a
// dialog result of 2, otherwise 0. An unknown code returns 0 without starting a thread.
int G2Base::StartTask(int code) {
  const TaskTexts* texts = nullptr;
  for (const auto& t : kTaskTexts)
    if (t.code == code) texts = &t;
  m_TaskCode = code;
  if (!texts) return 0;
  // One task at a time: a task thread still running is waited for first.
  if (m_task) {
    JoinOrTrace(m_task, m_timing.taskJoinTrace, "task");
    m_task = nullptr;
  }
  // The new thread reads its code from this member, so it changes only after the earlier task has
  // been waited for.
  m_taskCode = code;
  // A cancel left over from before would end the new task's waits at once, so the flags are
  // cleared before the thread starts.
  m_Internet.ClearCancel();
  if (m_Port) m_Port->ClearCancel();
  m_task = CreateThread(nullptr, 0, &G2Base::TaskEntry, this, 0, nullptr);
  if (!m_task) return 0;
  const int result = Host().RunWaitDialog(Host().LoadText(texts->title), Host().LoadText(texts->text));
  // Cancelled or out of time: the caster's waits and the port's end at once.
  if (result == 2) {
    m_Internet.Cancel();
    if (m_Port) m_Port->CancelWaits();
  }
  // The dialog can end before the thread does. The join comes before the cancel flags are cleared,
  // since a cancelled task could otherwise begin waiting again.
  JoinOrTrace(m_task, m_timing.taskJoinTrace, "task");
  m_task = nullptr;
  // The cancel was the task's: later streams and commands start as usual.
  m_Internet.ClearCancel();
  if (m_Port) m_Port->ClearCancel();
  return result == 1 ? 1 : result == 2 ? kTaskCancelled : 0;
}

// Thread entry: results other than 1 reach the dialog as 0, together with the failure text RunTask
// left.
DWORD G2Base::TaskEntry(LPVOID self) {
  auto* d = static_cast<G2Base*>(self);
  CString message;
  const int result = d->RunTask(d->m_taskCode, message);
  d->Host().FinishWaitDialog(result == 1 ? 1 : 0, message);
  return 0;
}

namespace {

// A task's failure message with the reason the driver left, when it left one.
CString WithReason(const CString& failure, const CString& reason) {
  return reason.IsEmpty() ? failure : failure + L"\n" + reason;
}

}  // namespace

// Does the work of one task on the task thread and returns 1 on success. The failure text is what
// the wait dialog shows; it stays empty for task 3 and for unknown codes.
int G2Base::RunTask(int code, CString& failure) {
  G2Host& host = Host();
  int result = 0;
  // The correction tasks say why they failed; a reason from an earlier task is no reason now.
  if (code >= 2 && code <= 6) m_LastError.Empty();
  switch (code) {
    case 1:
      result = Connect();
      if (result != 1) failure = m_LastError;
      break;
    case 2:
    case 4:
      // Without a profile the result stays 0, and the failure branch below still calls StopLink.
      if (m_Profile)
        result = StartLink(m_LinkKind, m_LinkArg, m_Profile->ReferenceLatitude, m_Profile->ReferenceLongitude,
                           m_Profile->ReferenceHeight, m_Profile->ReferenceID);
      if (result == 1) {
        m_resetCorrection = true;
        host.UpdateWaitDialog(host.LoadText(26484));
        // The second pause is made only for link kind 2, and only when the first one returned
        // true.
        if (PortPause(m_timing.linkSettle) && m_LinkKind == 2) {
          host.UpdateWaitDialog(host.LoadText(26485));
          PortPause(m_timing.baseSettle);
        }
      } else {
        host.UpdateWaitDialog(L"Modem initialization failed.");
        StopLink();
        failure = WithReason(host.LoadText(26487), m_LastError);
      }
      break;
    // The single & calls both functions whatever they return; with && a 0 from SetRover would
    // leave the link running.
    case 3: result = SetRover(-1) & StopLink(); break;
    case 5:
      result = RequestSourcetable(m_SourcetableArg);
      if (result != 1) failure = WithReason(host.LoadText(26488), m_LastError);
      break;
    case 6: {
      // Sized for the longest name IsValidMountpoint accepts, plus the terminating zero.
      char mountpoint[structProfileG2::kMountpointWidth + 1] = {};
      if (m_Profile) CSurveyUtility::WideToAnsi(m_Profile->NTRIPCasterMountpoint, mountpoint, sizeof mountpoint);
      result = m_Profile ? ConnectMountpoint(mountpoint, m_Profile->NTRIPCasterFormat, m_Profile->NTRIPCasterNMEA) : 0;
      if (result == 1) m_resetCorrection = true;
      else failure = WithReason(host.LoadText(26489), m_LastError);
      break;
    }
    default: break;
  }
  return result;
}

// Passes each credential of the profile to AddSecret in 8-bit form. Connect does this before it
// opens the port, so they are registered before receiver traffic starts.
void G2Base::ApplySecrets() {
  if (!m_Port || !m_Profile) return;
  for (const CString* s : {&m_Profile->NTRIPUsername, &m_Profile->NTRIPPassword, &m_Profile->NetworkPassword,
                           &m_Profile->GSMPIN, &m_Profile->GSMPassword, &m_Profile->BluetoothPIN}) {
    char buffer[256];
    CSurveyUtility::WideToAnsi(*s, buffer, sizeof buffer);
    AddSecret(buffer);
  }
}

// Needs a profile, a port and m_portNumber already set, which Connect sees to. The rate is a
// parameter of its own so that the search can try rates without changing the profile. The return
// value is the port's code, to be compared with kOpened rather than with 1.
int G2Base::OpenAndCheck(int baud) {
  const structProfileG2& p = *m_Profile;
  return m_Port->Open(m_monitorId, m_portNumber, baud, p.DataBits, p.StopBits, p.Parity, m_readerKind, m_setupOption,
                      0);
}

// Opens the receiver named by the profile, finds its baud rate if asked to, then initializes it
// and starts its output. Returns 1 on success; otherwise m_LastError holds the text for the user.
int G2Base::Connect() {
  G2Host& host = Host();
  if (!m_Profile || !m_Port) {
    m_LastError = host.LoadText(15153);
    return 0;
  }
  structProfileG2& p = *m_Profile;
  int result = 1;
  m_portNumber = p.Port;
  if (p.Port == -1) {
    // A Bluetooth receiver: its device is bound to a virtual serial port, which is then opened
    // like any other (the binding goes with the port's close, or at once when it fails).
    host.UpdateWaitDialog(host.LoadText(26440));
    host.SaveSettings();
    int bound = 0;
    // A parameter of 0 is passed on as empty text, not as "0".
    const std::wstring parameter = p.BluetoothParameter ? std::to_wstring(p.BluetoothParameter) : std::wstring();
    if (m_Port->OpenBluetoothPort(&bound, p.BluetoothAddress.str(), p.BluetoothPIN.str(), parameter) != 1) {
      m_LastError = host.LoadText(34911);
      return 0;
    }
    m_portNumber = bound;
  }
  m_Port->SetTraceFile((host.GetModuleFolder() + L"\\TraceGPS.txt").str());
  m_Port->SetTraceOn(host.IsTraceOn() != 0);
  ApplySecrets();
  // Mode 32 plays the demo file instead of opening the serial port; its lines go to the same
  // monitor thread.
  if (p.GNSSMode == 32) {
    m_replay = std::make_unique<G2Replay>();
    if (!m_replay->Open(m_monitorId, host.GetModuleFolder() + L"\\DemoNMEA.txt")) {
      m_replay.reset();
      m_LastError = host.LoadText(15152);
      result = 0;
    }
  } else {
    // Called with 0 before the port is opened and perhaps closed several times, and with 1 after
    // this branch whether or not the connection succeeded.
    SetPortWatch(0, m_watchSeconds);
    // Both values start the search; 1 also moves the receiver to the model's preferred rate. Found
    // at 9600 with a preferred rate of 115200, a profile value of 0 stores 9600, while 1 tries to
    // switch and store 115200.
    if (p.Baud == 0 || p.Baud == 1) {
      result = 0;
      bool answered = false;
      for (int rate : kSearchRates) {
        if (m_Port->WaitsCancelled()) break;
        // A port that does not open ends the search, while a receiver that does not answer only
        // moves it to the next rate.
        if (OpenAndCheck(rate) != CGPSSerial::kOpened) {
          m_LastError = host.LoadText(26490);
          break;
        }
        CString wait;
        wait.Format(host.LoadText(26491), rate);
        host.UpdateWaitDialog(wait);
        if (CheckReceiver() != 1) {
          m_Port->Close();
          continue;
        }
        // Tells a search in which no rate was answered from one that failed later, during the rate
        // change.
        answered = true;
        int store = rate;
        const int preferred = m_Config ? m_Config->Model().PreferredBaud : 0;
        if (p.Baud == 1 && preferred > 0 && preferred != rate) {
          CString text;
          text.Format(L"Auto setting to %d baud", preferred);
          host.UpdateWaitDialog(text);
          // The preferred rate is stored only once the receiver and the port both took it; a
          // receiver that cannot switch keeps the rate it was found at.
          if (SetBaudRate(preferred) == 1 &&
              m_Port->SetPortSettings(preferred, p.DataBits, p.StopBits, p.Parity) == CGPSSerial::kOpened) {
            // The receiver must answer again at the new rate. If it does not, the loop ends with
            // result still 0 and the profile's rate unchanged.
            if (CheckReceiver() != 1) {
              m_Port->Close();
              m_LastError = host.LoadText(35503);
              break;
            }
            store = preferred;
          }
        }
        // The next connection opens at this rate: this copy takes it now, the saved profile
        // on the user-interface thread.
        p.Baud = store;
        if (m_foundBaudSink) m_foundBaudSink(store);
        result = 1;
        break;
      }
      if (!answered && m_LastError.IsEmpty()) m_LastError = host.LoadText(35503);
    } else if (OpenAndCheck(p.Baud) == CGPSSerial::kOpened) {
      host.UpdateWaitDialog(host.LoadText(26428));
      result = CheckReceiver();
      if (result != 1) m_LastError = host.LoadText(35503);
    } else {
      m_LastError = host.LoadText(26490);
      result = 0;
    }
    SetPortWatch(1, m_watchSeconds);
  }
  // Shared by the serial and the replay paths. Output starts only after initialization has
  // succeeded; the result of SetRover does not affect the connection.
  if (result == 1) {
    host.UpdateWaitDialog(host.LoadText(26438));
    result = InitReceiver();
    if (result == 1) {
      if (host.GetInstrumentType() == 4) SetRover(-1);
      StartOutput();
    }
  }
  if (result != 1 && m_LastError.IsEmpty()) m_LastError = host.LoadText(15153);
  return result;
}

// Keeps the logging state that IsRawLogging reports: 2 running, 1 stopped, 0 not yet known. The
// raw-file note is written only when the driver accepted the start.
int G2Base::StartRawLogging(const CString& file, int rateMs) {
  char name[kCommandSize];
  CSurveyUtility::WideToAnsi(file, name, sizeof name);
  const int r = StartLogging(name, rateMs);
  if (r == 1) {
    m_RawLogState = 2;
    m_RawLogFile = file;
    CString note;
    note.Format(L"GNSS Raw Data Logging Started: File=%s,Rate=%dmSec", file.GetString(), rateMs);
    Host().WriteRawNote(note);
  } else {
    m_RawLogState = 1;
    m_RawLogFile.Empty();
  }
  return r;
}

// The note and the state change come before the driver's StopLogging, whose result goes only to
// the caller.
int G2Base::StopRawLogging(const CString& file) {
  CString note;
  note.Format(L"GNSS Raw Data Logging Stopped: File=%s", file.GetString());
  Host().WriteRawNote(note);
  m_RawLogState = 1;
  m_RawLogFile.Empty();
  return StopLogging();
}

// A nonzero tagging option skips the annotation and still reports 1; with no option attached, the
// annotation is written.
int G2Base::AnnotateRawLog(int kind, const CString& text1, const CString& text2) {
  if (m_pPozTagging && *m_pPozTagging != 0) return 1;
  char a[kCommandSize], b[kCommandSize];
  CSurveyUtility::WideToAnsi(text1, a, sizeof a);
  CSurveyUtility::WideToAnsi(text2, b, sizeof b);
  return AnnotateLog(kind, a, b);
}

// Asks the receiver only while the state is 0, then answers from the stored state. A successful
// query with an empty file name counts as not logging.
int G2Base::IsRawLogging() {
  if (m_RawLogState == 0) {
    char name[kCommandSize] = {};
    if (QueryLogFile(name, sizeof name) == 1 && name[0]) {
      m_RawLogFile = CSurveyUtility::AnsiToCString(name);
      m_RawLogState = 2;
    } else {
      m_RawLogFile.Empty();
      m_RawLogState = 1;
    }
  }
  return m_RawLogState == 2 ? 1 : 0;
}

// Accepts 1 to kMountpointWidth printable ASCII characters without spaces or the listed
// punctuation, so "BASE_1" passes and "BASE 1" does not.
bool G2Base::IsValidMountpoint(const char* name) {
  if (!name || !*name) return false;
  const size_t n = std::strlen(name);
  if (n > static_cast<size_t>(structProfileG2::kMountpointWidth)) return false;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c <= 0x20 || c >= 0x7F || std::strchr(";,\"{}*$%\\", c)) return false;
  }
  return true;
}

// Only changes and saves the profile; the connection itself is made by task 6. The format goes
// into two fields, so the caster format and the correction message type stay equal.
int G2Base::SetMountpoint(const char* mountpoint, int format, int sendNmea) {
  if (!m_Profile || !IsValidMountpoint(mountpoint)) return 0;
  m_Profile->NTRIPCasterMountpoint = CSurveyUtility::AnsiToCString(mountpoint);
  m_Profile->NTRIPCasterFormat = format;
  m_Profile->CorrectionMsg = format;
  m_Profile->NTRIPCasterNMEA = sendNmea;
  Host().SaveSettings();
  return 1;
}
