/*
 * Stands in for the program around a T2 object. A test fills in the plain answer fields first, and
 * the overrides hand them back when the object asks. What the object reports goes into atomic
 * counters or into vectors guarded by one mutex, so a test can watch them while the status thread
 * is still posting.
 */
#pragma once
// A host for the total-station tests: answers questions from a script, counts what the object
// posts and keeps the notes it writes. Safe to call from the object's threads.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "app/totalstation/T2Host.h"

class ScriptedT2Host : public T2Host {
 public:
  int InstrumentType() override { return type; }
  void SetInstrumentType(int t) override { type = t; }
  // The two conversions are inverses, so unitPerMetre must not be zero.
  double MetresToJob(double m) override { return m * unitPerMetre; }
  double JobToMetres(double v) override { return v / unitPerMetre; }
  int AskYesNo(const std::wstring&, const std::wstring&) override {
    ++questions;
    return answer;
  }
  void Message(const std::wstring&, const std::wstring& text) override {
    std::lock_guard<std::mutex> g(lock);
    messages.push_back(text);
  }
  int ManualObservation(int, TSObservation& obs) override {
    obs = manual;
    return manualOk;
  }
  void WriteRawNote(const std::wstring& note) override {
    std::lock_guard<std::mutex> g(lock);
    notes.push_back(note);
  }
  // With no station the caller's T2Station is left untouched.
  bool CurrentStation(T2Station& out) override {
    if (!hasStation) return false;
    out = station;
    return true;
  }
  void PostToolbarRefresh() override { ++refreshes; }
  void PostMeasureKey() override { ++measureKeys; }
  void PostObservation(const TSObservation& current, const TSObservation& kept) override {
    std::lock_guard<std::mutex> g(lock);
    published.push_back(current);
    keptCopies.push_back(kept);
  }
  // Stored east first, although north arrives first: 10 m due east of E 1000, N 2000 is kept as
  // {1010, 2000}.
  void PostLivePosition(double n, double e, double, double, double, bool) override {
    std::lock_guard<std::mutex> g(lock);
    livePositions.push_back({e, n});
  }
  std::vector<std::wstring> Notes() {
    std::lock_guard<std::mutex> g(lock);
    return notes;
  }

  std::atomic<int> type{2};
  double unitPerMetre = 1.0;
  int answer = 0;
  int manualOk = 1;
  TSObservation manual{0, 0, 0, 0};
  bool hasStation = false;
  T2Station station;
  std::atomic<int> refreshes{0}, measureKeys{0}, questions{0};
  // Tests reading the vectors directly must hold this; it is not recursive, so Notes() must not be
  // called while holding it.
  std::mutex lock;
  std::vector<std::wstring> notes, messages;
  std::vector<TSObservation> published, keptCopies;
  std::vector<std::pair<double, double>> livePositions;
};
