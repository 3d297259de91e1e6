#pragma once
// Cross sections of an alignment: the group, one section at a station and one surface line
// of a section (offset/elevation pairs), with their writers, the searches by station and
// the plan position of a section's points.

#include "platform/framework/values/CString.h"
#include "tools/calc/Crds.h"
#include "tools/model/CrossSects.h"

class CrossSectCollectionLQ;
class CrossSectSurfCollectionLQ;
class CrossSectLQ;
class CrossSectSurfLQ;

class CrossSectsLQ : public CrossSects {
 public:
  explicit CrossSectsLQ(Object* parent = nullptr);
  ~CrossSectsLQ() override;
  void toXml(FStream& stream) override;
  virtual void CreateNDCSegment(CString name);
  using Object::CreateNDCSegment;
  virtual const CrossSectCollectionLQ& crossSections() const { return *sections_; }
  virtual CrossSectCollectionLQ& crossSections() { return *sections_; }

  CrossSectLQ* FindAtStation(double station) const;
  CrossSectLQ* NextAfterStation(double station) const;
  CrossSectLQ* PrevBeforeStation(double station) const;

 private:
  CrossSectCollectionLQ* sections_;
};

class CrossSectLQ : public CrossSect {
 public:
  explicit CrossSectLQ(Object* parent = nullptr);
  ~CrossSectLQ() override;
  void toXml(FStream& stream) override;
  void getHUDInfo(CString& text) override;
  virtual const CrossSectSurfCollectionLQ& surfaces() const { return *surfaces_; }
  virtual CrossSectSurfCollectionLQ& surfaces() { return *surfaces_; }
  virtual void Draw();
  CString StationText() const;
  void OnLoaded();
  CrossSectSurfLQ* FindSurface(const wchar_t* label) const;

 private:
  CrossSectSurfCollectionLQ* surfaces_;
};

class CrossSectSurfLQ : public CrossSectSurf {
 public:
  explicit CrossSectSurfLQ(Object* parent = nullptr);
  ~CrossSectSurfLQ() override;
  void getHUDInfo(CString& text) override;
  // "name (desc)", or the name alone without a description.
  CString Label() const;
  int PointAtIndex(PNT* out, int index, double extraOffset, int awayFromCentre);
  int DrawInPlan();
  void DrawSection(double verticalFactor);
  // Cut and fill slopes a template gave the section.
  double m_cut = 0.0, m_fill = 0.0;
  int m_fromTemplate = 0;
};
