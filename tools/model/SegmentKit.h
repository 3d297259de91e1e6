#pragma once
// The few graphics-database calls the model makes for its elements: open a segment by key,
// open an unnamed child segment, store a user index, close, and set or clear visibility.
// The map's graphics layer installs its implementation at start-up; without it (programs
// without a map) the default does nothing and hands out no segment keys.

namespace tw::model {

class SegmentKit {
 public:
  virtual ~SegmentKit() = default;
  virtual void OpenSegmentByKey(long key);
  // Opens a child of the open segment (an empty name makes it unnamed) and answers its key.
  virtual long KOpenSegment(const wchar_t* name);
  virtual void SetUserIndex(long index, void* value);
  virtual void CloseSegment();
  // Option texts such as "faces=off" or "off".
  virtual void SetVisibility(const char* options);
  virtual void UnSetVisibility();
  // User option texts such as "landxml=on" on the open segment.
  virtual void SetUserOptions(const char* options);
  // Starts a new polyline in the open segment (the next ink call begins a new line).
  virtual void RestartInk();
};

// The installed kit (never null); passing null goes back to the one that does nothing.
SegmentKit& GetSegmentKit();
void SetSegmentKit(SegmentKit* kit);

}  // namespace tw::model
