/*
 * Makes the job model's elements, each with a plain new that hands the parent to the constructor
 * and does nothing more. With the element headers included here, callers can create elements while
 * knowing the classes only by forward declaration; they need the full class to use a result as an
 * Object.
 */
#include "app/jobdata/ModelFactory.h"

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/CrossSectsLQ.h"
#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/GradeModelLQ.h"
#include "app/jobdata/ParcelsLQ.h"
#include "app/jobdata/ProfileLQ.h"
#include "app/jobdata/SurfaceLQ.h"
#include "app/jobdata/ZonesLQ.h"

namespace tw::jobdata {

// The parent is passed on unchecked, and setting it files nothing: an element from NewProfAlign is
// not found by name until the caller enters it in a ProfAlignCollectionLQ, which then deletes it.
// An element that is never entered must be deleted by the caller. A failed allocation throws, so
// no function here returns null.
Alignments* NewAlignments(Object* parent) { return new Alignments(parent); }
AlignmentLQ* NewAlignment(Object* parent) { return new AlignmentLQ(parent); }
CoordGeomLQ* NewCoordGeom(Object* parent) { return new CoordGeomLQ(parent); }
LineLQ* NewLine(Object* parent) { return new LineLQ(parent); }
CurveLQ* NewCurve(Object* parent) { return new CurveLQ(parent); }
SpiralLQ* NewSpiral(Object* parent) { return new SpiralLQ(parent); }
ChainLQ* NewChain(Object* parent) { return new ChainLQ(parent); }
Profile* NewProfile(Object* parent) { return new Profile(parent); }
ProfAlignLQ* NewProfAlign(Object* parent) { return new ProfAlignLQ(parent); }
PVILQ* NewPVI(Object* parent) { return new PVILQ(parent); }
CrossSectsLQ* NewCrossSects(Object* parent) { return new CrossSectsLQ(parent); }
CrossSectLQ* NewCrossSect(Object* parent) { return new CrossSectLQ(parent); }
CrossSectSurfLQ* NewCrossSectSurf(Object* parent) { return new CrossSectSurfLQ(parent); }
ParcelsLQ* NewParcels(Object* parent) { return new ParcelsLQ(parent); }
ParcelLQ* NewParcel(Object* parent) { return new ParcelLQ(parent); }
PlanFeaturesLQ* NewPlanFeatures(Object* parent) { return new PlanFeaturesLQ(parent); }
PlanFeatureLQ* NewPlanFeature(Object* parent) { return new PlanFeatureLQ(parent); }
GradeModelLQ* NewGradeModel(Object* parent) { return new GradeModelLQ(parent); }
GradeSurfaceLQ* NewGradeSurface(Object* parent) { return new GradeSurfaceLQ(parent); }
ZonesLQ* NewZones(Object* parent) { return new ZonesLQ(parent); }
SurfacesLQ* NewSurfaces(Object* parent) { return new SurfacesLQ(parent); }
SurfaceLQ* NewSurface(Object* parent) { return new SurfaceLQ(parent); }
SourceDataLQ* NewSourceData(Object* parent) { return new SourceDataLQ(parent); }

}  // namespace tw::jobdata
