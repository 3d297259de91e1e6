#pragma once
// The open job's points as station setup and measuring use them: the job's point access
// (jobdata's CSvPnts of the application, below this module), its points table and the
// store/edit point dialog. Without an open job each answers "none": no point, nothing stored.
// User-interface thread only.

#include <functional>

#include "platform/framework/values/CString.h"
#include "tools/calc/Crds.h"
#include "tools/calc/SurveyState.h"

class CgPoint;

namespace tw::measure::points {

// A job is open with its points attached.
int IsOpen();
// How many points the job holds.
long PointCount();
CgPoint* Lookup(const CString& name);
// The point's record (an initialised record without a point).
void GetPnt(CgPoint* point, PNT* out);
int NameExists(const CString& name);
// The program's point-name settings: alphanumeric names, the numeric names' range.
int AlphaNumericIds();
int PointIdRangeMin();
int PointIdRangeMax();
// Stores through the point access (CSvPnts::StorePoint's arguments); 1 when stored.
int StorePoint(PNT* pnt, int overwrite, int updateSurface, int role, int dtmAttribute, int pntSurv, int zone,
               int lineCommand, int addToUndo);
// The store dialog's flag that offers the surveyor the traverse key (a total-station shot).
constexpr unsigned kOfferTraverse = 0x10000;
// The store dialog: 1 when stored (the record and observation then hold the dialog's values),
// else 0. traverse is set to 1 when the surveyor stored with the traverse key (offered with
// kOfferTraverse), else to 0 (a side shot).
int StoreWithDialog(PNT* pnt, unsigned flags, TSObservation* obs, const CString& prompt, int* traverse);
// The stored job point of that record, after a store.
CgPoint* StoredPoint(const PNT& pnt);
// Every job point, in the order of the job's name-to-point map.
void ForEachPoint(const std::function<void(CgPoint*)>& visit);

}  // namespace tw::measure::points
