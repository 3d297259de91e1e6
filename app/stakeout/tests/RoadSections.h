#pragma once
// Cross sections for the stake-out tests and the stake demo: one section surface "Design" with
// the description "top" (label "Design (top)") at each station, from offset/elevation pairs.

#include <utility>
#include <vector>

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/CrossSectsLQ.h"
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

}  // namespace stakeout_test
