/*
 * Converts points between latitude, longitude and ellipsoidal height and the northing, easting and
 * elevation of the job's coordinate system, and fills the lists from which a system and a geoid
 * are picked. SetJobSystem prepares a transform and a geoid on its own and then swaps both in
 * under the convert mutex; the conversions take the same mutex, so they meet the old pair or the
 * new one but never a mixture. Until that has succeeded once, grid conversions return 4. Otherwise
 * 1 means converted inside the system's useful area, 2 converted outside it and 4 not converted.
 * Error text, key and geoid name have a lock of their own, and the catalogue lists need neither
 * lock.
 */
#include "app/gnssui/GPSPosition.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>

#include "app/gnssui/GeoSelectDlg.h"
#include "app/shell/ComboEx.h"
#include "app/shell/Prompt.h"
#include "app/shell/SurveyUtility.h"
#include "platform/framework/values/NullValue.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "platform/system/Sync.h"

namespace {

constexpr DWORD kConversionWait = 200;  // ms; a busy converter costs one position
constexpr DWORD kJobSystemWait = 5000;  // ms; replacing the system waits for running conversions

constexpr UINT IDS_NO_GEOID = 27030;
constexpr UINT IDS_GEOID_FAILED = 27037;
constexpr UINT IDS_CONVERSION_FAILED = 27039;
constexpr UINT IDS_GEOID_FAILED_GRID = 27041;
constexpr UINT IDS_MAPPING_FOLDER = 27065;

// A static inside a function is built at its first use, so a source can be set at any point of
// program start. The reference lets SetJobValuesSource exchange it in place.
CGPSPosition::JobValuesSource& JobValues() {
  static CGPSPosition::JobValuesSource source;
  return source;
}
CGPSPosition::SystemChoice& Choice() {
  static CGPSPosition::SystemChoice choice;
  return choice;
}

// A text missing from the resources still shows its number, for example "(text 27039)", so that a
// message is not blank.
CString Text(UINT id) {
  CString text;
  if (!text.LoadString(id)) text.Format(L"(text %u)", id);
  return text;
}

// Reserves four bytes for each wide character and one for the terminator, so 9 characters get 37
// bytes. The result is cut at the first zero byte, and a conversion that reports nothing written
// gives an empty string.
std::string Ansi(const CString& text) {
  std::string out(static_cast<size_t>(text.GetLength()) * 4 + 1, '\0');
  int n = CSurveyUtility::WideToAnsi(text, out.data(), static_cast<int>(out.size()));
  out.resize(n > 0 ? std::strlen(out.c_str()) : 0);
  return out;
}

CString Wide(const std::string& text) { return CSurveyUtility::AnsiToCString(text.c_str()); }

// Text 27039 with the library's message as its one argument, put in by hand so that the
// message can never act as a format.
CString ConversionError(const std::string& message) {
  CString text = Text(IDS_CONVERSION_FAILED);
  CString arg = Wide(message);
  // A text without the placeholder still carries the message, appended after a space.
  if (text.Find(L"%s") >= 0) text.Replace(L"%s", arg);
  else text += L" " + arg;
  return text;
}

// "No geoid" is chosen by its displayed text, the first entry that FillGeoidCombo adds, so the
// name is compared with that same resource. An empty name does not count as this choice;
// SetJobSystem refuses it.
bool IsNoGeoidName(const std::string& name) { return !name.empty() && Wide(name) == Text(IDS_NO_GEOID); }

// Holds a Win32 mutex for one scope when the wait succeeds. With a count given, the count says
// how many are waiting meanwhile.
class MutexHold {
 public:
  MutexHold(HANDLE mutex, DWORD wait, std::atomic<int>* waiting = nullptr) : m_h(mutex) {
    // Raised before the wait and lowered after it, so GiveWay sees this thread for exactly as long
    // as it is blocked.
    if (waiting) ++*waiting;
    // Without a mutex the hold counts as failed, so the work it would protect is not done.
    DWORD r = m_h ? WaitForSingleObject(m_h, wait) : WAIT_FAILED;
    if (waiting) --*waiting;
    // An abandoned mutex, whose owning thread ended without releasing it, also passes to the
    // waiter. It must count as owned or it would never be released again.
    m_owned = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED_0;
  }
  ~MutexHold() {
    // Only the owning thread may release a mutex, so a hold that timed out leaves it alone.
    if (m_owned) ReleaseMutex(m_h);
  }
  explicit operator bool() const { return m_owned; }

