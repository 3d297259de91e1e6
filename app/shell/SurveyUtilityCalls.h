#pragma once
// What the unit object takes from the application: texts by number, the message dialog and the
// open job's points (CLindquayApp, the unit object's own module). Without an application the
// texts come from the resource library ("???" when missing), no message is shown and there is
// no job, so every point look-up fails.

#include "platform/framework/values/CString.h"
#include "platform/framework/values/WinTypes.h"
#include "tools/calc/Crds.h"

class CgPoint;

namespace tw::shell::units {

// Text number id of the resource library; "???" when it has no such text.
CString Text(UINT id);
// The message dialog with a title and a message given by text number, and its help page
// (null: the caller's page).
void ShowMessage(UINT titleId, UINT textId, const wchar_t* helpPage);

// The open job's point of that name, names compared exactly; null for an empty or unknown
// name and when no job is open.
CgPoint* FindPoint(const CString& name);
CString PointName(const CgPoint* point);
void PointCoordinates(const CgPoint* point, double& northing, double& easting, double& elevation);
// Horizontal distance between two job points in the job's length unit (scale factor
// applied), and the azimuth from the first to the second in degrees, 0 to 360.
double PointDistance(const CgPoint* from, const CgPoint* to);
double PointDirection(const CgPoint* from, const CgPoint* to);
// Fills a point record from a job point (code, note, name, coordinates, owner and flag).
void GetPnt(CgPoint* point, PNT* record);

}  // namespace tw::shell::units
