/*
 * Keeps the installed MapNeighbours in an atomic pointer, because questions also come from other
 * threads, and answers with a static default object while that pointer is null. Setting it also
 * reports the seam through MarkSeam.
 */
#include "app/mapview/MapNeighbours.h"

#include <atomic>

#include "platform/system/SeamInstalls.h"

namespace tw::mapview {

namespace {
MapNeighbours& DefaultNeighbours() {
  static MapNeighbours neighbours;
  return neighbours;
}
std::atomic<MapNeighbours*> g_neighbours{nullptr};
const bool neighboursDeclared = tw::DeclareSeams({"mapview::MapNeighbours"});
}  // namespace

MapNeighbours& GetMapNeighbours() {
  MapNeighbours* n = g_neighbours.load();
  return n ? *n : DefaultNeighbours();
}
void SetMapNeighbours(MapNeighbours* neighbours) {
  g_neighbours.store(neighbours);
  tw::MarkSeam("mapview::MapNeighbours", neighbours);
}

}  // namespace tw::mapview
