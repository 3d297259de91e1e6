// The converter's tolerance tests, the weighted mean of a window of epochs and the auto-record
// rule.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <deque>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string>

#include "app/gnssui/GPSPosition.h"
#include "app/gnssui/GnssSeam.h"
#include "platform/framework/values/NullValue.h"
#include "platform/resources/ResourceLibrary.h"
#include "platform/system/SystemTime.h"

namespace {

constexpr UINT IDS_TOO_FEW_SATELLITES = 27044;
constexpr UINT IDS_CORRECTIONS_TOO_OLD = 27045;
constexpr UINT IDS_WRONG_REFERENCE = 27046;
constexpr UINT IDS_SOLUTION_TOO_LOW = 27047;
constexpr UINT IDS_PDOP_TOO_HIGH = 27048;
constexpr UINT IDS_PRECISION_NOT_MET = 27049;
constexpr UINT IDS_NOT_CONVERTED = 27051;
constexpr UINT IDS_MEAN_FAILED = 27052;
constexpr UINT IDS_TIME_TO_WAIT = 27053;
constexpr UINT IDS_EPOCHS_NEEDED = 27054;
constexpr UINT IDS_COMPLETE = 27056;
constexpr UINT IDS_LBAND_WAITING = 27066;
constexpr UINT IDS_COMPLETE_LBAND_UNCHECKED = 27067;
constexpr UINT IDS_POSITION_GOOD = 27062;
constexpr UINT IDS_TIME_TO_NEXT = 27063;
constexpr UINT IDS_DISTANCE_TO_NEXT = 27064;

constexpr size_t kWindow = 16;           // epochs in the mean at most
constexpr int kLastWindowIndex = 14;     // the index of the epoch dropped next runs 1..14
constexpr double kZeroSigma = 0.001;     // a fix reporting σ 0 is weighted as 1 mm
constexpr double kDistanceSlack = 1e-6;  // metres

CGPSPosition::TickSource& Ticks() {
  static CGPSPosition::TickSource source;
  return source;
}
CGPSPosition::ClockSource& Clock() {
  static CGPSPosition::ClockSource source;
  return source;
}
uint32_t Now() { return Ticks() ? Ticks()() : static_cast<uint32_t>(GetTickCount()); }
int64_t Seconds() { return Clock() ? Clock()() : static_cast<int64_t>(std::time(nullptr)); }

// The texts of the checks, read once per thread and resource module: the checks run on every
// fix. The list ends with its thread; a text asked for after that is read again.
thread_local bool tTextsGone = false;
struct TextCache {
  struct Entry {
    HINSTANCE module;
    UINT id;
    CString text;
    std::size_t count;  // where the text's one conversion, a plain %d, stands; npos for none
  };
  std::deque<Entry> entries;  // a deque: an entry stays where it is as others are added
  ~TextCache() { tTextsGone = true; }
};

// Where the text's one conversion stands when it is a plain %d; npos for any other text.
std::size_t PlainCountAt(const std::wstring& text) {
  const std::size_t at = text.find(L'%');
  if (at == std::wstring::npos || at + 1 >= text.size() || text[at + 1] != L'd' ||
      text.find(L'%', at + 2) != std::wstring::npos)
    return std::wstring::npos;
  return at;
}

// This thread's copy of the text, or null once the thread's list is gone.
const TextCache::Entry* CachedEntry(UINT id) {
  if (tTextsGone) return nullptr;
  thread_local TextCache cache;
  const HINSTANCE module = tw::res::CurrentModule();
  for (const auto& e : cache.entries)
    if (e.id == id && e.module == module) return &e;
  CString t;
  t.LoadString(id);
  const std::size_t count = PlainCountAt(t.str());
  cache.entries.push_back({module, id, t, count});
  return &cache.entries.back();
}

const CString* CachedText(UINT id) {
  const TextCache::Entry* e = CachedEntry(id);
  return e ? &e->text : nullptr;
}

CString Text(UINT id) {
  if (const CString* cached = CachedText(id)) return *cached;
  CString t;
  t.LoadString(id);
  return t;
}

// out := the text (its buffer is kept when it is large enough).
void SetText(CString& out, UINT id) {
  if (const CString* cached = CachedText(id)) out = *cached;
  else out = Text(id);
}

// out := the text formatted with one whole number. A text whose one conversion is a plain %d
// has the number put in by hand (what the formatter writes for it: decimal digits, a minus
// sign when negative), without the formatter's cost on every fix; any other text is formatted.
void FormatCount(CString& out, UINT id, int count) {
  const TextCache::Entry* cached = CachedEntry(id);
  const CString pattern = cached ? CString() : Text(id);
  const std::wstring& text = cached ? cached->text.str() : pattern.str();
  const std::size_t at = cached ? cached->count : PlainCountAt(text);
  if (at == std::wstring::npos) {
    out.Format(text.c_str(), count);
    return;
  }
  wchar_t digits[16];
  wchar_t* end = digits + 16;
  wchar_t* p = end;
  long long v = count;
  const bool negative = v < 0;
  if (negative) v = -v;
  do {
    *--p = static_cast<wchar_t>(L'0' + v % 10);
    v /= 10;
  } while (v > 0);
  if (negative) *--p = L'-';
  // Written in place: the text keeps its length from one epoch to the next, and its buffer.
  const std::size_t digitCount = static_cast<std::size_t>(end - p);
  std::wstring& s = out.str();
  s.resize(text.size() - 2 + digitCount);
  wchar_t* w = s.data();
  std::copy(text.data(), text.data() + at, w);
  std::copy(p, end, w + at);
  std::copy(text.data() + at + 2, text.data() + text.size(), w + at + digitCount);
}

int ReferenceIdOf(const G2Data& fix) {
  // The station id's characters as bytes (each cut to 8 bits), read as a number; short ids
  // need no allocation.
  const CString& id = fix.Correction.StationId;
  const int length = id.GetLength();
  char small[64];
  std::string large;
  char* narrow = small;
  if (length >= static_cast<int>(sizeof small)) {
    large.resize(static_cast<size_t>(length));
    narrow = large.data();
  }
  for (int i = 0; i < length; ++i) narrow[i] = static_cast<char>(id[i]);
  narrow[length] = '\0';
  double v = std::atof(narrow);
  return std::isfinite(v) && std::fabs(v) < 2e9 ? static_cast<int>(v) : 0;
}

// Asks the memory for every cache line of [begin, end) at once.
void FetchRange(const void* begin, const void* end) {
  constexpr std::uintptr_t kLine = 64;
  const auto from = reinterpret_cast<std::uintptr_t>(begin) & ~(kLine - 1);
  const auto to = reinterpret_cast<std::uintptr_t>(end);
  for (std::uintptr_t at = from; at < to; at += kLine) __builtin_prefetch(reinterpret_cast<const void*>(at));
}

// The checks read a fix in places far apart (its satellites, its position); asking for every
// line they read first lets the memory bring them together rather than one after another.
void FetchAhead(const G2Data& fix) {
  FetchRange(&fix.Position.Latitude, &fix.Position.SolutionType + 1);
  FetchRange(&fix.Satellites.PDOP, &fix.Satellites.SatellitesUsed + 1);
}

// Whether the distance √(dn² + de²) is plainly below the limit (-1) or plainly not (1), told
// from its square without the exact root; 0 when only the root itself can tell. The square's
// rounding is far inside the margin, so the answer is the one the root would give.
int DistanceSide(double dn, double de, double limit) {
  if (!(limit >= 1e-100 && limit <= 1e100)) return 0;
  const double square = dn * dn + de * de, limitSquare = limit * limit;
  if (square < limitSquare * (1.0 - 1e-9)) return -1;
  if (square > limitSquare * (1.0 + 1e-9)) return 1;
  return 0;
}

bool IsUncorrectedSolution(int solution) {
  switch (solution) {
    case 8:
    case 64:
    case 128:
    case 256:
    case 512:
    case 1024:
    case 4096:
    case 8192:
    case 0x4000: return true;
    default: return false;
  }
}

bool UsesReference(int solution) { return solution == 32 || solution == 2048 || solution == 0x8000; }

}  // namespace

