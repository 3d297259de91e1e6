#pragma once
// The resource library: texts, dialog templates, bitmaps, icons and sounds by number.
//
// A library is one file (default "twresources.twr", language libraries "Res<name>.twr")
// compiled at build time from the text sources in resources/ by twrc. It is read as data,
// never run: a library named by a settings file cannot execute anything in the program.
//
// File layout (little-endian):
//   "TWRS"  u32 version (1)  u32 record count
//   record: u16 kind  u16 0  u32 id  u32 payload size  payload
//   kinds: 1 text (UTF-8), 2 dialog template, 3 bitmap (BMP/PNG/XPM bytes),
//          4 icon (u8 form: 0 image bytes, 1 drawn glyph "name[,#rrggbb]"; then the data),
//          5 sound (WAV bytes)
//   dialog: u32 style, u32 exstyle, i16 x y cx cy, str caption, str font face, u16 point size,
//           u16 control count, controls: i32 id, str class, i16 x y cx cy, u32 style,
//           u32 exstyle, str text           (str = u16 byte count + UTF-8)
//
// A file that breaks any of these rules is refused as a whole with a message; nothing of it
// is used.
//
// Threads: loading, freeing and choosing the current module take one lock; the lookups may
// be called from any thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/values/WinTypes.h"

namespace tw::res {

enum class Kind : std::uint16_t { Text = 1, Dialog = 2, Bitmap = 3, Icon = 4, Sound = 5 };

struct DialogItemTemplate {
  int id = 0;
  std::wstring className;              // "Edit", "Button", "Static", "ComboBox", ... or a registered name
  short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  DWORD style = 0;
  DWORD exStyle = 0;
  std::wstring text;
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::wstring caption;
  std::wstring fontFace;  // empty: the dialog default
  int pointSize = 0;
  std::vector<DialogItemTemplate> items;
};

struct IconData {
  bool glyph = false;      // true: drawn by the framework from glyphSpec
  std::string glyphSpec;   // "name" or "name,#rrggbb"
  std::string imageBytes;  // otherwise: an image file's bytes
};

// The contents of one library, in memory.
class ResourceModule {
 public:
  ResourceModule();
  // Reads a compiled library; false with a message when the bytes are not a valid library.
  bool Parse(std::string bytes, std::string& error);
  // Writes the compiled form.
  std::string Serialize() const;

  bool Text(UINT id, std::wstring& out) const;
  const DialogTemplate* Dialog(UINT id) const;
  const std::string* Bitmap(UINT id) const;
  const IconData* Icon(UINT id) const;
  const std::string* Sound(UINT id) const;

  // Adding (the compiler); false when the id of that kind exists already.
  bool AddText(UINT id, std::wstring text);
  bool AddDialog(UINT id, DialogTemplate dlg);
  bool AddBitmap(UINT id, std::string bytes);
  bool AddIcon(UINT id, IconData icon);
  bool AddSound(UINT id, std::string bytes);

  std::size_t Count(Kind kind) const;
  std::wstring path;  // where it was loaded from

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// Where a library of that file name is found: a name with a slash is taken as it stands;
// otherwise the folders of TW_RESOURCE_PATH (colon-separated), the program's folder and the
// build's resource folder are tried in that order. Empty when none holds it.
std::string FindLibrary(const std::string& fileName);

// The program's folder (of the running executable), without a trailing slash.
std::string ProgramFolder();

// Loads a library file (a host path); null with a message when it is missing or invalid.
HINSTANCE LoadModule(const std::string& path, std::string* error = nullptr);
// Loads a library held in memory (a program that carries its own resources); name is what
// messages and ResourceModule::path call it.
HINSTANCE LoadModuleFromMemory(const void* data, std::size_t size, const std::string& name,
                               std::string* error = nullptr);
// Loads "twresources.twr" from the places FindLibrary searches.
HINSTANCE LoadDefaultModule(std::string* error = nullptr);
bool FreeModule(HINSTANCE module);
std::shared_ptr<const ResourceModule> Module(HINSTANCE module);

// The module that texts, templates and pictures are taken from. Setting it installs the text
// loader of CString::LoadString.
void SetCurrentModule(HINSTANCE module);
HINSTANCE CurrentModule();
std::shared_ptr<const ResourceModule> Current();

// Text by number from the current module; false when there is none.
bool LoadText(UINT id, std::wstring& out);
// Text by number, "???" when the current module has none or no module is loaded.
std::wstring TextOrMissing(UINT id);

constexpr const char* kDefaultLibraryName = "twresources.twr";
constexpr const char* kLanguageLibraryPrefix = "Res";
constexpr const char* kLibraryExtension = ".twr";

}  // namespace tw::res

// The classic name for loading a text into a buffer: the number of characters copied
// (without the terminating zero), 0 when the module has no such text.
int LoadString(HINSTANCE module, UINT id, LPWSTR buffer, int bufferMax);
