/*
 * Feeds surfaces into the kv surface engine, draws and reports them, and writes them as LandXML.
 * The engine is addressed by surface name, so building, contouring and reporting pass
 * getNameChar() to reach the same data. Rebuild drives the display: it fills the engine from the
 * Definition or from the job's points and figures, sets the loaded flag, and Draw then reads the
 * mesh back and inserts it into the map. Without that flag Draw only removes old geometry and
 * GetReport gives an empty text. The group class keeps surfaces by name and can fill itself from a
 * surface file.
 */
#include "app/jobdata/SurfaceLQ.h"

#include <algorithm>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "app/jobdata/PromptCalls.h"
#include "app/jobdata/ZonesLQ.h"
#include "surface/api/kv.h"
#include "surface/contour/ContourOutput.h"
#include "tools/base/LoadStr.h"
#include "tools/model/AttrIO.h"
#include "tools/model/Definition.h"
#include "tools/model/FStream.h"
#include "tools/model/LXFeature.h"

using tw::jobdata::GetModelSeams;
using tw::jobdata::GetModelSettings;
using namespace tw::model;

namespace {
// Not owned: setting another surface deletes nothing, and the destructor of the surface it points
// to sets it back to null.
SurfaceLQ* pointSurface = nullptr;
}

SurfaceLQ* thePointSurface() { return pointSurface; }
void SetThePointSurface(SurfaceLQ* surface) { pointSurface = surface; }

SurfaceLQ::SurfaceLQ(Object* parent) : Surface(parent) { setType(eSurface); }

// The outside references are dropped before the object goes. The source data element is owned and
// goes with it.
SurfaceLQ::~SurfaceLQ() {
  SurfacesCollectionLQ::ForgetGridObject(this);
  if (pointSurface == this) pointSurface = nullptr;
  delete sourceData_;
}

void SurfaceLQ::setSourceData(SourceDataLQ* data) {
  // Setting the element already held must do nothing, or the delete below would free the very
  // object being stored.
  if (data == sourceData_) return;
  delete sourceData_;
  sourceData_ = data;
}

// The base class makes the segment first, then the visibility flags are reset. Rebuild looks at
// those for lines, edges and faces to decide whether the surface needs engine data.
void SurfaceLQ::CreateNDCSegment(CString name) {
  Object::CreateNDCSegment(name);
  resetFacesVisible();
  resetEdgesVisible();
  resetLinesVisible();
  resetMarkersVisible();
}

void SurfaceLQ::getHUDInfo(CString& text) {
  text = CLoadStr(28121);
  text += getName();
}

int SurfaceLQ::EnsureDefinitionLoaded() {
  Definition* definition = getDefinition();
  // A surface without a Definition counts as success, since it has no points to bring back.
  if (!definition || definition->isLoadedCache() || definition->getPnts()) return 1;
  definition->CacheLoad();
  // The surface's own file; a surface that does not know it, the document's latest file or the
  // background map's LandXML layer.
  CString path = sourceFile_;
  if (path.IsEmpty()) path = theLXDoc().SourceFile();
  if (path.IsEmpty()) path = GetModelSeams().file->GetXmlLayerPath();
  if (!path.IsEmpty()) GetModelSeams().reader->Load(path, theLXDoc());
  // The reader fills the document's surfaces; this one counts when its points are back.
  definition = getDefinition();
  // With no path found the read is skipped and this test gives 0. The Definition is fetched again
  // because the read may have replaced it, so a caller should not go on using a pointer taken
  // before the call.
  return definition && (definition->isLoadedCache() || definition->getPnts()) ? 1 : 0;
}

void SurfaceLQ::toXml(FStream& stream) {
  // Cleared on each call, so WriteRefused() speaks of the latest write and is false for the source
  // kinds skipped below.
  refused_ = false;
  if (getSourceType() == kFromFile || getSourceType() == kFromJobPoints) return;
  if (!EnsureDefinitionLoaded()) {
    // Never a Definition without its points over a file that holds them.
    refused_ = true;
    return;
  }
  stream.write(L"<Surface");
  if (hasValue_Name()) WriteAttr(stream, L"name", getName());
  if (hasValue_Desc()) WriteAttr(stream, L"desc", getDesc());
  if (hasValue_OID()) WriteAttr(stream, L"OID", getOID());
  if (hasValue_State() && getState() > 0) WriteEnumAttr<EnumStateType>(stream, L"state", getState());
  stream.write(L">");
  if (sourceData_) sourceData_->toXml(stream);
  if (getDefinition()) getDefinition()->toXml(stream);
  Feature().toXml(stream);
  stream.write(L"</Surface>");
}

