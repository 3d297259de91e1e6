/*
 * Edits the zones on the left and right of a road template in a grid, with ribbons on the map and
 * an optional section preview. OpenTemplate takes a backup and finds the sides; from then on edits
 * go directly into the live template, and Cancel copies the backup back. After a change the usual
 * path is FillGrid, DrawRibbons, RedrawPreview. The grid rows mirror m_listed, and m_pZone,
 * m_nZoneRow and m_pSide describe the selection; these are plain pointers into the template, so
 * code that deletes zones must reset them and rebuild the grid. Close is the common end and
 * reports m_nResult to the owner.
 */
#include "app/roads/TemplateTool.h"

#include <algorithm>
#include <cmath>

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/GradeModelLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ZonesLQ.h"
#include "app/mapview/NDCControl.h"
#include "app/roads/RoadsMap.h"
#include "app/roads/RoadEditorOwner.h"
#include "app/roads/RoadsSeams.h"
#include "app/roads/ZoneEditorDlg.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/SurveyUtility.h"
#include "platform/graphics/db/HC.h"

using tw::roads::GetRoadsSeams;
using tw::roads::RoadFormat;
using tw::roads::RoadText;

namespace {

// Texts of the editor.
enum : UINT {
  kTitleStart = 25777,
  kMenuCaption = 25778,
  kHiddenA = 25780,
  kHiddenB = 25781,
  kHiddenC = 25782,
  kPreviewCaption = 25783,
  kTypeHeading = 25784,
  kNoZoneNotice = 25785,
  kCopyTitle = 25789,
  kCopyLeftQuestion = 25790,
  kCopyRightQuestion = 25793,
  kTitle = 25795,
  kLeftHeading = 25796,
  kRightHeading = 25797,
  kWidthHeading = 25798,
  kSlopeHeading = 25799,
  kVertHeading = 25800,
  kLeftName = 25802,
  kRightName = 25803,
  kDeleteAllQuestion = 25804,
  kZoneName = 25805,
  kDeleteQuestion = 25809,
  kMenuTexts = 25810,  // the eight zone commands, 25810 to 25817
  kNoAlignment = 25818,
};

// The order must match the menu texts, because the popup takes text kMenuTexts + i for command i:
// 25810 goes with kAddZone and 25817 with kMoveDown.
constexpr UINT kMenuCommands[8] = {CTemplateTool::kAddZone,         CTemplateTool::kDeleteZone,
                                   CTemplateTool::kDeleteAll,       CTemplateTool::kEditZone,
                                   CTemplateTool::kCopyLeftToRight, CTemplateTool::kCopyRightToLeft,
                                   CTemplateTool::kMoveUp,          CTemplateTool::kMoveDown};

constexpr int kCurrentImage = 28;
constexpr double kUnset = -99999999.0;

CString Percent(double v) { return CString::Formatted(L"%.3f%%", v); }

// Replaces an undefined station by a value far below real ones. In template_listedZones an
// undefined start therefore admits each station, while an undefined end admits none.
double StationOf(double v) { return IsDefinedValue(v) ? v : kUnset; }

}  // namespace

// Gives percent: a fall of -0.08 over a width of 4 is -0.08 / 4 * 100 = -2. A zero width gives 0
// instead of a division by zero.
double template_slopeFromVertDistance(double width, double vertDistance) {
  return width != 0.0 ? vertDistance / width * 100.0 : 0.0;
}

// By station, the zone supplies width and value at that station; otherwise its start values are
// used, with undefined ones read as 0. Type 1 stores a slope in percent and type 2 a vertical
// distance, and the other figure is derived: width 3.5 at -2 percent gives 3.5 * -2 * 0.01 =
// -0.07. With another type both stay at their defaults.
TemplateRowValues template_rowValues(const Zone& zone, double station, int byStation) {
  TemplateRowValues v;
  double value = 0.0;
  if (byStation) {
    v.width = zone.getWidthAtSta(station);
    EnumZoneVertType::Values type = 0;
    value = zone.getVertValueAtSta(station, type);
    v.type = static_cast<int>(type);
  } else {
    v.width = IsDefinedValue(zone.getStartWidth()) ? zone.getStartWidth() : 0.0;
    value = IsDefinedValue(zone.getStartVertValue()) ? zone.getStartVertValue() : 0.0;
    v.type = static_cast<int>(zone.getStartVertType());
  }
  if (v.type == 1) {
    v.slope = value;
    v.vertDistance = v.width * value * 0.01;
  } else if (v.type == 2) {
    v.vertDistance = value;
    v.slope = template_slopeFromVertDistance(v.width, value);
  }
  return v;
}

// Walks the zones by priority, passing the priority just visited to get the next zone, and keeps
// those whose range contains the station, both ends included. A null side gives an empty list.
std::vector<Zone*> template_listedZones(const Zones* side, double station) {
  std::vector<Zone*> out;
  if (!side) return out;
  const int count = static_cast<int>(side->zone().GetCount());
  Zone* zone = side->getZoneByPriority(0);
  // The guard ends the walk after count + 1 steps, even if the lookup kept returning the same
  // zone.
  for (int guard = 0; zone && guard <= count; ++guard) {
    if (StationOf(zone->getStaStart()) <= station && station <= StationOf(zone->getStaEnd())) out.push_back(zone);
    zone = side->getZoneByPriority(zone->getPriority());
  }
  return out;
}