uint32_t CGPSPosition::TickCount() { return Now(); }

void CGPSPosition::SetTickSource(TickSource source) { Ticks() = std::move(source); }
void CGPSPosition::SetClockSource(ClockSource source) { Clock() = std::move(source); }

// ---------------------------------------------------------------------------------------------
// Averaging

void CGPSPosition::BeginAveraging(int solution, int satellites, double pdop, int referenceId, double maxHorizontal,
                                  double maxVertical, int leastTime, int leastEpochs) {
  m_tolerance.Solution = solution;
  m_tolerance.Satellites = satellites;
  m_tolerance.Pdop = pdop;
  m_tolerance.ReferenceId = referenceId;
  m_tolerance.MaxHorizontal = maxHorizontal;
  m_tolerance.MaxVertical = maxVertical;
  m_tolerance.Time = leastTime == 1 ? 0 : leastTime;
  m_tolerance.Epochs = leastEpochs;
  m_epochs.clear();
  m_windowIndex = 1;
  m_record = GnssPositionRecord();
  m_record.StartTime = m_record.EndTime = Seconds();
  m_startTick = 0;
  m_lbandAsked = m_lbandAskTaken = m_lbandUnchecked = false;
}

void CGPSPosition::SetLBandStations(const int ids[6], bool check) {
  for (int i = 0; i < 6; ++i) m_lband[i] = ids ? ids[i] : 0;
  m_lbandCheck = check;
}