 private:
  HANDLE m_h;
  bool m_owned = false;
};

// Callers keep the shared pointer while they read groups and systems by reference; it keeps the
// catalogue alive for that time.
std::shared_ptr<const tw::geo::Catalogue> Catalogue() { return tw::geo::Catalogue::Get(nullptr); }

}  // namespace

// Tries first without waiting, so a conversion that finds the mutex free never touches the shared
// waiting count. Only a busy mutex leads to the counted wait of up to 200 ms.
CGPSPosition::ConversionHold::ConversionHold(const CGPSPosition& owner) : m_h(owner.m_hConvertMutex) {
  DWORD r = m_h ? WaitForSingleObject(m_h, 0) : WAIT_FAILED;
  if (r == WAIT_TIMEOUT) {
    // Busy: counted among the waiting while it waits, so that a run of conversions gives way.
    ++owner.m_waiting;
    r = WaitForSingleObject(m_h, kConversionWait);
    --owner.m_waiting;
  }
  m_owned = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED_0;
}

CGPSPosition::ConversionHold::~ConversionHold() {
  if (m_owned) ReleaseMutex(m_h);
}

// The mutex has a name, so a second converter opens the same one instead of getting its own. It
// starts unowned. If it cannot be created the handle is null, every hold fails and the conversions
// return 4.
CGPSPosition::CGPSPosition() { m_hConvertMutex = CreateMutex(nullptr, FALSE, L"ConvertMutex"); }

// The owner stops every thread that converts before it destroys the converter, so the lock is
// not taken here (the converter may also go at program exit, after the threads' own state).
CGPSPosition::~CGPSPosition() {
  // The geoid and the transform go before ReleaseAll empties the library's cache.
  m_geoid.reset();
  m_transform.reset();
  if (m_hConvertMutex) CloseHandle(m_hConvertMutex);
  tw::geo::ReleaseAll();  // the library's cached catalogue
}

// Hands back the previous source, so that a caller can put it back later. SetSystemChoice works
// the same way.
CGPSPosition::JobValuesSource CGPSPosition::SetJobValuesSource(JobValuesSource source) {
  return std::exchange(JobValues(), std::move(source));
}
CGPSPosition::SystemChoice CGPSPosition::SetSystemChoice(SystemChoice choice) {
  return std::exchange(Choice(), std::move(choice));
}

// The text has a lock apart from the convert mutex, so it can be set in the middle of a conversion
// and read without waiting for one. Where both are needed the mutex is taken first; taking them
// the other way round could deadlock.
void CGPSPosition::SetLastErrorText(const CString& text) {
  std::lock_guard<std::mutex> lock(m_textLock);
  m_strLastError = text;
}

// Returns a copy made under the lock. A later success does not clear the text, so it means
// something only after a call that failed, and a conversion that merely found the converter busy
// records no text.
CString CGPSPosition::GetLastError() {
  std::lock_guard<std::mutex> lock(m_textLock);
  return m_strLastError;
}

std::string CGPSPosition::GetJobKey() {
  std::lock_guard<std::mutex> lock(m_textLock);
  return m_strKey;
}

std::string CGPSPosition::GetGeoidName() {
  std::lock_guard<std::mutex> lock(m_textLock);
  return m_strGeoidName;
}

// ---------------------------------------------------------------------------------------------
// Conversions

// The hold and the conversion in one body: every point passes here.
[[gnu::flatten]] int CGPSPosition::LlhToGrid(double latitude, double longitude, double height, double* northing,
                                             double* easting, double* elevation) {
  ConversionHold hold(*this);
  if (!hold) return 4;
  return ToGridHeld(latitude, longitude, height, northing, easting, elevation);
}

// The parts of a single conversion off its common path (no system, a geoid, a failure), kept
// out of line so that the common path makes no text and keeps little on its stack.
[[gnu::noinline]] int CGPSPosition::NoSystem() {
  SetLastErrorText(ConversionError("no coordinate system is in force"));
  return 4;
}

