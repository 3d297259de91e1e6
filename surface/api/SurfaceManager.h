#pragma once
// The surface manager: the host's surfaces by name and where each comes from (a LandXML file,
// the user, or a surface file), and bringing a named surface into the engine's memory.
//
// Threads: guarded by the engine lock (EngineLock.h); the kv* calls take it.
#include <map>
#include <string>

enum class SurfaceKind { None = 0, Xml = 1, Realtime = 2, File = 3 };

struct SurfaceManagerEntry {
  SurfaceKind kind = SurfaceKind::None;
  std::string name;  // as registered (ANSI)
  std::string path;  // surface file of a File entry
};

class CSurfaceManager {
 public:
  // Adds an entry unless the name has one (then nothing changes).
  void Add(const std::string& name, SurfaceKind kind, const std::string& path = {});
  // Registers a surface of a surface file: a new entry, or the existing entry now pointing at
  // that file.
  void AddFile(const std::string& name, const std::string& path);
  const SurfaceManagerEntry* Find(const std::string& name) const;
  SurfaceKind KindOf(const std::string& name) const;
  void Remove(const std::string& name);
  void Clear();
  std::size_t Count() const { return entries_.size(); }

  // Makes the named surface available in the engine and current: found in memory, or loaded
  // from its surface file. 1 when it is current afterwards, 0 otherwise (the current surface
  // is then unchanged). Shows no message; the tag names the caller for diagnostics.
  int EnsureInMemory(const char* name, const char* tag = nullptr);
  // Makes the manager's current surface the engine's current surface again; with none
  // (nothing sets one) that is the working surface.
  void ReestablishCurrent();

 private:
  static std::string Key(const std::string& name);
  std::map<std::string, SurfaceManagerEntry> entries_;
  std::string current_;  // empty: none
};

CSurfaceManager& surface_manager();
