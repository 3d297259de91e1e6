#pragma once
// The local transformation between measured grid positions and the job's coordinates: the
// working parameter record (in the survey state), the set in force that every transformed
// position reads, and the point pairs the parameters are fitted to.
//
// Threads: Transform and IsActive run on any thread and read the published set only. Everything
// else belongs to the user-interface thread: every writer changes the working record and then
// publishes it in one step. A batch (BeginUpdate/EndUpdate, as re-processing the raw file runs
// one) changes only the working record; the set in force stays until the batch ends.

#include <functional>
#include <vector>

#include "app/cogo/LtParamSet.h"
#include "platform/framework/values/CString.h"
#include "tools/calc/Crds.h"
#include "tools/calc/SurveyState.h"

// One point pair: the job point (the target) and its measured position (the source).
struct structPntPairs {
  PNT pnt;                  // the job point as last read; its name is the pair's key
  double MeasuredNorthing;  // -99999999.0 when undefined
  double MeasuredEasting;
  double MeasuredElevation;
  double HorizResidual;  // plane distance of the transformed measured position to the job point
  double VertResidual;   // transformed measured elevation minus the job point's elevation
  int use;               // 1 not used, 2 vertical only, 3 horizontal only, 4 both
  int valid;             // 1 when the job point exists and the measured values are all defined
};

class CLocalTransform {
 public:
  // What the computation reports beside the parameters.
  enum Fallback { kFitted = 0, kHorizontalShiftOnly = 1, kVerticalMeanOnly = 2 };
  static constexpr int kMaxNameLength = 32;

  CLocalTransform();
  virtual ~CLocalTransform();
  CLocalTransform(const CLocalTransform&) = delete;
  CLocalTransform& operator=(const CLocalTransform&) = delete;

  // Where the working record lives (the survey state) and how a job point is found; the
  // owner installs them. The state is taken again by every reset and batch.
  void SetStateSource(std::function<TSC_STAT*()> source);
  void SetPointLookup(std::function<bool(const CString& name, PNT& out)> lookup);
  void SetTrace(std::function<void(const CString& line)> trace);
  TSC_STAT* BindState();

  // --- any thread ---
  void Transform(double* easting, double* northing, double* elevation, double* outEasting = nullptr,
                 double* outNorthing = nullptr, double* outElevation = nullptr) const {
    m_published.Transform(easting, northing, elevation, outEasting, outNorthing, outElevation);
  }
  int IsActive() const { return m_published.IsActive(); }
  // 1 while a batch rebuilds the parameters (positions recorded then would take the old set).
  int IsUpdating() const { return m_updating.load(std::memory_order_acquire) ? 1 : 0; }
  LtPublishedSet InForce() const { return m_published.Read(); }

  // --- user-interface thread ---
  // The working record; null before a state is bound.
  TSC_LTPARAMS* Record() const { return m_record; }
  // Publishes the working record as the set in force; false (traced) when it is not usable.
  bool PublishRecord();
  // Deletes every pair and sets the working record to the reset state (published at once
  // outside a batch).
  void ResetParameters();
  void BeginUpdate();
  // Ends a batch: the working record is published (the reset state when it is not usable).
  void EndUpdate();

  // The raw file's records: 1 done, 0 refused (a name longer than 32 characters, traced).
  int SetPairUse(const wchar_t* name, int use);
  int SetPairLocal(const wchar_t* name, double northing, double easting, double elevation);
  void UpdatePairResiduals();
  void DeleteAllPairs();
  // Appends a pair the list then owns.
  void AppendPair(structPntPairs* pair) { m_pairs.push_back(pair); }
  const std::vector<structPntPairs*>& Pairs() const { return m_pairs; }
  static structPntPairs* NewPair(const wchar_t* name);

  // Fits the parameters to the pairs (see the .cpp); returns the fallbacks taken.
  int ComputeParameters(int fixedScale, int meanHeightOnly);
  int LastFallback() const { return m_nFallback; }
  // Sets the scale to grid factor × elevation factor; false (nothing changes) when the product
  // is not a usable scale.
  bool SetScale(double scale);

  int m_bChanged = 0;      // computed or edited since the raw records were last written
  CString m_strScaleNote;  // the last combined-scale-factor text, written on close

 protected:
  void Trace(const CString& line) const {
    if (m_trace) m_trace(line);
  }

 public:
  // The job point of that name; false when none.
  bool LookupPoint(const CString& name, PNT& out) const { return m_lookup && m_lookup(name, out); }

 private:
  std::vector<structPntPairs*> FindPairs(const wchar_t* name) const;

  CLtParamPublisher m_published;
  std::atomic<bool> m_updating{false};
  TSC_LTPARAMS* m_record = nullptr;
  TSC_LTPARAMS m_ownRecord{};  // used until a state is bound
  std::vector<structPntPairs*> m_pairs;
  int m_nFallback = 0;
  std::function<TSC_STAT*()> m_stateSource;
  std::function<bool(const CString&, PNT&)> m_lookup;
  std::function<void(const CString&)> m_trace;
};
