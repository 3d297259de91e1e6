/*
 * Keeps one process-wide tree of segments, with a key table that finds its segments, geometry,
 * includes and styles by number. A call reaches a segment by key, by path or through the calling
 * thread's stack of open segments, and changes it through the methods here. Changes move one of
 * two picture revisions, and deletions drop the keys before the memory goes. Net attributes,
 * matrices and cameras are not stored but worked out by walking the owner chain. Of the Database
 * methods only Reset takes the lock itself; callers of the others must already hold it.
 */
#include "platform/graphics/db/Database.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

namespace gk {

namespace {

// Key numbers run downwards from -1 for the life of the process, across database resets, so a
// stale key held anywhere can never name a newer item.
std::atomic<std::int64_t> gNextKey{-1};

// Null until Get or Reset makes a database, so code that must not create one tests this instead of
// calling Get.
std::unique_ptr<Database>& Instance() {
  static std::unique_ptr<Database> db;
  return db;
}

void DefaultErrorHandler(int category, int specific, int severity, int msgc, const char* const* msgv, int stackc,
                         const char* const* stackv) {
  Database& db = Database::Get();
  // Reported on stderr only for a debug trace (TW_GRAPHICS_TRACE set): the program's own
  // handler keeps them otherwise.
  const char* debug = std::getenv("TW_GRAPHICS_TRACE");
  if (db.quietErrors || !debug || !*debug) return;
  std::fprintf(stderr, "graphics error %d/%d (severity %d) in %s:", category, specific, severity,
               stackc > 0 && stackv && stackv[0] ? stackv[0] : "?");
  for (int i = 0; i < msgc; ++i) std::fprintf(stderr, " %s", msgv[i] ? msgv[i] : "");
  std::fprintf(stderr, "\n");
}

// Removes a thread's open segments and searches when the thread ends, so a later thread that
// gets the same id starts clean.
struct ThreadCleanup {
  ~ThreadCleanup() {
    std::lock_guard<std::recursive_mutex> lock(Database::Lock());
    // Goes through Instance because Get would build a new database just to clean up after a
    // thread.
    if (Instance()) Instance()->Thread() = ThreadState{};
  }
};

}  // namespace

// Counts bytes including the terminator: ten characters into a buffer of 8 give the first seven
// and a zero. The early return also keeps size - 1 from wrapping when size is 0.
void CopyOut(const std::string& text, char* buffer, std::size_t size) {
  if (!buffer || size == 0) return;
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

Database::Database() : root_(std::make_unique<Segment>()) {
  errorHandler = &DefaultErrorHandler;
  root_->key = NewKey("database");
  root_->seq = NextSeq();
  keys_.Set(root_->key, KeyRef{KeyKind::Segment, root_.get(), nullptr});
  // The left side has the form Resolve looks up: lower case, with the question mark, up to the
  // first slash. "?style library/x" thus becomes "/style library/x".
  aliases_["?style library"] = "/style library";
  aliases_["?include library"] = "/include library";
}

Database::~Database() = default;

Database& Database::Get() {
  auto& db = Instance();
  if (!db) db = std::make_unique<Database>();
  return *db;
}

std::recursive_mutex& Database::Lock() {
  static std::recursive_mutex m;
  return m;
}

// Only the backend is carried over; error handler, callbacks, images and user keys return to their
// defaults. Every Segment or Geometry pointer taken earlier dangles afterwards, while an old key
// simply finds nothing.
void Database::Reset() {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  RenderBackend* backend = Instance() ? Instance()->backend : nullptr;
  Instance() = std::make_unique<Database>();
  Instance()->backend = backend;
}

ThreadState& Database::Thread() {
  // Constructed when a thread first comes through here, which is what arranges for its destructor
  // to run at the end of that thread.
  thread_local ThreadCleanup cleanup;
  (void)cleanup;
  // Makes an empty state on first use. Map nodes do not move, so a reference held by one thread
  // survives other threads adding theirs.
  return threads_[std::this_thread::get_id()];
}

// The handler gets pointers into this call's own strings, so it must copy whatever it wants to
// keep. With a null handler the error is dropped.
void Database::Error(const char* routine, const std::string& message, int specific, int severity) {
  const char* msg = message.c_str();
  const char* stack = routine;
  if (errorHandler) errorHandler(1, specific, severity, 1, &msg, 1, &stack);
}

// Returns 0 when the numbers run out, and callers must check for it. The counter has 64 bits so
// that it can pass INT32_MIN without wrapping round to keys already given out.
HC_KEY Database::NewKey(const char* routine) {
  const std::int64_t k = gNextKey.fetch_sub(1);
  if (k < INT32_MIN) {
    Error(routine, "out of keys");
    return 0;
  }
  return static_cast<HC_KEY>(k);
}

// The kit's own keys win over renumbered user keys, and a user key is followed one step only. The
// result points into the key table, so it should not be kept across an erase.
const KeyRef* Database::Ref(HC_KEY key) {
  if (const KeyRef* r = keys_.Find(key)) return r;
  if (userKeys.empty()) return nullptr;
  auto u = userKeys.find(key);
  if (u == userKeys.end()) return nullptr;
  return keys_.Find(u->second);
}

Segment* Database::SegmentByKey(HC_KEY key) {
  const KeyRef* r = Ref(key);
  // The kind must be tested: the entry of a geometry key also has a segment, its owner.
  return r && r->kind == KeyKind::Segment ? r->segment : nullptr;
}

Geometry* Database::GeometryByKey(HC_KEY key) {
  const KeyRef* r = Ref(key);
  return r && r->kind == KeyKind::Geometry ? r->geometry : nullptr;
}

// A prefix test over the 11 characters of "quick moves", so text may follow them. It looks at this
// segment alone; Touch does the walk up through the owners.
bool Database::IsOverlay(const Segment* s) {
  for (const std::string& h : s->attrs.heuristics)
    if (h.compare(0, 11, "quick moves") == 0) return true;
  return false;
}

// Moves exactly one revision. With the heuristic on /a/b, a change in /a/b/c moves overlayRevision
// and a change in /a moves baseRevision. It needs the parent links, so it must run before a
// segment is unhooked.
void Database::Touch(Segment* s) {
  for (const Segment* p = s; p; p = p->parent)
    if (IsOverlay(p)) {
      ++overlayRevision;
      return;
    }
  ++baseRevision;
}

namespace {
// Routines that only read (or only open) what they are given.
bool ReadsOnly(const char* routine) {
  // Matched from the start of the name, which is why "QShow" stands beside "Show". A reading
  // routine left out costs a needless revision; a changing routine let in would leave its change
  // unmarked.
  static const char* const kPrefixes[] = {"Show", "QShow", "Compute", "Begin", "Find", "End", "Open_Segment"};
  for (const char* p : kPrefixes)
    if (std::strncmp(routine, p, std::strlen(p)) == 0) return true;
  return false;
}
}  // namespace

Segment* Database::OpenSegment(const char* routine) {
  ThreadState& t = Thread();
  if (t.openStack.empty()) {
    Error(routine, "no segment is open");
    return nullptr;
  }
  // The stack holds keys rather than pointers, so a segment deleted while open is noticed here.
  Segment* s = SegmentByKey(t.openStack.back());
  if (!s) Error(routine, "the open segment has been deleted");
  if (s && routine && !ReadsOnly(routine)) Touch(s);
  return s;
}

// The alias must include its leading question mark, since Resolve looks it up with it. Defining it
// again replaces the expansion.
void Database::DefineAlias(const std::string& alias, const std::string& expansion) {
  aliases_[Lower(Trim(alias))] = expansion;
}

// Needs a parent and does not look for a child of the same name; Resolve does that before calling.
// Returns null, with the tree unchanged, when keys run out.
Segment* Database::CreateChild(Segment* parent, std::string_view name) {
  auto s = std::make_unique<Segment>();
  s->key = NewKey("create segment");
  if (!s->key) return nullptr;
  s->name = Trim(name);
  s->folded = Lower(s->name);
  s->parent = parent;
  s->seq = NextSeq();
  Touch(parent);
  // Any segment two levels under "/driver" ("/driver/<type>/<name>") is an output window.
  s->isDriver = parent->parent && parent->parent->parent == root_.get() && parent->parent->folded == "driver";
  Segment* raw = s.get();
  keys_.Set(raw->key, KeyRef{KeyKind::Segment, raw, nullptr});
  parent->children.push_back(std::move(s));
  // The lookup alone inserts the driver's entry, at the default size of DriverState.
  if (raw->isDriver) drivers_[raw->key];
  return raw;
}

// Returns null with a reason in `error` on failure. With `create`, components are made as the walk
// reaches them, so "a/b*" makes a before b* is refused. An empty path gives `base` itself.
Segment* Database::Resolve(std::string_view pathIn, Segment* base, bool create, std::string* error) {
  std::string path = Trim(pathIn);
  Segment* cur = base;
  std::size_t pos = 0;
  if (!path.empty() && path[0] == '?') {
    const std::size_t slash = path.find('/');
    const std::string alias = Lower(Trim(path.substr(0, slash)));
    auto it = aliases_.find(alias);
    if (it == aliases_.end()) {
      if (error) *error = "unknown alias '" + alias + "'";
      return nullptr;
    }
    // Expanded once: an expansion is not searched for a further alias. One that starts with a
    // slash makes `base` irrelevant; any other continues from it.
    path = it->second + (slash == std::string::npos ? std::string() : path.substr(slash));
  }
  if (!path.empty() && path[0] == '/') {
    cur = root_.get();
    pos = 1;
  }
  if (!cur) {
    if (error) *error = "no segment is open";
    return nullptr;
  }
  // The last component sets pos to size + 1, which ends the loop. Empty components are skipped, so
  // "//a/" means "/a".
  while (pos <= path.size()) {
    std::size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    const std::string comp = Trim(std::string_view(path).substr(pos, next - pos));
    pos = next + 1;
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      if (!cur->parent) {
        if (error) *error = "no segment above '/'";
        return nullptr;
      }
      cur = cur->parent;
      continue;
    }
    if (comp.find('*') != std::string::npos || comp.find('"') != std::string::npos ||
        comp.find('=') != std::string::npos) {
      if (error) *error = "'" + comp + "' is not a segment name";
      return nullptr;
    }
    Segment* found = nullptr;
    if (comp[0] == '@') {
      // "@-12" names the child with key -12, the form PathOf writes for unnamed segments. Such a
      // child is only looked up, never created.
      const long k = std::strtol(comp.c_str() + 1, nullptr, 10);
      for (auto& c : cur->children)
        if (c->key == k) found = c.get();
    } else {
      const std::string f = Lower(comp);
      for (auto& c : cur->children)
        if (c->folded == f) {
          found = c.get();
          break;
        }
      if (!found && create) found = CreateChild(cur, comp);
    }
    if (!found) {
      if (error) *error = "no segment '" + comp + "' in '" + PathOf(cur) + "'";
      return nullptr;
    }
    cur = found;
  }
  return cur;
}

Segment* Database::ResolveFromOpen(const char* routine, const char* path, bool create) {
  if (!path) {
    Error(routine, "no segment name");
    return nullptr;
  }
  ThreadState& t = Thread();
  // A null base is no error yet, because an absolute path does without one.
  Segment* base = t.openStack.empty() ? nullptr : SegmentByKey(t.openStack.back());
  std::string err;
  Segment* s = Resolve(path, base, create, &err);
  if (!s) Error(routine, err);
  return s;
}

// The root is left out of the chain, so a named b within a gives "/a/b" and an unnamed child of a
// gives "/a/@-12".
std::string Database::PathOf(const Segment* s) const {
  if (!s) return {};
  if (!s->parent) return "/";
  std::vector<const Segment*> chain;
  for (const Segment* p = s; p->parent; p = p->parent) chain.push_back(p);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    out += '/';
    out += (*it)->name.empty() ? "@" + std::to_string((*it)->key) : (*it)->name;
  }
  return out;
}

