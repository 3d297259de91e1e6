#pragma once
// Committing the host's break-line lists into named surfaces.
#include <cstdint>

// One vertex of the host's break-line buffer (28 bytes, no padding).
#pragma pack(push, 4)
struct BreakListEntry {
  int32_t new_line;  // 1: this vertex starts a new line
  double x, y, z;
};
#pragma pack(pop)
static_assert(sizeof(BreakListEntry) == 28);

// Adds the lines of n entries to the named surface (created when missing) and makes it the
// current surface. The working surface keeps its own content, parked in a record outside the
// list while the named surface is worked on there. Always 0.
int32_t brk_import(const char* name, int32_t n, const BreakListEntry* entries);
// The break-line command on the working surface, which it makes current.
void brk_add_list(int32_t n, const BreakListEntry* entries);
