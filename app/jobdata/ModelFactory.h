#pragma once
// One creation function per element kind of the job model: the LandXML builder makes the
// program's elements through these. Each returns a new element with the given parent, owned
// by the caller until it is entered in its parent's collection.

class Object;
class Alignments;
class AlignmentLQ;
class CoordGeomLQ;
class LineLQ;
class CurveLQ;
class SpiralLQ;
class ChainLQ;
class Profile;
class ProfAlignLQ;
class PVILQ;
class CrossSectsLQ;
class CrossSectLQ;
class CrossSectSurfLQ;
class ParcelsLQ;
class ParcelLQ;
class PlanFeaturesLQ;
class PlanFeatureLQ;
class GradeModelLQ;
class GradeSurfaceLQ;
class ZonesLQ;
class SurfacesLQ;
class SurfaceLQ;
class SourceDataLQ;

namespace tw::jobdata {

Alignments* NewAlignments(Object* parent);
AlignmentLQ* NewAlignment(Object* parent);
CoordGeomLQ* NewCoordGeom(Object* parent);
LineLQ* NewLine(Object* parent);
CurveLQ* NewCurve(Object* parent);
SpiralLQ* NewSpiral(Object* parent);
ChainLQ* NewChain(Object* parent);
Profile* NewProfile(Object* parent);
ProfAlignLQ* NewProfAlign(Object* parent);
PVILQ* NewPVI(Object* parent);
CrossSectsLQ* NewCrossSects(Object* parent);
CrossSectLQ* NewCrossSect(Object* parent);
CrossSectSurfLQ* NewCrossSectSurf(Object* parent);
ParcelsLQ* NewParcels(Object* parent);
ParcelLQ* NewParcel(Object* parent);
PlanFeaturesLQ* NewPlanFeatures(Object* parent);
PlanFeatureLQ* NewPlanFeature(Object* parent);
GradeModelLQ* NewGradeModel(Object* parent);
GradeSurfaceLQ* NewGradeSurface(Object* parent);
ZonesLQ* NewZones(Object* parent);
SurfacesLQ* NewSurfaces(Object* parent);
SurfaceLQ* NewSurface(Object* parent);
SourceDataLQ* NewSourceData(Object* parent);

}  // namespace tw::jobdata
