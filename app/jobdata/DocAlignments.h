#pragma once
// The alignments of the job's document, walked across their groups.

#include <functional>

class AlignmentLQ;

namespace tw::jobdata {

// Every alignment of every alignment group of the document, in map order.
void ForEachAlignment(const std::function<void(AlignmentLQ&)>& visit);
// Whether the alignment is one of the document's (by address: it may already be freed).
bool HoldsAlignment(const AlignmentLQ* alignment);

}  // namespace tw::jobdata
