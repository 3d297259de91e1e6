#pragma once
// The surface library's exported calls. The program and the tools library reach the surface
// engine only through these.
//
// Conventions: a surface is named by its engine key (the surface's name without points and
// blanks) in the ANSI code page; names compare without regard to letter case; "." is the
// working surface. Results are 1 for done and 0 for not done unless a call says otherwise.
//
// Threads: every call may come from any thread. Each takes the engine lock for its whole
// duration, so calls from the instruments' threads (kvGetZ during stake-out) and from the
// user-interface thread never overlap inside the engine. Messages a call raises reach the host's
// hooks on the calling thread after the call has released the lock, before it returns, so a
// hook may wait for another thread that is itself waiting in a call (SurfaceEngine.h).
#include "platform/framework/values/CString.h"
#include "platform/framework/values/Collections.h"

#include <cstdint>
#include <cstdio>

// ---- Engine start and settings --------------------------------------------------------------

// First call: keeps the program folder and sets every engine setting to its start value (the
// surfaces already registered or built stay). Later calls do nothing.
void kvLoadKv(const CString& folder);

double kvGetContourInterval();
// A value below 0.001 is refused with a warning box and the interval stays; 0 (automatic) is
// therefore set only by engine start.
void kvSetContourInterval(double value);
double kvGetMinZ();
void kvSetMinZ(double value);
// Grid spacing in both directions (absolute value); 0 chooses the spacing from the number of
// points. A changed spacing drops the triangulated grids built with the old one.
double kvGetGridSize();
void kvSetGridSize(double value);
// Longest triangle side drawn; a value below 0.001 switches the limit off. Surfaces marked
// under the old limit are marked again when next drawn.
double kvGetMaxside();
void kvSetMaxside(double value);
// 0 draws and contours the TIN, any other value the triangulated grid. Returns 1 when the
// previous setting was the triangulated grid.
int kvSetTinOrTgrid(int value);
int kvGetTinOrTgrid();

// ---- Contours ---------------------------------------------------------------------------------

// Contours the named surface on the model chosen by the switch (0 TIN, 1 grid, 2 triangulated
// grid, 3 automatic; any other value is automatic and is kept as 3). With dxf 0 each contour
// becomes an ink polyline through the ink hooks (ContourOutput.h), shifted by the origin and
// at its level, handed over on this thread after the engine lock is released;
// otherwise it is written unshifted into the DXF file of kvContourDefineDXF. A nonzero closing
// flag closes open grid contours along the grid's boundary into polygons. 0 when the
// surface is not available, else 1 (also when there was nothing to contour); the surface
// manager's current surface is current again afterwards.
int kvContourX(const char* name, int closing, int model, double ox, double oy, double oz, int dxf);
// kvContourX with the kvSetTinOrTgrid setting as the model.
int kvContour(const char* name, int closing, double ox, double oy, double oz, int dxf);
// Defines the host's open DXF text file (the host closes it) and the templates of a contour:
// the polyline header (printf format with exactly one floating conversion: the level), the
// sequence end (no conversion; "%%" for a percent sign) and the vertex (exactly three: x, y,
// z). Each must be shorter than 200 characters. Returns 1; 0 when a template is missing or
// refused, with a message, and then no DXF file is defined and the DXF form writes nothing.
int kvContourDefineDXF(std::FILE* file, const char* header, const char* seqend, const char* vertex);

// ---- Volumes -----------------------------------------------------------------------------------

// The volume between the top surface and the second surface, or, with an empty second name,
// the elevation (0.0: the level 0), over the whole top surface. The five places (each may be
// null) receive positive, negative and net volume, average height and plan area. Returns 1
// when computed; 0 with a message box when a surface is not available or both names are the
// same; 0 when the computation fails: the places are unchanged when the difference surface
// could not be built, and 0 when the summation failed or was broken off. The working surface
// "." keeps the volume surface (the difference surface, with an area's boundary inserted as
// break lines); the manager's current surface is current again. The report is printed on the
// engine's console.
int kvVolSurface(const char* top, const char* second, double elevation, double* positive, double* negative, double* net,
                 double* average, double* plan_area);

