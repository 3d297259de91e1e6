#pragma once
// The map's background layers and the DXF export as the job's data answers them:
//
// - the LandXML layer is read into the job document, whose collections the manager shows and
//   hides;
// - the feature-code switches show and hide the job's points of each code that has a style;
// - the export reads the job's points, its figures (written as 3D polylines) and the feature
//   codes' layers and colours.
//
// The program installs them at start-up (InstallJobNeighbours); tests install them alone.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/jobdata/ModelSeams.h"
#include "app/jobdata/PointPick.h"
#include "app/mapview/BackGndMgrDlg.h"
#include "app/mapview/NDCDxf.h"

struct figure_rec;
class CSmartMenu;
class CWnd;
namespace tw::mapview {

// The background manager's LandXML layer: the job document's collections.
class JobLandXmlLayer {
 public:
  JobLandXmlLayer();
  ~JobLandXmlLayer();
  JobLandXmlLayer(const JobLandXmlLayer&) = delete;
  JobLandXmlLayer& operator=(const JobLandXmlLayer&) = delete;
  // Reads the file under the job document; what it holds is kept until Reset or the next
  // file. A file that fails (syntax, units) leaves the earlier one as it was.
  bool Load(const std::wstring& path);
  void Reset();
  // "Points", "Chains", "Alignments", "Parcels": shown or hidden; the segment whose extents
  // count when shown (0 when none).
  void SetCollectionVisible(const std::wstring& name, bool visible);
  HC_KEY CollectionSegment(const std::wstring& name);
  // Whether a file's contents are held.
  bool Loaded() const { return loaded_; }

 private:
  bool loaded_ = false;
};

// The program's one, which the background manager reads its LandXML layer with.
JobLandXmlLayer& JobLandXml();

// The background manager's feature-code switches: the automap list's codes that have a style,
// each showing or hiding its job points (their markers' group under the job's collection and
// their labels); the empty code is the points whose code has no feature.
class JobFeatureCodes {
 public:
  // The codes listed; none while the automap list holds none with a style.
  std::vector<std::wstring> Codes();
  void SetVisible(const std::wstring& code, bool visible);
  // The code's group of job points (0 without an open job's points or for an unknown code).
  HC_KEY Segment(const std::wstring& code);
};

// The program's one, which the background manager switches the job's points by code with.
JobFeatureCodes& JobCodes();

// The job's point pick list in the pop-up list's grid form, over the main window.
class SmartMenuPointPick : public tw::jobdata::PointPickSeam {
 public:
  int Run(const CgPointsLQ& points, int geodetic, const CString& current, const CString& title,
          CString* chosen) override;
  // The window the list opens over (null: the main frame) and how the pop-up is made (tests
  // drive it).
  CWnd* parent = nullptr;
  std::function<std::unique_ptr<CSmartMenu>(CWnd*)> makeMenu;
};

// The job document's save writes the job's LandXML file (the one the job settings name, else
// "<job>.xml"; never a LandXML background map) and makes the job's the new one after a save
// under another name; the file browser, the two-key question and the notices are the
// program's own dialogs.
class JobDocumentFiles : public tw::jobdata::DocumentFileSeam {
 public:
  CString GetXmlLayerPath() override;
  void ReplaceXmlLayer(const CString& path) override;
  CString BrowseForFile(const CString& title, const CString& folder) override;
  int AskTwoKeys(const CString& title, const CString& text, const CString& first, const CString& second) override;
  void ShowNotice(const CString& title, const CString& text) override;
};

class JobDxfSource : public DxfJobSource {
 public:
  // The job's figures: the first of the chain (linked by next), or none.
  using FirstFigure = std::function<const figure_rec*()>;
  explicit JobDxfSource(FirstFigure firstFigure = {}) : firstFigure_(std::move(firstFigure)) {}
  void SetFigures(FirstFigure firstFigure) { firstFigure_ = std::move(firstFigure); }

  std::vector<DxfPoint> Points() override;
  std::vector<DxfFigure> Figures() override;
  bool FindFeature(const std::wstring& code, DxfFeature* out) override;
  // The line layers of the features the job's points and figures use, in the list's order.
  std::vector<std::wstring> AutomapLayersInUse() override;
  // The contours of every surface shown with contours, as the surface library writes them.
  bool WriteContours(std::string* out) override;
  // The map display's curve resolution (the ViewRes setting).
  int CurveResolution() override;

 private:
  FirstFigure firstFigure_;
};

// Installs the seams above for the program's lifetime; firstFigure answers the open
// job's figures.
void InstallJobNeighbours(JobDxfSource::FirstFigure firstFigure);

}  // namespace tw::mapview