// Values near plus or minus 99999999 mean that a limit was never set. With both x limits unset,
// xmin becomes -50 and xmax 2 * 50 - 50 = 50; with xmax 12 alone, xmin becomes -12. An unset ymax
// sets both heights to -2 and 2, replacing ymin too. A flat section at 0 is widened to -1 and 1,
// so that the height is not zero.
TemplateExtents template_completeExtents(double xmin, double xmax, double ymin, double ymax) {
  if (xmin > 99999998.0) xmin = xmax < -99999989.0 ? -50.0 : -xmax;
  if (xmax < -99999989.0) xmax = 2.0 * std::fabs(xmin) + xmin;
  if (ymin > 99999998.0) ymin = -20.0;
  if (ymax < -99999989.0) {
    ymax = 2.0;
    ymin = -2.0;
  }
  if (ymax == ymin) {
    ymax += 1.0;
    ymin -= 1.0;
  }
  return {xmin, xmax, ymin, ymax};
}

CTemplateTool::CTemplateTool(CWnd* parent) : CXGDialog(kTemplate, parent) {
  // The window class has to be registered before EnsureGrid can create a grid window of it.
  tw::grid::RegisterGridClass();
  m_images.Create(430, 16, 0, RGB(255, 255, 255));
}

CTemplateTool::~CTemplateTool() = default;

BOOL CTemplateTool::OnInitDialog() {
  SetTitle(RoadText(kTitleStart));
  CLindquayApp* app = GetLindquayApp();
  if (!app || !app->IsLandscape()) {
    SetLeftKey(CString(), -1);
    SetRightKey(CString(), -1);
  }
  SetHelpPage(L"manual_entry_template.htm");
  CXGDialog::OnInitDialog();
  EnsureGrid();
  SetDlgItemText(kZoneMenu, RoadText(kMenuCaption));
  SetDlgItemText(kShowPreview, RoadText(kPreviewCaption));
  const std::pair<UINT, UINT> hidden[] = {{1727, kHiddenB}, {1728, kHiddenA}, {1729, kHiddenC}};
  for (const auto& [id, text] : hidden) {
    if (CWnd* w = GetDlgItem(id)) {
      w->SetWindowText(RoadText(text));
      w->ShowWindow(SW_HIDE);
    }
  }
  // The view stays hidden until Layout shows it for the preview. If the control is absent m_pView
  // remains null, and RedrawPreview still works out marker and frame but draws nothing.
  if (CWnd* w = GetDlgItem(kPreview)) {
    m_pView = std::make_unique<CNDCControl>();
    m_pView->SubclassDlgItem(kPreview, this);
    m_pView->CreateDriver();
    m_pView->ShowWindow(SW_HIDE);
    (void)w;
  }
  WriteFields();
  return TRUE;
}

// May be called repeatedly: once the grid has a window it returns at once. A grid created here
// gets a token size, which Layout replaces.
void CTemplateTool::EnsureGrid() {
  if (m_grid.GetSafeHwnd() || !GetSafeHwnd()) return;
  if (GetDlgItem(kGrid)) m_grid.SubclassDlgItem(kGrid, this);
  else m_grid.Create(CRect(0, 0, 10, 10), this, kGrid);
  m_grid.SetImageList(&m_images);
}

void CTemplateTool::Open(AlignmentLQ* alignment, CXGDialog* owner) {
  GradeSurfaceLQ* chosen = alignment ? alignment->stakeTemplate : nullptr;
  OpenTemplate(chosen, owner);
}

// Accepts a null template, which leaves the sides null and the grid without zones. The owner is
// shown again by Close.
void CTemplateTool::OpenTemplate(GradeSurfaceLQ* gradeSurface, CXGDialog* owner) {
  m_pTemplate = gradeSurface;
  m_pBackup.reset();
  if (m_pTemplate) {
    // The copy must be made before the first edit, since edits change the template itself and this
    // is what OnCancel restores from.
    m_pBackup = std::make_unique<GradeSurfaceLQ>(nullptr);
    m_pBackup->CopyFrom(*m_pTemplate);
  }
  SetTitle(RoadText(kTitle) + (m_pTemplate ? m_pTemplate->getName() : CString()));
  m_pOwner = owner;
  m_pLeft = m_pRight = m_pSide = nullptr;
  m_pZone = nullptr;
  m_nZoneRow = 0;
  if (m_pTemplate) {
    for (POSITION pos = m_pTemplate->zones().GetHeadPosition(); pos;) {
      ZonesLQ* side = m_pTemplate->zones().GetNext(pos);
      if (!side) continue;
      // Side 2 is the left and side 1 the right; the first of each is used and further ones are
      // passed over.
      if (side->getSide() == 2 && !m_pLeft) m_pLeft = side;
      else if (side->getSide() == 1 && !m_pRight) m_pRight = side;
    }
  }
  m_pAlignment = nullptr;
  if (m_pTemplate && m_pTemplate->hasValue_AlignmentRef() && !m_pTemplate->getAlignmentRef().IsEmpty())
    m_pAlignment = dynamic_cast<AlignmentLQ*>(theLXDoc().FindAlignment(m_pTemplate->getAlignmentRef()));
  if (m_pAlignment) {
    m_station = m_pAlignment->getStaStart();
    // The slider works in whole units. A start of 100.4 and a length of 250.3 give the range 100
    // to 350, the fractions being cut off.
    m_nSliderMin = static_cast<int>(m_station);
    m_nSliderMax = static_cast<int>(m_station + m_pAlignment->getLength());
  } else {
    m_station = 0.0;
    m_nSliderMin = m_nSliderMax = 0;
  }
  if (auto* slider = dynamic_cast<CSliderCtrl*>(GetSafeHwnd() ? GetDlgItem(kSlider) : nullptr))
    slider->SetRange(m_nSliderMin, m_nSliderMax, TRUE);
  if (GetSafeHwnd()) CheckRadioButton(kLeft, kRight, kLeft);
  m_bSideLeft = 1;
  // A full rebuild is needed, because m_listed may still hold zone pointers from the template
  // opened before; rebuilding replaces them without following them.
  FillGrid(1);
  DrawRibbons();
  RedrawPreview();
  WriteFields();
  // The station mode survives from the previous opening; this call brings the check box, the
  // enabled fields and the read-only cells into line with it.
  SetByStation(m_bByStation);
  m_bFirstPaint = 1;
}