// A missing model and a place for which the model has no value end alike, with the text the caller
// picked for its direction. The value n may be used only after true.
[[gnu::noinline]] bool CGPSPosition::Separation(double latitude, double longitude, double& n, UINT failText) {
  if (m_geoid && m_geoid->Height(latitude, longitude, n)) return true;
  SetLastErrorText(Text(failText));
  return false;
}

// The caller must hold the convert mutex. The outputs are written only for the results 1 and 2,
// and each may be null. With a height of 150 and a separation of 45 the elevation is 105.
int CGPSPosition::ToGridHeld(double latitude, double longitude, double height, double* northing, double* easting,
                             double* elevation, bool usefulRange) {
  if (!m_transform) return NoSystem();
  double n = 0.0;
  if (!m_bNoGeoid && !Separation(latitude, longitude, n, IDS_GEOID_FAILED)) return 4;
  // A fix without a height converts to a point without an elevation.
  const bool hasHeight = IsDefinedValue(height);
  const double h = hasHeight ? height : 0.0;
  // The library takes x before y: longitude and latitude go in, easting and northing come back in
  // the same array. That is why the northing is read from pt[1].
  double pt[3] = {longitude, latitude, h};
  if (!m_transform->ToSystem(pt, nullptr)) return ToGridFailed(longitude, latitude, h);
  if (northing) *northing = pt[1];
  if (easting) *easting = pt[0];
  // The elevation comes from the given height and the geoid, not from the third value the
  // transform leaves in the array.
  if (elevation) *elevation = hasHeight ? height - n : kNullValue;
  // Written only when it changes: every conversion passes here.
  const int south = m_bSouth ? 1 : 0;
  if (m_bSouthOriented.load(std::memory_order_relaxed) != south) m_bSouthOriented = south;
  // The whole "or" is the condition, so a caller that passes false for usefulRange gets 1 wherever
  // the point lies. Contains takes the longitude first.
  return !usefulRange || m_area->Contains(longitude, latitude) ? 1 : 2;
}

// A point the transform refused goes again for its reason (the library gives it only when
// asked), so that the conversions that succeed make no text.
[[gnu::noinline]] int CGPSPosition::ToGridFailed(double longitude, double latitude, double height) {
  // The transform converts in place, so the second attempt starts from a fresh array.
  double pt[3] = {longitude, latitude, height};
  std::string error;
  m_transform->ToSystem(pt, &error);
  SetLastErrorText(ConversionError(error));
  return 4;
}

[[gnu::noinline]] int CGPSPosition::ToLlhFailed(double easting, double northing, double elevation) {
  double pt[3] = {easting, northing, elevation};
  std::string error;
  m_transform->FromSystem(pt, &error);
  SetLastErrorText(ConversionError(error));
  return 4;
}

// The hold and the conversion in one body: every point passes here.
[[gnu::flatten]] int CGPSPosition::GridToLlh(double northing, double easting, double elevation, double* latitude,
                                             double* longitude, double* height) {
  ConversionHold hold(*this);
  if (!hold) return 4;
  return ToLlhHeld(northing, easting, elevation, latitude, longitude, height);
}

// The caller must hold the convert mutex. The geoid is looked up by latitude and longitude, which
// only the transform can give here, so it is asked after the transform and not before it as in
// ToGridHeld. The separation is added: elevation 105 with a separation of 45 gives height 150.
int CGPSPosition::ToLlhHeld(double northing, double easting, double elevation, double* latitude, double* longitude,
                            double* height, bool usefulRange) {
  if (!m_transform) return NoSystem();
  // A point without an elevation converts to a position without a height.
  const bool hasElevation = IsDefinedValue(elevation);
  const double z = hasElevation ? elevation : 0.0;
  double pt[3] = {easting, northing, z};
  if (!m_transform->FromSystem(pt, nullptr)) return ToLlhFailed(easting, northing, z);
  double n = 0.0;
  // A geoid that is named must give its separation: without it the ellipsoidal height would be
  // off by N.
  if (!m_bNoGeoid && !Separation(pt[1], pt[0], n, IDS_GEOID_FAILED_GRID)) return 4;
  if (latitude) *latitude = pt[1];
  if (longitude) *longitude = pt[0];
  if (height) *height = hasElevation ? elevation + n : kNullValue;
  return !usefulRange || m_area->Contains(pt[0], pt[1]) ? 1 : 2;
}