// Returns 0 only when the user cancelled; a job without points is no failure. The surface is
// cleared first, so points of an earlier build do not mix with the new ones.
int SurfaceLQ::BuildFromJobPoints() {
  const char* name = getNameChar();
  kvClearSurface(name);
  kvAddListStart(name);
  auto& document = *tw::jobdata::GetSeams().document;
  // A progress window with a cancel key, one step per hundred points.
  CgPointsLQ* jobPoints = tw::jobdata::theJobPoints();
  const int count = jobPoints ? jobPoints->pointMap().GetCount() : 0;
  // The number of steps is rounded up: 250 points give (250 + 99) / 100 = 3, two reported inside
  // the walk at points 100 and 200 and the third after it.
  tw::jobdata::prompts::BeginCancellableProgress(CString(CLoadStr(28117)),
                                                 count > 0 ? CString(CLoadStr(28118)) : CString(), (count + 99) / 100);
  int walked = 0, step = 0;
  bool cancelled = false;
  const int doNotInclude = EnumDTMAttributeType::parseString(L"donotinclude");
  const int byFeature = EnumDTMAttributeType::parseString(L"determinebyfeature");
  if (jobPoints) {
    jobPoints->pointMap().ForEach([&](CgPointLQ* p) {
      // Cancelling is looked at on each hundredth point, before that point is added. The flag
      // carries the outcome out of the lambda.
      if (++walked % 100 == 0) {
        tw::jobdata::prompts::StepProgress(++step);
        if (tw::jobdata::prompts::ProgressCancelled()) {
          cancelled = true;
          return false;
        }
      }
      bool take = true;
      const int dtm = p->hasValue_DTMAttribute() ? p->getDTMAttribute() : 0;
      // The point's own attribute outranks its feature. One value keeps the point out; a value
      // other than 0 and "determine by feature" takes it in without asking further. When the
      // attribute is missing, 0 or "determine by feature", the feature decides.
      if (p->hasValue_DTMAttribute() && dtm == doNotInclude) {
        take = false;
      } else if (!p->hasValue_DTMAttribute() || dtm == 0 || dtm == byFeature) {
        take = !document.FeatureExcludedFromSurface(p->Feature());
      }
      if (take) kvAddListPnt(p->getEasting(), p->getNorthing(), p->getElevation());
      return true;
    });
    if (!cancelled && count > 0) tw::jobdata::prompts::StepProgress(++step);
  }
  tw::jobdata::prompts::CheckFreeMemory();
  // The list and the progress window are closed after a cancelled walk too, so the clean-up
  // further down does not meet an open list.
  kvAddListEnd();
  tw::jobdata::prompts::EndProgress();
  // The figures as break lines, one step per ten figures.
  tw::jobdata::ModelPeersSeam& peers = *GetModelSeams().peers;
  // After a cancel the figure count is taken as 0, which skips the break lines and leads straight
  // to the clean-up.
  const int figures = cancelled ? 0 : peers.FigureCount();
  if (figures > 0) {
    kvAddBrkListStart_multiple(name);
    // Rounded up like the points: 25 figures give (25 + 9) / 10 = 3 steps, at figures 10 and 20
    // and once after a complete walk.
    tw::jobdata::prompts::BeginCancellableProgress(CString(CLoadStr(28117)), CString(CLoadStr(28221)),
                                                   (figures + 9) / 10);
    step = 0;
    const bool walked = peers.AddFigureBreakLines([&](int done) {
      if (done % 10 != 0) return true;
      tw::jobdata::prompts::StepProgress(++step);
      return !tw::jobdata::prompts::ProgressCancelled();
    });
    if (walked) tw::jobdata::prompts::StepProgress(++step);
    kvAddBrkListEnd_multiple();
    tw::jobdata::prompts::EndProgress();
    // A walk broken off among the figures counts as a cancel of the whole build, so the points
    // already added are thrown away as well.
    cancelled = !walked;
  }
  if (cancelled) {
    // A cancelled build leaves no half surface behind.
    kvClearSurface(name);
    return 0;
  }
  return 1;
}