void CTemplateTool::WriteFields() {
  if (!GetSafeHwnd()) return;
  SetDlgItemText(kStation, tw::roads::RoadDistance(m_station));
  if (auto* slider = dynamic_cast<CSliderCtrl*>(GetDlgItem(kSlider))) slider->SetPos(static_cast<int>(m_station));
  CheckDlgButton(kByStation, m_bByStation ? BST_CHECKED : BST_UNCHECKED);
}

void CTemplateTool::ReadFields() {
  if (!GetSafeHwnd()) return;
  CString text;
  GetDlgItemText(kStation, text);
  m_station = text.IsEmpty() ? 0.0 : tw::roads::RoadParseDistance(text);
  m_bByStation = IsDlgButtonChecked(kByStation) == BST_CHECKED ? 1 : 0;
}

// Lists the zones of the current side that cover m_station. With rebuild 0 the rows are only
// rewritten in place, which keeps the grid's structure. A focus zone that is listed gets the focus
// in its width cell.
void CTemplateTool::FillGrid(int rebuild, Zone* focus) {
  EnsureGrid();
  const bool haveGrid = m_grid.GetSafeHwnd() != nullptr;
  std::vector<Zone*> listed = template_listedZones(m_bSideLeft ? m_pLeft : m_pRight, m_station);
  // Rows rewritten in place must belong to the same zones; otherwise the grid is rebuilt.
  if (!rebuild && listed != m_listed) rebuild = 1;
  m_pSide = m_bSideLeft ? m_pLeft : m_pRight;
  if (rebuild) {
    m_listed = listed;
    if (haveGrid) {
      m_grid.DeleteAllItems();
      m_grid.SetEditable(TRUE);
      m_grid.SetColumnCount(5);
      m_grid.SetRowCount(1 + static_cast<int>(listed.size()));
      m_grid.SetFixedRowCount(1);
      m_grid.SetFixedColumnCount(0);
      m_grid.SetImageList(&m_images);
      m_grid.SetItemText(0, 0, RoadText(m_bSideLeft ? kLeftHeading : kRightHeading));
      m_grid.SetItemText(0, 1, RoadText(kWidthHeading));
      m_grid.SetItemText(0, 2, RoadText(kTypeHeading));
      m_grid.SetItemText(0, 3, RoadText(kSlopeHeading));
      m_grid.SetItemText(0, 4, RoadText(kVertHeading));
    }
  }
  // The selected zone may not reach the current station. Its row number is dropped so that no row
  // is marked and MoveZone refuses, but m_pZone itself is kept.
  if (m_pZone && std::find(m_listed.begin(), m_listed.end(), m_pZone) == m_listed.end()) m_nZoneRow = 0;
  for (size_t i = 0; i < m_listed.size(); ++i) WriteRow(static_cast<int>(i) + 1, m_listed[i], rebuild);
  if (haveGrid) {
    if (focus) {
      auto it = std::find(m_listed.begin(), m_listed.end(), focus);
      if (it != m_listed.end()) m_grid.SetFocusCell(static_cast<int>(it - m_listed.begin()) + 1, 1);
    }
    m_grid.Refresh();
  }
  // The flag makes the next OnPaint run Layout, which sizes the grid and its columns.
  m_bFirstPaint = 1;
  if (GetSafeHwnd()) Invalidate();
}

void CTemplateTool::WriteRow(int row, Zone* zone, int rebuild) {
  (void)rebuild;
  if (!m_grid.GetSafeHwnd() || row >= m_grid.GetRowCount()) return;
  const TemplateRowValues v = template_rowValues(*zone, m_station, m_bByStation);
  // Cells are unlocked first, because the zone's type may have changed since the row was last
  // written; the branches below then lock the derived column.
  for (int c = 0; c < 5; ++c) m_grid.SetCellReadOnly(row, c, 0);
  m_grid.SetItemImage(row, 0, row == m_nZoneRow ? kCurrentImage : -1);
  m_grid.SetItemData(row, 0, reinterpret_cast<LPARAM>(zone));
  m_grid.SetItemEditEx(row, 0, 1);
  m_grid.SetItemText(row, 0, zone->getName());
  m_grid.SetItemText(row, 1, tw::roads::RoadDistance(std::fabs(v.width)));
  // The type: slope or vertical distance; an unset type shows neither value and lets the
  // surveyor choose one first.
  if (v.type == 1) {
    m_grid.SetItemText(row, 2, RoadText(kSlopeHeading));
    m_grid.SetItemText(row, 3, Percent(v.slope));
    m_grid.SetItemText(row, 4, tw::roads::RoadDistance(v.vertDistance));
    m_grid.SetCellReadOnly(row, 4, 1);
  } else if (v.type == 2) {
    m_grid.SetItemText(row, 2, RoadText(kVertHeading));
    m_grid.SetItemText(row, 3, Percent(v.slope));
    m_grid.SetItemText(row, 4, tw::roads::RoadDistance(v.vertDistance));
    m_grid.SetCellReadOnly(row, 3, 1);
  } else {
    m_grid.SetItemText(row, 2, CString());
    m_grid.SetItemText(row, 3, CString());
    m_grid.SetItemText(row, 4, CString());
    m_grid.SetCellReadOnly(row, 3, 1);
    m_grid.SetCellReadOnly(row, 4, 1);
  }
  // By station the row shows values at that station rather than the stored start values, so typing
  // over them is barred here and refused again in OnCellEdited.
  if (m_bByStation)
    for (int c = 0; c < 5; ++c) m_grid.SetCellReadOnly(row, c, 1);
}