// The volume inside an area given vertex by vertex: Start stores the names and the elevation
// (names cut to 63 characters; an existing vertex list keeps its vertices), AddVertex appends a
// vertex given as northing, easting, elevation (the elevations play no part), End closes the list
// with a copy of its first vertex (which stays in the list) and computes as kvVolSurface does,
// inside the area. End returns 0 with a message box when fewer than 3 vertices were given, a
// surface is not available or both names are the same; 0 when the computation fails, and 0 with
// the results 0 and a message when the area takes in no ground of the surface. ResetVertexList
// empties the list. Start, AddVertex and ResetVertexList return 1.
int kvVolAreaStart(const char* top, const char* second, double elevation);
int kvVolAreaAddVertex(double northing, double easting, double elevation);
int kvVolAreaEnd(double* positive, double* negative, double* net, double* average, double* plan_area);
int kvVolAreaResetVertexList();

// ---- Surface registration ---------------------------------------------------------------------

// Registers a surface read from LandXML (or made by the user) under its engine key, unless the
// name is registered already. Always 1.
int kvAddXMLSurface(const wchar_t* name);
int kvAddUserSurface(const wchar_t* name);
// Removes the named surface from the engine's memory and drops its registration. A name the
// engine does not hold changes nothing; "." empties the working surface. Always 1.
int kvClearSurface(const char* name);
// Forgets every registration and releases every surface in the engine. Always 1.
int kvClearManager();

// ---- Points and break lines ---------------------------------------------------------------------

// A point list for one named surface: Start, one Pnt per point, End. End puts the points into
// the surface (created when it does not exist).
int kvAddListStart(const char* name);
// A point with a coordinate that is not a finite number, or with a plan coordinate too large to
// triangulate (beyond 1e15), is refused: Pnt answers 0 for it and End reports how many were
// refused and why; the other points go in.
int kvAddListPnt(double x, double y, double z);
int kvAddListEnd();
// Adds one point to the named surface. 1 added; 0 surface not available, or the point refused
// as by kvAddListPnt (reported).
int kvAddPntToSurface(const CString& name, double x, double y, double z);

// A break-line list for one named surface. new_line 1 starts a line. Pnt returns 1 when its
// call committed the full buffer (the host then starts its next vertex as a new line).
int kvAddBrkListStart_multiple(const char* name);
int kvAddBrkListPnt_multiple(int32_t new_line, double x, double y, double z);
int kvAddBrkListEnd_multiple();

// ---- Mesh output ----------------------------------------------------------------------------------

// Builds the mesh of the named surface (TIN or triangulated grid by kvSetTinOrTgrid) for
// kvGetPoints and kvGetFaceColorList. Nonzero when the mesh has faces.
int kvTinNew(const char* name);
int kvTin(const char* name);
int kvTgrd(const char* name);
// Hands out the mesh built last: vertices as x, y, z floats; faces as 3, v, a, b. The library
// keeps ownership until the next mesh request. Returns 1 when there is a mesh.
int kvGetPoints(int* nVerts, float** verts, int* faceLen, int** faces);
int kvGetFaceColorList(int* count, int** colours);

// ---- Statistics and elevation -----------------------------------------------------------------

// Extents, counts, the six TIN statistics (minimum and maximum slope in degrees, plan area,
// surface area, volume above and below elevation 0), the description and the memory in use.
// 0 when the surface is not available, or when its extents or statistics are not finite
// numbers (the cause reported): never values that are not numbers as a result.
int kvGetStats(const char* name, double* minX, double* minY, double* minZ, double* maxX, double* maxY, double* maxZ,
               int* nVerts, int* nBrkLines, int* nTriangles, float stats[6], char* desc, int descSize, int* memBytes);
// Elevation of the named surface at (x, y). 1 with z set; 0 with z = 0 when (x, y) is off the
// surface or the elevation there is not a finite number; 0 with z untouched when the surface
// is not available.
int kvGetZ(const char* name, double x, double y, double* z);

// ---- Surface files ----------------------------------------------------------------------------------

// Writes the named surface to a surface file, stored under storeName (its own name when empty).
// Returns the writer's result: 1 written, 0 not.
int kvWriteKVBfile(const char* name, const char* path, const char* storeName);
// Lists the surfaces of a surface file (without loading them) and registers each under the
// file. 1 when the file is a surface file.
int kvReadKvb(const char* path, CStringArray& names);
int ListKVBfile(const char* path, CStringArray& names);
// Loads the named surface of a surface file. 1 loaded.
int kvLoadSurfaceKVB(const char* path, const char* name);

// The engine commands exported beside these (lq_u_tin, lq_u_tgrd, krige, a_build, u_build)
// are declared with the engine code; they take the same lock.