int CGPSPosition::AddEpoch(const G2Data& fix, GnssPositionRecord* record) {
  // The fix's lines are not asked for ahead here: the checks read them straight away, and
  // asking for them just before only stands in for the processor's own prefetching (which then
  // brings a run of fixes in memory order sooner).
  const G2DataPosition& p = fix.Position;
  const G2DataSatelliteList& s = fix.Satellites;
  CString& status = m_record.Text[1];  // every way out of the test writes it
  if (m_startTick == 0) m_startTick = Now();
  if (m_startTick == 0) m_startTick = 1;  // 0 means "not started"
  int result = 4;
  auto done = [&](int r) {
    m_record.EndTime = Seconds();
    if (record) *record = m_record;
    return r;
  };

  auto refuse = [&](UINT id) {
    SetText(status, id);
    return done(4);
  };

  if (s.SatellitesUsed < m_tolerance.Satellites) return refuse(IDS_TOO_FEW_SATELLITES);
  if (fix.Correction.Age > gnssui::TheGnssSeam().MaxCorrectionAge() && !IsUncorrectedSolution(m_tolerance.Solution))
    return refuse(IDS_CORRECTIONS_TOO_OLD);
  if (m_tolerance.ReferenceId >= 0 && UsesReference(p.SolutionType) && m_tolerance.ReferenceId != ReferenceIdOf(fix))
    return refuse(IDS_WRONG_REFERENCE);
  if (p.SolutionType < m_tolerance.Solution) return refuse(IDS_SOLUTION_TOO_LOW);
  if (s.PDOP > m_tolerance.Pdop) return refuse(IDS_PDOP_TOO_HIGH);
  if (p.SigmaNorth > m_tolerance.MaxHorizontal || p.SigmaEast > m_tolerance.MaxHorizontal ||
      p.SigmaHeight > m_tolerance.MaxVertical) {
    m_record.SigmaNorth = p.SigmaNorth;
    m_record.SigmaEast = p.SigmaEast;
    m_record.SigmaUp = p.SigmaHeight;
    return refuse(IDS_PRECISION_NOT_MET);
  }
  // The receiver interface reports the tracked L-band stations with the fix once the receiver
  // was asked for them: the first fix that needs them asks, and the fixes wait a while for the
  // report. A receiver that cannot be asked, or does not answer in time, is not held to them,
  // and the status says so.
  const bool wantsStations = std::any_of(std::begin(m_lband), std::end(m_lband), [](int id) { return id != 0; });
  if (m_lbandCheck && wantsStations && m_tolerance.Solution == 1024 && p.SolutionType == 1024) {
    gnssui::GnssSeam& seam = gnssui::TheGnssSeam();
    int tracked[6] = {};
    if (seam.GetTrackedLBandStations(fix, tracked)) {
      m_lbandUnchecked = false;
      bool missed = false;
      for (int want : m_lband) {
        if (want == 0) continue;
        bool found = false;
        for (int t : tracked) found = found || t == want;
        missed = missed || !found;
      }
      if (missed) return refuse(IDS_WRONG_REFERENCE);
    } else {
      if (!m_lbandAsked) {
        m_lbandAsked = true;
        m_lbandAskTick = Now();
        m_lbandAskTaken = seam.RequestCorrectionInfo() == 1;
      }
      if (m_lbandAskTaken && static_cast<uint32_t>(Now() - m_lbandAskTick) < kLBandReportWaitMs)
        return refuse(IDS_LBAND_WAITING);
      m_lbandUnchecked = true;
    }
  }

  {
    // One hold of the converter for the epoch's conversion and the mean's.
    ConversionHold hold(*this);
    Epoch epoch;
    epoch.obs = {p.Latitude, p.Longitude, p.Height, p.SigmaNorth, p.SigmaEast, p.SigmaHeight};
    epoch.generation = m_generation.load();
    if (!hold ||
        ToGridHeld(p.Latitude, p.Longitude, p.Height, &epoch.grid[0], &epoch.grid[1], &epoch.grid[2], false) == 4)
      return refuse(IDS_NOT_CONVERTED);
    if (!AddConverted(epoch)) return refuse(IDS_MEAN_FAILED);
  }

  m_record.AntennaHeight = p.AntennaHeight;
  m_record.AntennaApplied = p.AntennaApplied;
  m_record.Correction = fix.Correction;
  if (m_record.Epochs == 1) {
    m_record.LowestSolution = p.SolutionType;
    m_record.FewestSatellites = s.SatellitesUsed;
    m_record.WorstHdop = s.HDOP;
    m_record.WorstVdop = s.VDOP;
  } else {
    if (static_cast<uint32_t>(p.SolutionType) < static_cast<uint32_t>(m_record.LowestSolution))
      m_record.LowestSolution = p.SolutionType;
    if (s.SatellitesUsed < m_record.FewestSatellites) m_record.FewestSatellites = s.SatellitesUsed;
    if (s.HDOP > m_record.WorstHdop) m_record.WorstHdop = s.HDOP;
    if (s.VDOP > m_record.WorstVdop) m_record.WorstVdop = s.VDOP;
  }

  // Unsigned differences: the tick's wrap after 49.7 days is harmless. The time passed is never
  // below a least time of 0, so without a least time the tick is not read.
  const bool leastTime = m_tolerance.Time > 0;
  const double elapsed = leastTime ? static_cast<uint32_t>(Now() - m_startTick) * 0.001 : 0.0;
  if (leastTime && std::floor(elapsed) < m_tolerance.Time) {
    status.Format(Text(IDS_TIME_TO_WAIT).GetString(), m_tolerance.Time - elapsed);
  } else if (m_record.Epochs < m_tolerance.Epochs) {
    FormatCount(status, IDS_EPOCHS_NEEDED, m_tolerance.Epochs - m_record.Epochs);
  } else if (m_record.SigmaNorth > m_tolerance.MaxHorizontal || m_record.SigmaEast > m_tolerance.MaxHorizontal ||
             m_record.SigmaUp > m_tolerance.MaxVertical) {
    SetText(status, IDS_PRECISION_NOT_MET);
  } else {
    SetText(status, m_lbandUnchecked ? IDS_COMPLETE_LBAND_UNCHECKED : IDS_COMPLETE);
    result = 1;
  }
  return done(result);
}

