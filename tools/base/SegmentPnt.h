#pragma once
// The figure (line-work) model's records as the tools library sees them: a figure record and
// its chain of segment nodes. The program's figure model builds and owns them; the figures
// table reads a node and its figure when it writes a record.

#include <cstdint>

#include "platform/framework/values/CString.h"
#include "tools/calc/Crds.h"

struct FEATURE_CONTROL;
struct segment_pnt;

// One figure.
struct figure_rec {
  figure_rec* next = nullptr;
  short figNum = 0;   // figure number, the table's FIG_NUM
  short grpNum = 0;   // group number
  short figType = 0;  // figure type (6: a line taken from a DXF layer)
  std::int32_t status = 0;
  FEATURE_CONTROL* feature = nullptr;  // the figure's feature, or none
  CString desc;                        // description
  CString code;                        // feature code text
  int nodeCount = 0;
  int closed = 0;                // non-zero for a closed figure (first and last node name one point)
  segment_pnt* first = nullptr;  // first node
  long segKey = 0;               // the figure's own map segment, 0 before it is drawn
};

// One node of a figure.
struct segment_pnt {
  segment_pnt* prev = nullptr;
  segment_pnt* next = nullptr;
  figure_rec* owner = nullptr;
  PNT pnt{};          // the node's point; its name is the node id
  short type = 0;     // node type: 0 straight, 1 and 2 arc centre (short, long way),
                      // 3 middle point of an arc through three points, 6 spline
  short nodeNum = 0;  // node number within the figure
  short kind2 = 0;
  long key = 0;  // graphics key of the drawn segment or picked item
};

// The one allocator of nodes: every chain, whoever builds it, is made and freed by this pair.
// A new node is zero-filled (its point record too) and linked nowhere.
segment_pnt* segment_pnt_new();
void segment_pnt_free(segment_pnt* node);
// Frees the node and every node after it.
void segment_pnt_freeChain(segment_pnt* first);
