#pragma once
// Cross sections for the stake-out tests and the stake demo: one section surface "Design" with
// the description "top" (label "Design (top)") at each station, from offset/elevation pairs; and
// the sample road (line, clothoid, arc, clothoid, line) read from its LandXML file.

#include <string>
#include <utility>
#include <vector>

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/CrossSectsLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ProgramLandXMLFactory.h"
#include "tools/model/PntList2D.h"

namespace stakeout_test {

inline void AddDesignSections(AlignmentLQ* a, const std::vector<std::pair<double, const wchar_t*>>& sections) {
  for (const auto& [sta, pairs] : sections) {
    auto* section = new CrossSectLQ(a->crossSects());
    section->setSta(sta);
    auto* surface = new CrossSectSurfLQ(section);
    surface->setName(L"Design");
    surface->setDesc(L"top");
    auto* list = new PntList2D(surface);
    list->OnEndElement(pairs);
    surface->getPntList2D().AddTail(list);
    section->surfaces().AddTail(surface);
    a->crossSects()->crossSections().AddTail(section);
  }
  a->useSections = 1;
  a->sectionLabel = L"Design (top)";
}

// The sample road imported into the job's document: its first alignment, null when the file
// did not read.
inline AlignmentLQ* ImportSampleRoad(LXDocLQ& doc) {
  doc.EnsureUnits();
  const std::string path = std::string(TW_SHARED_DATA_DIR) + "/landxml/samples/mac999_landxml_road_cl_sample.xml";
  if (tw::jobdata::ImportLandXmlFile(CString::FromUtf8(path), false) != 1) return nullptr;
  AlignmentsCollectionLQ& groups = doc.alignments();
  for (POSITION p = groups.GetStartPosition(); p;) {
    CString name;
    Alignments* group = nullptr;
    groups.GetNextAssoc(p, name, group);
    AlignmentCollectionLQ& list = group->alignments();
    for (POSITION q = list.GetStartPosition(); q;) {
      CString key;
      AlignmentLQ* a = nullptr;
      list.GetNextAssoc(q, key, a);
      if (a) return a;
    }
  }
  return nullptr;
}

}  // namespace stakeout_test