void CTemplateTool::RefreshZones() {
  FillGrid(1);
  DrawRibbons();
  RedrawPreview();
}

void CTemplateTool::DrawRibbons() {
  if (!m_pTemplate) return;
  // The template's zones as coloured ribbons along the alignment, in plan; closing the editor
  // erases them.
  m_pTemplate->Draw(0, 1);
  tw::roads::UpdateMap();
}

void CTemplateTool::SelectSide(int left) {
  m_bSideLeft = left ? 1 : 0;
  if (GetSafeHwnd()) CheckRadioButton(kLeft, kRight, left ? kLeft : kRight);
  // The selection belongs to the side being left. RedrawPreview asks m_pSide for the offsets of
  // m_pZone, so the two must match; FillGrid sets m_pSide to the new side.
  m_pZone = nullptr;
  m_nZoneRow = 0;
  FillGrid(1);
  RedrawPreview();
}

void CTemplateTool::SetByStation(int on) {
  m_bByStation = on ? 1 : 0;
  if (GetSafeHwnd()) {
    CheckDlgButton(kByStation, m_bByStation ? BST_CHECKED : BST_UNCHECKED);
    if (CWnd* w = GetDlgItem(kStation)) w->EnableWindow(m_bByStation);
    if (CWnd* w = GetDlgItem(kSlider)) w->EnableWindow(m_bByStation);
  }
  FillGrid(0);
  RedrawPreview();
}

// An undefined station, or one before the alignment's start, becomes the start station. The field
// is rewritten in both branches, so rejected text does not stay visible.
void CTemplateTool::SetStation(double station) {
  if (!m_pAlignment) {
    // A template whose alignment is not in the job has no stations to move along.
    GetRoadsSeams().ui->Message(GetTitle(), RoadText(kNoAlignment));
    WriteFields();
    return;
  }
  m_station = IsDefinedValue(station) ? station : m_pAlignment->getStaStart();
  if (m_station < m_pAlignment->getStaStart()) m_station = m_pAlignment->getStaStart();
  WriteFields();
  RedrawPreview();
  FillGrid(0);
}

void CTemplateTool::OnStationSlider(int code) {
  auto* slider = dynamic_cast<CSliderCtrl*>(GetDlgItem(kSlider));
  if (!slider) return;
  if (!m_pAlignment) return;
  m_station = slider->GetPos();
  // Needed because the slider's lowest position is cut to a whole number: for a start of 100.4 it
  // is 100, which lies before the alignment.
  if (m_station < m_pAlignment->getStaStart()) m_station = m_pAlignment->getStaStart();
  RedrawPreview();
  // While the thumb is dragged, the preview and the station field follow; the grid waits until
  // tracking ends.
  if (code == static_cast<int>(TB_ENDTRACK)) FillGrid(0);
  WriteFields();
}

void CTemplateTool::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
  (void)pos, (void)bar;
  // The scroll message's position is meaningful only for the thumb codes, so the handler asks the
  // slider itself.
  OnStationSlider(static_cast<int>(code));
}

// Row 0 is the heading, so row n stands for m_listed[n - 1]. The old mark has to be removed while
// m_nZoneRow still holds the former row.
void CTemplateTool::OnRowClick(int row, int column) {
  if (row < 1 || row > static_cast<int>(m_listed.size())) return;
  if (m_grid.GetSafeHwnd() && m_nZoneRow >= 1 && m_nZoneRow < m_grid.GetRowCount())
    m_grid.SetItemImage(m_nZoneRow, 0, -1);
  m_pZone = m_listed[static_cast<size_t>(row - 1)];
  m_nZoneRow = row;
  if (m_grid.GetSafeHwnd()) {
    m_grid.SetItemImage(row, 0, kCurrentImage);
    m_grid.Refresh();
  }
  if (m_bPreview) RedrawPreview();
  (void)column;
}

