/*
 * Catalogues surfaces under upper-cased names, so lookups ignore case, and loads file-backed ones
 * into the engine on demand. EnsureInMemory tries the engine's own surfaces first and turns to the
 * catalogue only for an entry of kind File. ReestablishCurrent relies on it and falls back to the
 * working surface.
 */
#include "surface/api/SurfaceManager.h"

#include "surface/api/KvbFile.h"
#include "surface/engine/SurfaceEngine.h"

#include <cctype>

CSurfaceManager& surface_manager() {
  static CSurfaceManager manager;
  return manager;
}

std::string CSurfaceManager::Key(const std::string& name) {
  std::string k = name;
  for (char& c : k) c = char(std::toupper(static_cast<unsigned char>(c)));
  return k;
}

void CSurfaceManager::Add(const std::string& name, SurfaceKind kind, const std::string& path) {
  if (name.empty()) return;
  // emplace leaves an existing entry of the same key untouched, whereas AddFile replaces it.
  entries_.emplace(Key(name), SurfaceManagerEntry{kind, name, path});
}

void CSurfaceManager::AddFile(const std::string& name, const std::string& path) {
  if (name.empty()) return;
  entries_[Key(name)] = SurfaceManagerEntry{SurfaceKind::File, name, path};
}

const SurfaceManagerEntry* CSurfaceManager::Find(const std::string& name) const {
  auto it = entries_.find(Key(name));
  return it == entries_.end() ? nullptr : &it->second;
}

SurfaceKind CSurfaceManager::KindOf(const std::string& name) const {
  const SurfaceManagerEntry* e = Find(name);
  return e ? e->kind : SurfaceKind::None;
}

void CSurfaceManager::Remove(const std::string& name) {
  entries_.erase(Key(name));
  // Removing the remembered surface also forgets it, whatever the case of name.
  if (Key(current_) == Key(name)) current_.clear();
}

void CSurfaceManager::Clear() {
  entries_.clear();
  current_.clear();
}

int CSurfaceManager::EnsureInMemory(const char* name, const char* /*tag*/) {
  if (!name || !*name) return 0;
  // SelectSurface signals success with 0, which is turned into this method's 1.
  if (surface_find(name)) return SelectSurface(name, 0) == 0 ? 1 : 0;
  const SurfaceManagerEntry* e = Find(name);
  if (!e || e->kind != SurfaceKind::File) return 0;
  if (LoadKVBsurf(e->path.c_str(), name) != 1) return 0;
  return surface_find(name) && SelectSurface(name, 0) == 0 ? 1 : 0;
}

void CSurfaceManager::ReestablishCurrent() {
  if (!current_.empty() && EnsureInMemory(current_.c_str())) return;
  g_engine.current = &g_engine.working;
}