int CGPSPosition::AddToAverage(const structObservation& obs) {
  ConversionHold hold(*this);
  if (!hold) return 0;
  Epoch epoch;
  epoch.obs = obs;
  epoch.generation = m_generation.load();
  if (ToGridHeld(obs.Latitude, obs.Longitude, obs.Height, &epoch.grid[0], &epoch.grid[1], &epoch.grid[2], false) == 4)
    return 0;
  return AddConverted(epoch);
}

int CGPSPosition::AddConverted(Epoch& epoch) {
  // Each σ of 0 counts as 1 mm; a receiver may report 0 on one axis only.
  for (double* sigma : {&epoch.obs.SigmaNorth, &epoch.obs.SigmaEast, &epoch.obs.SigmaUp})
    if (*sigma == 0.0) *sigma = kZeroSigma;
  for (double sigma : {epoch.obs.SigmaNorth, epoch.obs.SigmaEast, epoch.obs.SigmaUp})
    if (!std::isfinite(sigma) || sigma < 0.0) return 0;
  const double sigmas[3] = {epoch.obs.SigmaNorth, epoch.obs.SigmaEast, epoch.obs.SigmaUp};
  for (int axis = 0; axis < 3; ++axis) {
    epoch.variance[axis] = sigmas[axis] * sigmas[axis];
    epoch.weight[axis] = 1.0 / epoch.variance[axis];
  }

  // A mean of fixes with heights and fixes without one would be neither: an epoch that differs
  // from the kept ones in that starts the mean afresh.
  if (!m_epochs.empty() && IsDefinedValue(epoch.grid[2]) != IsDefinedValue(m_epochs[m_order[0]].grid[2])) {
    m_epochs.clear();
    m_windowIndex = 1;
    m_record.Epochs = 0;
  }
  // The window: the first epoch and the newest stay; one of the others makes room. The mean is
  // worked out on the window as it will be, and the window changes only when the mean is
  // there: a refused epoch leaves it as it was.
  const bool full = m_epochs.size() + 1 >= kWindow;
  const size_t droppedAt = full ? static_cast<size_t>(m_windowIndex) : m_epochs.size();
  double mean[3], sigma[3], lat = 0.0, lon = 0.0, h = 0.0;
  if (!SolveWindow(epoch, droppedAt, mean, sigma) || ToLlhHeld(mean[0], mean[1], mean[2], &lat, &lon, &h, false) == 4)
    return 0;
  const size_t count = m_epochs.size();
  if (full) {
    // The newest takes the place of the one that leaves, and goes last in the order.
    const uint8_t place = m_order[droppedAt];
    m_epochs[place] = epoch;
    for (size_t i = droppedAt; i + 1 < count; ++i) m_order[i] = m_order[i + 1];
    m_order[count - 1] = place;
    if (++m_windowIndex > kLastWindowIndex) m_windowIndex = 1;
  } else {
    m_epochs.push_back(epoch);
    m_order[count] = static_cast<uint8_t>(count);
    m_windowIndex = 1;
  }
  m_record.Northing = mean[0];
  m_record.Easting = mean[1];
  m_record.Elevation = mean[2];
  m_record.SigmaNorth = sigma[0];
  m_record.SigmaEast = sigma[1];
  m_record.SigmaUp = sigma[2];
  m_record.Latitude = lat;
  m_record.Longitude = lon;
  m_record.Height = h;
  ++m_record.Epochs;
  return 1;
}