// Width and vertical values are written to both start and end, so editing a cell makes that
// quantity constant along the zone. The row is rewritten afterwards even if the entry was
// rejected, which puts the stored value back on display.
void CTemplateTool::OnCellEdited(int row, int column, const CString& text) {
  if (row < 1 || row > static_cast<int>(m_listed.size()) || m_bByStation) return;
  Zone* zone = m_listed[static_cast<size_t>(row - 1)];
  const double width = IsDefinedValue(zone->getStartWidth()) ? zone->getStartWidth() : 0.0;
  const double value = IsDefinedValue(zone->getStartVertValue()) ? zone->getStartVertValue() : 0.0;
  switch (column) {
    case 0: zone->setName(text); break;
    case 1: {
      const double w = tw::roads::RoadParseDistance(text);
      // Zero, negative and undefined widths are ignored and the old width stays.
      if (IsDefinedValue(w) && w > 0.0) {
        zone->setStartWidth(w);
        zone->setEndWidth(w);
      }
      break;
    }
    case 2: {
      // Changing type converts the stored value so that the shape stays the same: at width 4, -2
      // percent becomes 4 * -2 * 0.01 = -0.08, and back again -2. With width 0 either conversion
      // gives 0. Text other than the slope heading counts as type 2.
      const int type = text == RoadText(kSlopeHeading) ? 1 : 2;
      const int was = static_cast<int>(zone->getStartVertType());
      if (type == 1 && was == 2) {
        const double slope = template_slopeFromVertDistance(width, value);
        zone->setStartVertValue(slope);
        zone->setEndVertValue(slope);
      } else if (type == 2 && was == 1) {
        zone->setStartVertValue(value * width * 0.01);
        zone->setEndVertValue(value * width * 0.01);
      } else if (was != 1 && was != 2) {
        // A type chosen for the first time: the values are taken as they are.
        if (!IsDefinedValue(zone->getStartVertValue())) zone->setStartVertValue(0.0);
        if (!IsDefinedValue(zone->getEndVertValue())) zone->setEndVertValue(zone->getStartVertValue());
      }
      zone->setStartVertType(type);
      zone->setEndVertType(type);
      break;
    }
    case 3: {
      // The slope can be typed only while it is the stored quantity; for type 2 it is derived from
      // the vertical distance.
      if (zone->getStartVertType() != 1) break;
      const double v = CSurveyUtility::ParseNumber(text);
      zone->setStartVertValue(v);
      zone->setEndVertValue(v);
      break;
    }
    case 4: {
      if (zone->getStartVertType() != 2) break;
      double v = text.IsEmpty() ? 0.0 : tw::roads::RoadParseDistance(text);
      if (!IsDefinedValue(v)) v = 0.0;
      zone->setStartVertValue(v);
      zone->setEndVertValue(v);
      break;
    }
    default: return;
  }
  WriteRow(row, zone, 0);
  if (m_grid.GetSafeHwnd()) m_grid.Refresh();
  DrawRibbons();
  RedrawPreview();
  WriteFields();
}

CString CTemplateTool::SideName(const Zones* side) const { return RoadText(side == m_pLeft ? kLeftName : kRightName); }

void CTemplateTool::OnZoneCommand(UINT id) {
  switch (id) {
    case kAddZone: AddZone(); break;
    case kDeleteZone: DeleteZone(); break;
    case kDeleteAll: DeleteAllZones(); break;
    case kEditZone: EditZone(); break;
    case kCopyLeftToRight: CopySide(m_pLeft, m_pRight, kCopyLeftQuestion); break;
    case kCopyRightToLeft: CopySide(m_pRight, m_pLeft, kCopyRightQuestion); break;
    case kMoveUp: MoveZone(1); break;
    case kMoveDown: MoveZone(0); break;
    default: break;
  }
}

// Needs an alignment, because the new zone is given its whole station range.
void CTemplateTool::AddZone() {
  if (!m_pSide) return;
  if (!m_pAlignment) {
    GetRoadsSeams().ui->Message(GetTitle(), RoadText(kNoAlignment));
    return;
  }
  // The new zone goes behind the others: with priorities 1000 and 2000 it gets 3000, and on an
  // empty side 1000.
  int highest = 0;
  for (POSITION pos = m_pSide->zone().GetHeadPosition(); pos;) {
    const Zone* z = m_pSide->zone().GetNext(pos);
    if (z) highest = std::max(highest, z->getPriority());
  }
  // The side's list takes the zone over; DeleteZone removes it from there and deletes it.
  auto* zone = new Zone(m_pSide);
  zone->setName(RoadFormat(kZoneName, static_cast<int>(m_pSide->zone().GetCount()) + 1));
  zone->setStaStart(m_pAlignment->getStaStart());
  zone->setStaEnd(m_pAlignment->DistanceToStation(m_pAlignment->getLength()));
  zone->setStartWidth(0.0);
  zone->setEndWidth(0.0);
  zone->setStartVertType(1);
  zone->setEndVertType(1);
  zone->setStartVertValue(0.0);
  zone->setEndVertValue(0.0);
  zone->setPriority(highest + 1000);
  m_pSide->zone().AddTail(zone);
  FillGrid(1, zone);
}

// The zone is taken out of the list and its drawing erased by key before the object is deleted, as
// the key is read from the zone. m_listed still holds the dead pointer until the rebuild, so
// FillGrid must be called with 1.
void CTemplateTool::DeleteZone() {
  if (!m_pSide || !m_pZone) return;
  const CString question =
      CString::Formatted(static_cast<const wchar_t*>(RoadText(kDeleteQuestion)), SideName(m_pSide), m_pZone->getName());
  if (!GetRoadsSeams().ui->Confirm(GetTitle(), question)) return;
  if (POSITION pos = m_pSide->zone().Find(m_pZone)) m_pSide->zone().RemoveAt(pos);
  if (m_pZone->getNDCkey()) HC_Delete_By_Key(m_pZone->getNDCkey());
  delete m_pZone;
  m_pZone = nullptr;
  m_nZoneRow = 0;
  FillGrid(1);
  DrawRibbons();
  RedrawPreview();
}

