#pragma once
// The open job as stake-out reads and marks it: its points (app/jobdata's point access, through
// the application), the stake list of the job's document, the coordinate database's pick of a
// point and the application's current surface. Without an application or without an open job
// nothing is found and nothing is marked; without a main window nothing is picked.
// User-interface thread only.

#include <string>

#include "platform/framework/values/CString.h"
#include "tools/calc/Crds.h"

namespace tw::stakeout::job {

// The job point of that name; false for an empty name or none.
bool ResolvePnt(const CString& name, PNT* out);
bool PointExists(const CString& name);
// Name order; with an empty name NextPoint gives the first point. 1 when stepped.
int NextPoint(PNT* inOut);
int PrevPoint(PNT* inOut);
int NearestPoint(double northing, double easting, PNT* out);
// A job point picked through the coordinate database; 0 when cancelled.
int BrowseSelect(PNT* out);

// The job's stake list: its walk starts afresh, the next and previous point to stake, and the
// point of that record's name marked staked out.
void ResetStakeOrder();
int NextToStake(PNT* out);
int PrevToStake(PNT* out);
void MarkStaked(const PNT& design);
// The job point of that name, when it is to be staked out (role 2), becomes staked out (3).
void MarkPointStaked(const CString& name);

// The application's current surface (the surface engine's name), empty when none.
std::string CurrentSurfaceName();
// The current surface's elevation; false without a surface or off it.
bool SurfaceZ(double easting, double northing, double* z);

}  // namespace tw::stakeout::job
