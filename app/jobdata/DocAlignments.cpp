/*
 * Walks a two-level map, the document's groups and then the alignments in each, and hands the
 * non-null ones to a callback. The membership test runs on the same walk.
 */
#include "app/jobdata/DocAlignments.h"

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"

namespace tw::jobdata {

void ForEachAlignment(const std::function<void(AlignmentLQ&)>& visit) {
  AlignmentsCollectionLQ& groups = theLXDoc().alignments();
  for (POSITION pos = groups.GetStartPosition(); pos;) {
    CString key;
    Alignments* group = nullptr;
    groups.GetNextAssoc(pos, key, group);
    if (!group) continue;
    for (POSITION ap = group->alignments().GetStartPosition(); ap;) {
      CString name;
      AlignmentLQ* a = nullptr;
      group->alignments().GetNextAssoc(ap, name, a);
      if (a) visit(*a);
    }
  }
}

bool HoldsAlignment(const AlignmentLQ* alignment) {
  bool found = false;
  // The pointer is compared but not dereferenced; null answers false without a walk.
  if (alignment) ForEachAlignment([&](AlignmentLQ& a) { found = found || &a == alignment; });
  return found;
}

}  // namespace tw::jobdata