void CTemplateTool::DeleteAllZones() {
  if (!m_pSide) return;
  const CString question = RoadFormat(kDeleteAllQuestion, SideName(m_pSide));
  if (!GetRoadsSeams().ui->Confirm(GetTitle(), question)) return;
  m_pSide->Clear();  // their ribbons go with them
  m_pSide->zone().DeleteMembers();
  // The selected zone was among those deleted, so the pointer must go before the redraw uses it.
  m_pZone = nullptr;
  m_nZoneRow = 0;
  FillGrid(1);
  DrawRibbons();
  RedrawPreview();
}

void CTemplateTool::EditZone() {
  if (!m_pZone) {
    GetRoadsSeams().ui->Message(GetTitle(), RoadText(kNoZoneNotice));
    return;
  }
  // The zone editor is created on first use and kept. It receives this dialog as well as the zone,
  // and this dialog is hidden while it is shown.
  if (!m_pZoneEditor) m_pZoneEditor = std::make_unique<CZoneEditorDlg>(GetParent());
  if (GetSafeHwnd()) HideModeless();
  m_pZoneEditor->ShowModeless(1);
  m_pZoneEditor->Open(m_pZone, this);
}

// Replaces the target side's zones by copies of the source's. The question is asked only when the
// target has zones to lose, and declining leaves both sides unchanged.
void CTemplateTool::CopySide(Zones* from, Zones* to, UINT question) {
  if (!from || !to) return;
  if (!to->zone().IsEmpty() && !GetRoadsSeams().ui->Confirm(RoadText(kCopyTitle), RoadText(question))) return;
  // If the selected zone is about to be deleted with the target side, the selection is cleared
  // first; a selection on the source side survives.
  for (POSITION pos = to->zone().GetHeadPosition(); pos;)
    if (to->zone().GetNext(pos) == m_pZone) m_pZone = nullptr, m_nZoneRow = 0;
  to->Clear();
  to->zone().DeleteMembers();
  for (POSITION pos = from->zone().GetHeadPosition(); pos;) {
    const Zone* source = from->zone().GetNext(pos);
    if (!source) continue;
    auto* copy = new Zone(to);
    copy->Copy(source);
    to->zone().AddTail(copy);
  }
  FillGrid(1);
  DrawRibbons();
  RedrawPreview();
}

// Order is held in the priorities, not in the list positions, so moving means swapping two
// numbers: a zone with 2000 below one with 1000 takes 1000 and is then listed first. The neighbour
// comes from m_listed, so it is the next zone shown at this station. At the top or bottom row
// nothing happens.
void CTemplateTool::MoveZone(int up) {
  if (!m_pZone || m_nZoneRow < 1) return;
  const int other = up ? m_nZoneRow - 1 : m_nZoneRow + 1;
  if (other < 1 || other > static_cast<int>(m_listed.size())) return;
  Zone* neighbour = m_listed[static_cast<size_t>(other - 1)];
  const int p = m_pZone->getPriority();
  m_pZone->setPriority(neighbour->getPriority());
  neighbour->setPriority(p);
  // Set before the rebuild, because WriteRow marks the row whose number equals m_nZoneRow.
  m_nZoneRow = other;
  FillGrid(1);
  DrawRibbons();
  RedrawPreview();
}

// Returns false and leaves the outputs alone when no zone was selected at the last redraw; either
// pointer may be null.
bool CTemplateTool::PreviewMarker(double* offset, double* height) const {
  if (!m_bMarker) return false;
  if (offset) *offset = m_markerOffset;
  if (height) *height = m_markerHeight;
  return true;
}