// The weighted least-squares mean: unit design rows and a diagonal weight matrix make the
// normal matrix diagonal, so each axis is solved alone. The variance factor takes the whole
// redundancy, 3n observations less 3 unknowns.
// The window is the kept epochs in their order but the one at `skip` (none when skip is past
// them), then the newest. The three axes' sums are taken in one pass over it, each axis's in the window's order,
// and the variance factor's terms are added axis by axis in that order too.
bool CGPSPosition::SolveWindow(Epoch& newest, size_t skip, double mean[3], double sigma[3]) {
  Epoch* window[kWindow];
  size_t n = 0;
  for (size_t i = 0; i < m_epochs.size(); ++i)
    if (i != skip) window[n++] = &m_epochs[m_order[i]];
  window[n++] = &newest;

  // Reduced to the first epoch: large grid numbers keep their decimals.
  const uint32_t generation = m_generation.load();
  double o0, o1, o2, w0, w1, w2, l0, l1, l2;
  for (bool again = true; again;) {
    again = false;
    o0 = window[0]->grid[0], o1 = window[0]->grid[1], o2 = window[0]->grid[2];
    w0 = w1 = w2 = l0 = l1 = l2 = 0.0;
    uint32_t stale = 0;
    for (size_t j = 0; j < n; ++j) {
      const Epoch& e = *window[j];
      stale |= e.generation ^ generation;
      const double a = e.weight[0], b = e.weight[1], c = e.weight[2];
      w0 += a;
      l0 += a * (e.grid[0] - o0);
      w1 += b;
      l1 += b * (e.grid[1] - o1);
      w2 += c;
      l2 += c * (e.grid[2] - o2);
    }
    if (stale == 0) break;
    // Another job system: the epochs converted with the one before are converted again, and
    // the sums taken afresh.
    for (size_t j = 0; j < n; ++j) {
      Epoch& e = *window[j];
      if (e.generation == generation) continue;
      if (ToGridHeld(e.obs.Latitude, e.obs.Longitude, e.obs.Height, &e.grid[0], &e.grid[1], &e.grid[2], false) == 4)
        return false;
      e.generation = generation;
    }
    again = true;
  }
  const double sumW[3] = {w0, w1, w2};
  for (double w : sumW)
    if (!std::isfinite(w) || w <= 0.0) return false;
  const double x0 = l0 / w0, x1 = l1 / w1, x2 = l2 / w2;
  // The variance factor's terms v² / σ², each axis's, then added axis by axis in the window's
  // order. Where the processor divides two numbers at once, it takes an epoch's north and east
  // together and two epochs' up: each quotient is the one a division alone gives.
  double t0[kWindow], t1[kWindow], t2[kWindow];
  size_t j = 0;
#if defined(__SSE2__)
  const __m128d o01 = _mm_set_pd(o1, o0), x01 = _mm_set_pd(x1, x0);
  for (j = 0; j < n; ++j) {
    const Epoch& ep = *window[j];
    const __m128d v = _mm_sub_pd(_mm_sub_pd(_mm_loadu_pd(ep.grid), o01), x01);
    const __m128d q = _mm_div_pd(_mm_mul_pd(v, v), _mm_loadu_pd(ep.variance));
    _mm_storel_pd(&t0[j], q);
    _mm_storeh_pd(&t1[j], q);
  }
  const __m128d o22 = _mm_set1_pd(o2), x22 = _mm_set1_pd(x2);
  for (j = 0; j + 1 < n; j += 2) {
    const __m128d g = _mm_set_pd(window[j + 1]->grid[2], window[j]->grid[2]);
    const __m128d v = _mm_sub_pd(_mm_sub_pd(g, o22), x22);
    const __m128d var = _mm_set_pd(window[j + 1]->variance[2], window[j]->variance[2]);
    _mm_storeu_pd(&t2[j], _mm_div_pd(_mm_mul_pd(v, v), var));
  }
#else
  for (j = 0; j < n; ++j) {
    const double v0 = (window[j]->grid[0] - o0) - x0, v1 = (window[j]->grid[1] - o1) - x1;
    t0[j] = v0 * v0 / window[j]->variance[0];
    t1[j] = v1 * v1 / window[j]->variance[1];
  }
  j = 0;
#endif
  for (; j < n; ++j) {
    const double v = (window[j]->grid[2] - o2) - x2;
    t2[j] = v * v / window[j]->variance[2];
  }
  double vPv = 0.0;
  for (j = 0; j < n; ++j) vPv += t0[j];
  for (j = 0; j < n; ++j) vPv += t1[j];
  for (j = 0; j < n; ++j) vPv += t2[j];
  mean[0] = o0 + x0, mean[1] = o1 + x1, mean[2] = o2 + x2;
  // Fixes without a height (then none has one) leave no elevation to the mean, and their up
  // axis adds nothing to the redundancy.
  const bool heights = IsDefinedValue(o2);
  if (!heights) mean[2] = kNullValue;
  const double axes = heights ? 3.0 : 2.0;
  double s0 = n > 1 ? vPv / (axes * static_cast<double>(n - 1)) : 1.0;
  if (!(s0 >= 1.0)) s0 = 1.0;
  for (int axis = 0; axis < 3; ++axis) {
    sigma[axis] = std::sqrt(s0 / sumW[axis]);
    if (!std::isfinite(mean[axis]) || !std::isfinite(sigma[axis])) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Auto-record

namespace {
// A write of the auto-record state under its lock: the sequence count is odd while it lasts and
// even again, one further, after it; a test that reads meanwhile reads again.
class SequenceWrite {
 public:
  explicit SequenceWrite(std::atomic<uint64_t>& sequence) : m_sequence(sequence) {
    m_sequence.store(m_sequence.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
  }
  ~SequenceWrite() { m_sequence.store(m_sequence.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
  SequenceWrite(const SequenceWrite&) = delete;
  SequenceWrite& operator=(const SequenceWrite&) = delete;

 private:
  std::atomic<uint64_t>& m_sequence;
};
}  // namespace

void CGPSPosition::SetAutoRecordRule(int solution, int satellites, double pdop, int referenceId, int mode,
                                     double threshold) {
  std::lock_guard<std::mutex> lock(m_autoLock);
  SequenceWrite write(m_autoSequence);
  constexpr auto relaxed = std::memory_order_relaxed;
  m_autoSolution.store(solution, relaxed);
  m_autoSatellites.store(satellites, relaxed);
  m_autoPdop.store(pdop, relaxed);
  m_autoReferenceId.store(referenceId, relaxed);
  m_autoMode.store(mode, relaxed);
  m_autoThreshold.store(threshold, relaxed);
  m_lastNorthing.store(0.0, relaxed);
  m_lastEasting.store(0.0, relaxed);
  m_lastTick.store(0, relaxed);
  m_lastTickSet.store(false, relaxed);
}

int CGPSPosition::CheckAutoRecord(const G2Data& fix, double* northing, double* easting, double* elevation,
                                  CString* message) {
  FetchAhead(fix);
  if (message) message->Empty();
  // The rule and the last record, read together.
  struct Seen {
    GnssTolerance rule;
    int mode;
    double threshold, lastNorthing, lastEasting;
    uint32_t lastTick;
    bool lastTickSet;
    uint64_t sequence;
  };
  auto read = [this] {
    constexpr auto relaxed = std::memory_order_relaxed;
    Seen s;
    s.rule.Solution = m_autoSolution.load(relaxed);
    s.rule.Satellites = m_autoSatellites.load(relaxed);
    s.rule.Pdop = m_autoPdop.load(relaxed);
    s.rule.ReferenceId = m_autoReferenceId.load(relaxed);
    s.mode = m_autoMode.load(relaxed);
    s.threshold = m_autoThreshold.load(relaxed);
    s.lastNorthing = m_lastNorthing.load(relaxed);
    s.lastEasting = m_lastEasting.load(relaxed);
    s.lastTick = m_lastTick.load(relaxed);
    s.lastTickSet = m_lastTickSet.load(relaxed);
    return s;
  };
  // Under the lock the state is whole (it is written only there).
  auto readLocked = [&] {
    Seen s = read();
    s.sequence = m_autoSequence.load(std::memory_order_relaxed);
    return s;
  };
  Seen seen;
  const uint64_t before = m_autoSequence.load(std::memory_order_acquire);
  seen = read();
  std::atomic_thread_fence(std::memory_order_acquire);
  if ((before & 1) == 0 && m_autoSequence.load(std::memory_order_relaxed) == before) {
    seen.sequence = before;
  } else {
    // Written meanwhile: read once the write is done.
    std::lock_guard<std::mutex> lock(m_autoLock);
    seen = readLocked();
  }
  const GnssTolerance& rule = seen.rule;
  const G2DataPosition& p = fix.Position;
  auto refuse = [&](UINT id) {
    if (message) SetText(*message, id);
    return 4;
  };
  if (fix.Satellites.SatellitesUsed < rule.Satellites) return refuse(IDS_TOO_FEW_SATELLITES);
  if (rule.ReferenceId >= 0 && p.SolutionType != gnss::kSolAutonomous && p.SolutionType != gnss::kSolSbas &&
      rule.ReferenceId != ReferenceIdOf(fix))
    return refuse(IDS_WRONG_REFERENCE);
  if (p.SolutionType < rule.Solution) return refuse(IDS_SOLUTION_TOO_LOW);
  if (fix.Satellites.PDOP > rule.Pdop) return refuse(IDS_PDOP_TOO_HIGH);
  double n = 0.0, e = 0.0, u = 0.0;
  {
    // The test asks only whether the fix was converted, not whether it is in the useful range.
    ConversionHold hold(*this);
    if (!hold || ToGridHeld(p.Latitude, p.Longitude, p.Height, &n, &e, &u, false) == 4) return 4;
  }
  if (northing) *northing = n;
  if (easting) *easting = e;
  if (elevation) *elevation = u;
  if (message) SetText(*message, IDS_POSITION_GOOD);

  // Whether the fix records against the last record read; when it does, the record is noted
  // unless rule or last record changed meanwhile, and then it is decided again on what holds.
  for (;;) {
    const uint32_t now = seen.mode == 0 ? Now() : 0;
    if (seen.mode == 0) {
      if (seen.lastTickSet) {
        double elapsed = static_cast<uint32_t>(now - seen.lastTick) * 0.001;
        if (elapsed < seen.threshold) {
          if (message) message->Format(Text(IDS_TIME_TO_NEXT).GetString(), seen.threshold - elapsed);
          return 4;
        }
      }
    } else if (seen.lastNorthing != 0.0 || seen.lastEasting != 0.0) {
      // Round trips through the projection leave nanometres: a fix at the threshold records.
      const double limit = seen.threshold - kDistanceSlack;
      const double dn = n - seen.lastNorthing, de = e - seen.lastEasting;
      const int side = DistanceSide(dn, de, limit);
      if (side < 0 && !message) return 4;
      if (side <= 0) {  // the root decides, or the message needs it
        const double d = std::hypot(dn, de);
        if (d < limit) {
          if (message) message->Format(Text(IDS_DISTANCE_TO_NEXT).GetString(), seen.threshold - d);
          return 4;
        }
      }
    }
    std::lock_guard<std::mutex> lock(m_autoLock);
    if (m_autoSequence.load(std::memory_order_relaxed) != seen.sequence) {
      seen = readLocked();
      continue;
    }
    SequenceWrite write(m_autoSequence);
    if (seen.mode == 0) {
      m_lastTick.store(now, std::memory_order_relaxed);
      m_lastTickSet.store(true, std::memory_order_relaxed);
    } else {
      m_lastNorthing.store(n, std::memory_order_relaxed);
      m_lastEasting.store(e, std::memory_order_relaxed);
    }
    return 1;
  }
}
