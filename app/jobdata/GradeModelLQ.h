#pragma once
// Grade models and grade surfaces (road templates given as zones beside an alignment), and
// the document's figures collection, whose writer exports the job's figures as the source
// data of a surface.

#include "platform/framework/values/CString.h"
#include "tools/model/GradeModel.h"
#include "tools/model/ModelCollections.h"

class GradeSurfaceCollectionLQ;
class ZonesCollectionLQ;
class CrossSectCollectionLQ;
class CrossSectSurfLQ;

class GradeModelLQ : public GradeModel {
 public:
  explicit GradeModelLQ(Object* parent = nullptr);
  ~GradeModelLQ() override;
  void toXml(FStream& stream) override;
  virtual const GradeSurfaceCollectionLQ& surfaces() const { return *surfaces_; }
  virtual GradeSurfaceCollectionLQ& surfaces() { return *surfaces_; }

 private:
  GradeSurfaceCollectionLQ* surfaces_;
};

class GradeSurfaceLQ : public GradeSurface {
 public:
  explicit GradeSurfaceLQ(Object* parent = nullptr);
  ~GradeSurfaceLQ() override;
  void toXml(FStream& stream) override;
  virtual const ZonesCollectionLQ& zones() const { return *zones_; }
  virtual ZonesCollectionLQ& zones() { return *zones_; }

  void CopyFrom(const GradeSurfaceLQ& source);
  // Ribbons of every side; the number of quadrilaterals drawn.
  int Draw(int threeD, int faces);
  void ClearZones();
  void ComputeExtents(double station, int flag);
  int DrawTemplateAt(double station, double verticalScale, int flag);
  CrossSectSurfLQ* MakeCrossSection(double station, int addToAlignment);

  double m_left = 99999999.0, m_right = -99999999.0, m_low = 99999999.0, m_high = -99999999.0;

 private:
  ZonesCollectionLQ* zones_;
  // Sections made for a station without entering them in the alignment.
  CrossSectCollectionLQ* looseSections_;
};

class FiguresCollectionLQ : public FiguresCollection {
 public:
  FiguresCollectionLQ();
  ~FiguresCollectionLQ() override;
  // The job's figures as the source data of one surface named after the job.
  void toXml(FStream& stream) override;
};