// Works out marker and frame even without a view, and draws only when the view has a key. The
// segment opened by key stays open for the contents and is closed after the centre line and
// marker, so an early return in between would leave it open.
void CTemplateTool::RedrawPreview() {
  m_bMarker = 0;
  if (!m_pTemplate) return;
  const long key = m_pView ? m_pView->GetKey() : 0;
  if (key) {
    HC_Open_Segment_By_Key(key);
    HC_Flush_Contents(".", "geometry,segments");
    HC_Set_Color("markers=blue,lines=dark blue");
    HC_Set_Marker_Symbol("[*]");
    HC_Set_Line_Weight(1.0);
    HC_Set_Marker_Size(3.0);
    HC_Set_Visibility("lines=on,markers=on");
  }
  // The extents as the template's section drawing leaves them, and the two sides drawn here in
  // the view's own coordinates (the model's drawing goes to the map, shifted into its frame).
  m_pTemplate->ComputeExtents(m_station, m_bByStation);
  if (key) {
    for (POSITION pos = m_pTemplate->zones().GetHeadPosition(); pos;) {
      ZonesLQ* side = m_pTemplate->zones().GetNext(pos);
      if (!side || side->zone().IsEmpty()) continue;
      // The line has one point more than the side has zones, so a single zone already gives a
      // drawable segment.
      std::vector<HPoint> line(1);
      const int count = static_cast<int>(side->zone().GetCount());
      Zone* z = side->getZoneByPriority(0);
      for (int guard = 0; z && guard <= count; ++guard, z = side->getZoneByPriority(z->getPriority())) {
        double inner = 0.0;
        double offset = side->getZoneOffset(z, m_station, m_bByStation);
        const double height = side->getZoneVertOffset(z, m_station, &inner, m_bByStation);
        // Offsets are mirrored on the left: 3.5 is drawn at -3.5. The marker of the selected zone
        // below follows the same rule.
        if (side->IsLeft()) offset = -offset;
        line.push_back(HPoint{static_cast<float>(offset), static_cast<float>(height), 0.0f});
        HC_Insert_Marker(offset, height, 0.0);
      }
      HC_Insert_Polyline(static_cast<int>(line.size()), line.data());
    }
  }
  TemplateExtents e =
      template_completeExtents(m_pTemplate->m_left, m_pTemplate->m_right, m_pTemplate->m_low, m_pTemplate->m_high);
  const double h = e.ymax - e.ymin;
  if (m_pZone && m_pSide) {
    double inner = 0.0;
    m_markerOffset = m_pSide->getZoneOffset(m_pZone, m_station, m_bByStation);
    m_markerHeight = m_pSide->getZoneVertOffset(m_pZone, m_station, &inner, m_bByStation);
    if (m_pSide->getSide() == 2) m_markerOffset = -m_markerOffset;
    m_bMarker = 1;
  }
  if (key) {
    HC_Open_Segment("cl");
    HC_Set_Color("line=black");
    HC_Set_Line_Weight(1.0);
    // The centre line reaches 20 section heights beyond both ends: with ymin -2 and ymax 2, h is 4
    // and it runs from -82 to 82.
    HC_Insert_Line(0.0, e.ymin - 20.0 * h, 0.0, 0.0, e.ymax + 20.0 * h, 0.0);
    HC_Close_Segment();
    if (m_bMarker) {
      HC_Open_Segment("currentzone");
      HC_Set_Color("marker=red");
      HC_Set_Line_Pattern("...");
      HC_Set_Marker_Symbol("[*]");
      HC_Set_Marker_Size(4.0);
      HC_Insert_Marker(m_markerOffset, m_markerHeight, 0.0);
      HC_Close_Segment();
    }
    HC_Close_Segment();
  }
  // A tenth of the height is added above and below: -2 to 2 becomes -2.4 to 2.4 in the frame.
  const double m = 0.1 * std::fabs(h);
  // Repairs an empty or reversed range: xmin and xmax both 5 give xmax 15. When both are 0 the
  // result is still 0, which the width test further down catches.
  if (e.xmin >= e.xmax) e.xmax = 2.0 * std::fabs(e.xmin) + e.xmin;
  if (e.ymin >= e.ymax) e.ymax = 2.0 * std::fabs(e.ymin) + e.ymin;
  // Zones of no width at all leave no width to frame: one unit each way instead of an empty
  // view.
  if (e.xmax - e.xmin < 1e-9) e.xmin -= 1.0, e.xmax += 1.0;
  m_frame = {e.xmin, e.xmax, e.ymin - m, e.ymax + m};
  if (key) {
    m_pView->FitVolume(m_frame.xmin, m_frame.xmax, m_frame.ymin, m_frame.ymax, 0.05, 0);
    m_pView->Redraw();
  }
}

void CTemplateTool::ShowPreview(int on) {
  m_bPreview = on ? 1 : 0;
  if (GetSafeHwnd()) CheckDlgButton(kShowPreview, m_bPreview ? BST_CHECKED : BST_UNCHECKED);
  m_bFirstPaint = 1;
  // Layout runs before the redraw, so that the view already has its size when the section is
  // fitted into it.
  Layout();
  if (GetSafeHwnd()) Invalidate();
  if (m_bPreview) RedrawPreview();
}

// The caller must set m_nResult first, as it is passed on to the owner. The owner is shown before
// it reloads, and only an owner that implements CRoadEditorOwner is told the result.
void CTemplateTool::Close() {
  m_pBackup.reset();
  if (GetSafeHwnd()) HideModeless();
  if (m_pOwner) {
    m_pOwner->ShowModeless(1);
    if (auto* owner = dynamic_cast<CRoadEditorOwner*>(m_pOwner)) owner->Reload(m_nResult);
  }
  tw::roads::ClearConstructionLines(99);
  tw::roads::FlushWorkarea("xsect");
  if (m_pAlignment) m_pAlignment->DrawStationing(1);
}

// The edits are already in the template, so nothing is copied; result 1 tells the owner that they
// were accepted.
void CTemplateTool::OnOK() {
  if (m_pTemplate) m_pTemplate->ClearZones();
  m_nResult = 1;
  Close();
}

void CTemplateTool::OnCancel() {
  m_nResult = 0;
  if (m_pTemplate) {
    m_pTemplate->ClearZones();
    if (m_pBackup) m_pTemplate->CopyFrom(*m_pBackup);
  }
  // The selection and the row list are dropped, so they do not refer to zones from before the
  // restore.
  m_pZone = nullptr;
  m_listed.clear();
  Close();
}

