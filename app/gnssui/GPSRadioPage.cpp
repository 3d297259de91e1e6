/*
 * Runs the modal page that sets up the radio or satellite source of a GNSS profile's corrections,
 * in five layouts picked by the caller's kind. RunModal chooses the layout and, where the device
 * is live, reads its settings into m_record before the window opens. OnInitDialog then binds the
 * lists, and Refresh rebuilds the visible controls from m_record and the profile. User changes
 * arrive through OnCommand and go to m_record, to the profile by m_config->Edit, or to both. OnOK
 * sends m_record back to the device and closes the page only when that succeeds.
 */
#include "app/gnssui/GPSRadioPage.h"

#include <cmath>
#include <cstdlib>
#include <cwchar>

#include "app/gnssui/GPSPageText.h"
#include "app/gnssui/GnssSeam.h"
#include "tools/base/LoadStr.h"
#include "app/shell/Prompt.h"

namespace gnssui {
namespace {

constexpr int kTaskLink = 4;

// An id without a control is passed over, so Refresh can run through one list of ids for every
// layout.
void Show(CWnd* dlg, int id, bool on) {
  if (CWnd* w = dlg->GetDlgItem(id)) w->ShowWindow(on ? SW_SHOW : SW_HIDE);
}
void Enable(CWnd* dlg, int id, bool on) {
  if (CWnd* w = dlg->GetDlgItem(id)) w->EnableWindow(on ? TRUE : FALSE);
}
// IsWindowVisible is also false while the parent is hidden, so the answer tells a shown control
// from a hidden one only once the dialog itself is on screen.
bool Visible(CWnd* dlg, int id) {
  CWnd* w = dlg->GetDlgItem(id);
  return w && w->IsWindowVisible();
}
// The value always reaches Format as a double, so the format text needs one floating-point
// conversion, even where the caller passes an integer field such as m_record.protocol.
CString Text(const wchar_t* format, double value) {
  CString t;
  t.Format(format, value);
  return t;
}
CString Number(int n) {
  CString t;
  t.Format(L"%d", n);
  return t;
}
// The leading number of a text ("438.12500 MHz" reads 438.125); false when there is none.
bool LeadingNumber(const CString& text, double& value) {
  const wchar_t* s = text.GetString();
  wchar_t* end = nullptr;
  // A text without a number leaves end at the start; "inf" and "nan" do parse, so isfinite has to
  // turn them away. The value is written even when the answer is false.
  value = std::wcstod(s, &end);
  return end != s && std::isfinite(value);
}

// One list entry: the shown text and the item data behind it. The data is what OnCommand later
// puts in m_record or the profile, so changing a value here changes what is stored.
struct Item {
  const wchar_t* text;
  unsigned long value;
};
void Fill(CComboEx& list, const Item* items, size_t count) {
  for (size_t i = 0; i < count; ++i) ComboAddItem(&list, items[i].text, items[i].value);
}
// Takes the count from the array type, which lets callers pass a braced list directly and keeps
// count and entries in step.
template <size_t N>
void Fill(CComboEx& list, const Item (&items)[N]) {
  Fill(list, items, N);
}

// Selects the item nearest in value (powers).
void SelectNearest(CComboEx& list, long value) {
  int best = -1;
  long bestDistance = 0;
  for (int i = 0; i < list.GetCount(); ++i) {
    const long d = std::labs(static_cast<long>(list.GetItemData(i)) - value);
    if (best < 0 || d < bestDistance) best = i, bestDistance = d;
  }
  list.SetCurSel(best);
}

// These three models share the reported channel list, the offered protocols, the 0-255 setting and
// the power range; FillRadio still treats them apart for channel spacing and for model 8192 on
// correction port 2.
bool IsLinkRadio(int model) { return model == 2048 || model == 4096 || model == 8192; }

}  // namespace

CPageGPSCfgRad::CPageGPSCfgRad(CGPSConfig* config, CWnd* parent) : CXGDialog(kTemplate, parent), m_config(config) {}

// Request 3 reads the settings into m_record and request 4 writes them; callers take 1 as success.
// Without a driver the answer is 0, so a live page neither opens nor closes by OK. Kind 2048 has
// its own call, while the other kinds hand over the request and record with SetLink before
// StartTask starts the work on them.
int CPageGPSCfgRad::Exchange(int request) {
  GnssSeam& seam = TheGnssSeam();
  if (!seam.HasDriver()) return 0;
  if (m_kind == 2048) return seam.StartLBandRecord(request, &m_record);
  seam.SetLink(request, &m_record);
  return seam.StartTask(kTaskLink);
}

void CPageGPSCfgRad::ShowMessage(const CString& title, const CString& text) {
  CPrompt prompt(title, this);
  prompt.ShowNotice(text);
}

// Answers IDCANCEL without showing a window when the kind is unknown or when the first read of a
// live device fails.
INT_PTR CPageGPSCfgRad::RunModal(int kind) {
  m_kind = kind;
  switch (kind) {
    case 4: {
      m_pageMode = 0;
      m_model = m_config->Current().RadioModel;
      static const int kLive[] = {2, 8, 32, 2048, 4096, 8192, 0x8000, 0x10000, 0x20000, 0x40000};
      // Only these models are read and written over the link. With any other RadioModel, kind 4
      // opens on the profile alone and exchanges nothing with the receiver.
      for (int m : kLive) m_live = m_live || m == m_model;
      break;
    }
    case 32: m_pageMode = 1, m_live = true; break;
    case 256: m_pageMode = 3; break;
    case 512: m_pageMode = 2, m_live = true; break;
    case 2048: m_pageMode = 4, m_live = true; break;
    default: return IDCANCEL;
  }
  m_record.model = m_model;
  // The read must come before DoModal, because Refresh fills the controls from m_record as soon as
  // the dialog initialises.
  if (m_live && Exchange(3) != 1) return IDCANCEL;
  return DoModal();
}

BOOL CPageGPSCfgRad::OnInitDialog() {
  const UINT title = m_kind == 32     ? 27271
                     : m_kind == 256  ? 27272
                     : m_kind == 512  ? 27286
                     : m_kind == 2048 ? 35559
                                      : 27273;
  SetTitle(CLoadStr(title));
  SetHelpPage(L"gps_radio.htm");
  // A page that is not live gets only a right key, in keeping with OnOK, which does nothing there.
  if (m_live) {
    SetKeyLayout(1);
    SetLeftKey(CLoadStr(2629), 594);
    SetRightKey(CLoadStr(26291), 595);
  } else {
    SetKeyLayout(2);
    SetRightKey(CLoadStr(26296), 595);
  }
  CXGDialog::OnInitDialog();
  // The list objects must be attached to their controls before Refresh, which resets, fills and
  // selects through them.
  const std::pair<CComboEx*, int> lists[] = {
      {&m_channel, kChannel},         {&m_satellite, kSatellite}, {&m_protocol, kProtocol},
      {&m_spacing, kSpacing},         {&m_setting, kSetting},     {&m_power, kPower},
      {&m_sensitivity, kSensitivity}, {&m_yesNo, kYesNo},         {&m_rate, kRate}};
  for (const auto& [list, id] : lists) list->SubclassDlgItem(id, this);
  Refresh();
  return TRUE;
}

// Starts from nothing each time: hides every control, then shows those the current layout and
// model need. It is called again after a change that affects other controls, such as a new channel
// or an accepted frequency.
void CPageGPSCfgRad::Refresh() {
  for (int id : {kChannel,      kChannelLabel, kFrequency,     kFrequencyLabel, kSecond,           kSecondLabel,
                 kSatellite,    kProtocol,     kProtocolLabel, kSpacing,        kSpacingLabel,     kSetting,
                 kSettingLabel, kPower,        kPowerLabel,    kSensitivity,    kSensitivityLabel, kYesNo,
                 kYesNoLabel,   kRate,         kRateLabel,     kServiceA,       kServiceB})
    Show(this, id, false);
  // The channel list is left out on purpose: for model 0x40000 it holds 4090 entries that
  // FillRadio keeps from one Refresh to the next. The layouts that use it clear it themselves.
  for (CComboEx* list :
       {&m_satellite, &m_protocol, &m_spacing, &m_setting, &m_power, &m_sensitivity, &m_yesNo, &m_rate})
    list->ResetContent();
  const structProfileG2& p = m_config->Current();
  switch (m_pageMode) {
    case 0: FillRadio(); break;
    case 1: {
      FillSatellites(1);
      FillRate(m_record.reserved1, false);
      const uint32_t flags = ServiceFlags();
      // Without flag 4 the mode is forced to 2. With flags 2 and a stored mode of 6, the mode
      // becomes 2, the first box is shown ticked but locked, and the second stays hidden. With
      // flags 6 both boxes can be changed.
      if (!(flags & 4) && p.OmniStarMode != 2) m_config->Edit([](structProfileG2& q) { q.OmniStarMode = 2; });
      // Read again after the possible edit above, so that the boxes show the mode now in force.
      const int bits = m_config->Current().OmniStarMode;
      Show(this, kServiceA, (flags & 2) != 0);
      Enable(this, kServiceA, (flags & 4) != 0);
      Show(this, kServiceB, (flags & 4) != 0);
      CheckDlgButton(kServiceA, (bits & 2) ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(kServiceB, (bits & 4) ? BST_CHECKED : BST_UNCHECKED);
      break;
    }
    case 2: FillSatellites(2); break;
    case 3:
      m_frequencyText = Text(CLoadStr(27285), p.RadioFrequency);
      SetDlgItemText(kFrequency, m_frequencyText);
      Show(this, kFrequency, true);
      Show(this, kFrequencyLabel, true);
      FillRate(p.RadioRate, true);
      break;
    case 4: {
      m_channel.ResetContent();
      ComboAddItem(&m_channel, L"Auto-Select", 0);
      ComboAddItem(&m_channel, L"User-Defined", 1);
      for (int i = 0; i < m_record.channelCount && i < G2RadioInfo::kChannels; ++i) {
        double n = 0;
        // A channel whose label does not begin with a number above zero is left out. The item data
        // is the channel's value here, not its index as in FillRadio.
        if (!LeadingNumber(m_record.channels[i].label, n) || n <= 0) continue;
        ComboAddItem(&m_channel, Text(CLoadStr(35562), m_record.channels[i].value),
                     static_cast<unsigned long>(m_record.channels[i].value));
      }
      m_channel.SelectByData(static_cast<unsigned long>(p.RadioChannel), 1);
      Show(this, kChannel, true);
      Show(this, kChannelLabel, true);
      // Item 1 is "User-Defined": only then can the two fields be edited. Otherwise they stay
      // visible but disabled and show the values in m_record.
      const bool user = p.RadioChannel == 1;
      m_secondText = Text(CLoadStr(35560), m_record.protocol);
      m_frequencyText = Text(CLoadStr(35563), m_record.frequency * 0.000001);
      SetDlgItemText(kSecond, m_secondText);
      SetDlgItemText(kFrequency, m_frequencyText);
      for (int id : {kSecond, kSecondLabel, kFrequency, kFrequencyLabel}) Show(this, id, true), Enable(this, id, user);
      if ((ServiceFlags() & 2) && p.OmniStarMode != 2) m_config->Edit([](structProfileG2& q) { q.OmniStarMode = 2; });
      break;
    }
    default: break;
  }
  // Controls shown or hidden above change the rows, so the layout is marked stale and a repaint
  // requested; OnPaint then places them.
  m_bLayoutDirty = 1;
  Invalidate();
  // Set last, so that while the first fill is running OnCommand leaves nearly all notifications to
  // the base class. FillRadio also uses it to recognise the first pass.
  m_ready = true;
}

// Fills the kind 4 layout step by step by model. A step that does not apply leaves its controls as
// Refresh left them, hidden and empty.
void CPageGPSCfgRad::FillRadio() {
  const structProfileG2& p = m_config->Current();
  const int model = m_model;
  const bool port2 = p.CorrectionPort == 2;
  // 1-2. The channel list.
  if (model != 0x40000 || !m_ready) m_channel.ResetContent();
  bool channels = true;
  // Adds the numbers first to last with values counted from valueOfFirst: (1, 16, 0) shows 1 to 16
  // and stores 0 to 15. Negative values pass through unsigned long both when added and when
  // selected, so -80 still finds its item. The selection comes from the profile, not from
  // m_record.
  auto numbered = [&](int first, int last, int valueOfFirst) {
    for (int n = first; n <= last; ++n)
      ComboAddItem(&m_channel, Number(n), static_cast<unsigned long>(valueOfFirst + n - first));
    m_channel.SelectByData(static_cast<unsigned long>(p.RadioChannel), 1);
  };
  // These models list the channels the receiver reported, with the index as item data, so the
  // selection follows m_record.currentChannel. The count is also held to kChannels, the limit for
  // reading the array.
  if (model == 2 || model == 0x8000 || model == 0x10000) {
    for (int i = 0; i < m_record.channelCount && i < G2RadioInfo::kChannels; ++i)
      ComboAddItem(&m_channel, m_record.channels[i].label, static_cast<unsigned long>(i));
    m_channel.SelectByData(static_cast<unsigned long>(m_record.currentChannel), 1);
  } else if (model == 4 || model == 0x4000) {
    numbered(0, 15, 0);
  } else if (model == 1024) {
    numbered(1, 16, 0);
  } else if (model == 64) {
    numbered(-80, 80, -80);
  } else if (model == 128) {
    numbered(1, 8, 1);
  } else if (model == 256) {
    numbered(1, 5, 1);
  } else if (IsLinkRadio(model) && !(model == 8192 && port2)) {
    // The channel's value is in hertz and is shown in megahertz: 438125000 behind the label "A"
    // reads "A - 438.12500 MHz". Model 8192 on correction port 2 skips this list and shows a
    // frequency field instead.
    for (int i = 0; i < m_record.channelCount && i < G2RadioInfo::kChannels; ++i) {
      CString t;
      t.Format(L"%s - %.5f MHz", m_record.channels[i].label.GetString(), m_record.channels[i].value / 1000000.0);
      ComboAddItem(&m_channel, t, static_cast<unsigned long>(i));
    }
    m_channel.SelectByData(static_cast<unsigned long>(m_record.currentChannel), 1);
  } else if (model == 0x40000) {
    // The 4090 entries are added once; later passes only move the selection.
    if (!m_filledNetworkIds) {
      for (int n = 1; n <= 4090; ++n) ComboAddItem(&m_channel, Number(n), static_cast<unsigned long>(n));
      m_filledNetworkIds = true;
    }
    m_channel.SelectByData(static_cast<unsigned long>(m_record.currentChannel), 1);
  } else {
    channels = false;
  }
  SetDlgItemText(kChannelLabel, model == 0x40000 ? CString(L"Network ID") : CLoadStr(1555));
  Show(this, kChannel, channels);
  Show(this, kChannelLabel, channels);

  // 3. The frequency.
  bool frequency = true;
  // The profile keeps the frequency in megahertz and m_record in hertz, hence the division in the
  // second case alone. The text is kept in m_frequencyText so that StoreFrequency can tell whether
  // the user changed it.
  if (model == 16 || model == 512) m_frequencyText = Text(CLoadStr(27285), p.RadioFrequency);
  else if (model == 8 || model == 32 || model == 0x20000 || ((model == 8192 || model == 0x40000) && port2))
    m_frequencyText = Text(CLoadStr(27285), m_record.frequency / 1000000.0);
  else frequency = false, m_frequencyText.Empty();
  SetDlgItemText(kFrequency, m_frequencyText);
  Show(this, kFrequency, frequency);
  Show(this, kFrequencyLabel, frequency);

  // 4. The rate.
  if (model == 0x8000) {
    // The item data is a code, not the speed: 19200 is 1 and 9600 is 2. FillRate stores the speed
    // itself, so the meaning of reserved1 depends on the layout.
    Fill(m_rate, {{L"19200", 1}, {L"9600", 2}});
    m_rate.SelectByData(static_cast<unsigned long>(m_record.reserved1), 1);
    Show(this, kRate, true);
    Show(this, kRateLabel, true);
  }

  // 5. The protocol (or the modulation).
  if (IsLinkRadio(model)) {
    static const Item kLink[] = {{L"Simplex Rx", 1},          {L"Simplex Tx", 2},         {L"Trimble Rx", 7},
                                 {L"Trimble Tx", 8},          {L"Satel Rx", 14},          {L"Satel Tx", 15},
                                 {L"Transprnt w/EOT Rx", 12}, {L"Transprnt w/EOT Tx", 13}};
    // At most 50 reported protocols are examined. The list follows the order of kLink, not the
    // receiver's, and the break keeps a protocol that is reported twice from appearing twice.
    const int offered = m_record.protocolCount < 50 ? m_record.protocolCount : 50;
    for (const Item& item : kLink)
      for (int i = 0; i < offered; ++i)
        if (m_record.protocols[i] == static_cast<int>(item.value)) {
          ComboAddItem(&m_protocol, item.text, item.value);
          break;
        }
  } else if (model == 2 || model == 0x10000) {
    Fill(m_protocol, {{L"Transparent (timeout)", 0},
                      {L"Transparent (char)", 1},
                      {L"Packet", 2},
                      {L"Auto-repeater", 3},
                      {L"Fast Asynchronous", 4},
                      {L"TrimMark II/IIe", 5},
                      {L"TrimTalk 450s", 6}});
  } else if (model == 0x20000) {
    Fill(m_protocol, {{L"3AS", 48}, {L"4FSK", 49}, {L"GMSK", 50}, {L"TrimTalk", 51}});
  }
  // Whether the list got entries decides whether it is shown. Model 0x10000 shows its protocol but
  // does not let it be changed.
  if (m_protocol.GetCount() > 0) {
    m_protocol.SelectByData(static_cast<unsigned long>(m_record.protocol), 1);
    Show(this, kProtocol, true);
    Show(this, kProtocolLabel, true);
    Enable(this, kProtocol, model != 0x10000);
  }

  // 6. The channel spacing.
  if (model == 2048 || model == 8192) {
    Fill(m_spacing, {{L"6.25kHz", 6250}, {L"12.5kHz", 12500}, {L"20kHz", 20000}, {L"25kHz", 25000}});
    m_spacing.SelectByData(static_cast<unsigned long>(m_record.spacing), 1);
    Show(this, kSpacing, true);
    Show(this, kSpacingLabel, true);
  }

  // 7. The 0-255 (or on/off) setting.
  if (IsLinkRadio(model)) {
    // The value is the number itself, with 0 as "Off", so 256 entries cover 0 to 255. Model 2
    // knows only 0 and 1 for the same field.
    ComboAddItem(&m_setting, L"Off", 0);
    for (int n = 1; n <= 255; ++n) ComboAddItem(&m_setting, Number(n), static_cast<unsigned long>(n));
  } else if (model == 2) {
    Fill(m_setting, {{L"Off", 0}, {L"On", 1}});
  }
  if (m_setting.GetCount() > 0) {
    m_setting.SelectByData(static_cast<unsigned long>(m_record.scrambling), 1);
    Show(this, kSetting, true);
    Show(this, kSettingLabel, true);
  }

  // 8. The transmit power.
  FillPower();

  // 9. Sensitivity and the yes/no setting.
  if (model == 2) {
    Fill(m_sensitivity, {{L"High", 0}, {L"Moderate", 1}, {L"Low", 2}, {L"Off", 3}});
    m_sensitivity.SelectByData(static_cast<unsigned long>(m_record.settingA), 1);
    Fill(m_yesNo, {{L"No", 0}, {L"Yes", 1}});
    m_yesNo.SelectByData(static_cast<unsigned long>(m_record.settingB), 1);
    for (int id : {kSensitivity, kSensitivityLabel, kYesNo, kYesNoLabel}) Show(this, id, true);
  }
}

// Offers power steps from the range the radio reports, or a fixed list for models 0x8000 and
// 0x40000, and selects the current setting.
void CPageGPSCfgRad::FillPower() {
  const int model = m_model;
  const int low = m_record.minPower, high = m_record.maxPower;
  if ((model == 8 || model == 32 || IsLinkRadio(model)) && high != 0 && low != 0) {
    // Whole watts are shown as W, the rest as mW: 35000 gives "35 W" and 500 gives "500 mW".
    auto mw = [](int v) { return v >= 1000 && v % 1000 == 0 ? Number(v / 1000) + L" W" : Number(v) + L" mW"; };
    std::vector<int> values;
    if ((low == 30 || low == 100) && high == 1000) values = {100, 250, 500, 1000};
    else if ((low == 30 || low == 100) && high == 2000) values = {100, 250, 500, 1000, 2000};
    else if (low == 320 && high == 35000) values = {500, 1000, 5000, 10000, 15000, 20000, 35000};
    else if (low == 10 && high == 1000) values = {10, 20, 50, 100, 200, 500, 1000};
    else if (low == 1000 && high == 10000) values = {1000, 2000, 5000, 10000};
    else {
      // For a range not listed above, four values rise from low by a fifth of the span, in whole
      // numbers, and high closes the list. A range of 1000 to 6000 gives 1000, 2000, 3000, 4000
      // and 6000.
      for (int k = 0; k < 4; ++k) values.push_back(low + (high - low) / 5 * k);
      values.push_back(high);
    }
    // True only for a computed list, whose entries all stay in mW: 2000 then reads "2000 mW", not
    // "2 W". The conditions repeat the ranges of the fixed lists, so a range added above must be
    // added here too.
    const bool plain = !((low == 30 || low == 100) && (high == 1000 || high == 2000)) &&
                       !(low == 320 && high == 35000) && !(low == 10 && high == 1000) &&
                       !(low == 1000 && high == 10000);
    for (int v : values) ComboAddItem(&m_power, plain ? Number(v) + L" mW" : mw(v), static_cast<unsigned long>(v));
  } else if (model == 0x8000) {
    Fill(m_power, {{L"Low", 128}, {L"Medium", 129}, {L"High", 130}});
  } else if (model == 0x40000) {
    Fill(m_power, {{L"100 mW", 100}, {L"200 mW", 200}, {L"500 mW", 500}, {L"1 W", 1000}});
  }
  const bool shown = (model == 8 || model == 32 || IsLinkRadio(model)) ? high != 0 : m_power.GetCount() > 0;
  // Model 0x8000 uses codes 128 to 130, which need an exact match. The others hold milliwatts, and
  // a setting between two steps selects the closer one: 150 selects 100 rather than 250.
  if (model == 0x8000) m_power.SelectByData(static_cast<unsigned long>(m_record.power), 1);
  else if (m_power.GetCount() > 0) SelectNearest(m_power, m_record.power);
  Show(this, kPower, shown);
  Show(this, kPowerLabel, shown);
}

// Mode 1 items carry a frequency in hertz, the others a number from 1 to 7. Both are matched
// against m_record.frequency, so what that field holds depends on the layout. The satellite list
// borrows the frequency label.
void CPageGPSCfgRad::FillSatellites(int mode) {
  static const Item kByFrequency[] = {
      {L"1557.8450 MHz (MSV-E)", 1557845000u},  {L"1557.8350 MHz (MSV-C)", 1557835000u},
      {L"1557.8550 MHz (MSV-W)", 1557855000u},  {L"1535.1375 MHz (AM-SAT)", 1535137500u},
      {L"1535.1375 MHz (AP-SAT)", 1535137500u}, {L"1537.4400 MHz (EUSAT)", 1537440000u},
      {L"1535.1850 MHz (OCSAT)", 1535185000u}};
  static const Item kByNumber[] = {{L"1535.1050 MHz (AOR-E)", 1},   {L"1535.1150 MHz (AOR-W)", 2},
                                   {L"1535.0700 MHz (IOR)", 3},     {L"1535.1050 MHz (POR)", 4},
                                   {L"1537.4600 MHz (25 East)", 5}, {L"1535.1750 MHz (109 East)", 6},
                                   {L"1535.1750 MHz (98 West)", 7}};
  if (mode == 1) Fill(m_satellite, kByFrequency);
  else Fill(m_satellite, kByNumber);
  m_satellite.SelectByData(static_cast<unsigned long>(m_record.frequency), 1);
  Show(this, kSatellite, true);
  Show(this, kFrequencyLabel, true);
}

// Here the item data is the speed itself. The caller decides whether it can be changed: layout 1
// only displays it, layout 3 lets the user choose.
void CPageGPSCfgRad::FillRate(int selected, bool enabled) {
  Fill(m_rate, {{L"300", 300}, {L"600", 600}, {L"1200", 1200}, {L"2400", 2400}, {L"4800", 4800}});
  m_rate.SelectByData(static_cast<unsigned long>(selected), 1);
  Show(this, kRate, true);
  Show(this, kRateLabel, true);
  Enable(this, kRate, enabled);
}

void CPageGPSCfgRad::StoreFrequency() {
  const CString text = pages::ItemText(this, kFrequency);
  // Leaving the field without an edit must store nothing, since the shown text is rounded by its
  // format and could alter the exact value.
  if (text == m_frequencyText) return;
  double low = 0, high = 0;
  if (m_kind == 4 && m_model == 0x40000) low = 403.0, high = 473.0;
  else if (m_kind == 2048) low = 15.0, high = 16.0;
  double mhz = 0;
  const bool read = LeadingNumber(text, mhz);
  // With a range set, the number must lie within it, ends included: model 0x40000 takes 403 to
  // 473. With low and high both 0 there is no range, and any number above zero will do.
  if (!read || (high > low && (mhz < low || mhz > high)) || (high <= low && mhz <= 0)) {
    // The old text goes back first, so leaving the field again without typing matches
    // m_frequencyText and does not repeat the message.
    SetDlgItemText(kFrequency, m_frequencyText);
    CString message;
    if (high > low) message.Format(CLoadStr(35574), low, high);
    else message = CLoadStr(63400);
    ShowMessage(CLoadStr(35573), message);
    if (CWnd* edit = GetDlgItem(kFrequency)) {
      edit->SetFocus();
      edit->SendMessage(EM_SETSEL, 0, -1);
    }
    return;
  }
  // The record takes hertz and the profile megahertz: an entry of 438.125 stores 438125000 and
  // 438.125. Refresh then rewrites the field in its standard format.
  m_record.frequency = mhz * 1000000.0;
  m_config->Edit([mhz](structProfileG2& p) { p.RadioFrequency = mhz; });
  Refresh();
}

void CPageGPSCfgRad::StoreSecondValue() {
  const CString text = pages::ItemText(this, kSecond);
  if (text == m_secondText) return;
  double value = 0;
  // Checked before the fraction is dropped: 680.5 is refused, while 512.9 passes and is stored as
  // 512.
  if (!LeadingNumber(text, value) || value < 320 || value > 680) {
    SetDlgItemText(kSecond, m_secondText);
    CString message;
    // The limits are passed as integers, so this text needs integer conversions, unlike the
    // frequency message, which receives doubles.
    message.Format(CLoadStr(35576), 320, 680);
    ShowMessage(CLoadStr(35575), message);
    if (CWnd* edit = GetDlgItem(kSecond)) {
      edit->SetFocus();
      edit->SendMessage(EM_SETSEL, 0, -1);
    }
    return;
  }
  const int number = static_cast<int>(value);
  m_record.protocol = number;
  m_config->Edit([number](structProfileG2& p) { p.RadioProtocol = number; });
  Refresh();
}

void CPageGPSCfgRad::OnServiceBox(int id) {
  const int bit = id == kServiceA ? 2 : 4;
  const bool ticked = IsDlgButtonChecked(id) == BST_CHECKED;
  // Each box owns its own service bit: clearing one leaves the other service as it was.
  m_config->Edit([bit, ticked](structProfileG2& p) {
    // With mode 6, clearing the second box gives 6 & ~4 = 2, and ticking it again gives 6. Only
    // the profile changes; m_record is not touched.
    p.OmniStarMode = ticked ? (p.OmniStarMode | bit) : (p.OmniStarMode & ~bit);
  });
}

BOOL CPageGPSCfgRad::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  // Handled ahead of the m_ready test, unlike the other lists. The item data goes unchanged to
  // both record and profile, as hertz or as a satellite number according to the list.
  if (code == CBN_SELCHANGE && id == kSatellite) {
    const unsigned long v = ComboGetSelData(&m_satellite);
    m_record.frequency = static_cast<double>(v);
    m_config->Edit([v](structProfileG2& p) { p.RadioFrequency = static_cast<double>(v); });
    return TRUE;
  }
  if (!m_ready) return CXGDialog::OnCommand(wParam, lParam);
  if (code == CBN_SELCHANGE) {
    auto value = [](CComboEx& c) { return static_cast<int>(ComboGetSelData(&c)); };
    switch (id) {
      case kChannel: {
        const int v = value(m_channel);
        m_record.currentChannel = v;
        m_config->Edit([v](structProfileG2& p) { p.RadioChannel = v; });
        // The channel can decide which other fields are editable, as "User-Defined" does in layout
        // 4, so the whole page is rebuilt.
        Refresh();
        return TRUE;
      }
      case kRate: {
        const int v = value(m_rate);
        m_record.reserved1 = v;
        m_config->Edit([v](structProfileG2& p) { p.RadioRate = v; });
        return TRUE;
      }
      case kProtocol: {
        const int v = value(m_protocol);
        m_record.protocol = v;
        m_config->Edit([v](structProfileG2& p) { p.RadioProtocol = v; });
        return TRUE;
      }
      // This choice and the four below go only to m_record. They reach the receiver when OnOK
      // writes the record and are dropped if the page is cancelled.
      case kSpacing: m_record.spacing = value(m_spacing); return TRUE;
      case kSetting: m_record.scrambling = value(m_setting); return TRUE;
      case kPower: m_record.power = value(m_power); return TRUE;
      case kSensitivity: m_record.settingA = value(m_sensitivity); return TRUE;
      case kYesNo: m_record.settingB = value(m_yesNo); return TRUE;
      default: break;
    }
  }
  // Typed values are checked when the field loses focus, not at each keystroke, so a half-typed
  // number is never refused.
  if (code == EN_KILLFOCUS && id == kFrequency) return StoreFrequency(), TRUE;
  if (code == EN_KILLFOCUS && id == kSecond) return StoreSecondValue(), TRUE;
  if (code == BN_CLICKED && (id == kServiceA || id == kServiceB)) return OnServiceBox(id), TRUE;
  return CXGDialog::OnCommand(wParam, lParam);
}

void CPageGPSCfgRad::OnOK() {
  // Without a live device there is nothing to write, and OK does not close the page; it is left
  // through OnCancel. Changes made there are already in the profile through m_config->Edit.
  if (!m_live) return;
  // A write the receiver did not take is said, and the page stays for another try.
  if (Exchange(4) != 1) {
    ShowMessage(GetTitle(), CLoadStr(63401));
    return;
  }
  EndDialog(IDOK);
}

// Leaves the device unwritten, but does not take back what m_config->Edit has already put in the
// profile.
void CPageGPSCfgRad::OnCancel() { EndDialog(IDCANCEL); }

// Rows are placed during painting because Place asks which controls are visible, and that is known
// only once the dialog is on screen.
void CPageGPSCfgRad::OnPaint() {
  CRect r;
  if (!PaintAndLayout(r)) return;
  Place();
}

void CPageGPSCfgRad::Place() {
  // The visible rows stacked from the top, 30 pixels apart; labels 2 pixels lower.
  const bool portrait = pages::Portrait();
  const int labelX = portrait ? 5 : 10, controlX = portrait ? 100 : 150;
  struct Row {
    int control, label;
  } rows[] = {{kChannel, kChannelLabel},
              {kSecond, kSecondLabel},
              {kFrequency, kFrequencyLabel},
              {kSatellite, kFrequencyLabel},
              {kProtocol, kProtocolLabel},
              {kSpacing, kSpacingLabel},
              {kSetting, kSettingLabel},
              {kPower, kPowerLabel},
              {kSensitivity, kSensitivityLabel},
              {kYesNo, kYesNoLabel},
              {kRate, kRateLabel},
              {kServiceA, 0},
              {kServiceB, 0}};
  // Hidden rows take no space: if only the channel, protocol and power are visible, they stand at
  // 35, 65 and 95.
  int y = 35;
  for (const Row& row : rows) {
    if (!Visible(this, row.control)) continue;
    auto move = [this](int id, int x, int top) {
      CWnd* w = GetDlgItem(id);
      if (!w) return;
      CRect rc;
      w->GetWindowRect(&rc);
      w->SetWindowPos(nullptr, x, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    };
    // The service boxes carry their own text, so they have label 0 and start in the label column.
    // The frequency and satellite rows share one label, which works because no layout shows both.
    if (row.label) move(row.label, labelX, y + 2);
    move(row.control, row.label ? controlX : labelX, y);
    y += 30;
  }
}

}  // namespace gnssui
