#pragma once
// The open job's points as the rest of the program reaches them, and the program settings and
// texts the job-data classes read.

#include "platform/framework/values/CString.h"

class CgPointsLQ;
class CSvPnts;
struct FEATURE_CONTROL;

namespace tw::jobdata {

// The open job's point collection (owned by the point-access object), or null.
CgPointsLQ* theJobPoints();
void SetTheJobPoints(CgPointsLQ* points);

// Counts the changes of the points the model resolves by name (points added, removed or
// rewritten, the job's collection replaced): a chain keeps its resolved walk while it stands.
unsigned long PointsGeneration();
void BumpPointsGeneration();

// The application's point-access object (the one GetPointsBase hands out), or null.
CSvPnts* CurrentPointAccess();
void SetCurrentPointAccess(CSvPnts* points);

// Settings: point names may hold letters; LandXML names are prefixed with the code. They are
// the application's program settings unless set here (-1 goes back to the application).
int AlphaNumericSetting();
int PrefixCodeSetting();
void SetAlphaNumericSetting(int value);
void SetPrefixCodeSetting(int value);

// The placeholder texts for a missing description (22087) and code (22088), read again only
// when the resource library changes: every record read and every marker drawn compares with
// them.
const CString& PlaceholderDesc();
const CString& PlaceholderCode();

// The group a job point's marker is drawn in under its collection, one per feature so the
// background manager can show and hide the points of each code: the automap list's neutral
// style name of the feature's code (no code is ever read as a segment path), "none" for the
// points whose code has no feature.
CString FeatureMarkerGroup(const FEATURE_CONTROL* feature);

}  // namespace tw::jobdata
