/*
 * Builds the paths of a point's photo and voice note and deletes, checks or renames the files
 * through them. A point name is first escaped into a file name, then joined to the job folder and
 * checked to lie directly in it. AttachmentPath does this for the other operations, so a rule
 * changed there or in EncodePointFileName affects them all.
 */
#include "app/jobdata/PointAttachments.h"

#include <cwchar>
#include <string>

#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "tools/base/LoadStr.h"

namespace tw::jobdata {

namespace {

bool NeedsEscape(wchar_t c) { return c < 0x20 || c == 0x7F || std::wcschr(L"\\/:*?\"<>|%", c) != nullptr; }

void AppendEscaped(std::wstring& out, wchar_t c) {
  wchar_t buf[8];
  // A slash is 0x2F and becomes %2F. Two digits are enough because the characters that get here
  // are below 0x80.
  std::swprintf(buf, 8, L"%%%02X", static_cast<unsigned>(c) & 0xFF);
  out += buf;
}

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return -1;
}

// The voice note's file name pattern: one "%s" and nothing else a format would read.
CString VoiceNotePattern() {
  CString pattern = CLoadStr(24439);
  // The pattern goes to Format with one string argument, so a second % or a first one not followed
  // by s selects the fallback name.
  const wchar_t* p = pattern.GetString();
  const wchar_t* first = std::wcschr(p, L'%');
  bool ok = first && first[1] == L's' && !std::wcschr(first + 2, L'%');
  return ok ? pattern : CString(L"%s.wav");
}

}  // namespace

CString EncodePointFileName(const CString& pointName) {
  std::wstring in = pointName.GetString(), out;
  if (in == L"." || in == L"..") {
    for (wchar_t c : in) AppendEscaped(out, c);
    return CString(out.c_str());
  }
  for (wchar_t c : in) {
    if (NeedsEscape(c)) AppendEscaped(out, c);
    else out += c;
  }
  return CString(out.c_str());
}

CString DecodePointFileName(const CString& fileName) {
  std::wstring in = fileName.GetString(), out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    // In a%2Fb the digits 2 and 15 give 47, a slash, and i skips past them. A % without two hex
    // digits after it is copied as it stands.
    if (in[i] == L'%' && i + 2 < in.size()) {
      int h1 = HexValue(in[i + 1]), h2 = HexValue(in[i + 2]);
      if (h1 >= 0 && h2 >= 0) {
        out += static_cast<wchar_t>(h1 * 16 + h2);
        i += 2;
        continue;
      }
    }
    out += in[i];
  }
  return CString(out.c_str());
}

bool AttachmentPath(const CString& jobFolder, const CString& pointName, Attachment kind, CString& out) {
  out.Empty();
  if (jobFolder.IsEmpty() || pointName.IsEmpty()) return false;
  const CString encoded = EncodePointFileName(pointName);
  CString file;
  if (kind == Attachment::Photo) file = encoded + L".jpg";
  else file.Format(VoiceNotePattern(), encoded.GetString());
  std::wstring joined;
  if (!tw::SafeJoin(jobFolder.GetString(), file.GetString(), joined)) return false;
  // The joined path must name an entry of the job folder itself.
  std::string folderHost = tw::HostPath(jobFolder.GetString()), fileHost = tw::HostPath(joined);
  while (folderHost.size() > 1 && folderHost.back() == '/') folderHost.pop_back();
  // With folder /jobs/A and file /jobs/A/12.jpg the part before the last slash equals the folder;
  // a file in a subfolder would not match and is refused.
  const std::size_t cut = fileHost.rfind('/');
  if (folderHost.empty() || cut == std::string::npos || fileHost.substr(0, cut) != folderHost) return false;
  out = joined.c_str();
  return true;
}

void DeleteAttachments(const CString& jobFolder, const CString& pointName) {
  for (Attachment kind : {Attachment::VoiceNote, Attachment::Photo}) {
    CString path;
    if (AttachmentPath(jobFolder, pointName, kind, path) && tw::FileExists(path.GetString())) DeleteFile(path);
  }
}

bool AttachmentsInTheWay(const CString& jobFolder, const CString& newName) {
  for (Attachment kind : {Attachment::Photo, Attachment::VoiceNote}) {
    CString path;
    if (AttachmentPath(jobFolder, newName, kind, path) && GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES)
      return true;
  }
  return false;
}

bool RenameAttachments(const CString& jobFolder, const CString& oldName, const CString& newName) {
  if (jobFolder.IsEmpty()) return true;
  // Both new names are tested before the first move, so a taken voice-note name is found while the
  // photo is still in place.
  if (AttachmentsInTheWay(jobFolder, newName)) return false;
  CString movedFrom, movedTo;
  for (Attachment kind : {Attachment::Photo, Attachment::VoiceNote}) {
    CString from, to;
    if (!AttachmentPath(jobFolder, oldName, kind, from) || !tw::FileExists(from.GetString())) continue;
    if (!AttachmentPath(jobFolder, newName, kind, to) || !MoveFile(from, to)) {
      // Only the photo can have been moved by now, as the voice note is the last kind, so one
      // remembered pair is enough to undo.
      if (!movedFrom.IsEmpty()) MoveFile(movedTo, movedFrom);
      return false;
    }
    movedFrom = from;
    movedTo = to;
  }
  return true;
}

}  // namespace tw::jobdata