// The item is registered and in the list before it has any points; the caller fills it in. Null
// means no key was left and nothing was added.
Geometry* Database::AddGeometry(Segment* s, GeoType t, const char* routine) {
  auto g = std::make_unique<Geometry>();
  g->key = NewKey(routine);
  if (!g->key) return nullptr;
  g->type = t;
  g->owner = s;
  Geometry* raw = g.get();
  keys_.Set(raw->key, KeyRef{KeyKind::Geometry, s, raw});
  s->geometry.push_back(std::move(g));
  ++s->geometryEdits;  // an item added at the end (GeometryGrid takes it without a rebuild)
  Touch(s);
  // Anything else inserted ends the segment's ink line.
  if (!(t == GeoType::Polyline && raw->ink)) s->currentInk = nullptr;
  return raw;
}

void Database::UnregisterGeometry(Geometry* g) {
  keys_.Erase(g->key);
  if (!highlighted.empty()) highlighted.erase(g->key);
}

// Drops the keys of a whole tree but frees nothing, so it must run while the tree is still intact.
// The backend hears of each driver in it.
void Database::Unregister(Segment* s) {
  for (auto& c : s->children) Unregister(c.get());
  for (auto& g : s->geometry) UnregisterGeometry(g.get());
  for (auto& i : s->includes) keys_.Erase(i.key);
  for (auto& st : s->styles) keys_.Erase(st.key);
  keys_.Erase(s->key);
  if (s->isDriver) {
    drivers_.erase(s->key);
    if (backend) backend->DriverDeleted(s->key);
  }
}