// Returns 0 with the engine untouched when there is no Definition or its points cannot be read
// back. With preserveTIN the triangles of the Definition are added as break lines, so that the
// engine's own triangulation keeps their edges.
int SurfaceLQ::BuildFromDefinition(int preserveTIN) {
  Definition* definition = getDefinition();
  if (!definition) return 0;
  // Noted before the load: points read back only for this build are dropped again at the end,
  // while a Definition that was already in memory stays there.
  const bool wasLoaded = definition->isLoadedCache() || definition->getPnts();
  if (!EnsureDefinitionLoaded()) return 0;
  definition = getDefinition();
  const char* name = getNameChar();
  kvClearSurface(name);
  kvAddListStart(name);
  LXPnts* pnts = definition->getPnts();
  if (pnts) {
    for (POSITION pos = pnts->P().GetStartPosition(); pos;) {
      std::uint32_t id = 0;
      LXP* p = nullptr;
      pnts->P().GetNextAssoc(pos, id, p);
      // The engine takes x before y, so easting goes before northing, here and in the break lines.
      if (p) kvAddListPnt(p->getEasting(), p->getNorthing(), p->getElevation());
    }
  }
  kvAddListEnd();
  int result = 1;
  if (preserveTIN) {
    // Without a face set there is no triangulation to preserve, so the build reports failure
    // although the points were added.
    if (definition->faces().IsEmpty()) {
      result = 0;
    } else {
      POSITION fp = definition->faces().GetStartPosition();
      CString key;
      Faces* faces = nullptr;
      // Only the first face set the map yields is used.
      definition->faces().GetNextAssoc(fp, key, faces);
      kvAddBrkListStart_multiple(name);
      if (faces && pnts) {
        for (POSITION pos = faces->Flist().GetHeadPosition(); pos;) {
          F* face = faces->Flist().GetNext(pos);
          // A face with fewer than three corners, or with a point number that is not found, is
          // left out alone; the remaining faces still go in.
          if (!face || face->GetSize() < 3) continue;
          LXP* v[3] = {};
          bool all = true;
          for (int k = 0; k < 3; ++k) all = pnts->P().Lookup((*face)[k], v[k]) && all;
          if (!all) continue;
          // The first argument is 1 for the point that starts a line and 0 for those that continue
          // it. Each triangle thus becomes one closed line v0, v1, v2, v0, and the return to v0
          // supplies the third edge.
          kvAddBrkListPnt_multiple(1, v[0]->getEasting(), v[0]->getNorthing(), v[0]->getElevation());
          kvAddBrkListPnt_multiple(0, v[1]->getEasting(), v[1]->getNorthing(), v[1]->getElevation());
          kvAddBrkListPnt_multiple(0, v[2]->getEasting(), v[2]->getNorthing(), v[2]->getElevation());
          kvAddBrkListPnt_multiple(0, v[0]->getEasting(), v[0]->getNorthing(), v[0]->getElevation());
        }
      }
      kvAddBrkListEnd_multiple();
    }
  }
  if (!wasLoaded) CacheUnload();
  return result;
}

int SurfaceLQ::Rebuild(int force) {
  const bool shown = linesVisible() || edgesVisible() || facesVisible();
  if (!shown) {
    if (getSurfaceLoaded()) {
      // Hiding a surface clears the engine data that can be built again. A surface from a file
      // loses only its loaded flag, because Rebuild has no way to fill the engine for it; showing
      // it later just sets the flag again.
      if (getSourceType() == kFromLandXml || getSourceType() == kFromJobPoints) {
        kvClearSurface(getNameChar());
        setSurfaceLoaded(false);
      } else if (getSourceType() == kFromFile) {
        setSurfaceLoaded(false);
      }
    }
  } else if (!getSurfaceLoaded() || force == 1) {
    int built = 1;
    // A source kind outside the three is passed on to Draw with its loaded flag unchanged.
    bool known = true;
    if (getSourceType() == kFromLandXml) built = BuildFromDefinition(GetModelSettings().surfacePreserveTIN ? 1 : 0);
    else if (getSourceType() == kFromJobPoints) built = BuildFromJobPoints();
    else if (getSourceType() != kFromFile) known = false;
    // A failed build leaves before Draw, so the keys and the geometry on the map stay as they
    // were.
    if (!built) return 0;
    if (known) setSurfaceLoaded(true);
  }
  Draw();
  UpdateVisibility();
  GetModelSeams().draw->UpdateMap();
  return 1;
}

