#include "tools/base/SegmentPnt.h"

segment_pnt* segment_pnt_new() { return new segment_pnt(); }

void segment_pnt_free(segment_pnt* node) { delete node; }

void segment_pnt_freeChain(segment_pnt* first) {
  while (first) {
    segment_pnt* next = first->next;
    delete first;
    first = next;
  }
}