namespace {

// Items in a tree, counted until the count passes a limit.
std::size_t CountItems(const Segment* s, std::size_t limit) {
  std::size_t n = s->geometry.size();
  for (const auto& c : s->children) {
    // Also keeps limit - n below from wrapping. A result above the limit means only "more than
    // that".
    if (n > limit) break;
    n += CountItems(c.get(), limit - n);
  }
  return n;
}

}  // namespace

// The root cannot be removed, so it is emptied instead. Otherwise the keys go first, then the link
// from the parent, then the memory; `s` is invalid afterwards.
void Database::DeleteSegment(Segment* s) {
  Touch(s);
  if (!s->parent) {
    FlushContents(s, 0xFFFFFFFFu);
    return;
  }
  Unregister(s);
  auto& kids = s->parent->children;
  auto it = std::find_if(kids.begin(), kids.end(), [&](const std::unique_ptr<Segment>& c) { return c.get() == s; });
  if (it == kids.end()) return;
  std::unique_ptr<Segment> gone = std::move(*it);
  kids.erase(it);
  // A big tree (a background drawing) is out of the database now: nothing reaches it by key,
  // path or parent. Its memory is given back on a thread of its own, so deleting a drawing of
  // a million items does not wait for a million frees.
  constexpr std::size_t kReclaimApart = 20000;
  // Counts geometry only: 20000 items are freed here, 20001 on the thread.
  if (CountItems(gone.get(), kReclaimApart) > kReclaimApart) {
    try {
      std::thread([tree = std::move(gone)]() mutable { tree.reset(); }).detach();
    } catch (const std::system_error&) {
      // No thread to spare: freed here.
    }
  }
}

