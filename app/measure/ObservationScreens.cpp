/*
 * Formats total-station, GNSS and stake-out values into screens of three rows and hands one screen
 * at a time to the display. Feeders do their formatting before taking m_lock, then choose the
 * page, copy the texts in and call Post. TakeForDisplay clears the pending flag and copies the
 * current screen under that same lock, so an update is either in the copy or causes a new post.
 * The page decides the captions and how many screens NextScreen cycles through.
 */
#include "app/measure/ObservationScreens.h"

#include <cmath>

#include "app/measure/HostCalls.h"
#include "app/measure/InstrumentCalls.h"
#include "platform/framework/values/NullValue.h"
#include "tools/calc/DCalc.h"

using namespace tw::measure;

namespace {
CString Text(int id) { return host::Text(id); }
constexpr int kNoHeightText = 24207;
}  // namespace

// For example, 3661 seconds gives "UTC: 01:01:01" and a line break.
CString FormatFixTime(std::time_t t) {
  std::tm parts{};
  int h = -1, m = -1, s = -1;
  if (gmtime_r(&t, &parts)) h = parts.tm_hour, m = parts.tm_min, s = parts.tm_sec;
  CString out;
  out.Format(L"UTC: %02d:%02d:%02d\n", h, m, s);
  return out;
}

void ObservationScreens::SetPoster(std::function<void()> post) {
  std::lock_guard<std::mutex> g(m_lock);
  m_post = std::move(post);
}

// Needs the lock held on entry and releases it before calling out, so callers must not touch the
// screens afterwards. The function is copied first because SetPoster may replace it once the lock
// is free. The flag is set before the call: set afterwards, it could overwrite the handler's reset
// and stop all later posts.
void ObservationScreens::Post(std::unique_lock<std::mutex>& lock) {
  if (m_pending || !m_post) return;
  m_pending = true;
  ++m_posts;
  std::function<void()> post = m_post;
  lock.unlock();
  post();  // PostMessage: never waits for the user-interface thread
}

void ObservationScreens::SetPage(int page) {
  std::lock_guard<std::mutex> g(m_lock);
  SetPageLocked(page);
}

// The caller must hold m_lock; SetPage would lock the same non-recursive mutex a second time. An
// unchanged page returns early and so keeps its captions and any stake-out values.
void ObservationScreens::SetPageLocked(int page) {
  if (page == m_page || page < 1 || page > 4) return;
  m_page = page;
  auto captions = [&](int i, int a, int b, int c) {
    m_screens[i].caption[0] = Text(a), m_screens[i].caption[1] = Text(b), m_screens[i].caption[2] = Text(c);
  };
  auto labels = [&](int i) {
    for (int k = 0; k < 3; ++k) m_screens[i].caption[k] = host::CoordinateLabel(k);
  };
  if (page <= 2) {
    captions(0, 24188, 24189, 24190);
    captions(1, 24188, 24191, 24192);
    labels(2);
    m_count = page == 1 ? 3 : 4;
  } else {
    captions(0, 24193, 24194, 24195);
    labels(1);
    captions(2, 24196, 24197, 24198);
    captions(3, 24199, 24200, 24201);
    m_count = page == 3 ? 4 : 5;
  }
  // Pages 2 and 4 add one stake-out screen at the end, at index 3 of 4 or index 4 of 5. It is
  // emptied so that texts from an earlier use do not appear before ShowStakeValues fills it.
  if (page == 2 || page == 4) m_screens[m_count - 1] = Screen();
}

// The live angles come from the first observation, everything that needs a distance from the
// second. Without a defined slope distance those rows stay empty, and without a station the
// coordinates do too.
void ObservationScreens::ShowObservation(const TSObservation& a, const TSObservation& b, const StationCopy* station,
                                         double targetHeight) {
  CString values[3][3];
  values[0][0] = values[1][0] = host::FormatAngle(a.HorizAngle);
  values[0][1] = host::FormatAngle(a.Zenith);
  if (defined(b.SlopeDist)) {
    values[0][2] = host::FormatDistance(b.SlopeDist);
    // Horizontal distance is |SD sin Z| in either face.
    values[1][1] = host::FormatDistance(std::fabs(b.SlopeDist * std::sin(b.Zenith * kCalcDegToRad)));
    // The vertical part keeps its sign: 100 at zenith 60 gives 50 and at zenith 120 gives -50. In
    // the other face, zenith 300 also gives 50, with the same horizontal distance of 86.603.
    values[1][2] = host::FormatDistance(b.SlopeDist * std::cos(b.Zenith * kCalcDegToRad));
    if (station) {
      TSObservation obs = b;
      obs.TargetHeight = targetHeight;
      PNT p;
      crds_initPnt(&p);
      if (instrument::CalcPoint(obs, *station, &p)) host::FormatCoordinates(p.N, p.E, p.Z, values[2]);
    }
  }
  std::unique_lock<std::mutex> lock(m_lock);
  // In stake mode the page is left alone so that live observations do not switch the stake-out
  // page away. The loop below writes screens 0 to 2, and the stake-out screen lies beyond them.
  if (!m_stake) SetPageLocked(1);
  for (int s = 0; s < 3; ++s)
    for (int r = 0; r < 3; ++r) m_screens[s].value[r] = values[s][r], m_screens[s].colour[r] = 0;
  Post(lock);
}