namespace {
// The points of a run go to the library a piece at a time, and the lock is held for a stretch
// of pieces (a few milliseconds of work): a long run never keeps the other thread's
// conversions waiting for their 200 ms.
constexpr std::size_t kConvertPiece = 1024;
// This makes 16384 points per hold. A run of 40000 takes the lock three times, for the points from
// 0, from 16384 and from 32768.
constexpr std::size_t kLockedStretch = 16 * kConvertPiece;
// Between stretches a run lets a waiting single conversion have the lock first (the lock itself
// does not queue its waiters), for at most this long.
constexpr auto kGiveWay = std::chrono::milliseconds(50);
}  // namespace

// Must be called without the mutex held, since the waiting threads can only leave the count once
// they get it or time out. With nobody waiting it returns before it reads the clock.
void CGPSPosition::GiveWay() {
  if (m_waiting.load() == 0) return;
  const auto until = std::chrono::steady_clock::now() + kGiveWay;
  while (m_waiting.load() > 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

// Calls convert(begin, end) for each stretch with the mutex held and a transform present; convert
// returns how many points it converted, and the sum is the result. The transform is tested anew
// for each stretch because the lock was free in between.
template <class Stretch>
std::size_t CGPSPosition::InLockedStretches(std::size_t count, int* results, Stretch convert) {
  std::size_t done = 0;
  for (std::size_t stretch = 0; stretch < count; stretch += kLockedStretch) {
    if (stretch > 0) GiveWay();
    // Declared inside the loop, so the mutex is released at the end of each pass and is free when
    // the next pass calls GiveWay.
    MutexHold hold(m_hConvertMutex, kConversionWait);
    if (!hold || !m_transform) {
      if (hold) SetLastErrorText(ConversionError("no coordinate system is in force"));
      // Filling starts at the current stretch: points converted in earlier stretches keep their
      // results, and everything from here on is marked 4.
      if (results) std::fill(results + stretch, results + count, 4);
      break;
    }
    done += convert(stretch, std::min(count, stretch + kLockedStretch));
  }
  return done;
}

// Returns the number of points converted. Each output array may be null, a null height array
// stands for height 0.0 everywhere, and a point that fails leaves its output elements untouched.
std::size_t CGPSPosition::LlhToGridMany(std::size_t count, const double* latitude, const double* longitude,
                                        const double* height, double* northing, double* easting, double* elevation,
                                        int* results) {
  // These buffers take about 26 KB of the calling thread's stack. They sit outside the lambda and
  // are reused by each piece, so a long run needs no more than a short one.
  double x[kConvertPiece], y[kConvertPiece], separation[kConvertPiece];
  bool converted[kConvertPiece], separated[kConvertPiece];
  return InLockedStretches(count, results, [&](std::size_t stretch, std::size_t stretchEnd) {
    std::size_t done = 0;
    std::size_t lastFailed = count;  // the stretch's last point that failed, and whether its geoid did
    bool lastFailedGeoid = false;
    bool any = false;
    for (std::size_t at = stretch; at < stretchEnd; at += kConvertPiece) {
      const std::size_t n = std::min(kConvertPiece, stretchEnd - at);
      for (std::size_t i = 0; i < n; ++i) {
        separation[i] = 0.0;
        // A point without a separation still goes through the transform, which keeps the buffers
        // in step with the input; its result is dropped in the second loop.
        separated[i] = m_bNoGeoid || (m_geoid && m_geoid->Height(latitude[at + i], longitude[at + i], separation[i]));
        x[i] = longitude[at + i];
        y[i] = latitude[at + i];
      }
      // Converts in place: afterwards x holds eastings and y northings, so the geographic position
      // has to be read from the input arrays again.
      m_transform->ToSystemMany(x, y, n, converted, nullptr);
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t k = at + i;
        if (!separated[i] || !converted[i]) {
          lastFailed = k;
          // When both steps failed the geoid is given as the reason, as in the single conversion,
          // which asks the geoid first.
          lastFailedGeoid = !separated[i];
          if (results) results[k] = 4;
          continue;
        }
        if (northing) northing[k] = y[i];
        if (easting) easting[k] = x[i];
        if (elevation) {
          const double h = height ? height[k] : 0.0;
          elevation[k] = IsDefinedValue(h) ? h - separation[i] : kNullValue;
        }
        // Reads the input after northing and easting were written, so the output arrays must not
        // be the input arrays.
        if (results) results[k] = m_area->Contains(longitude[k], latitude[k]) ? 1 : 2;
        any = true;
        ++done;
      }
    }
    // Stored once per stretch instead of once per point, and only if some point was converted.
    if (any) m_bSouthOriented.store(m_bSouth ? 1 : 0, std::memory_order_relaxed);
    // The value count is no valid index and means that nothing failed. Text is made for the last
    // failure of the stretch only, so thousands of refused points cost one message.
    if (lastFailed < count) {
      if (lastFailedGeoid) {
        SetLastErrorText(Text(IDS_GEOID_FAILED));
      } else {
        // The reason, as the point's own conversion gives it.
        const double h = height ? height[lastFailed] : 0.0;
        double pt[3] = {longitude[lastFailed], latitude[lastFailed], IsDefinedValue(h) ? h : 0.0};
        std::string error;
        m_transform->ToSystem(pt, &error);
        SetLastErrorText(ConversionError(error));
      }
    }
    return done;
  });
}

// Mirrors LlhToGridMany with the geoid step moved behind the transform, so the separation is
// looked up point by point in the second loop and needs no buffer.
std::size_t CGPSPosition::GridToLlhMany(std::size_t count, const double* northing, const double* easting,
                                        const double* elevation, double* latitude, double* longitude, double* height,
                                        int* results) {
  double x[kConvertPiece], y[kConvertPiece];
  bool converted[kConvertPiece];
  return InLockedStretches(count, results, [&](std::size_t stretch, std::size_t stretchEnd) {
    std::size_t done = 0;
    std::size_t lastFailed = count;
    bool lastFailedGeoid = false;
    for (std::size_t at = stretch; at < stretchEnd; at += kConvertPiece) {
      const std::size_t n = std::min(kConvertPiece, stretchEnd - at);
      for (std::size_t i = 0; i < n; ++i) {
        x[i] = easting[at + i];
        y[i] = northing[at + i];
      }
      m_transform->FromSystemMany(x, y, n, converted, nullptr);
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t k = at + i;
        double separation = 0.0;
        // The order matters: a point the transform refused has no usable position, so the geoid is
        // not asked about it.
        const bool separated = converted[i] && (m_bNoGeoid || (m_geoid && m_geoid->Height(y[i], x[i], separation)));
        if (!separated) {
          lastFailed = k;
          // If the point was converted and still has no separation, the geoid must be what failed.
          lastFailedGeoid = converted[i];
          if (results) results[k] = 4;
          continue;
        }
        if (latitude) latitude[k] = y[i];
        if (longitude) longitude[k] = x[i];
        if (height) {
          const double z = elevation ? elevation[k] : 0.0;
          height[k] = IsDefinedValue(z) ? z + separation : kNullValue;
        }
        if (results) results[k] = m_area->Contains(x[i], y[i]) ? 1 : 2;
        ++done;
      }
    }
    if (lastFailed < count) {
      if (lastFailedGeoid) {
        SetLastErrorText(Text(IDS_GEOID_FAILED_GRID));
      } else {
        const double z = elevation ? elevation[lastFailed] : 0.0;
        double pt[3] = {easting[lastFailed], northing[lastFailed], IsDefinedValue(z) ? z : 0.0};
        std::string error;
        m_transform->FromSystem(pt, &error);
        SetLastErrorText(ConversionError(error));
      }
    }
    return done;
  });
}