// Costs a pass over the segment for each item; FlushContents removes many in one.
void Database::DeleteGeometry(Geometry* g) {
  Segment* s = g->owner;
  if (s->currentInk == g) s->currentInk = nullptr;
  UnregisterGeometry(g);
  GeometryChanged(s);
  auto& v = s->geometry;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const std::unique_ptr<Geometry>& x) { return x.get() == g; }),
          v.end());
}

void Database::FlushContents(Segment* s, std::uint32_t kinds) {
  // Comes before the attributes are cleared, because the "quick moves" heuristic among them
  // decides which revision moves.
  Touch(s);
  // Polyline is bit 0, Marker 1 << 2 and Light 1 << 10. A new type needs kFlushAllGeometry
  // widened, and its bit must stay below kFlushSegments at 1 << 16.
  auto geoBit = [](GeoType t) { return 1u << static_cast<int>(t); };
  // One pass over the segment's geometry: flushing n items costs n, not n squared.
  bool any = false;
  for (auto& g : s->geometry)
    if (kinds & geoBit(g->type)) {
      if (s->currentInk == g.get()) s->currentInk = nullptr;
      UnregisterGeometry(g.get());
      any = true;
    }
  if (any) {
    GeometryChanged(s);
    auto& v = s->geometry;
    v.erase(std::remove_if(v.begin(), v.end(),
                           [&](const std::unique_ptr<Geometry>& x) { return (kinds & geoBit(x->type)) != 0; }),
            v.end());
  }
  if (kinds & kFlushSegments) {
    while (!s->children.empty()) DeleteSegment(s->children.back().get());
  }
  if (kinds & kFlushIncludes) {
    for (auto& i : s->includes) keys_.Erase(i.key);
    s->includes.clear();
  }
  if (kinds & kFlushStyles) {
    for (auto& st : s->styles) keys_.Erase(st.key);
    s->styles.clear();
  }
  if (kinds & kFlushAttributes) s->attrs = AttrBlock{};
  if (kinds & kFlushUserData) {
    s->userIndex.clear();
    s->userOptions.clear();
  }
  s->currentInk = nullptr;
}