void ObservationScreens::ShowGnssPosition(const GnssFix& f) {
  CString values[4][3];
  // Every screen starts with the placeholder texts, which remain when the fix has no position.
  for (auto& v : values) v[0] = Text(24202), v[1] = Text(24203), v[2] = CString();
  if (f.solution != 2) {
    CString lat, lon;
    lat.Format(L"%.5f", f.latitude);
    lon.Format(L"%.5f", f.longitude);
    // A fix without a height shows none, and its grid position no elevation.
    const bool height = IsDefinedValue(f.height);
    values[0][0] = lat, values[0][1] = lon;
    values[0][2] = height ? host::FormatDistance(host::MetresToJob(f.height)) : Text(kNoHeightText);
    double n = 0, e = 0, z = 0;
    if (GetSeams().gnss->LlhToGrid(f.latitude, f.longitude, f.height, n, e, z) == 4) {
      values[1][0] = Text(24202), values[1][1] = Text(24205), values[1][2] = Text(24206);
    } else {
      // The conversion to job units comes before the transformation, which therefore works in job
      // units. A missing height goes in as 0 to keep the arithmetic finite, then is shown as the
      // no-height text instead of a false elevation.
      n = host::MetresToJob(n), e = host::MetresToJob(e), z = height ? host::MetresToJob(z) : 0.0;
      GetSeams().cogo->Transform(n, e, z);
      host::FormatCoordinates(n, e, height ? z : kNullValue, values[1]);
      if (!height) values[1][2] = Text(kNoHeightText);
    }
    // Shows the worse of the two horizontal figures: 0.02 and 0.03 give 0.03 before conversion.
    values[2][0] = host::FormatDistance(host::MetresToJob(std::max(f.hPrecision1, f.hPrecision2)));
    values[2][1] = host::FormatDistance(host::MetresToJob(f.vPrecision));
    values[2][2].Format(L"%.2f", f.pdop);
    values[3][0] = host::FormatDistance(host::MetresToJob(f.speed)) + L"/s";
    CString heading;
    heading.Format(L"%.0f", normang(f.heading));
    values[3][1] = heading;
    values[3][2] = FormatFixTime(f.time);
  }
  std::unique_lock<std::mutex> lock(m_lock);
  if (!m_stake) SetPageLocked(3);
  for (int s = 0; s < 4; ++s)
    for (int r = 0; r < 3; ++r) m_screens[s].value[r] = values[s][r], m_screens[s].colour[r] = 0;
  Post(lock);
}

void ObservationScreens::SetStakeMode(int on, int barShown) {
  std::unique_lock<std::mutex> lock(m_lock);
  m_stake = on ? 1 : 0;
  if (on) {
    m_savedShow = barShown;
    // Moves to the matching stake-out page and straight to its last screen, which is the stake-out
    // one. On any other page neither page nor index changes. Switching off goes back to the first
    // screen.
    if (m_page == 1) SetPageLocked(2), m_index = 3;
    else if (m_page == 3) SetPageLocked(4), m_index = 4;
  } else {
    if (m_page == 2) SetPageLocked(1);
    else if (m_page == 4) SetPageLocked(3);
    m_index = 0;
  }
  Post(lock);
}

void ObservationScreens::ShowStakeValues(int offset, const CString captions[3], const CString values[3],
                                         const std::uint32_t colours[3], int post) {
  std::unique_lock<std::mutex> lock(m_lock);
  if (m_page != 2 && m_page != 4) return;
  // The offset counts from the stake-out screen: on page 2, 0 is screen 3 and -1 is screen 2. On
  // page 4 an offset of 2 gives 6, which is past the array and is ignored.
  const int screen = (m_page == 2 ? 3 : 4) + offset;
  if (screen < 0 || screen >= kScreens) return;
  for (int r = 0; r < 3; ++r) {
    m_screens[screen].caption[r] = captions[r];
    m_screens[screen].value[r] = values[r];
    m_screens[screen].colour[r] = colours[r];
  }
  // With any other value the texts are stored without a post, so a caller can fill several screens
  // and ask for one update with the last.
  if (post == 1) Post(lock);
}

ObservationScreens::Shown ObservationScreens::TakeForDisplay() {
  std::lock_guard<std::mutex> g(m_lock);
  m_pending = false;
  Shown s;
  s.page = m_page, s.index = m_index, s.count = m_count;
  if (m_index >= 0 && m_index < m_count) s.screen = m_screens[m_index];
  return s;
}

// Wraps to the first screen, and stays at 0 while no page has been set. It posts nothing, so the
// caller has to redraw.
void ObservationScreens::NextScreen() {
  std::lock_guard<std::mutex> g(m_lock);
  if (++m_index >= m_count) m_index = 0;
}

// Even single values are read under the lock, because feeders change them from other threads.
int ObservationScreens::Page() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_page;
}
int ObservationScreens::StakeMode() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_stake;
}
int ObservationScreens::SavedShowFlag() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_savedShow;
}
long ObservationScreens::PostsMade() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_posts;
}
bool ObservationScreens::PostPending() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_pending;
}
