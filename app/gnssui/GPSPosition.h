#pragma once
// The coordinate converter: WGS 84 positions from GNSS receivers to the job's grid coordinates
// and back, WGS 84 geodetic and geocentric coordinates, and the coordinate-system catalogue
// that the coordinate-system choice lists. The work is done by the coordinate-system library
// (platform/geodesy); this class decides which system and geoid are in force, and how failures
// and the two threads that convert are handled.
//
// Results of the conversions: 1 done; 2 done, but the point lies outside the useful range of
// the job system (outputs set); 4 failed or the converter was busy (no output set).
//
// Locks, and what each guards:
//  - the named mutex "ConvertMutex" (m_hConvertMutex) guards the library objects: the job
//    system's transform and the geoid model, and the swap of key, geoid name, transform and
//    model in SetJobSystem. Conversions wait for it at most 200 ms and then give 4 without
//    touching the last error text. The scale factors (user-interface thread) wait as long as
//    it takes. No library object is ever used by two threads at once.
//  - m_textLock guards the texts that other threads read: the last error text, the key and the
//    geoid name. It is held only while a text is copied, never while the library works.
//  - the catalogue operations read an immutable snapshot of the catalogue and need neither.
//
// No library type appears here.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/framework/Afx.h"

class CComboEx;

namespace tw::geo {
class SystemTransform;
class GeoidModel;
}  // namespace tw::geo

class CGPSPosition : public CObject {
 public:
  CGPSPosition();
  // Only when no other thread converts any more.
  ~CGPSPosition() override;
  CGPSPosition(const CGPSPosition&) = delete;
  CGPSPosition& operator=(const CGPSPosition&) = delete;

  // --- Conversions (any thread)
  int LlhToGrid(double latitude, double longitude, double height, double* northing, double* easting, double* elevation);
  int GridToLlh(double northing, double easting, double elevation, double* latitude, double* longitude, double* height);
  int XyzToLlh(double x, double y, double z, double* latitude, double* longitude, double* height);
  int LlhToXyz(double latitude, double longitude, double height, double* x, double* y, double* z);

  // 1 / the projection's point scale factor; 1 when no job system is in force or the factor
  // cannot be computed at that position.
  double GetGridScaleFactor(double latitude, double longitude);
  // (R + height) / R with R the geocentric radius of the ellipsoid point; 1 when the geocentric
  // conversion fails.
  double GetHeightScaleFactor(double latitude, double longitude, double height);

  // --- The job system (user-interface thread)
  // The program folder + "\mapping\" becomes the library's first search folder. 0 with a
  // message (caption, text 27065) when the folder is missing or the library's database fails.
  int SetMappingDirectory(const CString& caption);
  // Prepares the system and geoid completely, then puts key, geoid name and model in force
  // together. 0 on any failure, with nothing changed and the reason as the last error text.
  int SetJobSystem(const char* key, const char* geoidName);
  // The job's key and geoid name through SetJobSystem. With ask 1 a failure opens the
  // coordinate-system choice; the answer is then whether the converter holds the job's system.
  int LoadJobSystem(int ask);
  CString GetLastError();

  // 1 when the job system is a south-oriented transverse Mercator; refreshed by every
  // geodetic-to-grid conversion. The map view reads it.
  int IsSouthOriented() const { return m_bSouthOriented.load(); }
  std::string GetJobKey();
  std::string GetGeoidName();

  // --- The catalogue (user-interface thread)
  void FillGroupCombo(CComboEx* combo, const wchar_t* selectDescription, int leaveOutLL);
  void FillSystemCombo(CComboEx* combo, int groupIndex, const char* selectKey);
  int GetGroupDescription(int groupIndex, CString& description);
  int GetSystemGroup(const char* key, CString* out, int nameFlag);
  void GetSystemKey(int groupIndex, int entryIndex, CString& key, int* southOriented);
  CString GetSystemDescription(const char* key);
  void FillGeoidCombo(CComboEx* combo, const CString& geoidName);

  // The job's coordinate-system key and geoid name as the application keeps them, and the
  // coordinate-system choice that LoadJobSystem opens. The application sets both.
  using JobValuesSource = std::function<void(CString& key, CString& geoidName)>;
  using SystemChoice = std::function<void()>;
  static void SetJobValuesSource(JobValuesSource source);
  static void SetSystemChoice(SystemChoice choice);

 private:
  void SetLastErrorText(const CString& text);
  CString MappingFolder() const;

  HANDLE m_hConvertMutex = nullptr;
  // Under the convert mutex:
  std::unique_ptr<tw::geo::SystemTransform> m_transform;
  std::unique_ptr<tw::geo::GeoidModel> m_geoid;
  bool m_bNoGeoid = false;  // the geoid name is the no-geoid entry
  // Under m_textLock:
  std::mutex m_textLock;
  std::string m_strKey;        // the job system's key, as given
  std::string m_strGeoidName;  // a file name in the mapping folder, or the no-geoid text
  CString m_strLastError;

  std::atomic<int> m_bSouthOriented{0};
};

// The program's one converter. The application holds it until the GNSS manager owns it.
CGPSPosition& TheConverter();
