// System options, errors, segments, keys, searches and user data.

#include <algorithm>
#include <cstring>

#include "platform/graphics/db/Database.h"

using gk::Database;
using gk::Geometry;
using gk::GeoType;
using gk::KeyKind;
using gk::Locked;
using gk::Segment;

namespace {

// Returns true when the argument is missing, after reporting it, so callers use it as a reason to
// stop.
bool Null(Database& db, const char* routine, const void* p) {
  if (p) return false;
  db.Error(routine, "a required argument is null");
  return true;
}

// '*' matches any run of characters, including none, and '%' exactly one. Each '*' is first tried
// as empty and then as taking one more character: "a*c" against "abc" fails with '*' empty, then
// succeeds with '*' taking "b". The comparison is case-sensitive, so callers pass lower-cased text
// on both sides.
bool WildMatch(const char* pat, const char* s) {
  if (*pat == '\0') return *s == '\0';
  if (*pat == '*') return WildMatch(pat + 1, s) || (*s && WildMatch(pat, s + 1));
  if (*pat == '%') return *s && WildMatch(pat + 1, s + 1);
  return *s && *pat == *s && WildMatch(pat + 1, s + 1);
}

// These strings are returned to callers by Show_Key_Type and Find_Contents, and CountExistence
// compares filter words with them, so changing one changes what callers can ask for.
const char* GeoTypeName(const Geometry& g) {
  switch (g.type) {
    case GeoType::Polyline: return "polyline";
    case GeoType::Line: return "line";
    case GeoType::Marker: return "marker";
    case GeoType::Text: return "text";
    case GeoType::Arc: return "circular arc";
    case GeoType::Circle: return "circle";
    case GeoType::Polygon: return "polygon";
    case GeoType::Shell: return "shell";
    case GeoType::Grid: return "grid";
    case GeoType::Image: return "image";
    case GeoType::Light: return "distant light";
  }
  return "unknown";
}

// Flush and contents-search kinds: geometry type bits plus the structural kinds.
bool ParseKinds(Database& db, const char* routine, const char* text, std::uint32_t* out) {
  // Each geometry type takes the bit at its enum position. Begin_Contents_Search tests geometry
  // with the same shift, so the two must agree.
  auto bit = [](GeoType t) { return 1u << static_cast<int>(t); };
  std::uint32_t kinds = 0;
  // Kinds add up: "text,markers" sets two bits. Singular and plural forms mean the same, and
  // "lines" also takes in polylines, though "polylines" does not take in lines. A single unknown
  // word or an item with a value fails the whole call, and the output is left untouched.
  for (const gk::OptionItem& it : gk::SplitOptions(text ? text : "")) {
    const std::string& n = it.name;
    if (it.hasValue) {
      db.Error(routine, "cannot read '" + n + "=" + it.value + "'");
      return false;
    }
    if (n == "everything") kinds |= 0xFFFFFFFFu;
    else if (n == "geometry") kinds |= gk::kFlushAllGeometry;
    else if (n == "segments" || n == "segment" || n == "subsegments" || n == "subsegment") kinds |= gk::kFlushSegments;
    else if (n == "includes" || n == "include") kinds |= gk::kFlushIncludes;
    else if (n == "styles" || n == "style") kinds |= gk::kFlushStyles;
    else if (n == "attributes") kinds |= gk::kFlushAttributes;
    else if (n == "user data" || n == "user index" || n == "user options") kinds |= gk::kFlushUserData;
    else if (n == "text") kinds |= bit(GeoType::Text);
    else if (n == "markers" || n == "marker") kinds |= bit(GeoType::Marker);
    else if (n == "polylines" || n == "polyline" || n == "ink") kinds |= bit(GeoType::Polyline);
    else if (n == "lines" || n == "line") kinds |= bit(GeoType::Line) | bit(GeoType::Polyline);
    else if (n == "circular arcs" || n == "circular arc" || n == "arcs") kinds |= bit(GeoType::Arc);
    else if (n == "circles" || n == "circle") kinds |= bit(GeoType::Circle);
    else if (n == "polygons" || n == "polygon") kinds |= bit(GeoType::Polygon);
    else if (n == "shells" || n == "shell") kinds |= bit(GeoType::Shell);
    else if (n == "grids" || n == "grid") kinds |= bit(GeoType::Grid);
    else if (n == "images" || n == "image") kinds |= bit(GeoType::Image);
    else if (n == "lights" || n == "distant lights") kinds |= bit(GeoType::Light);
    else {
      db.Error(routine, "unknown kind '" + n + "'");
      return false;
    }
  }
  // An empty list is an error rather than a request for everything, so a null or blank argument to
  // Flush_Contents deletes nothing.
  if (!kinds) {
    db.Error(routine, "no kind given");
    return false;
  }
  *out = kinds;
  return true;
}

// The segment a call names: "." or a path relative to the open segment; no creation.
Segment* Named(Database& db, const char* routine, const char* path) { return db.ResolveFromOpen(routine, path, false); }

// A segment counts as its own ancestor here, which lets one test refuse both a move onto itself
// and a move below itself.
bool IsAncestorOrSelf(const Segment* a, const Segment* s) {
  for (const Segment* p = s; p; p = p->parent)
    if (p == a) return true;
  return false;
}

// Whether `target` can reach `from` through sub-segments and includes (which would make an
// endless draw path).
bool Reaches(Database& db, Segment* target, Segment* from, int depth = 0) {
  // Limits the recursion through nested includes. Past 64 levels the answer is "reachable", so a
  // very deep chain is refused rather than followed further.
  if (depth > 64) return true;
  // Drawing the target draws its whole subtree, so a target that holds `from` already closes the
  // loop. The children visited below need no such test of their own: if one of them held `from`,
  // the target would hold it too.
  if (IsAncestorOrSelf(target, from)) return true;
  std::vector<Segment*> stack{target};
  while (!stack.empty()) {
    Segment* s = stack.back();
    stack.pop_back();
    for (auto& c : s->children) stack.push_back(c.get());
    // An include leads to a tree elsewhere, which needs the full test from its own root. Targets
    // that no longer resolve are skipped.
    for (auto& i : s->includes)
      if (Segment* t = db.SegmentByKey(i.target))
        if (Reaches(db, t, from, depth + 1)) return true;
  }
  return false;
}

// Adds a reference to the target in the open segment. The loop test runs before a key is taken or
// anything is stored, so a refused include changes nothing. With B already included in A, opening
// B and including A is refused, because A reaches B through its include.
HC_KEY AddInclude(Database& db, const char* routine, Segment* target) {
  Segment* open = db.OpenSegment(routine);
  if (!open || !target) return 0;
  if (Reaches(db, target, open)) {
    db.Error(routine, "including '" + db.PathOf(target) + "' would draw it inside itself");
    return 0;
  }
  gk::Include inc;
  inc.key = db.NewKey(routine);
  // The reference holds the target's key, not a pointer, so a target that has been deleted shows
  // up as a failed lookup.
  inc.target = target->key;
  inc.seq = db.NextSeq();
  open->includes.push_back(inc);
  // The key is registered with the open segment as its owner. Delete_By_Key and
  // Show_Include_Segment depend on this to know whose include list to search.
  db.Register(inc.key, gk::KeyRef{KeyKind::Include, open, nullptr});
  return inc.key;
}

// Works like AddInclude, but refuses only a segment that names itself; a parent or child may serve
// as a style.
HC_KEY AddStyle(Database& db, const char* routine, Segment* target) {
  Segment* open = db.OpenSegment(routine);
  if (!open || !target) return 0;
  if (target == open) {
    db.Error(routine, "a segment cannot style itself");
    return 0;
  }
  gk::StyleRef st;
  st.key = db.NewKey(routine);
  st.target = target->key;
  open->styles.push_back(st);
  db.Register(st.key, gk::KeyRef{KeyKind::Style, open, nullptr});
  return st.key;
}

// Adds up one count per filter word, so "self,geometry" on a segment with five geometries gives 6.
// Lists add their length, while an attribute adds 1 if set and 0 if not, however many values it
// holds. Only the segment itself is examined, not its subtree or what it inherits. A null filter
// means "self" and gives 1.
int CountExistence(Database& db, Segment* s, const char* filter) {
  int total = 0;
  const gk::AttrBlock& a = s->attrs;
  for (const gk::OptionItem& it : gk::SplitOptions(filter ? filter : "self")) {
    const std::string& n = it.name;
    if (n == "self") total += 1;
    else if (n == "style" || n == "styles") total += static_cast<int>(s->styles.size());
    else if (n == "include" || n == "includes") total += static_cast<int>(s->includes.size());
    else if (n == "segment" || n == "segments" || n == "subsegments") total += static_cast<int>(s->children.size());
    else if (n == "geometry") total += static_cast<int>(s->geometry.size());
    else if (n == "visibility") total += a.visibility.set ? 1 : 0;
    else if (n == "selectability") total += a.selectability.set ? 1 : 0;
    else if (n == "color" || n == "colour")
      total += std::any_of(a.colors.begin(), a.colors.end(), [](auto& c) { return c.has_value(); });
    else if (n == "color map") total += a.colorMap ? 1 : 0;
    else if (n == "camera") total += a.camera ? 1 : 0;
    else if (n == "modelling matrix") total += a.matrix ? 1 : 0;
    else if (n == "marker symbol") total += a.markerSymbol ? 1 : 0;
    else if (n == "marker size") total += a.markerSize ? 1 : 0;
    else if (n == "line pattern") total += a.linePattern ? 1 : 0;
    else if (n == "line weight") total += a.lineWeight ? 1 : 0;
    else if (n == "text font") total += (a.font.name || a.font.size || a.font.transforms) ? 1 : 0;
    else if (n == "text alignment") total += a.textAlignment ? 1 : 0;
    else if (n == "handedness") total += a.rightHanded ? 1 : 0;
    else if (n == "rendering options") total += a.renderingOptions.empty() ? 0 : 1;
    else if (n == "heuristics") total += a.heuristics.empty() ? 0 : 1;
    else if (n == "driver options") total += a.driver.recorded.empty() ? 0 : 1;
    else if (n == "callback") total += (a.dcMarkerCallback || a.dcPolylineCallback) ? 1 : 0;
    else if (n == "user index") total += static_cast<int>(s->userIndex.size());
    else if (n == "user options") total += s->userOptions.empty() ? 0 : 1;
    else if (n == "attributes") total += a.Empty() ? 0 : 1;
    else {
      // A geometry type name counts that geometry.
      int count = 0;
      // Kept apart from the count so that a valid type name with no geometry gives 0 without an
      // error, while a misspelt word is reported.
      bool known = false;
      for (auto& g : s->geometry) {
        const std::string t = GeoTypeName(*g);
        if (t == n || t + "s" == n) ++count;
      }
      static const char* kGeo[] = {"polyline",     "polylines",     "line",   "lines",   "marker",  "markers",  "text",
                                   "circular arc", "circular arcs", "circle", "circles", "polygon", "polygons", "shell",
                                   "shells",       "grid",          "grids",  "image",   "images"};
      for (const char* k : kGeo) known = known || n == k;
      if (!known) {
        db.Error("Show_Existence", "unknown filter '" + n + "'");
        // An unknown word is reported and skipped; the words around it still count.
        continue;
      }
      total += count;
    }
  }
  return total;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void HC_Define_System_Options(const char* options) {
  Locked l;
  for (const gk::OptionItem& it : gk::SplitOptions(options ? options : "")) {
    // "no errors" keeps the default handler quiet; other options (font directory, message
    // limits) have no effect here.
    if (it.name == "errors") l.db().quietErrors = it.value == "off";
  }
}

void HC_Define_Error_Handler(HC_Error_Handler handler) {
  Locked l;
  // A null handler is ignored and the current one stays in place.
  if (handler) l.db().errorHandler = handler;
}

void HC_Report_Error(int category, int specific, int severity, int msgc, const char* const* msgv, int stackc,
                     const char* const* stackv) {
  // Passes the caller's error straight to the handler. The counts are forced to 0 when their array
  // is null, so that a handler looping over them does not read through a null pointer.
  Locked l;
  if (l.db().errorHandler)
    l.db().errorHandler(category, specific, severity, msgv ? msgc : 0, msgv, stackv ? stackc : 0, stackv);
}

void HC_Define_Callback_Name(const char* name, HIC_Polyline_Callback callback) {
  Locked l;
  if (!name || !callback) return l.db().Error("Define_Callback_Name", "no name or callback");
  // Names are trimmed but keep their case. Defining a name again replaces the earlier callback.
  // Polyline and marker callbacks live in separate tables, so one name can serve both.
  l.db().polylineCallbacks[gk::Trim(name)] = callback;
  ++l.db().baseRevision;
}

void HC_Define_Callback_Name(const char* name, HIC_Marker_Callback callback) {
  Locked l;
  if (!name || !callback) return l.db().Error("Define_Callback_Name", "no name or callback");
  l.db().markerCallbacks[gk::Trim(name)] = callback;
  ++l.db().baseRevision;
}

// ---------------------------------------------------------------------------------------------

HC_KEY HC_KOpen_Segment(const char* segment) {
  // Pushes the segment on this thread's stack, where the top entry is the open segment, and
  // creates missing segments along the path. On failure it returns 0 and pushes nothing, so a
  // Close_Segment after a failed open would close an outer segment instead.
  Locked l;
  Database& db = l.db();
  Segment* s = nullptr;
  if (segment && gk::Trim(segment).empty()) {
    // Every "" open makes a new anonymous child.
    Segment* open = db.OpenSegment("Open_Segment");
    if (!open) return 0;
    s = db.CreateChild(open, "");
  } else {
    s = db.ResolveFromOpen("Open_Segment", segment, true);
  }
  if (!s) return 0;
  // The stack holds keys, not pointers, so an entry is looked up again each time it is used.
  db.Thread().openStack.push_back(s->key);
  return s->key;
}

void HC_Open_Segment(const char* segment) { HC_KOpen_Segment(segment); }

void HC_Open_Segment_By_Key(HC_KEY key) {
  Locked l;
  Segment* s = l.db().SegmentByKey(key);
  if (!s) return l.db().Error("Open_Segment_By_Key", "not a segment key: " + std::to_string(key));
  l.db().Thread().openStack.push_back(s->key);
}

void HC_Close_Segment() {
  Locked l;
  auto& stack = l.db().Thread().openStack;
  if (stack.empty()) return l.db().Error("Close_Segment", "no segment is open");
  stack.pop_back();
}

// Resolves or creates exactly as KOpen_Segment does, including a new anonymous child for each
// blank name, but leaves the open stack alone.
HC_KEY HC_KCreate_Segment(const char* segment) {
  Locked l;
  Database& db = l.db();
  if (segment && gk::Trim(segment).empty()) {
    Segment* open = db.OpenSegment("Create_Segment");
    return open ? db.CreateChild(open, "")->key : 0;
  }
  Segment* s = db.ResolveFromOpen("Create_Segment", segment, true);
  return s ? s->key : 0;
}

void HC_Create_Segment(const char* segment) { HC_KCreate_Segment(segment); }

void HC_Delete_Segment(const char* segment) {
  Locked l;
  if (Segment* s = Named(l.db(), "Delete_Segment", segment)) l.db().DeleteSegment(s);
}

// Accepts a key of any kind. Deleting an include or a style removes only the reference; the
// segment it points to stays.
void HC_Delete_By_Key(HC_KEY key) {
  Locked l;
  Database& db = l.db();
  const gk::KeyRef* r = db.Ref(key);
  if (!r) return db.Error("Delete_By_Key", "no item has key " + std::to_string(key));
  Segment* owner = r->segment;
  // Segments and geometry are handed to their own delete routines below. Includes and styles are
  // edited in place here, so the change to the owner has to be marked here too.
  if (r->kind == KeyKind::Include || r->kind == KeyKind::Style) db.Touch(owner);
  switch (r->kind) {
    case KeyKind::Segment: db.DeleteSegment(owner); break;
    case KeyKind::Geometry: db.DeleteGeometry(r->geometry); break;
    case KeyKind::Include: {
      const HC_KEY k = key;
      auto& v = owner->includes;
      // The list entry and the key registration go together. If only one were removed, the key
      // would either name an include that no longer exists or leave one that cannot be found by
      // key.
      v.erase(std::remove_if(v.begin(), v.end(), [&](auto& i) { return i.key == k; }), v.end());
      db.Unregister(k);
      break;
    }
    case KeyKind::Style: {
      const HC_KEY k = key;
      auto& v = owner->styles;
      v.erase(std::remove_if(v.begin(), v.end(), [&](auto& i) { return i.key == k; }), v.end());
      db.Unregister(k);
      break;
    }
  }
}

void HC_Flush_Contents(const char* segment, const char* kinds) {
  Locked l;
  Database& db = l.db();
  Segment* s = Named(db, "Flush_Contents", segment);
  std::uint32_t k = 0;
  // The kinds are parsed before anything is removed, so a misspelt word flushes nothing at all.
  if (!s || !ParseKinds(db, "Flush_Contents", kinds, &k)) return;
  db.FlushContents(s, k);
}

// Renames a segment, moves it, or both. A plain name keeps the current parent; a path gives a new
// parent and a new name. "a/b/New/" loses its last slash, then splits into the parent "a/b" and
// the name "New".
void HC_Rename_Segment(const char* old_segment, const char* new_segment) {
  Locked l;
  Database& db = l.db();
  Segment* s = Named(db, "Rename_Segment", old_segment);
  if (!s || !new_segment) return;
  if (!s->parent) return db.Error("Rename_Segment", "cannot rename '/'");
  std::string target = gk::Trim(new_segment);
  while (!target.empty() && target.back() == '/') target.pop_back();
  const std::size_t slash = target.rfind('/');
  const std::string name = gk::Trim(slash == std::string::npos ? target : target.substr(slash + 1));
  if (name.empty() || name == "." || name == "..") return db.Error("Rename_Segment", "no new name in '" + target + "'");
  Segment* parent = s->parent;
  if (slash != std::string::npos) {
    gk::ThreadState& t = db.Thread();
    Segment* base = t.openStack.empty() ? nullptr : db.SegmentByKey(t.openStack.back());
    std::string err;
    // A slash at position 0, as in "/New", leaves an empty parent part, so the root is named
    // explicitly. Missing parents are created, and this happens before the two checks below.
    parent = db.Resolve(slash == 0 ? "/" : target.substr(0, slash), base, true, &err);
    if (!parent) return db.Error("Rename_Segment", err);
  }
  // Moving a segment below itself would cut its subtree off from the root and leave a cycle of
  // parents.
  if (IsAncestorOrSelf(s, parent)) return db.Error("Rename_Segment", "cannot move a segment under itself");
  // Siblings are compared by lower-cased name, so "Wall" and "wall" clash. The segment itself is
  // left out, which allows a rename that only changes the case of its own name.
  const std::string folded = gk::Lower(name);
  for (auto& c : parent->children)
    if (c.get() != s && c->folded == folded) return db.Error("Rename_Segment", "'" + target + "' exists already");
  db.Rename(s, parent, name);
}

int HC_QShow_Existence(const char* segment, const char* filter) {
  Locked l;
  Database& db = l.db();
  if (!segment) return 0;
  gk::ThreadState& t = db.Thread();
  Segment* base = t.openStack.empty() ? nullptr : db.SegmentByKey(t.openStack.back());
  // A null error string keeps this query quiet: a segment that does not exist gives 0 rather than
  // an error.
  Segment* s = db.Resolve(segment, base, false, nullptr);
  return s ? CountExistence(db, s, filter) : 0;
}

int HC_Show_Existence(const char* filter) {
  Locked l;
  Segment* s = l.db().OpenSegment("Show_Existence");
  return s ? CountExistence(l.db(), s, filter) : 0;
}

int HC_Show_Existence_By_Key(HC_KEY key, const char* filter) {
  Locked l;
  Segment* s = l.db().SegmentByKey(key);
  // Keys of geometry, includes and styles have no contents to filter, so the filter is ignored and
  // the answer is 1 if the key is known and 0 if not.
  if (!s) return l.db().Ref(key) ? 1 : 0;
  return CountExistence(l.db(), s, filter);
}

void HC_Bring_To_Front(const char* segment) {
  Locked l;
  Segment* s = Named(l.db(), "Bring_To_Front", segment);
  if (!s || !s->parent) return;
  auto& kids = s->parent->children;
  auto it = std::find_if(kids.begin(), kids.end(), [&](auto& c) { return c.get() == s; });
  // Moves the segment to the end of its parent's children and keeps the order of the others:
  // bringing B forward in A, B, C gives A, C, B. The fresh sequence number below keeps its seq in
  // step with the new place.
  std::rotate(it, it + 1, kids.end());
  s->seq = l.db().NextSeq();
  l.db().Touch(s);
}

HC_KEY HC_Include_Segment(const char* segment) {
  Locked l;
  // The target is created if it does not exist, so a segment can be included before it is filled.
  Segment* target = l.db().ResolveFromOpen("Include_Segment", segment, true);
  return AddInclude(l.db(), "Include_Segment", target);
}

HC_KEY HC_Include_Segment_By_Key(HC_KEY segment) {
  Locked l;
  Segment* target = l.db().SegmentByKey(segment);
  if (!target) l.db().Error("Include_Segment_By_Key", "not a segment key");
  return AddInclude(l.db(), "Include_Segment_By_Key", target);
}

HC_KEY HC_Style_Segment(const char* segment) {
  Locked l;
  Segment* target = l.db().ResolveFromOpen("Style_Segment", segment, true);
  return AddStyle(l.db(), "Style_Segment", target);
}

HC_KEY HC_Style_Segment_By_Key(HC_KEY segment) {
  Locked l;
  Segment* target = l.db().SegmentByKey(segment);
  if (!target) l.db().Error("Style_Segment_By_Key", "not a segment key");
  return AddStyle(l.db(), "Style_Segment_By_Key", target);
}

HC_KEY HC_Show_Include_Segment(HC_KEY include) {
  Locked l;
  const gk::KeyRef* r = l.db().Ref(include);
  if (!r || r->kind != KeyKind::Include) {
    l.db().Error("Show_Include_Segment", "not an include key");
    return 0;
  }
  for (auto& i : r->segment->includes)
    if (i.key == include) return i.target;
  return 0;
}

void HC_Renumber_Key(HC_KEY old_key, HC_KEY new_key, const char* scope) { HC_KRenumber_Key(old_key, new_key, scope); }

// Works in two layers: every item keeps its own key, and userKeys maps a caller's number to it. If
// an item has key K, renumbering K to 7 adds 7 -> K. Renumbering 7 to 9 then finds K, drops 7 and
// adds 9 -> K. Renumbering 9 to -1 drops 9 and returns K.
HC_KEY HC_KRenumber_Key(HC_KEY old_key, HC_KEY new_key, const char* /*scope*/) {
  Locked l;
  Database& db = l.db();
  HC_KEY kit = old_key;
  if (auto u = db.userKeys.find(old_key); u != db.userKeys.end()) kit = u->second;
  // The check uses the underlying key, so it covers both a plain key and an alias. It comes before
  // the old alias is erased, so a failed call leaves the table unchanged.
  if (!db.Ref(kit)) {
    db.Error("Renumber_Key", "no item has key " + std::to_string(old_key));
    return 0;
  }
  // A user number is an alias of the kit's own key; a negative number asks for the kit key back.
  if (old_key != kit) db.userKeys.erase(old_key);
  if (new_key >= 0) {
    // If the new number is already an alias, it is silently redirected to this item.
    db.userKeys[new_key] = kit;
    return new_key;
  }
  return kit;
}

void HC_Show_Segment(HC_KEY key, char* path, std::size_t size) {
  Locked l;
  Segment* s = l.db().SegmentByKey(key);
  if (!s) return l.db().Error("Show_Segment", "not a segment key: " + std::to_string(key));
  gk::CopyOut(l.db().PathOf(s), path, size);
}

void HC_Show_Owner_By_Key(HC_KEY key, char* path, std::size_t size) {
  Locked l;
  const gk::KeyRef* r = l.db().Ref(key);
  if (!r) return l.db().Error("Show_Owner_By_Key", "no item has key " + std::to_string(key));
  // A segment is owned by its parent, anything else by the segment that holds it. The root has no
  // parent, so it ends in the error below; Show_Owner_Key returns 0 for it without an error.
  Segment* owner = r->kind == KeyKind::Segment ? r->segment->parent : r->segment;
  if (!owner) return l.db().Error("Show_Owner_By_Key", "'/' has no owner");
  gk::CopyOut(l.db().PathOf(owner), path, size);
}

HC_KEY HC_Show_Owner_Key(HC_KEY key) {
  Locked l;
  const gk::KeyRef* r = l.db().Ref(key);
  if (!r) {
    l.db().Error("Show_Owner_Key", "no item has key " + std::to_string(key));
    return 0;
  }
  Segment* owner = r->kind == KeyKind::Segment ? r->segment->parent : r->segment;
  return owner ? owner->key : 0;
}

void HC_Show_Key_Type(HC_KEY key, char* type, std::size_t size) {
  Locked l;
  const gk::KeyRef* r = l.db().Ref(key);
  if (!r) return l.db().Error("Show_Key_Type", "no item has key " + std::to_string(key));
  switch (r->kind) {
    case KeyKind::Segment: return gk::CopyOut("segment", type, size);
    case KeyKind::Include: return gk::CopyOut("include", type, size);
    case KeyKind::Style: return gk::CopyOut("style", type, size);
    case KeyKind::Geometry: return gk::CopyOut(GeoTypeName(*r->geometry), type, size);
  }
}

void HC_Show_Key_Status(HC_KEY key, char* status, std::size_t size) {
  Locked l;
  Database& db = l.db();
  // Aliases are tested first: "local" means a number set through Renumber_Key, "global" an item's
  // own key, and "invalid" a key that is not known.
  if (db.userKeys.count(key)) return gk::CopyOut("local", status, size);
  gk::CopyOut(db.Ref(key) ? "global" : "invalid", status, size);
}

void HC_Show_Pathname_Expansion(const char* segment, char* path, std::size_t size) {
  Locked l;
  if (Segment* s = Named(l.db(), "Show_Pathname_Expansion", segment)) gk::CopyOut(l.db().PathOf(s), path, size);
}

// ---------------------------------------------------------------------------------------------

void HC_Begin_Segment_Search(const char* pattern) {
  Locked l;
  Database& db = l.db();
  gk::SearchState st;
  if (!pattern) pattern = "*";
  std::string p = gk::Trim(pattern);
  gk::ThreadState& t = db.Thread();
  Segment* base = t.openStack.empty() ? nullptr : db.SegmentByKey(t.openStack.back());
  // Without a wildcard the pattern is an ordinary path and gives one result or none.
  if (p.find('*') == std::string::npos && p.find('%') == std::string::npos) {
    if (Segment* s = db.Resolve(p, base, false, nullptr)) st.segments.push_back(db.PathOf(s));
  } else {
    // Only the part after the last slash is matched as a pattern, against the direct children of
    // the segment before it. "a/b*" looks in "a" for names starting with b, "b*" looks in the open
    // segment, and "/b*" in the root.
    const std::size_t slash = p.rfind('/');
    std::string dir = slash == std::string::npos ? "." : p.substr(0, slash);
    if (slash == 0) dir = "/";
    const std::string last = gk::Lower(slash == std::string::npos ? p : p.substr(slash + 1));
    Segment* d = db.Resolve(dir, base, false, nullptr);
    if (!d && !base && dir == ".") db.Error("Begin_Segment_Search", "no segment is open");
    if (d)
      for (auto& c : d->children)
        if (WildMatch(last.c_str(), c->folded.c_str()) || (last == "*")) st.segments.push_back(db.PathOf(c.get()));
  }
  // Pushed even when nothing matched or an error was reported, so each Begin needs its End.
  // Searches form a stack for each thread, which lets a new one run inside the loop of another.
  t.searches.push_back(std::move(st));
}

bool HC_Find_Segment(char* segment, std::size_t size) {
  Locked l;
  auto& searches = l.db().Thread().searches;
  // Segment and contents searches share one stack and only the top one can be read, so an inner
  // search must be ended before the outer one continues.
  if (searches.empty() || searches.back().isContents) {
    l.db().Error("Find_Segment", "no segment search is active");
    return false;
  }
  gk::SearchState& st = searches.back();
  // Running out of results is the normal end of the loop and raises no error. The search stays on
  // the stack until End_Segment_Search.
  if (st.next >= st.segments.size()) return false;
  gk::CopyOut(st.segments[st.next++], segment, size);
  return true;
}

void HC_End_Segment_Search() {
  Locked l;
  auto& searches = l.db().Thread().searches;
  if (searches.empty() || searches.back().isContents)
    return l.db().Error("End_Segment_Search", "no segment search is active");
  searches.pop_back();
}

namespace {
template <class Fn>
void EachTreeGeometry(const Segment* s, Fn&& fn) {
  // Visits a segment's own geometry before its children, each in stored order. Includes are not
  // followed, so included geometry is counted only where it is stored.
  for (const auto& g : s->geometry) fn(g->key);
  for (const auto& c : s->children) EachTreeGeometry(c.get(), fn);
}
}  // namespace

// Gives the array size needed by Show_Tree_Geometry_Keys, which walks the same tree in the same
// order. A null segment means the open one.
long HC_Count_Tree_Geometry(const char* segment) {
  Locked l;
  const Segment* s = Named(l.db(), "Count_Tree_Geometry", segment ? segment : ".");
  long n = 0;
  if (s) EachTreeGeometry(s, [&](HC_KEY) { ++n; });
  return n;
}

long HC_Show_Tree_Geometry_Keys(const char* segment, HC_KEY* keys, long capacity) {
  Locked l;
  const Segment* s = Named(l.db(), "Show_Tree_Geometry_Keys", segment ? segment : ".");
  long n = 0;
  if (s && keys)
    EachTreeGeometry(s, [&](HC_KEY k) {
      // Keys beyond the capacity are dropped and not counted, so the result is the number written.
      // A result equal to the capacity may mean that there were more.
      if (n < capacity) keys[n++] = k;
    });
  return n;
}

// Takes a snapshot of the direct contents as pairs of type name and key, always in the order
// segments, includes, styles, geometry. A null filter means everything. Attribute and user data
// kinds are accepted by the parser but yield no entries, as they have no keys to return.
void HC_Begin_Contents_Search(const char* segment, const char* filter) {
  Locked l;
  Database& db = l.db();
  gk::SearchState st;
  st.isContents = true;
  Segment* s = Named(db, "Begin_Contents_Search", segment ? segment : ".");
  std::uint32_t kinds = 0;
  if (s && ParseKinds(db, "Begin_Contents_Search", filter ? filter : "everything", &kinds)) {
    if (kinds & gk::kFlushSegments)
      for (auto& c : s->children) st.contents.emplace_back("segment", c->key);
    if (kinds & gk::kFlushIncludes)
      for (auto& i : s->includes) st.contents.emplace_back("include", i.key);
    if (kinds & gk::kFlushStyles)
      for (auto& i : s->styles) st.contents.emplace_back("style", i.key);
    for (auto& g : s->geometry)
      if (kinds & (1u << static_cast<int>(g->type))) st.contents.emplace_back(GeoTypeName(*g), g->key);
  }
  // Pushed even if the segment or the filter was bad, so End_Contents_Search still matches;
  // Find_Contents then returns false at once.
  db.Thread().searches.push_back(std::move(st));
}

bool HC_Find_Contents(char* type, std::size_t size, HC_KEY* key) {
  Locked l;
  auto& searches = l.db().Thread().searches;
  if (searches.empty() || !searches.back().isContents) {
    l.db().Error("Find_Contents", "no contents search is active");
    return false;
  }
  gk::SearchState& st = searches.back();
  if (st.next >= st.contents.size()) return false;
  // The position moves on as the entry is read, so each result is returned once, even if the type
  // text or the key is not wanted.
  const auto& [t, k] = st.contents[st.next++];
  gk::CopyOut(t, type, size);
  if (key) *key = k;
  return true;
}

void HC_End_Contents_Search() {
  Locked l;
  auto& searches = l.db().Thread().searches;
  if (searches.empty() || !searches.back().isContents)
    return l.db().Error("End_Contents_Search", "no contents search is active");
  searches.pop_back();
}

// ---------------------------------------------------------------------------------------------

void HC_Set_User_Index(int index, std::intptr_t value) {
  Locked l;
  if (Segment* s = l.db().OpenSegment("Set_User_Index")) s->userIndex[index] = value;
}

void HC_Set_User_Index(int index, const void* value) {
  // The cast selects the integer overload, which does the storing. Pointers are kept as plain
  // numbers, so the caller still owns what they point to and must keep it alive.
  HC_Set_User_Index(index, reinterpret_cast<std::intptr_t>(value));
}

// Looks only at the open segment. An index that was never set returns false without an error and
// leaves the output as it was, so a stored 0 can be told from no value.
bool HC_Show_One_User_Index(int index, std::intptr_t* value) {
  Locked l;
  Segment* s = l.db().OpenSegment("Show_One_User_Index");
  if (!s || Null(l.db(), "Show_One_User_Index", value)) return false;
  auto it = s->userIndex.find(index);
  if (it == s->userIndex.end()) return false;
  *value = it->second;
  return true;
}

bool HC_Show_One_Net_User_Index(int index, std::intptr_t* value) {
  Locked l;
  Segment* s = l.db().OpenSegment("Show_One_Net_User_Index");
  if (!s || Null(l.db(), "Show_One_Net_User_Index", value)) return false;
  // The nearest segment that has the index wins, even if its value is 0. With index 5 set on the
  // root and on a child, a grandchild sees the child's value. Styles and includes are not
  // consulted.
  for (Segment* p = s; p; p = p->parent) {
    auto it = p->userIndex.find(index);
    if (it != p->userIndex.end()) {
      *value = it->second;
      return true;
    }
  }
  return false;
}

bool HC_Show_One_Net_User_Index(int index, void** value) {
  std::intptr_t v = 0;
  // Passes a null of the integer type so that the other overload reports the missing argument. An
  // untyped nullptr would fit both overloads.
  if (!value) return HC_Show_One_Net_User_Index(index, static_cast<std::intptr_t*>(nullptr));
  if (!HC_Show_One_Net_User_Index(index, &v)) return false;
  *value = reinterpret_cast<void*>(v);
  return true;
}

void HC_UnSet_One_User_Index(int index) {
  Locked l;
  if (Segment* s = l.db().OpenSegment("UnSet_One_User_Index")) s->userIndex.erase(index);
}

void HC_Set_User_Options(const char* options) {
  Locked l;
  Segment* s = l.db().OpenSegment("Set_User_Options");
  if (!s || Null(l.db(), "Set_User_Options", options)) return;
  // Merges into the existing options instead of replacing them. An option without a value is
  // stored as "on", and one that is already set changes value but keeps its place. Starting from
  // nothing, "a,b=2" gives a=on, b=2; a later "a=3" gives a=3, b=2.
  for (const gk::OptionItem& it : gk::SplitOptions(options)) {
    auto found =
        std::find_if(s->userOptions.begin(), s->userOptions.end(), [&](auto& o) { return o.first == it.name; });
    const std::string value = it.hasValue ? it.value : "on";
    if (found != s->userOptions.end()) found->second = value;
    else s->userOptions.emplace_back(it.name, value);
  }
}

void HC_Show_User_Options(char* options, std::size_t size) {
  Locked l;
  Segment* s = l.db().OpenSegment("Show_User_Options");
  if (!s) return;
  std::string out;
  // Writes every option with its value, in stored order, so what was set as "a,b=2" comes back as
  // "a=on,b=2".
  for (auto& [n, v] : s->userOptions) out += (out.empty() ? "" : ",") + n + "=" + v;
  gk::CopyOut(out, options, size);
}