void SurfaceLQ::ColourFaces(int count, const int* colours, const int* faceList) {
  auto& seam = *GetModelSeams().draw;
  const long key = getTINKey();
  if (!key || !colours) return;
  const int fg = seam.ForegroundColour(), bg = seam.BackgroundColour();
  const bool whiteMap = seam.MapColourScheme() == 2;
  const bool edgesOnly = edgesVisible() && !facesVisible() && faceList;
  for (int i = 0; i < count; ++i) {
    int colour = colours[i];
    // A face in the background colour could not be seen, so it takes the foreground colour. Under
    // map colour scheme 2 the colours 7 and 255 are replaced in the same way.
    if (colour == bg || (whiteMap && (colour == 7 || colour == 255))) colour = fg;
    seam.SetFaceColor(key, i, colour);
    if (!edgesOnly) continue;
    // Face i starts at entry 4 * i: for face 2, entry 8 is the corner count and entries 9, 10 and
    // 11 are the vertices, whose pairs name the three edges.
    const int* f = faceList + 4 * i;
    seam.SetEdgeColor(key, f[1], f[2], colour);
    seam.SetEdgeColor(key, f[2], f[3], colour);
    seam.SetEdgeColor(key, f[1], f[3], colour);
  }
}

void SurfaceLQ::Draw() {
  auto& seam = *GetModelSeams().draw;
  bool changed = false;
  // Old geometry goes first and its keys are zeroed, so the next call does not delete the same key
  // again. A surface that is hidden or not loaded therefore ends up with nothing drawn.
  if (getTINKey() != 0) {
    seam.DeleteByKey(getTINKey());
    setTINKey(0);
    changed = true;
  }
  if (getContourKey() != 0) {
    seam.DeleteByKey(getContourKey());
    setContourKey(0);
    changed = true;
  }
  if (getSurfaceLoaded() && (facesVisible() || edgesVisible())) {
    // kvGetPoints and kvGetFaceColorList take no name, so they depend on this call having named
    // the surface just before.
    if (kvTinNew(getNameChar())) {
      int vertexCount = 0, faceLength = 0;
      float* vertices = nullptr;
      int* faceList = nullptr;
      if (kvGetPoints(&vertexCount, &vertices, &faceLength, &faceList)) {
        seam.OpenSegmentByKey(getNDCkey());
        const long key = seam.InsertShell(vertexCount, vertices, faceLength, faceList);
        setTINKey(key);
        if (!GetModelSettings().monoDisplay && GetModelSettings().surfaceColours) {
          int count = 0;
          int* colours = nullptr;
          // The colour count is cut to the faces in the mesh: a faceLength of 40 holds 40 / 4 = 10
          // faces, so at most 10 colours are applied and faceList is not read past its end.
          if (kvGetFaceColorList(&count, &colours) && colours)
            ColourFaces(std::min(count, faceLength / 4), colours, faceList);
        }
        seam.CloseSegment();
        changed = true;
      }
    }
  }
  if (getSurfaceLoaded() && linesVisible() && getNDCkey() != 0) {
    // The library inks the contours into the open "contours" segment, each as one polyline in
    // model coordinates (the map shifts them into its local frame).
    seam.OpenSegmentByKey(getNDCkey());
    setContourKey(seam.OpenSubSegment("contours"));
    // The ink hooks are global. They are put back after kvContour, or a later contour run
    // elsewhere would go on inking into this map.
    const ContourInkHooks kept = g_contour_ink;
    g_contour_ink.restart = [&seam] { seam.RestartInk(); };
    g_contour_ink.insert = [&seam](double x, double y, double z) { seam.InkPnt(x, y, z); };
    kvContour(getNameChar(), 0, 0.0, 0.0, 0.0, 0);
    g_contour_ink = kept;
    // Two closes match the two opens: first the "contours" segment, then the surface's own.
    seam.CloseSegment();
    seam.CloseSegment();
    changed = true;
  }
  if (changed) seam.UpdateMap();
}