// Uses the WGS84 ellipsoid and not the job's system, so it works before any system is set. The
// height is ellipsoidal, with no geoid applied. A failure returns 4, writes no output and records
// no text.
int CGPSPosition::XyzToLlh(double x, double y, double z, double* latitude, double* longitude, double* height) {
  ConversionHold hold(*this);
  if (!hold) return 4;
  double pt[3] = {x, y, z};
  if (!tw::geo::GeocentricToGeodetic(tw::geo::kWgs84, pt)) return 4;
  if (latitude) *latitude = pt[1];
  if (longitude) *longitude = pt[0];
  if (height) *height = pt[2];
  return 1;
}

// The height goes into the formula as given, so the caller must pass a defined value.
int CGPSPosition::LlhToXyz(double latitude, double longitude, double height, double* x, double* y, double* z) {
  ConversionHold hold(*this);
  if (!hold) return 4;
  double pt[3] = {longitude, latitude, height};
  if (!tw::geo::GeodeticToGeocentric(tw::geo::kWgs84, pt)) return 4;
  if (x) *x = pt[0];
  if (y) *y = pt[1];
  if (z) *z = pt[2];
  return 1;
}

// Returns the reciprocal of the point scale: a scale of 0.9996 gives about 1.0004. Unlike a
// conversion it waits for the mutex without limit, and it is counted as waiting so that a long run
// lets it in.
double CGPSPosition::GetGridScaleFactor(double latitude, double longitude) {
  MutexHold hold(m_hConvertMutex, INFINITE, &m_waiting);
  double k = 0.0;
  // Every failure gives the neutral factor 1.0. Written as !(k > 0), the test also catches a scale
  // that is not a number, as well as zero, before the division.
  if (!hold || !m_transform || !m_transform->PointScale(longitude, latitude, k, nullptr) || !(k > 0)) return 1.0;
  return 1.0 / k;
}

