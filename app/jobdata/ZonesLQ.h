#pragma once
// Road templates (one side of a template as zones, drawn as sections and as ribbons along
// the alignment), a surface's source data and the job's stake list.

#include <string>
#include <vector>

#include "platform/framework/values/CString.h"
#include "tools/calc/Crds.h"
#include "tools/model/Roadways.h"
#include "tools/model/Zones.h"

class AlignmentLQ;
class CrossSectSurfLQ;
class ChainCollectionLQ;
class CgPointLQ;
class CGridCtrl;

class ZonesLQ : public Zones {
 public:
  explicit ZonesLQ(Object* parent = nullptr);
  ~ZonesLQ() override;
  void Clear() override { FlushZones(); }
  void DrawSection(double station, double baseHeight, double heightFactor, int mode) override;

  virtual void FlushZones();
  // Side of the road: 2 left, others right.
  bool IsLeft() const;
  void ColourZones();
  int DrawSectionAt(double station, double baseElevation, double exaggeration, int flag);
  static int PointAt(AlignmentLQ& alignment, double station, double offset, PNT* out);
  void MakeSectionPoints(AlignmentLQ& alignment, CrossSectSurfLQ& surface, double station);
  // Ribbons along the alignment; the number of quadrilaterals drawn.
  int Draw(AlignmentLQ& alignment, int threeD, int faces);
};

class SourceDataLQ : public SourceData {
 public:
  explicit SourceDataLQ(Object* parent = nullptr);
  ~SourceDataLQ() override;
  // The element with its source chains.
  void toXml(FStream& stream) override;
  void CacheUnload() override;
  virtual const ChainCollectionLQ& chains() const { return *chains_; }
  virtual ChainCollectionLQ& chains() { return *chains_; }
  void OnStartElement(const wchar_t** attributes);
  void OnEndElement();
  static int ConstructionCount();
  // What the file's source data held besides chains (break lines, boundaries, contours, data
  // points, point files, Features), as its XML text in the file's order; written back after
  // the chains.
  void KeepXml(const std::wstring& xml) { kept_.push_back(xml); }
  const std::vector<std::wstring>& KeptXml() const { return kept_; }

 private:
  ChainCollectionLQ* chains_;
  std::vector<std::wstring> kept_;
};

// The job's stake list: the job points with a stake order above 0. Grids are the stake-list
// screen's (columns name, code, image, order; row 0 the header).
class StakingListLQ : public StakingList {
 public:
  explicit StakingListLQ(Object* parent = nullptr);
  ~StakingListLQ() override;

  // The listed points in stake order (what FillGrid shows).
  std::vector<CgPointLQ*> ListedPoints() const;
  void FillGrid(CGridCtrl* grid);
  int AddPoint(const PNT* record, CGridCtrl* grid);
  // Off the list: order 0 and the role the point had before it was put on the list (a
  // staked point stays staked).
  void RemovePoint(CgPointLQ* point);
  void Clear();
  void MoveRow(CGridCtrl* grid, int row, int up);
  void Renumber(CGridCtrl* grid);
  void OrderByNearest(CGridCtrl* grid, int startRow);
  int NextToStake(PNT* out);
  int PrevToStake(PNT* out);
  void MarkStaked(const PNT* record);
  // The point search in its stake-list mode, appending from the next stake order; the grid
  // is filled again when the search ends with OK.
  void AddByFind(CGridCtrl* grid);

  // The images of column 2: a staked point, a point still to stake.
  static constexpr int kStakedImage = 35;
  static constexpr int kToStakeImage = 12;
};