// The text is emptied first, so it stays empty when the surface is not loaded or the engine
// returns no statistics.
void SurfaceLQ::GetReport(CString& text) {
  text.Empty();
  if (!getSurfaceLoaded()) return;
  double minX, minY, minZ, maxX, maxY, maxZ;
  int vertices = 0, breaklines = 0, triangles = 0, memory = 0;
  float stats[6] = {};
  char desc[256] = {};
  if (!kvGetStats(getNameChar(), &minX, &minY, &minZ, &maxX, &maxY, &maxZ, &vertices, &breaklines, &triangles, stats,
                  desc, 256, &memory)) {
    return;
  }
  // The resource strings take a string argument, so numbers are turned into text before they come
  // here, measures with three decimals and counts with none.
  auto line = [&text](int id, const CString& value) {
    CString one;
    one.Format(CString(CLoadStr(id)), value.GetString());
    text += one;
    text += L"\r\n";
  };
  auto number = [](double v) {
    CString s;
    s.Format(L"%.3f", v);
    return s;
  };
  auto count = [](int v) {
    CString s;
    s.Format(L"%d", v);
    return s;
  };
  line(15115, getName());
  line(15116, CString(desc));
  line(15117, number(minX));
  line(15118, number(minY));
  line(15119, number(minZ));
  line(15120, number(maxX));
  line(15121, number(maxY));
  line(15122, number(maxZ));
  line(15123, count(vertices));
  line(15124, count(breaklines));
  line(15125, count(triangles));
  line(15126, number(stats[0]));
  line(15127, number(stats[1]));
  line(15128, number(stats[2]));
  line(15129, number(stats[3]));
  line(15130, number(stats[5]));
  line(15131, number(stats[4]));
  line(15132, count(memory));
}

// ---------------------------------------------------------------------------------------------

SurfacesLQ::SurfacesLQ(Object* parent) : Surfaces(parent), surfaces_(new SurfaceCollectionLQ()) {
  // The group owns its collection from construction to destruction, so surfaces() can hand out a
  // reference without a null test.
  setType(eSurfaces);
  surfaces_->setParent(this);
}

SurfacesLQ::~SurfacesLQ() {
  SurfacesCollectionLQ::ForgetGridObject(this);
  delete surfaces_;
}

void SurfacesLQ::toXml(FStream& stream) {
  // A group holding only surfaces kept in files of their own (binary surface files, the job's
  // points) has nothing LandXML can hold, and LandXML allows no Surfaces without a Surface.
  bool anyWritten = false;
  // One surface that can be written is enough to justify the element, so the walk ends at the
  // first.
  for (POSITION pos = surfaces_->GetStartPosition(); pos && !anyWritten;) {
    CString name;
    SurfaceLQ* surface = nullptr;
    surfaces_->GetNextAssoc(pos, name, surface);
    anyWritten = surface && surface->getSourceType() != SurfaceLQ::kFromFile &&
                 surface->getSourceType() != SurfaceLQ::kFromJobPoints;
  }
  if (!anyWritten) return;
  stream.write(L"<Surfaces");
  if (hasValue_Desc()) WriteAttr(stream, L"desc", getDesc());
  if (hasValue_Name()) WriteAttr(stream, L"name", getName());
  if (hasValue_State() && getState() > 0) WriteEnumAttr<EnumStateType>(stream, L"state", getState());
  stream.write(L">");
  surfaces_->toXml(stream);
  surfvolumes().toXml(stream);
  Feature().toXml(stream);
  stream.write(L"</Surfaces>");
}

void SurfacesLQ::CreateSegment(CString name) {
  Object::CreateNDCSegment(name);
  auto& seam = *GetModelSeams().draw;
  seam.OpenSegmentByKey(getNDCkey());
  seam.SetSelectability("off");
  seam.CloseSegment();
  // The two flags are added to those already set, so the group's other load flags are kept.
  setLoadFlag(static_cast<int>(loadAny() | kFacesVisible | kEdgesVisible));
}

// Reads a surface file and adds one surface object to the group for each usable name. A null group
// or a failed read gives 0 with the group unchanged; a file without usable names still gives 1.
int SurfacesLQ::LoadKVB(SurfacesLQ* group, const CString& path) {
  if (!group) return 0;
  CStringArray names;
  const std::string ansi = path.ToAnsi();
  if (!kvReadKvb(ansi.c_str(), names)) return 0;
  for (int i = 0; i < names.GetSize(); ++i) {
    const CString name = names[i];
    if (name == L"." || name == L"DOT") continue;
    auto* surface = new SurfaceLQ(group);
    surface->setName(name);
    // Marked as coming from a file, so Rebuild does not try to build it and toXml writes nothing
    // for it.
    surface->setSourceType(SurfaceLQ::kFromFile);
    surface->CreateNDCSegment(name);
    surface->setNDC();
    surface->setVisible();
    if (SurfaceLQ* old = group->surfaces().Find(name)) {
      // The old surface leaves the map before it is deleted, so the map does not hold a freed
      // pointer. If a name comes twice in the file, the later one stays.
      group->surfaces().RemoveKey(name);
      delete old;
    }
    group->surfaces().SetAt(name, surface);
  }
  return 1;
}