// Takes r as the distance from the earth's centre to the point at height zero and returns (r +
// height) / r. With r = 6371000 and a height of 637.1 the factor is 1.0001. An undefined height or
// a failed conversion gives 1.0.
double CGPSPosition::GetHeightScaleFactor(double latitude, double longitude, double height) {
  if (!IsDefinedValue(height)) return 1.0;
  double x, y, z;
  if (LlhToXyz(latitude, longitude, 0.0, &x, &y, &z) != 1) return 1.0;
  double r = std::sqrt(x * x + y * y + z * z);
  return (r + height) / r;
}

// ---------------------------------------------------------------------------------------------
// The job system

CString CGPSPosition::MappingFolder() const { return CString(tw::ProgramFolder().c_str()) + L"\\mapping\\"; }

int CGPSPosition::SetMappingDirectory(const CString& caption) {
  std::string host = tw::HostPath(std::wstring_view(MappingFolder().GetString()));
  std::string error;
  // On failure the user has already seen the message when 0 is returned, so the caller need not
  // show another.
  if (host.empty() || !tw::geo::SetMappingFolder(host, &error)) {
    ShellShowMessage(caption, Text(IDS_MAPPING_FOLDER));
    return 0;
  }
  return 1;
}

// Everything that can be refused is loaded into locals before the mutex is taken. A bad key or
// geoid therefore leaves the system in force untouched, and conversions go on while files are
// read.
int CGPSPosition::SetJobSystem(const char* key, const char* geoidName) {
  if (!key || !*key) return 0;
  // The destructor restores the cursor on every one of the returns below.
  struct WaitCursor : CCmdTarget {
    WaitCursor() { BeginWaitCursor(); }
    ~WaitCursor() override { EndWaitCursor(); }
  } wait;
  std::string error;
  std::unique_ptr<tw::geo::SystemTransform> transform = tw::geo::SystemTransform::Create(key, &error);
  if (!transform) {
    SetLastErrorText(Wide(error));
    return 0;
  }
  // A missing geoid name is an error and not "no geoid": working without one must be chosen by
  // name, because elevations then equal ellipsoidal heights.
  if (!geoidName || !*geoidName) {
    SetLastErrorText(Text(IDS_GEOID_FAILED));
    return 0;
  }
  std::string name = geoidName;
  bool noGeoid = IsNoGeoidName(name);
  std::unique_ptr<tw::geo::GeoidModel> geoid;
  if (!noGeoid) {
    // The name comes from the job's settings: one entry of the mapping folder, nothing else.
    std::wstring path;
    CString wide = Wide(name);
    std::string host;
    if (!tw::SafeJoin(std::wstring_view(MappingFolder().GetString()), std::wstring_view(wide.GetString()), path) ||
        !tw::FileExists(path) || (host = tw::HostPath(path)).empty()) {
      SetLastErrorText(Text(IDS_GEOID_FAILED) + L" (" + wide + L")");
      return 0;
    }
    geoid = tw::geo::GeoidModel::Load(host, &error);
    if (!geoid) {
      SetLastErrorText(Wide(error));
      return 0;
    }
  }
  // Counted as waiting, so a long run makes way between its stretches instead of taking the mutex
  // straight back.
  MutexHold hold(m_hConvertMutex, kJobSystemWait, &m_waiting);
  if (!hold) return 0;
  m_transform = std::move(transform);
  // The area belongs to the transform, so this pointer must be renewed whenever the transform is
  // replaced, and only after the move.
  m_area = &m_transform->Area();
  m_bSouth = m_transform->SouthOriented();
  m_geoid = std::move(geoid);
  m_bNoGeoid = noGeoid;
  // Grows with each successful replacement, still under the mutex, so a changed value shows that
  // the system has been set again.
  ++m_generation;
  {
    // Taken inside the mutex, so the names change together with the transform. The key is kept as
    // it was given, not in its resolved form.
    std::lock_guard<std::mutex> lock(m_textLock);
    m_strKey = key;
    m_strGeoidName = name;
  }
  return 1;
}

