#include "app/mapview/MapNeighbours.h"

#include <atomic>

namespace tw::mapview {

namespace {
MapNeighbours& DefaultNeighbours() {
  static MapNeighbours neighbours;
  return neighbours;
}
std::atomic<MapNeighbours*> g_neighbours{nullptr};
}  // namespace

MapNeighbours& GetMapNeighbours() {
  MapNeighbours* n = g_neighbours.load();
  return n ? *n : DefaultNeighbours();
}
void SetMapNeighbours(MapNeighbours* neighbours) { g_neighbours.store(neighbours); }

}  // namespace tw::mapview
