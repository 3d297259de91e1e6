#pragma once
// What the store/edit point dialog asks of the parts of the program above it: the job's
// automap library and feature attributes, the figures' line work, the note dialog, the
// instrument's recomputation of a measured point, the GNSS antenna height, the raw file's
// store-point record and the map redraw; plus the three-key question of a name in use. rawdata
// installs its answers at start-up and measure derives from them; without them these defaults
// answer "none": no library codes, no feature records, no attributes, no figure, no receiver;
// the store-point record goes to whatever raw file the job data's seams write to.
//
// The installed object belongs to whoever installs it and must outlive its use; null puts the
// default back. User-interface thread only.

#include <vector>

#include "platform/framework/values/CString.h"

struct PNT;
struct TSObservation;
struct GnssPositionRecord;  // the GNSS position of a measurement (receiver interface)
class CWnd;

namespace tw::jobdata {

class EditPointsSeam {
 public:
  virtual ~EditPointsSeam() = default;

  // --- automap library and feature codes --------------------------------------------------------
  // The codes of the job's automap library that have a feature record, in the library's order.
  virtual std::vector<CString> AutomapCodes() { return {}; }
  // Whether the code has a feature record of its own (not the default feature).
  virtual bool HasFeatureRecord(const CString& code) {
    (void)code;
    return false;
  }
  // The zone number of the code's feature record, 0 when none.
  virtual int FeatureZoneNumber(const CString& code) {
    (void)code;
    return 0;
  }
  // Adds the code to the job's automap library, writes its entry and saves the library; false
  // when the library refuses it.
  virtual bool AddAutomapCode(const CString& code) {
    (void)code;
    return false;
  }
  // The automap library dialog, started on the code; true when the user chose one (code then
  // holds it).
  virtual bool SelectAutomapEntry(CString& code) {
    (void)code;
    return false;
  }

  // --- feature attributes -----------------------------------------------------------------------
  // Whether the job has a feature-attribute library open.
  virtual bool FeatureAttributesOn() { return false; }
  virtual void ResetCurrentFeature() {}
  virtual void SavePointAttributes(const CString& name) { (void)name; }
  // The attribute dialog for a new point (existing 0, with its code) or an existing one.
  virtual void EditAttributes(const CString& name, const CString& code, int existing) {
    (void)name, (void)code, (void)existing;
  }

  // --- figures (line work) ----------------------------------------------------------------------
  // Adds the stored point to the current figure line with the line command; the figure number
  // of the node made, 0 when none was made. The caller makes it the current figure.
  virtual int AddFigurePoint(const PNT& record, int lineCommand) {
    (void)record, (void)lineCommand;
    return 0;
  }
  // Whether the current figure's last node is an arc node (node types 1, 2, 3); false without
  // a current figure.
  virtual bool LastNodeIsArc() { return false; }
  virtual void DrawAllFigures() {}

  // The measure tool bar's current code (the code a new point starts with); setting it also
  // refreshes the bar. The default keeps it here.
  virtual CString CurrentCode() { return m_currentCode; }
  virtual void SetCurrentCode(const CString& code);

  // --- note -------------------------------------------------------------------------------------
  // Whether the note dialog's repeat option is on (the last note goes on the next point).
  virtual int RepeatNote() { return m_repeatNote; }
  virtual void SetRepeatNote(int on) { m_repeatNote = on; }
  // The note dialog on the text; true after OK (note and repeat then hold the choice).
  virtual bool EditNote(CWnd* parent, CString& note, int& repeat) {
    (void)parent, (void)note, (void)repeat;
    return false;
  }

  // --- measured points --------------------------------------------------------------------------
  // The record's northing, easting and elevation computed anew from the observation with the
  // current station setup; false when there is no setup to compute with.
  virtual bool CalcPointFromObservation(const TSObservation& obs, PNT& record) {
    (void)obs, (void)record;
    return false;
  }
  // The GNSS manager's current antenna height in metres; the null value without a receiver.
  virtual double AntennaHeight();
  // A new antenna height (metres) for the GNSS record: the receiver profile is stored and the
  // record's heights move by the difference; the record's elevation (job unit) comes back in
  // the working record. sendToReceiver: also tell a connected receiver.
  virtual void ChangeAntennaHeight(GnssPositionRecord* gnss, double metres, PNT& record, bool sendToReceiver) {
    (void)gnss, (void)metres, (void)record, (void)sendToReceiver;
  }
  // The report lines of a GNSS position (label and value pairs as one text, CR LF separated).
  virtual CString GnssReport(const GnssPositionRecord* gnss) {
    (void)gnss;
    return CString();
  }

  // --- raw file and map -------------------------------------------------------------------------
  // The store-point record (SP) of a point entered by hand; the default writes it to the job's
  // raw file (the raw file seam of JobDataSeams.h).
  virtual void WriteStorePoint(const PNT& record);
  virtual void UpdateMap() {}

  // --- questions --------------------------------------------------------------------------------
  // The three-key question of a name in use: 1 overwrite (left key), 2624 take the free name
  // (middle key), 0 cancel. The default asks with the program's message dialog.
  virtual int AskNameInUse(CWnd* parent, const CString& title, const CString& text);
  // A message under the dialog's title (one key).
  virtual void ShowMessage(CWnd* parent, const CString& title, const CString& text);
  // 1 for yes.
  virtual int AskYesNo(CWnd* parent, const CString& title, const CString& text);

 private:
  CString m_currentCode;
  int m_repeatNote = 0;
};

EditPointsSeam& GetEditPointsSeam();
void SetEditPointsSeam(EditPointsSeam* seam);

}  // namespace tw::jobdata