// Needs `s` to have a parent and newParent to lie outside the tree of `s`. Key, contents and seq
// stay, but the segment goes to the end of newParent's children, even when the parent is the same.
void Database::Rename(Segment* s, Segment* newParent, const std::string& newName) {
  Touch(s);
  Touch(newParent);
  Segment* old = s->parent;
  auto it = std::find_if(old->children.begin(), old->children.end(),
                         [&](const std::unique_ptr<Segment>& c) { return c.get() == s; });
  std::unique_ptr<Segment> owned = std::move(*it);
  old->children.erase(it);
  owned->name = Trim(newName);
  owned->folded = Lower(owned->name);
  owned->parent = newParent;
  newParent->children.push_back(std::move(owned));
}

// Keys count downwards, so the descending sort puts -5, the older, before -9. The result is a copy
// and stays valid while drivers come and go.
std::vector<HC_KEY> Database::DriverKeys() const {
  std::vector<HC_KEY> out;
  for (const auto& [k, d] : drivers_) out.push_back(k);
  // Oldest driver first.
  std::sort(out.begin(), out.end(), std::greater<HC_KEY>());
  return out;
}

// Styles go in first, in list order, then the segment's own attributes. The depth limit ends
// styles that refer to each other in a circle: at depth 16 only the own attributes are applied.
void Database::ApplySegment(NetAttrs& net, Segment* s, int depth) {
  if (depth < 16)
    for (const StyleRef& st : s->styles)
      if (Segment* target = SegmentByKey(st.target)) ApplySegment(net, target, depth + 1);
  net.Apply(s->attrs);
}

// Gathered from the segment up, applied from the root down, so nearer owners come later.
NetAttrs Database::NetByOwners(Segment* s) {
  std::vector<Segment*> chain;
  for (Segment* p = s; p; p = p->parent) chain.push_back(p);
  NetAttrs net;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) ApplySegment(net, *it);
  return net;
}

// The nearest camera counts alone; cameras are not combined. The pointer leads into that segment's
// attributes and lasts only as long as they do.
const Camera* Database::NetCameraByOwners(Segment* s) {
  for (Segment* p = s; p; p = p->parent)
    if (p->attrs.camera) return &*p->attrs.camera;
  return nullptr;
}

// Each owner's matrix is put on the left while walking up: with A on /a and B on /a/b the result
// is A * B, the order DrawList's walk builds too.
Mat4 Database::NetMatrixByOwners(Segment* s) {
  Mat4 m;
  for (Segment* p = s; p; p = p->parent)
    if (p->attrs.matrix) m = *p->attrs.matrix * m;
  return m;
}

Segment* Database::DriverOf(Segment* s) {
  for (Segment* p = s; p; p = p->parent)
    if (p->isDriver) return p;
  return nullptr;
}

// Outside any driver the view is taken as 500 by 500 pixels.
View Database::ViewFor(Segment* s) {
  const Camera* cam = NetCameraByOwners(s);
  const NetAttrs net = NetByOwners(s);
  int w = 500, h = 500;
  if (Segment* d = DriverOf(s)) {
    const DriverState& ds = Driver(d->key);
    w = ds.width;
    h = ds.height;
  }
  return View(cam ? *cam : Camera{}, net.rightHanded, w, h);
}

// The pointer is borrowed: the backend must outlive its use here or be replaced with null first.
void SetRenderBackend(RenderBackend* backend) {
  Locked l;
  l.db().backend = backend;
}

void SetDriverSize(HC_KEY driver, int width, int height) {
  Locked l;
  Segment* s = l.db().SegmentByKey(driver);
  if (!s || !s->isDriver) {
    l.db().Error("SetDriverSize", "not a driver segment");
    return;
  }
  DriverState& d = l.db().Driver(driver);
  // Kept at 1 or more because View divides by the pixel size: a window of 0 by 0 counts as 1 by 1.
  d.width = std::max(1, width);
  d.height = std::max(1, height);
}

}  // namespace gk