// Works from the outside in: the grid's top lies below the station field and slider, the key row
// takes the bottom, the preview sits above it, and the grid gets what is left, but at least 20
// pixels.
void CTemplateTool::Layout() {
  if (!GetSafeHwnd() || !m_grid.GetSafeHwnd()) return;
  CRect rc;
  GetClientRect(&rc);
  RecalcLayout(&rc);
  int top = rc.top;
  if (CWnd* station = GetDlgItem(kStation)) {
    CRect r;
    station->GetWindowRect(&r);
    ScreenToClient(&r);
    top = r.bottom + 1;
    if (CWnd* slider = GetDlgItem(kSlider)) {
      CRect s;
      slider->GetWindowRect(&s);
      ScreenToClient(&s);
      slider->MoveWindow(s.left, s.top, std::max(10, rc.right - 5 - s.left), s.Height());
      top = std::max(top, static_cast<int>(s.bottom) + 1);
    }
  }
  const int keyH = GetKeyHeight();
  const int bottomRow = rc.bottom - keyH;
  int gridBottom = bottomRow - 1;
  if (m_pView) {
    if (m_bPreview) {
      // Integer division makes the height even: a key height of 25 gives 75 / 2 = 37, times 2 =
      // 74.
      const int h = keyH * 3 / 2 * 2;
      m_pView->MoveWindow(rc.left, gridBottom - h, rc.Width(), h);
      m_pView->ShowWindow(SW_SHOW);
      gridBottom -= h + 1;
    } else {
      m_pView->ShowWindow(SW_HIDE);
    }
  }
  m_grid.MoveWindow(rc.left, top, rc.Width(), std::max(20, gridBottom - top));
  m_grid.ShowWindow(SW_SHOW);
  // Four keys share the row with one pixel between them, and the last takes the remainder: at
  // width 242 a cell is 60, the first three are 59 wide and the last is 62.
  const int cell = rc.Width() / 4;
  if (CButton* k = GetKey(0)) k->MoveWindow(rc.left, bottomRow, cell - 1, keyH);
  if (CWnd* w = GetDlgItem(kZoneMenu)) w->MoveWindow(rc.left + cell, bottomRow, cell - 1, keyH);
  if (CWnd* w = GetDlgItem(kShowPreview)) w->MoveWindow(rc.left + 2 * cell, bottomRow, cell - 1, keyH);
  if (CButton* k = GetKey(1)) k->MoveWindow(rc.left + 3 * cell, bottomRow, rc.right - (rc.left + 3 * cell), keyH);
  const int w = std::max(40, (rc.Width() - 4) / 5);
  for (int c = 0; c < 5; ++c) m_grid.SetColumnWidth(c, w);
}

void CTemplateTool::OnPaint() {
  CRect content;
  PaintAndLayout(content);
  if (!m_bFirstPaint) return;
  // Cleared before Layout, so that repaints caused by moving the controls do not start another
  // layout.
  m_bFirstPaint = 0;
  Layout();
}

BOOL CTemplateTool::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<std::uintptr_t>(wParam));
  if (code == EN_KILLFOCUS && id == kStation) {
    CString text;
    GetDlgItemText(kStation, text);
    // An empty field is passed as 0, which SetStation raises to the start station if the alignment
    // begins later.
    SetStation(text.IsEmpty() ? 0.0 : tw::roads::RoadParseDistance(text));
    return TRUE;
  }
  if (code == BN_CLICKED || code == 0) {
    switch (id) {
      case kLeft: SelectSide(1); return TRUE;
      case kRight: SelectSide(0); return TRUE;
      case kByStation: SetByStation(IsDlgButtonChecked(kByStation) == BST_CHECKED ? 1 : 0); return TRUE;
      case kShowPreview: ShowPreview(IsDlgButtonChecked(kShowPreview) == BST_CHECKED ? 1 : 0); return TRUE;
      case kZoneMenu: {
        CMenu menu;
        if (!menu.CreatePopupMenu()) return TRUE;
        for (int i = 0; i < 8; ++i) {
          // Only the two move commands are greyed without a selected zone; DeleteZone then simply
          // returns, and EditZone shows a notice.
          const bool needsZone = kMenuCommands[i] == kMoveUp || kMenuCommands[i] == kMoveDown;
          menu.AppendMenu(MF_STRING | (needsZone && !m_pZone ? MF_GRAYED : 0), kMenuCommands[i],
                          RoadText(kMenuTexts + static_cast<UINT>(i)));
        }
        CRect rc;
        if (CWnd* b = GetDlgItem(kZoneMenu)) b->GetWindowRect(&rc);
        // TPM_RETURNCMD returns the chosen command instead of posting it, so it is carried out
        // here; 0 means that the menu was dismissed.
        const int chosen = menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_BOTTOMALIGN | TPM_RETURNCMD, rc.left, rc.top, this);
        if (chosen > 0) OnZoneCommand(static_cast<UINT>(chosen));
        return TRUE;
      }
      default: break;
    }
    for (UINT c : kMenuCommands)
      if (c == id) {
        OnZoneCommand(id);
        return TRUE;
      }
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

BOOL CTemplateTool::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* nm = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
  // Only the common header is read until the sender is known to be the grid. The same pointer is
  // read as GV_DISPINFO for an ended edit, so the code must be checked before that cast.
  if (!nm || nm->hdr.idFrom != static_cast<UINT_PTR>(kGrid)) return CXGDialog::OnNotify(wParam, lParam, result);
  *result = 0;
  const UINT code = nm->hdr.code;
  if (code == static_cast<UINT>(NM_CLICK)) {
    OnRowClick(nm->iRow, nm->iColumn);
  } else if (code == GVN_ENDLABELEDIT) {
    const auto* info = reinterpret_cast<const GV_DISPINFO*>(lParam);
    OnCellEdited(info->item.row, info->item.col, info->item.strText);
  }
  return TRUE;
}
