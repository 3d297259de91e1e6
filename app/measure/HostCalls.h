#pragma once
// The program settings the survey manager reads and writes, the job's units and formats, the
// program's texts and its prompts: the shell's application object and message dialog, below
// this module. Without an application the settings answer their defaults (a GNSS receiver, no
// line work, landscape, not admin), lengths stay in metres and the formats are plain decimals.
//
// Lengths are in the job's unit unless a name says metres; angles in decimal degrees.
// User-interface thread only, except the formats and parsers, which feeders on other threads
// may call.

#include "platform/framework/values/CString.h"

namespace tw::measure::host {

int InstrumentType();
void SetInstrumentType(int type);
// Job length unit from and to metres.
double MetresToJob(double metres);
double JobToMetres(double value);
// South azimuth jobs show azimuth + 180.
int SouthAzimuth();
CString Text(int id);
// A one-key message with its title.
void Message(const CString& title, const CString& text);
// A yes/no question with its title (Yes has the focus); 1 for yes, 0 for no.
int AskYesNo(const CString& title, const CString& text);
// The same question with its help page on the prompt's help key.
int AskYesNoHelp(const CString& title, const CString& text, const CString& helpPage);
int LineworkMode();
void SetLineworkMode(int command);
int IsLandscape();
int IsAdminMode();
void SaveSettings();
// The rounds' instructions shown when their list opens (the program setting).
int MultisetInstructions();
void SetMultisetInstructions(int on);
// A notice, then its option (its label) as a question of its own, No focused; 1 when the
// surveyor answered yes (ticked it).
int NoticeWithOption(const CString& title, const CString& text, const CString& option, const CString& helpPage);
// The automap list on the code: 1 when an entry was chosen (the code then holds it).
int SelectCode(CString& code);
// Undefined values format empty.
CString FormatAngle(double degrees);
CString FormatDistance(double value);
// Coordinates in the job's order (axes 0, 1, 2) and their labels (style 2).
void FormatCoordinates(double n, double e, double z, CString out[3]);
CString CoordinateLabel(int axis);
// The parsers answer kNull for text that does not parse.
double ParseAngle(const CString& text);
double ParseDistance(const CString& text);

}  // namespace tw::measure::host
