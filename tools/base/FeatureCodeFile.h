#pragma once
// The feature-code file (".FCF") and the process-wide feature list loaded from it: for each
// code its number, description and the settings with which its points and line work are
// drawn and exported. Look-ups fall back to the first feature, the default feature.
//
// File format: a header line "FCF Version 2.0", then seven lines per feature (older files:
// no header or version 1.0 or lower, six lines per feature and a closing "eof" line). Texts
// are single tokens; a token that is empty or holds a blank (which the plain format cannot
// carry) is written in double quotes, "" standing for a quote inside, and read back whole.
//
// User-interface thread only.

#include "platform/framework/values/CString.h"
#include "platform/framework/values/WinTypes.h"

// One feature. Capacities include the terminator; fields without a stated use are carried
// unchanged between the file, the editor and the program.
struct FEATURE_CONTROL {
  FEATURE_CONTROL* next = nullptr;
  FEATURE_CONTROL* prev = nullptr;
  wchar_t featNum[5] = {};  // "0" when the feature has only a code
  wchar_t code[33] = {};    // the key of every look-up, letter case ignored
  wchar_t desc[20] = {};    // read back as its first 17 characters
  // line 3
  wchar_t l3Text[20] = {};
  float l3Real1 = 0;
  short l3Int1 = 0;
  short l3Int2 = 0;
  float l3Real2 = 0;
  float l3Real3 = 0;
  // line 4
  wchar_t l4Text[20] = {};
  float l4Real = 0;
  short pntColor = 0;  // DXF colour number of the feature's points
  short l4Int2 = 0;
  wchar_t l4Text2[19] = {};
  wchar_t l4Text3[19] = {};
  // line 5
  wchar_t connect = 0;         // CONNECT: 'y' or 'Y' on, 'n' off
  wchar_t lineLayer[19] = {};  // LINE LAYER: DXF layer of the feature's points and lines
  short color = 0;             // COLOR: DXF colour number of the feature's line work
  short l5Int2 = 0;
  wchar_t l5Text2[19] = {};
  short appShort = 0;  // the program's own, not stored
  // line 6
  wchar_t l6Text[20] = {};
  float l6Real1 = 0;
  short l6Int1 = 0;
  short l6Int2 = 0;
  wchar_t l6Text2[19] = {};
  wchar_t l6Text3[19] = {};
  float l6Real2 = 0;
  float l6Real3 = 0;
  float l6Real4 = 0;
  // line 7
  wchar_t l7Text[20] = {};
  int appInt[8] = {};  // the program's own, not stored

  // The program's own fields, filled from the job's automap list; never stored in the file.
  short smoothCurve = 0;    // 1: the feature's lines are drawn as smooth curves
  short symbolIndex = 0;    // point symbol, 0-26
  float symbolSize = 0.5f;  // point symbol size, 0-9.99 (the colour is pntColor)
  short surfaceFlag = 0;    // 1 keeps the feature's points and lines out of surfaces (0 or 1 only)
  unsigned zoneNumber = 0;  // 0 for none
  short displayed = 1;      // the background manager's display switch
  short inUse = 0;
  short pointStyleExists = 0;
  long long styleKey = 0;       // the feature's style segment
  long long pointStyleKey = 0;  // its point-style segment
};

// The version written in the header line.
constexpr wchar_t FCF_VERSION[] = L"2.0";

// Frees the list and loads the file: the number of features read; 0 for an empty path (the
// list then unchanged), a file that cannot be read or a format error (features read before
// the faulty one stay in the list, the error text is shown and kept for fcf_lastError).
int fcf_load(LPCTSTR path);
int fcf_numFeats();
// The first feature for a null or empty code; else the feature with that code (letter case
// ignored), or null.
FEATURE_CONTROL* fcf_findFeatNotDefault(LPCTSTR code);
// The same, with the first (default) feature instead of null.
FEATURE_CONTROL* fcf_findFeat(LPCTSTR code);
FEATURE_CONTROL* fcf_getFirstFeat();
// Links feat right after `after` (at the front for null) and answers it. Without feat a new
// feature is made: a copy of `after` when given, then number "0", code "NEW", no description
// and the defaults of a new feature. The list owns what it links; a given feat must come
// from new.
FEATURE_CONTROL* fcf_insertFeat(FEATURE_CONTROL* after, FEATURE_CONTROL* feat);
// Unlinks and frees feat; answers its successor, or its predecessor when it was the last.
FEATURE_CONTROL* fcf_delFeat(FEATURE_CONTROL* feat);
// Writes the whole list; 1 = written, 0 = empty path, empty list or the file could not be
// written (the old file is then unchanged).
int fcf_writefcf(LPCTSTR path);
void fcf_done();
// The message of the last failed load ("" after a good one).
CString fcf_lastError();

// Splits a point description into code, number and the rest: "TREE~5:oak" gives TREE, 5 and
// "oak". A separator of 0 takes the default (":" for the code, "~" for the number); each
// output may be null.
void fcode_brkDesc(LPCTSTR desc, wchar_t codeSep, wchar_t numSep, CString* code, int* number, CString* rest);