// Sets the system named by the job. If that fails and ask is 1, the user gets the choice, and the
// return value then comes from comparing the job's values with what is in force.
int CGPSPosition::LoadJobSystem(int ask) {
  // Reads the job's values afresh on each call, so the second call sees whatever the choice
  // stored. With true it sets the system; with false it only compares.
  auto holdsJobSystem = [this](bool set) {
    CString key, geoid;
    if (JobValues()) JobValues()(key, geoid);
    std::string k = Ansi(key), g = Ansi(geoid);
    if (set) return SetJobSystem(k.c_str(), g.c_str());
    std::string have = GetJobKey(), resolvedHave, resolvedWant;
    // Both keys are resolved before they are compared, so an older spelling matches the system it
    // stands for. An empty key never matches.
    bool sameKey = !k.empty() && tw::geo::ResolveKey(have, resolvedHave, nullptr) &&
                   tw::geo::ResolveKey(k, resolvedWant, nullptr) && resolvedHave == resolvedWant;
    return sameKey && GetGeoidName() == g ? 1 : 0;
  };
  int result = holdsJobSystem(true);
  if (result || ask != 1) return result;
  if (Choice()) Choice()();
  // Whatever the choice did, the answer is whether the job's system is now in force.
  return holdsJobSystem(false);
}

// ---------------------------------------------------------------------------------------------
// The catalogue

void CGPSPosition::FillGroupCombo(CComboEx* combo, const wchar_t* selectDescription, int leaveOutLL) {
  if (!combo) return;
  combo->ResetContent();
  auto cat = Catalogue();
  int select = -1;
  if (cat) {
    const auto& groups = cat->Groups();
    for (size_t i = 0; i < groups.size(); ++i) {
      if (leaveOutLL && groups[i].name == "LL") continue;
      CString description = Wide(groups[i].description);
      int at = combo->AddString(description);
      // Leaving out a group shifts the rows against the catalogue, so the item data carries the
      // group's index. If "LL" were group 0, row 0 would carry 1. FillSystemCombo needs this
      // index, not the row.
      combo->SetItemData(at, static_cast<DWORD_PTR>(i));
      if (select < 0 && selectDescription && description == selectDescription) select = at;
    }
  }
  // Without a match the first entry is selected, so a filled list always has a selection.
  if (combo->GetCount() > 0) combo->SetCurSel(select >= 0 ? select : 0);
}

void CGPSPosition::FillSystemCombo(CComboEx* combo, int groupIndex, const char* selectKey) {
  if (!combo) return;
  combo->ResetContent();
  auto cat = Catalogue();
  if (!cat || groupIndex < 0 || groupIndex >= static_cast<int>(cat->Groups().size())) return;
  const auto& systems = cat->Groups()[groupIndex].systems;
  // A job file's older key ("UTM84-33N") selects the system it stands for, not the first one.
  std::string wanted;
  // A key the library cannot resolve is compared as it stands.
  if (selectKey && !tw::geo::ResolveKey(selectKey, wanted, nullptr)) wanted = selectKey;
  int select = -1;
  for (size_t i = 0; i < systems.size(); ++i) {
    // Systems in other units are left out of the list, so here too row and entry number can
    // differ.
    if (systems[i].unit != "METER" && systems[i].unit != "DEGREE") continue;
    // The list shows the system's code and name; its item data (the entry) leads to the key.
    CString shown = Wide(systems[i].key);
    if (!systems[i].description.empty()) shown += L" - " + Wide(systems[i].description);
    int at = combo->AddString(shown);
    combo->SetItemData(at, static_cast<DWORD_PTR>(i));
    if (select < 0 && selectKey && systems[i].key == wanted) select = at;
  }
  if (combo->GetCount() > 0) combo->SetCurSel(select >= 0 ? select : 0);
}

