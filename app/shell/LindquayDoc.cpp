#include "app/shell/LindquayDoc.h"
#include "app/shell/MapService.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <filesystem>
#include <fstream>

#include "app/shell/JobPaths.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/MapTools.h"
#include "app/shell/Prompt.h"
#include "app/shell/TotalStationServices.h"
#include "platform/system/DevicePath.h"
#include "tools/calc/Crds.h"
#include "tools/calc/DCalc.h"
#include "platform/system/Files.h"
#include "tools/base/IniSettings.h"

IMPLEMENT_DYNCREATE(CLindquayDoc, CDocument)

namespace {

constexpr const wchar_t* kFiles = L"FILES";
constexpr const wchar_t* kJob = L"JOB";
constexpr const wchar_t* kSettings = L"SETTINGS";
constexpr const wchar_t* kLayers = L"LAYERS";
const wchar_t* const kJobKeys[8] = {L"CrewMembers", L"InstrumentName", L"InstrumentSN", L"Temperature", L"Pressure",
                                    L"PPM",         L"Note1",          L"Note2"};
// The horizontal map grid, in the order of the map tools' grid values.
const wchar_t* const kGridKeys[7] = {L"GridHorzOriginX", L"GridHorzOriginY",   L"GridHorzOriginZ",  L"GridHorzLengthX",
                                     L"GridHorzLengthY", L"GridHorzIntervalX", L"GridHorzIntervalY"};

bool Exists(const CString& path) { return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

CString WithBackslash(const CString& folder) {
  return folder.IsEmpty() || folder.Right(1) == L"\\" ? folder : folder + L"\\";
}

// Whether the path from the job's settings (absolute, or from the job folder) names the file.
bool NamesFile(const CString& value, const CString& file) {
  const bool absolute = value.Left(1) == L"\\" || value.Left(1) == L"/" || value.Find(L':') >= 0;
  std::string a, b;
  if (!absolute) {
    const int cut = file.ReverseFind(L'\\');
    if (cut < 0 || !tw::DevicePathToHost((file.Left(cut + 1) + value).str(), a)) return false;
  } else if (!tw::DevicePathToHost(value.str(), a)) {
    return false;
  }
  if (!tw::DevicePathToHost(file.str(), b)) return false;
  return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
}

}  // namespace

const char* CLindquayDoc::AutomapHeader() {
  return "KEY,DESC TEXT,DESC LAYER,SYMBOL,SYM SCALE,SYM LAYER,SYM TRIM,MOVE DESC,MOVE NUM,MOVE ELEV,MOVE NODE,"
         "CONNECT,LINE LAYER,LINE TYPE,COLOR,2D,LINES,PLINE WIDTH,LEGAL DESC";
}

CLindquayDoc::CLindquayDoc() = default;
CLindquayDoc::~CLindquayDoc() = default;

BOOL CLindquayDoc::OnNewDocument() { return CDocument::OnNewDocument(); }

CView* CLindquayDoc::GetFirstView() const {
  POSITION pos = GetFirstViewPosition();
  return pos ? GetNextView(pos) : nullptr;
}

CString CLindquayDoc::GetParentFolder(const CString& path) {
  CString p = path;
  if (p.Right(1) == L"\\") p = p.Left(p.GetLength() - 1);
  const int cut = p.ReverseFind(L'\\');
  return cut >= 0 ? p.Left(cut + 1) : CString();
}

CString CLindquayDoc::GetJobNameFromPath(const CString& path) {
  CString p = path;
  if (p.Right(1) == L"\\") p = p.Left(p.GetLength() - 1);
  const int cut = p.ReverseFind(L'\\');
  return cut >= 0 ? p.Mid(cut + 1) : p;
}

CString CLindquayDoc::GetLandXmlPath() const {
  if (!m_strLandXml.IsEmpty()) return m_strLandXml;
  CString own;
  return MakeJobFilePath(own, L".xml") ? own : CString();
}

void CLindquayDoc::SetLandXmlPath(const CString& path) {
  m_strLandXml = path;
  WriteJobIni();
}

BOOL CLindquayDoc::MakeJobFilePath(CString& out, const CString& extension) const {
  CString ext = extension;
  if (!ext.IsEmpty() && ext[0] != L'.' && ext[0] != L'_') ext = L"." + ext;
  out = WithBackslash(m_strJobFolder) + m_strJobName + ext;
  return !m_strJobFolder.IsEmpty() && !m_strJobName.IsEmpty();
}

BOOL CLindquayDoc::OnOpenDocument(LPCTSTR pathArg) {
  const CString path = pathArg ? pathArg : L"";
  if (path.IsEmpty()) return FALSE;
  EndWaitCursor();
  m_strJobFolder = WithBackslash(path);
  m_strParentFolder = GetParentFolder(path);
  m_strJobName = GetJobNameFromPath(path);
  if (!job_isValidName(m_strJobName) || !ReadJobIni(0) || !OpenJob()) {
    m_strJobFolder.Empty();
    m_strJobName.Empty();
    m_strParentFolder.Empty();
    return FALSE;
  }
  WriteJobIni();
  return TRUE;
}

CString CLindquayDoc::ConfinedPath(const CString& value) {
  CLindquayApp* app = GetLindquayApp();
  CString out;
  if (job_confinePath(value, m_strJobFolder, app ? app->GetDataPath() : CString(), out)) return out;
  CString text;
  text.Format(ShellText(22119), value.GetString());
  ShellShowMessage(ShellText(22111), text);
  return CString();
}

namespace {

// The job's units and formats: a value that is no number or out of range is damage, and is
// not taken.
const std::vector<SettingsCheck>& JobChecks() {
  static const std::vector<SettingsCheck> checks = {
      {kSettings, L"LengthUnit", 1, 5}, {kSettings, L"LengthPrec", 0, 99}, {kSettings, L"AngleUnit", 0, 99},
      {kSettings, L"AnglePrec", 0, 99}, {kSettings, L"Direction", 0, 2},
  };
  return checks;
}

}  // namespace

BOOL CLindquayDoc::ReadJobIni(int layersOnly) {
  CString ini;
  MakeJobFilePath(ini, L".ini");
  // A damaged file is kept aside before the job's settings are written again, and the surveyor
  // hears what was reset (the job's units, say). Without a copy the job does not open, so the
  // file is never written over.
  if (!layersOnly) {
    const SettingsDamage damage = settings_findDamage(ini, JobChecks(), {kFiles, kJob, kSettings});
    if (damage.kind != 0) {
      const CString kept = settings_keepDamaged(ini);
      std::vector<CString> reset;
      if (!kept.IsEmpty()) {
        config_freeAll();
        config_setIniFileName(ini);
        const bool read = config_openIniFile() && config_loadAllGroups();
        for (const SettingsCheck& c : JobChecks())
          if (!read || !config_ItemValid(c.group, c.key) || damage.key == c.key)
            reset.push_back(CString(c.group) + L"/" + c.key);
        config_freeAll();
      }
      ShellShowMessage(ShellText(22111), DamagedSettingsText(ini, damage, kept, reset));
      if (kept.IsEmpty()) return FALSE;
    }
  }
  config_freeAll();
  config_setIniFileName(ini);
  if (!config_openIniFile() || !config_loadAllGroups()) {
    config_freeAll();
    ShellShowMessage(ShellText(22111), ShellText(22118) + ShellText(22116));
    return FALSE;
  }
  CLindquayApp* app = GetLindquayApp();
  if (!layersOnly) {
    const CString fcf = config_getItemValue(kFiles, L"FCF");
    m_strAutomapSource.Empty();
    if (!fcf.IsEmpty() && app) {
      const CString name = job_lastComponent(fcf);
      if (tw::IsSafeName(name.str())) m_strAutomapSource = app->GetDataPath() + name;
    }
    m_strFeatureList = config_getItemValue(kFiles, L"FEATURELIST");
    const CString raw = config_getItemValue(kFiles, L"RAW");
    m_nRawEncrypt = config_getItemIntValue(kFiles, L"RAWEncrypt");
    const CString rawName = job_lastComponent(raw);
    if (raw.IsEmpty() || !tw::IsSafeName(rawName.str())) {
      m_strRawFile = WithBackslash(m_strJobFolder) + m_strJobName + L".raw";
      if (raw.IsEmpty()) m_nRawEncrypt = 1;
    } else {
      m_strRawFile = WithBackslash(m_strJobFolder) + rawName;
      if (m_nRawEncrypt == 0) m_nRawEncrypt = 3;
    }
    // The raw file is always the job folder's: a path elsewhere is cut to its name there, and
    // the surveyor hears it before the job's observations go to another file than before.
    if (!raw.IsEmpty() && raw.FindOneOf(L"\\/:") >= 0 && !NamesFile(raw, m_strRawFile)) {
      CString text;
      text.Format(ShellText(22139), raw.GetString(), job_lastComponent(m_strRawFile).GetString());
      if (!Exists(m_strRawFile)) text += ShellText(22140);
      ShellShowMessage(ShellText(22111), text);
    }
    if (app) {
      CSurveyUtility& unit = app->GetSurveyUtility();
      const CString units = config_getItemValue(kFiles, L"Units");
      if (units == L"METERS") unit.SetLengthUnit(1, 0);
      else if (units == L"FEET") unit.SetLengthUnit(2, 0);
      else if (units == L"USFEET") unit.SetLengthUnit(4, 0);
      CString* info = app->GetJobInfo();
      for (int i = 0; i < 8; ++i) info[i] = CString(config_getItemValue(kJob, kJobKeys[i])).Left(64);
      auto intItem = [](const wchar_t* key, int& out) {
        CString v = config_getItemValue(kSettings, key);
        if (v.IsEmpty()) return false;
        wchar_t* end = nullptr;
        const long n = std::wcstol(v, &end, 10);
        if (!end || *end != 0) return false;
        for (const SettingsCheck& c : JobChecks())
          if (std::wcscmp(c.key, key) == 0 && (n < c.lo || n > c.hi)) return false;
        out = static_cast<int>(n);
        return true;
      };
      int v = 0;
      if (intItem(L"LengthUnit", v)) unit.SetLengthUnit(v, 0);
      if (intItem(L"LengthPrec", v)) unit.SetLengthPrecision(v, 0);
      if (intItem(L"AngleUnit", v)) unit.m_nAngleUnit = v;
      if (intItem(L"AnglePrec", v)) unit.SetAnglePrecision(v, 0);
      if (intItem(L"Direction", v) && v >= 0 && v <= 2) unit.SetDirectionFormat(v, 0);
    }
    // A grid value missing, unreadable or null leaves the grid's own.
    for (int i = 0; i < 7; ++i) {
      const CString text = config_getItemValue(kSettings, kGridKeys[i]);
      const wchar_t* begin = text;
      wchar_t* end = nullptr;
      const double value = text.IsEmpty() ? 0.0 : std::wcstod(begin, &end);
      if (end && end != begin && std::isfinite(value) && defined(value))
        tw::shell::GetMapTools().SetGridValue(i, value);
    }
  } else if (app) {
    // Background layers: kept in a list first, since loading a layer may use the settings
    // interface itself.
    std::vector<std::pair<CString, CString>> layers;
    CString lxml = config_getItemValue(kFiles, L"LXML");
    if (lxml.IsEmpty()) lxml = config_getItemValue(kFiles, L"LandXML");
    layers.emplace_back(CString(config_getItemValue(kFiles, L"DXF")), CString());
    for (int i = 0; i < 50; ++i) {
      CString file, conf;
      file.Format(L"File%02d", i);
      conf.Format(L"Conf%02d", i);
      CString value = config_getItemValue(kLayers, file);
      if (!value.IsEmpty()) layers.emplace_back(value, CString(config_getItemValue(kLayers, conf)));
    }
    config_freeAll();
    // The job's LandXML file is read first, as the job's: its roads stand in for any of the
    // same name that a background map brings.
    m_strLandXml.Empty();
    if (!lxml.IsEmpty()) {
      if (lxml.Find(L'\\') < 0 && lxml.Find(L'/') < 0) lxml = WithBackslash(m_strJobFolder) + lxml;
      m_strLandXml = ConfinedPath(lxml);
    }
    const CString landXml = GetLandXmlPath();
    if (!landXml.IsEmpty() && Exists(landXml)) app->GetJobServices().OpenJobDocument(landXml);
    for (auto& [file, conf] : layers) {
      if (file.IsEmpty()) continue;
      // The feature-code group is a token, not a file.
      if (file == L"Database") {
        app->GetJobServices().LoadBackgroundLayer(file, conf);
        continue;
      }
      // A relative path (sub-folders included) is taken inside the job folder; the
      // confinement then applies to the whole path as to any other.
      CString path = file;
      if (path.Left(1) != L"\\" && path.Find(L':') < 0 && path.FindOneOf(L"\\/") >= 0)
        path = WithBackslash(m_strJobFolder) + path;
      const CString confined = ConfinedPath(path);
      // The job's LandXML file is not a layer of its own (earlier versions listed it as one).
      if (!confined.IsEmpty() && confined.CompareNoCase(landXml) != 0)
        app->GetJobServices().LoadBackgroundLayer(confined, conf);
    }
    return TRUE;
  }
  config_freeAll();
  return TRUE;
}

BOOL CLindquayDoc::WriteJobIni() {
  if (m_strJobFolder.IsEmpty()) return TRUE;
  CLindquayApp* app = GetLindquayApp();
  CString ini;
  MakeJobFilePath(ini, L".ini");
  config_freeAll();
  config_setIniFileName(ini);
  config_setItemValue(kFiles, L"ProjectType", L"LQ2004");
  config_setItemValue(kFiles, L"FCF", app ? app->GetDefaultFeatureFile() : CString());
  config_setItemValue(kFiles, L"FEATURELIST", m_strFeatureList);
  config_setItemValue(kFiles, L"RAW", job_lastComponent(m_strRawFile));
  config_setItemIntValue(kFiles, L"RAWEncrypt", m_nRawEncrypt);
  {
    CString own;
    MakeJobFilePath(own, L".xml");
    if (!m_strLandXml.IsEmpty() && m_strLandXml.CompareNoCase(own) != 0)
      config_setItemValue(kFiles, L"LXML", m_strLandXml);
  }
  if (app) {
    const CString* info = app->GetJobInfo();
    for (int i = 0; i < 8; ++i) {
      CString v = info[i];
      v.Replace(L'\r', L' ');
      v.Replace(L'\n', L' ');
      config_setItemValue(kJob, kJobKeys[i], v);
    }
    const CSurveyUtility& unit = app->GetSurveyUtility();
    config_setItemIntValue(kSettings, L"LengthUnit", unit.m_nLengthUnit);
    config_setItemIntValue(kSettings, L"LengthPrec", unit.m_nLengthPrecision);
    config_setItemIntValue(kSettings, L"AngleUnit", unit.m_nAngleUnit);
    config_setItemIntValue(kSettings, L"AnglePrec", unit.m_nAnglePrecision);
    config_setItemIntValue(kSettings, L"Direction", unit.m_nDirectionFormat);
    // The grid only once it has an origin (it is fitted to the drawing until then).
    double value = 0.0;
    if (tw::shell::GetMapTools().GridValue(0, &value) && defined(value)) {
      for (int i = 0; i < 7; ++i) {
        if (!tw::shell::GetMapTools().GridValue(i, &value)) continue;
        CString text;
        text.Format(L"%.15g", value);
        config_setItemValue(kSettings, kGridKeys[i], text);
      }
    }
    const auto layers = app->GetJobServices().BackgroundLayers();
    for (int i = 0; i < static_cast<int>(layers.size()) && i < 50; ++i) {
      CString file, conf;
      file.Format(L"File%02d", i);
      conf.Format(L"Conf%02d", i);
      config_setItemValue(kLayers, file, layers[i].first);
      config_setItemValue(kLayers, conf, layers[i].second);
    }
  }
  config_loadGroupTest(kLayers);
  int ok = config_openIniFileForWrite();
  if (ok) {
    for (const wchar_t* g : {kFiles, kJob, kSettings, kLayers}) config_wrtGroupToIniFile(g);
  }
  ok = config_freeAll() && ok;
  if (!ok) {
    ShellShowMessage(ShellText(22111), ShellText(22112));
    return FALSE;
  }
  return TRUE;
}

BOOL CLindquayDoc::OpenJob() {
  MapUpdateGuard guard;
  CLindquayApp* app = GetLindquayApp();
  if (!app) return FALSE;
  BeginWaitCursor();
  // Writes cut short by a crash leave their temporary files beside the job's files.
  tw::RemoveStaleTempFiles(GetJobFolder().str());
  app->GetSurveyServices().Init();
  CJobServices& services = app->GetJobServices();
  services.InitJobModel();
  services.MakeJobPoints(m_strJobName);

  // The automap list is the job's own once it exists: it is copied from the automap source
  // only for a job that has none yet (a new job), never over a list the job already has.
  CString automap;
  MakeJobFilePath(automap, L"_automap.csv");
  if (!Exists(automap)) {
    if (!m_strAutomapSource.IsEmpty() && Exists(m_strAutomapSource)) {
      CopyFile(m_strAutomapSource, automap, TRUE);
    } else {
      std::ofstream out(tw::HostPath(automap.str()), std::ios::binary);
      out << AutomapHeader() << '\n';
    }
  }
  if (!m_strAutomapSource.IsEmpty()) app->SetDefaultAutomap(m_strAutomapSource);
  app->SaveSettings();
  services.OpenAutomapList(automap);

  m_bFeatureDB = 0;
  if (!m_strFeatureList.IsEmpty()) {
    const CString confined = ConfinedPath(m_strFeatureList);
    if (confined.IsEmpty() || !Exists(confined)) m_strFeatureList.Empty();
    else m_bFeatureDB = services.LoadFeatureAttributes(confined) ? 1 : 0;
  }

  CString table;
  MakeJobFilePath(table, L".dbf");
  // The table's own message has said why.
  if (!services.OpenPointsTable(table)) {
    EndWaitCursor();
    return FALSE;
  }
  services.OpenFigures(m_strJobFolder, m_strJobName);
  services.AddProjectRecord(m_strJobName);
  dcalc_applyScaleFactor(1);
  // The next point ID from the job's points; the raw file's replay may then move it on.
  app->GetSurveyServices().ResetNextPointId();
  SetupRawFile();
  services.RemoveAllBackgroundLayers();
  ReadJobIni(1);
  tw::shell::GetMapService().ResetNavigation();
  EndWaitCursor();
  return TRUE;
}

void CLindquayDoc::SetupRawFile() {
  MapUpdateGuard guard(true);
  CLindquayApp* app = GetLindquayApp();
  if (!app || m_strRawFile.IsEmpty()) return;
  app->GetJobServices().OpenRawFile(m_strRawFile, m_nRawEncrypt);
  app->GetTotalStationServices().RebuildInstrumentBar();
}

BOOL CLindquayDoc::CreateJob(const CString& path) {
  CLindquayApp* app = GetLindquayApp();
  if (!app) return FALSE;
  app->GetSurveyServices().Init();
  for (int i = 0; i < 8; ++i) app->GetJobInfo()[i].Empty();
  m_strJobFolder = WithBackslash(path);
  m_strParentFolder = GetParentFolder(path);
  m_strJobName = GetJobNameFromPath(path);
  const CString folder = m_strParentFolder + m_strJobName;
  // The folder is made here and did not exist before, so a job that cannot be made whole is
  // removed whole: nothing of it stays behind to be taken for a job.
  auto fail = [&](bool removeFolder) {
    if (removeFolder) tw::RemoveFolderTree(folder.str());
    m_strJobFolder.Empty();
    m_strJobName.Empty();
    m_strParentFolder.Empty();
    return FALSE;
  };
  if (job_isValidName(m_strJobName) && !job_nameFits(m_strParentFolder, m_strJobName)) {
    CString text;
    text.Format(ShellText(21538), job_maxNameLength(m_strParentFolder));
    ShellShowMessage(ShellText(22109), text);
    return fail(false);
  }
  if (!job_isValidName(m_strJobName) || !CreateDirectory(folder)) {
    CString text;
    text.Format(L"%s %s.", ShellText(22110).GetString(), folder.GetString());
    ShellShowMessage(ShellText(22109), text);
    return fail(false);
  }
  m_strAutomapSource = app->GetDefaultFeatureFile();
  m_strNewJobAutomapSource = m_strAutomapSource;
  m_strRawFile.Empty();
  m_strLandXml.Empty();
  m_nRawEncrypt = 1;
  if (!WriteJobIni()) return fail(true);
  if (!OnOpenDocument(folder)) {
    ShellShowMessage(ShellText(22113), ShellText(22114));
    if (app) {
      app->GetJobServices().RemoveAllBackgroundLayers();
      app->GetJobServices().CloseFigures();
      app->GetJobServices().ClosePointsTable();
      app->GetJobServices().ResetJobModel();
    }
    return fail(true);
  }
  return TRUE;
}

void CLindquayDoc::DeleteContents() {
  WriteJobIni();
  CLindquayApp* app = GetLindquayApp();
  if (app && !m_strJobFolder.IsEmpty()) {
    app->GetCogoServices().JobClosing();
    app->GetJobServices().RemoveAllBackgroundLayers();
    app->GetJobServices().CloseFigures();
    app->GetJobServices().ClosePointsTable();
    app->GetJobServices().ResetJobModel();
  }
  m_strJobName.Empty();
  m_strParentFolder.Empty();
  m_strJobFolder.Empty();
  m_strRawFile.Empty();
  m_strAutomapSource.Empty();
  m_strFeatureList.Empty();
  m_strLandXml.Empty();
  m_bFeatureDB = 0;
  CDocument::DeleteContents();
}
