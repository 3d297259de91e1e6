#pragma once
// What the model asks of the running program: the job point a point reference names, the
// code text of a feature-code record and nodes of the figure table's segment chains. The
// program's base application object implements it and installs itself at start-up; without
// one, references resolve to nothing.

#include "platform/framework/values/CString.h"

class PointType;
struct FEATURE_CONTROL;
struct segment_pnt;

namespace tw::model {

class ModelHost {
 public:
  virtual ~ModelHost() = default;
  // The job point of that name, or null. Asked on every coordinate query of a referencing
  // point, so nothing is cached.
  virtual PointType* LxDoc_ResolvePntRefBase(const wchar_t* name);
  // The feature code held by a record of the loaded feature-code list.
  virtual CString FeatureCodeText(const FEATURE_CONTROL* feature);
  // The first record of the loaded feature-code list whose code equals the text, letter case
  // ignored; for an empty text the first record of the list; null when none matches or no
  // list is loaded.
  virtual FEATURE_CONTROL* fcf_findFeatNotDefault(const wchar_t* code);
  // The zone number of a feature-code record (0 for none).
  virtual unsigned FeatureZoneNumber(const FEATURE_CONTROL* feature);
  // A new zero-filled node of a figure chain with the given position and node type
  // (0 vertex, 1 arc centre), linked to next; the caller owns it. Null when the program
  // keeps no figures.
  virtual segment_pnt* NewSegmentPnt(double easting, double northing, double elevation, int nodeType,
                                     segment_pnt* next);
  // Frees a chain NewSegmentPnt made (the node given and every node after it); every owner of
  // such a chain frees it here. The default has made none, so it frees nothing.
  virtual void FreeSegmentChain(segment_pnt* first);
};

// The installed host (never null); passing null goes back to the one that resolves nothing.
ModelHost& GetModelHost();
void SetModelHost(ModelHost* host);

}  // namespace tw::model