// The index is checked against the catalogue, and the description stays unchanged when 0 is
// returned.
int CGPSPosition::GetGroupDescription(int groupIndex, CString& description) {
  auto cat = Catalogue();
  if (!cat || groupIndex < 0 || groupIndex >= static_cast<int>(cat->Groups().size())) return 0;
  description = Wide(cat->Groups()[groupIndex].description);
  return 1;
}

int CGPSPosition::GetSystemGroup(const char* key, CString* out, int nameFlag) {
  if (!out) return 0;
  // Emptied before the checks, so the caller never finds an old group name after a 0.
  out->Empty();
  if (!key || !*key) return 0;
  auto cat = Catalogue();
  int group = -1, entry = -1;
  if (!cat || !cat->Find(key, group, entry)) return 0;
  const auto& g = cat->Groups()[group];
  *out = Wide(nameFlag ? g.name : g.description);
  return 1;
}

// Takes the entry number from the item data, not the list row. An index out of range leaves key
// and southOriented as they were, so the caller has to initialise them.
void CGPSPosition::GetSystemKey(int groupIndex, int entryIndex, CString& key, int* southOriented) {
  if (entryIndex < 0) return;
  auto cat = Catalogue();
  if (!cat || groupIndex < 0 || groupIndex >= static_cast<int>(cat->Groups().size())) return;
  const auto& systems = cat->Groups()[groupIndex].systems;
  if (entryIndex >= static_cast<int>(systems.size())) return;
  key = Wide(systems[entryIndex].key);
  if (southOriented) *southOriented = systems[entryIndex].southOriented ? 1 : 0;
}

CString CGPSPosition::GetSystemDescription(const char* key) {
  auto cat = Catalogue();
  int group = -1, entry = -1;
  if (!key || !cat || !cat->Find(key, group, entry)) return CString();
  const auto& s = cat->Groups()[group].systems[entry];
  CString text;
  if (!s.description.empty()) text = Wide(s.description) + L"\r\n";
  text += Wide(s.refKind) + L": " + Wide(s.refName);
  // Drops the unit from the shown text: "Zone 33N, Meter" would become "Zone 33N".
  text.Replace(L", Meter", L"");
  return text;
}

void CGPSPosition::FillGeoidCombo(CComboEx* combo, const CString& geoidName) {
  if (!combo) return;
  combo->ResetContent();
  CString none = Text(IDS_NO_GEOID);
  combo->AddString(none);
  // Row 0 is the "no geoid" entry added just above; -1 stands for a name not found yet.
  int select = geoidName == none ? 0 : -1;
  for (const std::string& pattern : tw::geo::GeoidPatterns()) {
    CString folder = MappingFolder();
    // The folder ends in a backslash, so the pattern can be appended directly.
    for (const auto& entry : tw::FindFiles(std::wstring(folder.GetString()) + Wide(pattern).GetString())) {
      if (entry.directory) continue;
      int at = combo->AddString(entry.name.c_str());
      if (select < 0 && geoidName == entry.name.c_str()) select = at;
    }
  }
  // A geoid whose file is not in the folder leaves -1, which clears the selection. Unlike the
  // other lists this one does not fall back to the first row, as that would show "no geoid" in
  // place of a missing file.
  combo->SetCurSel(select);
}

// Builds the one shared converter at the first call and connects it to the current job and to the
// selection dialog.
CGPSPosition& TheConverter() {
  static CGPSPosition converter;
  // The initialiser runs only once, so a source or choice set after the first call stays in place,
  // while one set before it is replaced here.
  static bool wired = [] {
    CGPSPosition::SetJobValuesSource([](CString& key, CString& geoid) {
      key = GetJobCoordSystem();
      geoid = GetJobGeoidName();
    });
    CGPSPosition::SetSystemChoice([] {
      CGeoSelectDlg dlg;
      dlg.DoModal(1);
    });
    return true;
  }();
  (void)wired;
  return converter;
}
