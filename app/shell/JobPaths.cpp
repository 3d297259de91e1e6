/*
 * Decides whether job names fit and are allowed, and whether a stored path stays within the job or
 * data folder. job_nameFits checks only length and job_isValidName only the form of the name, so a
 * new name needs both. job_confinePath compares paths in host form and sets out only when it
 * returns true.
 */
#include "app/shell/JobPaths.h"

#include <algorithm>
#include <string>

#include "platform/system/DevicePath.h"

namespace {

// A separator must follow the folder's text, so "/data/job10" is not inside "/data/job1". The
// folder itself does not count as inside, and an empty folder contains nothing.
bool HostInside(const std::string& host, const std::string& folderHost) {
  if (folderHost.empty() || host.size() <= folderHost.size()) return false;
  if (host.compare(0, folderHost.size(), folderHost) != 0) return false;
  return folderHost.back() == '/' || host[folderHost.size()] == '/';
}

std::string FolderHost(const CString& folder) {
  if (folder.IsEmpty()) return {};
  std::string host;
  if (!tw::DevicePathToHost(folder.str(), host)) return {};
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  return host;
}

constexpr int kPathLimit = 259;          // characters of the longest path, as the controller counts them
constexpr int kLongestEnding = 12;       // "_automap.csv", "_figures.dbf"
constexpr std::size_t kNameBytes = 255;  // bytes of one file name on the host
}  // namespace

int job_maxNameLength(const CString& dataFolder) {
  CString folder = dataFolder;
  if (!folder.IsEmpty() && folder.Right(1) != L"\\") folder += L"\\";
  // The name counts twice, as folder and as start of the file name, with a backslash between. For
  // "\Data\" that is (259 - 6 - 1 - 12) / 2 = 120.
  const int n = (kPathLimit - folder.GetLength() - 1 - kLongestEnding) / 2;
  return n > 0 ? n : 0;
}

bool job_nameFits(const CString& dataFolder, const CString& name) {
  if (name.IsEmpty() || name.GetLength() > job_maxNameLength(dataFolder)) return false;
  // Characters outside ASCII take several bytes: 100 characters of three bytes plus the ending
  // make 312, which is refused.
  return (name + L"_automap.csv").ToUtf8().size() <= kNameBytes;
}

bool job_isValidName(const CString& name) {
  if (!tw::IsSafeName(name.str())) return false;
  if (name.Find(L"..") >= 0) return false;
  // Trailing blanks and dots are dropped by the controller's file system and would name
  // another folder than the one shown.
  const wchar_t last = name[name.GetLength() - 1];
  return last != L' ' && last != L'.';
}

CString job_lastComponent(const CString& path) {
  const int cut = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
  return cut >= 0 ? path.Mid(cut + 1) : path;
}

bool job_confinePath(const CString& value, const CString& jobFolder, const CString& dataFolder, CString& out) {
  if (value.IsEmpty()) {
    out.Empty();
    return true;
  }
  if (value.FindOneOf(L"\\/") < 0) {
    // A bare name is placed in the job folder: "a.csv" with "\Data\A" gives "\Data\A\a.csv".
    if (!tw::IsSafeName(value.str()) || jobFolder.IsEmpty()) return false;
    CString folder = jobFolder;
    if (folder.Right(1) != L"\\") folder += L"\\";
    out = folder + value;
    return true;
  }
  std::string host;
  if (!tw::DevicePathToHost(value.str(), host)) return false;
  if (HostInside(host, FolderHost(jobFolder)) || HostInside(host, FolderHost(dataFolder))) {
    out = value;
    return true;
  }
  return false;
}
