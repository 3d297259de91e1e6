// The standard controls over the toolkit's widgets.

#include "platform/framework/Controls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSlider>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/framework/WinApp.h"
#include "platform/framework/internal/Bridge.h"

namespace tw::detail {
namespace {

class OwnerDrawButton : public QAbstractButton {
 public:
  using QAbstractButton::QAbstractButton;

 protected:
  void paintEvent(QPaintEvent*) override {}
};

class ComboWidget : public QComboBox {
 public:
  using QComboBox::QComboBox;
  WndImpl* owner = nullptr;
  void showPopup() override {
    if (owner) owner->NotifyParent(CBN_DROPDOWN);
    QComboBox::showPopup();
  }
  void hidePopup() override {
    QComboBox::hidePopup();
    if (owner) owner->NotifyParent(CBN_CLOSEUP);
  }
};

// Two arrow buttons; the position lives in the window's scroll state.
class SpinWidget : public QWidget {
 public:
  explicit SpinWidget(QWidget* parent, bool horizontal) : QWidget(parent) {
    auto* lay = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(this)) : new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    up = new QToolButton(this);
    down = new QToolButton(this);
    up->setArrowType(horizontal ? Qt::RightArrow : Qt::UpArrow);
    down->setArrowType(horizontal ? Qt::LeftArrow : Qt::DownArrow);
    up->setAutoRepeat(true);
    down->setAutoRepeat(true);
    up->setFocusPolicy(Qt::NoFocus);
    down->setFocusPolicy(Qt::NoFocus);
    up->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    down->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (horizontal) {
      lay->addWidget(down);
      lay->addWidget(up);
    } else {
      lay->addWidget(up);
      lay->addWidget(down);
    }
  }
  QToolButton* up;
  QToolButton* down;
};

template <class W>
W* As(const CWnd* w) {
  return dynamic_cast<W*>(WidgetOf(w));
}

// Runs f with the control's notifications to the parent switched off.
template <class F>
void Quietly(WndImpl* impl, F f) {
  const bool was = impl->notify;
  impl->notify = false;
  f();
  impl->notify = was;
}

void SendScroll(WndImpl* impl, UINT code, int pos) {
  CWnd* parent = impl->wnd ? impl->wnd->GetParent() : nullptr;
  if (!parent || !impl->notify) return;
  const bool vertical = impl->kind == Kind::ScrollBar ? (impl->style & SBS_VERT) != 0
                        : impl->kind == Kind::Slider  ? (impl->style & TBS_VERT) != 0
                                                      : !(impl->style & UDS_HORZ);
  ::SendMessage(parent->m_hWnd, vertical ? WM_VSCROLL : WM_HSCROLL,
                MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(impl->hwnd));
}

void ApplyScroll(WndImpl* impl) {
  QWidget* w = impl->widget;
  const ScrollState& s = impl->scroll;
  Quietly(impl, [&] {
    if (auto* sb = qobject_cast<QScrollBar*>(w)) {
      const int page = static_cast<int>(s.nPage);
      sb->setRange(s.nMin, std::max(s.nMin, page > 0 ? s.nMax - page + 1 : s.nMax));
      sb->setPageStep(std::max(1, page));
      sb->setValue(s.nPos);
      sb->setSliderPosition(s.nPos);
    } else if (auto* sl = qobject_cast<QSlider*>(w)) {
      sl->blockSignals(true);
      sl->setRange(s.nMin, s.nMax);
      sl->setValue(s.nPos);
      sl->blockSignals(false);
    } else if (auto* pb = qobject_cast<QProgressBar*>(w)) {
      pb->setRange(s.nMin, std::max(s.nMax, s.nMin + 1));
      pb->setValue(std::clamp(s.nPos, s.nMin, std::max(s.nMax, s.nMin + 1)));
    }
  });
}

void SpinStep(WndImpl* impl, int delta) {
  ScrollState& s = impl->scroll;
  NMUPDOWN nm;
  nm.iPos = s.nPos;
  nm.iDelta = delta;
  if (impl->NotifyParent(nm.hdr, UDN_DELTAPOS) != 0) return;  // the parent refused the change
  int pos = s.nPos + delta;
  const int lo = std::min(s.nMin, s.nMax), hi = std::max(s.nMin, s.nMax);
  if (pos > hi) pos = (impl->style & UDS_WRAP) ? lo : hi;
  if (pos < lo) pos = (impl->style & UDS_WRAP) ? hi : lo;
  s.nPos = pos;
  if ((impl->style & UDS_SETBUDDYINT) && impl->buddy) {
    if (CWnd* b = CWnd::FromHandle(impl->buddy)) b->SetWindowText(CString::Formatted(L"%d", pos));
  }
  SendScroll(impl, SB_THUMBPOSITION, pos);
  SendScroll(impl, SB_ENDSCROLL, pos);
}

void SetupEdit(WndImpl* impl, QLineEdit* e) {
  const DWORD st = impl->style;
  e->setFrame((st & WS_BORDER) || (impl->exStyle & WS_EX_CLIENTEDGE));
  e->setReadOnly(st & ES_READONLY);
  e->setEchoMode((st & ES_PASSWORD) ? QLineEdit::Password : QLineEdit::Normal);
  e->setAlignment((st & ES_CENTER) ? Qt::AlignHCenter : (st & ES_RIGHT) ? Qt::AlignRight : Qt::AlignLeft);
  if (st & ES_NUMBER) e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
  else e->setValidator(nullptr);
}

void AutoRadioClicked(WndImpl* impl) {
  CWnd* parent = impl->wnd ? impl->wnd->GetParent() : nullptr;
  if (parent) {
    // The buttons of one group run from a WS_GROUP control to the next.
    CWnd* first = impl->wnd;
    for (CWnd* c = impl->wnd; c; c = c->GetWindow(GW_HWNDPREV)) {
      first = c;
      if (c->GetStyle() & WS_GROUP) break;
    }
    for (CWnd* c = first; c; c = c->GetWindow(GW_HWNDNEXT)) {
      if (c != first && (c->GetStyle() & WS_GROUP)) break;
      WndImpl* ci = c->Impl();
      if (ci && ci != impl && ci->kind == Kind::Button && (ci->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
        if (auto* rb = qobject_cast<QAbstractButton*>(ci->widget.data())) rb->setChecked(false);
    }
  }
  if (auto* rb = qobject_cast<QAbstractButton*>(impl->widget.data())) rb->setChecked(true);
}

// A check box or radio button takes a tap anywhere on its window, as the system's buttons do,
// not only on its mark and text.
template <class Base>
class WholeButton : public Bridge<Base> {
 public:
  using Bridge<Base>::Bridge;

 protected:
  bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
};

QWidget* CreateButton(WndImpl* impl, QWidget* parent) {
  const UINT type = impl->style & BS_TYPEMASK;
  QAbstractButton* b = nullptr;
  switch (type) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: {
      auto* cb = new WholeButton<QCheckBox>(parent);
      cb->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
      b = cb;
      break;
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
      auto* rb = new WholeButton<QRadioButton>(parent);
      rb->setAutoExclusive(false);
      b = rb;
      break;
    }
    case BS_GROUPBOX: {
      auto* g = new Bridge<QGroupBox>(parent);
      g->setFocusPolicy(Qt::NoFocus);
      g->setAttribute(Qt::WA_TransparentForMouseEvents);
      return g;
    }
    case BS_OWNERDRAW: {
      impl->ownerDraw = true;
      b = new Bridge<OwnerDrawButton>(parent);
      break;
    }
    default: {
      auto* pb = new Bridge<QPushButton>(parent);
      pb->setAutoDefault(false);
      b = pb;
      break;
    }
  }
  b->setFocusPolicy(Qt::StrongFocus);
  QObject::connect(b, &QAbstractButton::clicked, b, [impl, b, type]() {
    if (!b->isEnabled()) return;
    // Buttons that are not "auto" leave their state to the program.
    if (type == BS_CHECKBOX || type == BS_RADIOBUTTON || type == BS_3STATE) {
      b->blockSignals(true);
      b->toggle();
      b->blockSignals(false);
    }
    if (type == BS_AUTORADIOBUTTON) AutoRadioClicked(impl);
    impl->NotifyParent(BN_CLICKED);
  });
  return b;
}

QWidget* CreateStatic(WndImpl* impl, QWidget* parent) {
  const UINT type = impl->style & SS_TYPEMASK;
  if (type == SS_OWNERDRAW) {
    impl->ownerDraw = true;
    auto* w = new Bridge<QWidget>(parent);
    w->setAttribute(Qt::WA_OpaquePaintEvent);
    return w;
  }
  auto* l = new Bridge<QLabel>(parent);
  l->setFocusPolicy(Qt::NoFocus);
  Qt::Alignment al = (type == SS_CENTER) ? Qt::AlignHCenter : (type == SS_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  al |= (impl->style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
  l->setAlignment(al);
  l->setWordWrap(type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
  l->setTextFormat(Qt::PlainText);
  if (type == SS_BLACKRECT || type == SS_GRAYRECT || type == SS_WHITERECT) {
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, type == SS_BLACKRECT ? Qt::black : type == SS_GRAYRECT ? Qt::gray : Qt::white);
    l->setPalette(p);
  }
  if (type == SS_BLACKFRAME || type == SS_ETCHEDFRAME || (impl->style & SS_SUNKEN)) {
    l->setFrameShape(QFrame::Box);
    l->setFrameShadow(type == SS_BLACKFRAME ? QFrame::Plain : QFrame::Sunken);
  }
  return l;
}

}  // namespace

QString StripMnemonic(const QString& s) {
  QString out;
  for (int i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      if (i + 1 < s.size() && s[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += s[i];
  }
  return out;
}

int ControlHeight(WndImpl* impl, int requested) {
  if (impl && impl->kind == Kind::Combo && impl->widget) {
    impl->dropHeight = requested;
    const int natural = impl->widget->sizeHint().height();
    return std::min(requested, natural);
  }
  return requested;
}

QWidget* CreateControlWidget(WndImpl* impl, QWidget* parent) {
  const QString cls = QString::fromStdWString(impl->className).toLower();
  const DWORD st = impl->style;
  if (cls == "edit") {
    if (st & ES_MULTILINE) {
      impl->kind = Kind::MultiEdit;
      auto* e = new AreaBridge<QPlainTextEdit>(parent);
      e->setReadOnly(st & ES_READONLY);
      e->setLineWrapMode((st & ES_AUTOHSCROLL) && !(st & WS_HSCROLL) ? QPlainTextEdit::NoWrap
                                                                     : QPlainTextEdit::WidgetWidth);
      e->setVerticalScrollBarPolicy((st & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
      e->setHorizontalScrollBarPolicy((st & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
      e->setFrameShape((st & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
      e->setTabChangesFocus(true);
      QObject::connect(e, &QPlainTextEdit::textChanged, e, [impl, e]() {
        if (impl->limitText > 0 && e->toPlainText().size() > impl->limitText) {
          QString t = e->toPlainText().left(impl->limitText);
          e->blockSignals(true);
          e->setPlainText(t);
          e->moveCursor(QTextCursor::End);
          e->blockSignals(false);
          impl->NotifyParent(EN_MAXTEXT);
        }
        impl->NotifyParent(EN_UPDATE);
        impl->NotifyParent(EN_CHANGE);
      });
      return e;
    }
    impl->kind = Kind::Edit;
    auto* e = new Bridge<QLineEdit>(parent);
    SetupEdit(impl, e);
    e->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(e, &QLineEdit::textChanged, e, [impl]() {
      impl->NotifyParent(EN_UPDATE);
      impl->NotifyParent(EN_CHANGE);
    });
    QObject::connect(e, &QLineEdit::textEdited, e, [impl, e](const QString& t) {
      // The limit holds for typing; the program may still set a longer text.
      if (impl->limitText > 0 && t.size() > impl->limitText) {
        const int c = std::min(e->cursorPosition(), impl->limitText);
        e->setText(t.left(impl->limitText));
        e->setCursorPosition(c);
        impl->NotifyParent(EN_MAXTEXT);
        return;
      }
      if (impl->style & ES_UPPERCASE && t != t.toUpper()) {
        const int c = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(c);
      }
      if (impl->style & ES_LOWERCASE && t != t.toLower()) {
        const int c = e->cursorPosition();
        e->setText(t.toLower());
        e->setCursorPosition(c);
      }
    });
    return e;
  }
  if (cls == "button") {
    impl->kind = Kind::Button;
    return CreateButton(impl, parent);
  }
  if (cls == "static") {
    impl->kind = Kind::Static;
    return CreateStatic(impl, parent);
  }
  if (cls == "combobox") {
    impl->kind = Kind::Combo;
    auto* c = new Bridge<ComboWidget>(parent);
    c->owner = impl;
    c->setEditable((st & 0x3) != CBS_DROPDOWNLIST);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setFocusPolicy(Qt::StrongFocus);
    c->setMaxVisibleItems(12);
    QObject::connect(c, qOverload<int>(&QComboBox::activated), c, [impl](int) {
      impl->NotifyParent(CBN_SELCHANGE);
      impl->NotifyParent(CBN_SELENDOK);
    });
    if (c->lineEdit()) {
      QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c, [impl]() {
        impl->NotifyParent(CBN_EDITUPDATE);
        impl->NotifyParent(CBN_EDITCHANGE);
      });
    }
    return c;
  }
  if (cls == "listbox") {
    impl->kind = Kind::ListBox;
    auto* l = new AreaBridge<QListWidget>(parent);
    l->setSortingEnabled(false);
    l->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(l, &QListWidget::itemSelectionChanged, l, [impl]() {
      if (impl->style & LBS_NOTIFY) impl->NotifyParent(LBN_SELCHANGE);
    });
    QObject::connect(l, &QListWidget::itemDoubleClicked, l, [impl]() {
      if (impl->style & LBS_NOTIFY) impl->NotifyParent(LBN_DBLCLK);
    });
    return l;
  }
  if (cls == "scrollbar") {
    impl->kind = Kind::ScrollBar;
    auto* sb = new Bridge<QScrollBar>((st & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
    sb->setFocusPolicy(Qt::NoFocus);
    impl->scroll = ScrollState{0, 100, 0, 0, 0};
    QObject::connect(sb, &QAbstractSlider::actionTriggered, sb, [impl, sb](int action) {
      if (!impl->notify) return;
      UINT code = SB_ENDSCROLL;
      switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
        case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
        case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
        case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
        default: return;
      }
      const int wanted = sb->sliderPosition();
      impl->scroll.nTrackPos = wanted;
      // A scroll bar moves only when its owner sets the new position.
      sb->setSliderPosition(impl->scroll.nPos);
      SendScroll(impl, code, code == SB_THUMBTRACK ? wanted : impl->scroll.nPos);
      if (code != SB_THUMBTRACK) SendScroll(impl, SB_ENDSCROLL, impl->scroll.nPos);
    });
    QObject::connect(sb, &QAbstractSlider::sliderReleased, sb, [impl]() {
      SendScroll(impl, SB_THUMBPOSITION, impl->scroll.nTrackPos);
      SendScroll(impl, SB_ENDSCROLL, impl->scroll.nPos);
    });
    ApplyScroll(impl);
    return sb;
  }
  if (cls == "msctls_progress32") {
    impl->kind = Kind::Progress;
    auto* pb = new Bridge<QProgressBar>(parent);
    pb->setTextVisible(false);
    pb->setOrientation((st & PBS_VERTICAL) ? Qt::Vertical : Qt::Horizontal);
    pb->setFocusPolicy(Qt::NoFocus);
    impl->scroll = ScrollState{0, 100, 0, 0, 0};
    ApplyScroll(impl);
    return pb;
  }
  if (cls == "msctls_trackbar32") {
    impl->kind = Kind::Slider;
    auto* sl = new Bridge<QSlider>((st & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
    sl->setFocusPolicy(Qt::StrongFocus);
    sl->setTickPosition((st & TBS_NOTICKS) ? QSlider::NoTicks : QSlider::TicksBelow);
    impl->scroll = ScrollState{0, 100, 0, 0, 0};
    auto lastCode = std::make_shared<UINT>(TB_THUMBPOSITION);
    QObject::connect(sl, &QAbstractSlider::actionTriggered, sl, [lastCode](int action) {
      switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: *lastCode = TB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: *lastCode = TB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: *lastCode = TB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: *lastCode = TB_PAGEUP; break;
        case QAbstractSlider::SliderMove: *lastCode = TB_THUMBTRACK; break;
        default: *lastCode = TB_THUMBPOSITION; break;
      }
    });
    QObject::connect(sl, &QAbstractSlider::valueChanged, sl, [impl, lastCode](int v) {
      impl->scroll.nPos = v;
      SendScroll(impl, *lastCode, v);
    });
    QObject::connect(sl, &QAbstractSlider::sliderReleased, sl,
                     [impl]() { SendScroll(impl, TB_ENDTRACK, impl->scroll.nPos); });
    ApplyScroll(impl);
    return sl;
  }
  if (cls == "msctls_updown32") {
    impl->kind = Kind::Spin;
    impl->scroll = ScrollState{0, 100, 0, 0, 0};
    auto* sp = new Bridge<SpinWidget>(parent, (st & UDS_HORZ) != 0);
    sp->setFocusPolicy(Qt::NoFocus);
    QObject::connect(sp->up, &QToolButton::clicked, sp, [impl]() { SpinStep(impl, 1); });
    QObject::connect(sp->down, &QToolButton::clicked, sp, [impl]() { SpinStep(impl, -1); });
    return sp;
  }
  if (cls == "systreeview32") {
    impl->kind = Kind::Tree;
    return CreateTreeWidget(impl, parent);
  }
  if (cls == "syslistview32") {
    impl->kind = Kind::List;
    return CreateListViewWidget(impl, parent);
  }
  return nullptr;
}

std::wstring WndImpl::GetText() const {
  QWidget* w = widget;
  switch (kind) {
    case Kind::Edit:
      if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdWString();
      break;
    case Kind::MultiEdit:
      if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->toPlainText().replace("\n", "\r\n").toStdWString();
      break;
    case Kind::Combo:
      if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText().toStdWString();
      break;
    case Kind::ListBox:
      if (auto* l = qobject_cast<QListWidget*>(w))
        return l->currentItem() ? l->currentItem()->text().toStdWString() : std::wstring();
      break;
    default: break;
  }
  return text;
}

void WndImpl::SetText(const std::wstring& t) {
  text = t;
  QWidget* w = widget;
  if (!w) return;
  const QString q = QString::fromStdWString(t);
  switch (kind) {
    case Kind::Edit:
      if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(q);
        e->setCursorPosition(0);
      }
      return;
    case Kind::MultiEdit:
      if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
        QString plain = q;
        plain.replace("\r\n", "\n").remove('\r');
        e->setPlainText(plain);
      }
      return;
    case Kind::Button:
      if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(StripMnemonic(q));
      else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(StripMnemonic(q));
      w->update();
      return;
    case Kind::Static:
      if (auto* l = qobject_cast<QLabel*>(w)) {
        if (!(style & SS_NOPREFIX)) l->setText(StripMnemonic(q));
        else l->setText(q);
      }
      w->update();
      return;
    case Kind::Combo:
      if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (c->isEditable()) c->setEditText(q);
        else {
          const int i = c->findText(q, Qt::MatchExactly);
          if (i >= 0) c->setCurrentIndex(i);
        }
      }
      return;
    default:
      if (w->isWindow()) w->setWindowTitle(q);
      w->update();
      return;
  }
}

void WndImpl::OnFocusChange(bool gained) {
  switch (kind) {
    case Kind::Edit:
    case Kind::MultiEdit: NotifyParent(gained ? EN_SETFOCUS : EN_KILLFOCUS); break;
    case Kind::Combo: NotifyParent(gained ? CBN_SETFOCUS : CBN_KILLFOCUS); break;
    case Kind::Button:
      if (style & BS_NOTIFY) NotifyParent(gained ? BN_SETFOCUS : BN_KILLFOCUS);
      break;
    case Kind::ListBox:
      if (style & LBS_NOTIFY) NotifyParent(gained ? LBN_SETFOCUS : LBN_KILLFOCUS);
      break;
    case Kind::Tree:
    case Kind::List: {
      NMHDR h;
      NotifyParent(h, gained ? NM_SETFOCUS : NM_KILLFOCUS);
      break;
    }
    default: break;
  }
}

bool WndImpl::ControlDefault(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  QWidget* w = widget;
  if (!w) return false;
  if (msg == WM_NULL) {
    // Style bits or scroll state changed.
    if (kind == Kind::Edit)
      if (auto* e = qobject_cast<QLineEdit*>(w)) SetupEdit(this, e);
    if (kind == Kind::MultiEdit)
      if (auto* e = qobject_cast<QPlainTextEdit*>(w)) e->setReadOnly(style & ES_READONLY);
    if (kind == Kind::ScrollBar || kind == Kind::Slider || kind == Kind::Progress) ApplyScroll(this);
    return false;
  }
  if (msg == WM_PAINT && ownerDraw && wnd) {
    CPaintDC dc(wnd);
    DRAWITEMSTRUCT dis;
    dis.CtlType = kind == Kind::Button ? ODT_BUTTON : ODT_STATIC;
    dis.CtlID = static_cast<UINT>(id);
    dis.itemAction = ODA_DRAWENTIRE;
    auto* b = qobject_cast<QAbstractButton*>(w);
    if (b && b->isDown()) dis.itemState |= ODS_SELECTED;
    if (b && b->isChecked()) dis.itemState |= ODS_CHECKED;
    if (!w->isEnabled()) dis.itemState |= ODS_DISABLED;
    if (w->hasFocus()) dis.itemState |= ODS_FOCUS;
    dis.hwndItem = hwnd;
    dis.hDC = dc.m_hDC;
    wnd->GetClientRect(&dis.rcItem);
    CWnd* parent = wnd->GetParent();
    if (!parent || !::SendMessage(parent->m_hWnd, WM_DRAWITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&dis)))
      wnd->DrawItem(&dis);
    result = 0;
    return true;
  }
  if (msg == WM_GETDLGCODE) {
    switch (kind) {
      case Kind::Edit: result = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS; return true;
      case Kind::MultiEdit:
        result = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | ((style & ES_WANTRETURN) ? DLGC_WANTMESSAGE : 0);
        return true;
      case Kind::Button: {
        const UINT t = style & BS_TYPEMASK;
        result = DLGC_BUTTON |
                 (t == BS_DEFPUSHBUTTON                     ? DLGC_DEFPUSHBUTTON
                  : t == BS_PUSHBUTTON || t == BS_OWNERDRAW ? DLGC_UNDEFPUSHBUTTON
                                                            : 0) |
                 ((t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON) ? DLGC_RADIOBUTTON : 0);
        return true;
      }
      case Kind::Static: result = DLGC_STATIC; return true;
      case Kind::Combo:
      case Kind::ListBox:
      case Kind::Tree:
      case Kind::List:
      case Kind::Slider: result = DLGC_WANTARROWS | DLGC_WANTCHARS; return true;
      default: return false;
    }
  }
  if (msg == WM_LBUTTONUP && kind == Kind::Static && (style & SS_NOTIFY)) {
    NotifyParent(STN_CLICKED);
    return false;
  }
  auto* button = qobject_cast<QAbstractButton*>(w);
  switch (msg) {
    case BM_GETCHECK:
      if (auto* cb = qobject_cast<QCheckBox*>(w))
        result = cb->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE
                 : cb->isChecked()                        ? BST_CHECKED
                                                          : BST_UNCHECKED;
      else result = (button && button->isChecked()) ? BST_CHECKED : BST_UNCHECKED;
      return button != nullptr || kind == Kind::Button;
    case BM_SETCHECK:
      if (auto* cb = qobject_cast<QCheckBox*>(w)) {
        cb->blockSignals(true);
        cb->setCheckState(wp == BST_INDETERMINATE ? Qt::PartiallyChecked : wp ? Qt::Checked : Qt::Unchecked);
        cb->blockSignals(false);
      } else if (button && button->isCheckable()) {
        button->blockSignals(true);
        button->setChecked(wp == BST_CHECKED);
        button->blockSignals(false);
      }
      result = 0;
      return kind == Kind::Button;
    case BM_CLICK:
      if (button && button->isEnabled()) button->click();
      result = 0;
      return kind == Kind::Button;
    default: break;
  }
  if (kind == Kind::Edit || kind == Kind::MultiEdit) {
    CEdit* e = static_cast<CEdit*>(wnd);
    switch (msg) {
      case EM_SETSEL:
        e->SetSel(static_cast<int>(wp), static_cast<int>(lp));
        result = 0;
        return true;
      case EM_GETSEL: result = static_cast<LRESULT>(e->GetSel()); return true;
      case EM_LIMITTEXT:
        e->LimitText(static_cast<int>(wp));
        result = 0;
        return true;
      case EM_SETREADONLY:
        e->SetReadOnly(static_cast<BOOL>(wp));
        result = TRUE;
        return true;
      case EM_SCROLLCARET:
        if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) pe->ensureCursorVisible();
        result = TRUE;
        return true;
      default: break;
    }
  }
  if (kind == Kind::Combo) {
    CComboBox* c = static_cast<CComboBox*>(wnd);
    switch (msg) {
      case CB_GETCURSEL: result = c->GetCurSel(); return true;
      case CB_SETCURSEL: result = c->SetCurSel(static_cast<int>(wp)); return true;
      case CB_SHOWDROPDOWN:
        c->ShowDropDown(static_cast<BOOL>(wp));
        result = TRUE;
        return true;
      case CB_SETTOPINDEX: result = c->SetTopIndex(static_cast<int>(wp)); return true;
      default: break;
    }
  }
  return false;
}

}  // namespace tw::detail

using namespace tw::detail;

// --- CEdit -----------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CEdit, CWnd)

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(L"Edit", nullptr, style, rect, parent, id);
}

void CEdit::GetSel(int& start, int& end) const {
  start = end = 0;
  if (auto* e = As<QLineEdit>(this)) {
    if (e->hasSelectedText()) {
      start = e->selectionStart();
      end = start + static_cast<int>(e->selectedText().size());
    } else {
      start = end = e->cursorPosition();
    }
  } else if (auto* p = As<QPlainTextEdit>(this)) {
    const QTextCursor c = p->textCursor();
    start = c.selectionStart();
    end = c.selectionEnd();
  }
}
DWORD CEdit::GetSel() const {
  int s = 0, e = 0;
  GetSel(s, e);
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(s), static_cast<WORD>(e)));
}
void CEdit::SetSel(int start, int end, BOOL) {
  if (auto* e = As<QLineEdit>(this)) {
    const int len = static_cast<int>(e->text().size());
    if (start < 0) {
      e->deselect();
      return;
    }
    if (end < 0 || end > len) end = len;
    start = std::min(start, len);
    e->setSelection(start, end - start);
    if (start == end) e->setCursorPosition(start);
  } else if (auto* p = As<QPlainTextEdit>(this)) {
    QTextCursor c = p->textCursor();
    const int len = p->document()->characterCount() - 1;
    if (start < 0) {
      c.clearSelection();
      p->setTextCursor(c);
      return;
    }
    if (end < 0 || end > len) end = len;
    c.setPosition(std::min(start, len));
    c.setPosition(end, QTextCursor::KeepAnchor);
    p->setTextCursor(c);
  }
}
void CEdit::ReplaceSel(LPCTSTR text, BOOL) {
  const QString t = QString::fromWCharArray(text ? text : L"");
  if (auto* e = As<QLineEdit>(this)) e->insert(t);
  else if (auto* p = As<QPlainTextEdit>(this)) p->insertPlainText(QString(t).replace("\r\n", "\n"));
}
void CEdit::Clear() { ReplaceSel(L""); }
void CEdit::Copy() {
  if (auto* e = As<QLineEdit>(this)) e->copy();
  else if (auto* p = As<QPlainTextEdit>(this)) p->copy();
}
void CEdit::Cut() {
  if (auto* e = As<QLineEdit>(this)) e->cut();
  else if (auto* p = As<QPlainTextEdit>(this)) p->cut();
}
void CEdit::Paste() {
  if (auto* e = As<QLineEdit>(this)) e->paste();
  else if (auto* p = As<QPlainTextEdit>(this)) p->paste();
}
BOOL CEdit::Undo() {
  if (auto* e = As<QLineEdit>(this)) {
    e->undo();
    return TRUE;
  }
  if (auto* p = As<QPlainTextEdit>(this)) {
    p->undo();
    return TRUE;
  }
  return FALSE;
}
BOOL CEdit::CanUndo() const {
  if (auto* e = As<QLineEdit>(this)) return e->isUndoAvailable();
  if (auto* p = As<QPlainTextEdit>(this)) return p->document()->isUndoAvailable();
  return FALSE;
}
void CEdit::LimitText(int max) {
  if (!m_impl) return;
  m_impl->limitText = max;
}
UINT CEdit::GetLimitText() const {
  return m_impl && m_impl->limitText > 0 ? static_cast<UINT>(m_impl->limitText) : 32767u;
}
void CEdit::SetPasswordChar(TCHAR ch) {
  if (!m_impl) return;
  if (ch) m_impl->style |= ES_PASSWORD;
  else m_impl->style &= ~ES_PASSWORD;
  if (auto* e = As<QLineEdit>(this)) e->setEchoMode(ch ? QLineEdit::Password : QLineEdit::Normal);
}
TCHAR CEdit::GetPasswordChar() const { return (m_impl && (m_impl->style & ES_PASSWORD)) ? L'*' : 0; }
BOOL CEdit::SetReadOnly(BOOL readOnly) {
  if (!m_impl) return FALSE;
  if (readOnly) m_impl->style |= ES_READONLY;
  else m_impl->style &= ~ES_READONLY;
  if (auto* e = As<QLineEdit>(this)) e->setReadOnly(readOnly);
  else if (auto* p = As<QPlainTextEdit>(this)) p->setReadOnly(readOnly);
  if (m_impl->widget) m_impl->widget->update();
  return TRUE;
}
int CEdit::GetLineCount() const {
  if (auto* p = As<QPlainTextEdit>(this)) {
    // Lines as shown, wrapped lines counted.
    int n = 0;
    for (QTextBlock b = p->document()->begin(); b.isValid(); b = b.next())
      n += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
    return std::max(1, n);
  }
  return 1;
}
int CEdit::LineIndex(int line) const {
  if (auto* p = As<QPlainTextEdit>(this)) {
    if (line < 0) return p->textCursor().block().position();
    const QTextBlock b = p->document()->findBlockByLineNumber(line);
    return b.isValid() ? b.position() : -1;
  }
  return line <= 0 ? 0 : -1;
}
int CEdit::LineLength(int charIndex) const {
  if (auto* p = As<QPlainTextEdit>(this)) {
    const QTextBlock b = charIndex < 0 ? p->textCursor().block() : p->document()->findBlock(charIndex);
    return b.isValid() ? b.length() - 1 : 0;
  }
  return GetWindowTextLength();
}
int CEdit::LineFromChar(int charIndex) const {
  if (auto* p = As<QPlainTextEdit>(this)) {
    const QTextBlock b = charIndex < 0 ? p->textCursor().block() : p->document()->findBlock(charIndex);
    return b.isValid() ? b.firstLineNumber() : 0;
  }
  return 0;
}
int CEdit::GetLine(int line, LPTSTR buffer, int max) const {
  if (!buffer || max <= 0) return 0;
  QString t;
  if (auto* p = As<QPlainTextEdit>(this)) {
    const QTextBlock b = p->document()->findBlockByLineNumber(line);
    if (!b.isValid()) return 0;
    t = b.text();
  } else if (auto* e = As<QLineEdit>(this)) {
    if (line != 0) return 0;
    t = e->text();
  }
  const int n = std::min(static_cast<int>(t.size()), max);
  t.left(n).toWCharArray(buffer);
  return n;
}
int CEdit::GetFirstVisibleLine() const {
  if (auto* p = As<QPlainTextEdit>(this)) return p->verticalScrollBar()->value();
  return 0;
}
void CEdit::LineScroll(int lines, int chars) {
  if (auto* p = As<QPlainTextEdit>(this)) {
    p->verticalScrollBar()->setValue(p->verticalScrollBar()->value() + lines);
    p->horizontalScrollBar()->setValue(p->horizontalScrollBar()->value() + chars);
  }
}
BOOL CEdit::GetModify() const {
  if (auto* e = As<QLineEdit>(this)) return e->isModified();
  if (auto* p = As<QPlainTextEdit>(this)) return p->document()->isModified();
  return FALSE;
}
void CEdit::SetModify(BOOL modified) {
  if (auto* e = As<QLineEdit>(this)) e->setModified(modified);
  else if (auto* p = As<QPlainTextEdit>(this)) p->document()->setModified(modified);
}
void CEdit::SetMargins(UINT left, UINT right) {
  if (auto* e = As<QLineEdit>(this)) e->setTextMargins(static_cast<int>(left), 0, static_cast<int>(right), 0);
}

// --- CButton ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CButton, CWnd)

BOOL CButton::Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(L"Button", caption, style, rect, parent, id);
}
int CButton::GetCheck() const { return static_cast<int>(const_cast<CButton*>(this)->SendMessage(BM_GETCHECK)); }
void CButton::SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
UINT CButton::GetState() const {
  auto* b = As<QAbstractButton>(this);
  UINT s = static_cast<UINT>(GetCheck());
  if (b && b->isDown()) s |= 0x0004;
  if (b && b->hasFocus()) s |= 0x0008;
  return s;
}
void CButton::SetState(BOOL highlight) {
  if (auto* b = As<QAbstractButton>(this)) b->setDown(highlight);
}
UINT CButton::GetButtonStyle() const { return m_impl ? (m_impl->style & 0xFFFF) : 0; }
void CButton::SetButtonStyle(UINT style, BOOL redraw) {
  if (!m_impl) return;
  const UINT oldType = m_impl->style & BS_TYPEMASK;
  m_impl->style = (m_impl->style & 0xFFFF0000u) | (style & 0xFFFF);
  // Default and plain push buttons differ only in the default frame.
  if ((style & BS_TYPEMASK) != oldType)
    if (auto* pb = As<QPushButton>(this)) pb->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
  // A push button from a dialog template that the program makes owner-drawn (its pictures,
  // colours and key faces) is drawn by DrawItem from then on, and plainly again when it goes back.
  if (As<QPushButton>(this) && (((style & BS_TYPEMASK) == BS_OWNERDRAW) != (oldType == BS_OWNERDRAW)))
    m_impl->ownerDraw = (style & BS_TYPEMASK) == BS_OWNERDRAW;
  if (redraw && m_impl->widget) m_impl->widget->update();
}
HICON CButton::SetIcon(HICON icon) {
  if (!m_impl) return nullptr;
  HICON old = m_impl->icon;
  m_impl->icon = icon;
  if (auto* b = As<QAbstractButton>(this)) {
    const QImage img = IconImage(icon, 0, 0);
    b->setIcon(img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img)));
    if (!img.isNull()) b->setIconSize(img.size());
  }
  return old;
}
HICON CButton::GetIcon() const { return m_impl ? m_impl->icon : nullptr; }
HBITMAP CButton::SetBitmap(HBITMAP bitmap) {
  if (!m_impl) return nullptr;
  HBITMAP old = m_impl->image;
  m_impl->image = bitmap;
  if (auto* b = As<QAbstractButton>(this)) {
    QImage* img = BitmapImage(bitmap);
    b->setIcon(img ? QIcon(QPixmap::fromImage(*img)) : QIcon());
    if (img) b->setIconSize(img->size());
  }
  return old;
}

// --- CStatic ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CStatic, CWnd)

BOOL CStatic::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(L"Static", text, style, rect, parent, id);
}
HBITMAP CStatic::SetBitmap(HBITMAP bitmap) {
  if (!m_impl) return nullptr;
  HBITMAP old = m_impl->image;
  m_impl->image = bitmap;
  if (auto* l = As<QLabel>(this)) {
    QImage* img = BitmapImage(bitmap);
    if (img) l->setPixmap(QPixmap::fromImage(*img));
    else l->clear();
  }
  return old;
}
HBITMAP CStatic::GetBitmap() const { return m_impl ? m_impl->image : nullptr; }
HICON CStatic::SetIcon(HICON icon) {
  if (!m_impl) return nullptr;
  HICON old = m_impl->icon;
  m_impl->icon = icon;
  if (auto* l = As<QLabel>(this)) {
    const QImage img = IconImage(icon, 0, 0);
    if (!img.isNull()) l->setPixmap(QPixmap::fromImage(img));
    else l->clear();
  }
  return old;
}
HICON CStatic::GetIcon() const { return m_impl ? m_impl->icon : nullptr; }

// --- CComboBox -------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CComboBox, CWnd)

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(L"ComboBox", nullptr, style, rect, parent, id);
}
int CComboBox::GetCount() const {
  auto* c = As<QComboBox>(this);
  return c ? c->count() : static_cast<int>(CB_ERR);
}
int CComboBox::GetCurSel() const {
  auto* c = As<QComboBox>(this);
  return (c && c->currentIndex() >= 0) ? c->currentIndex() : static_cast<int>(CB_ERR);
}
int CComboBox::SetCurSel(int index) {
  auto* c = As<QComboBox>(this);
  if (!c) return static_cast<int>(CB_ERR);
  if (index < -1 || index >= c->count()) {
    c->setCurrentIndex(-1);
    return static_cast<int>(CB_ERR);
  }
  c->setCurrentIndex(index);
  return index < 0 ? static_cast<int>(CB_ERR) : index;
}
int CComboBox::AddString(LPCTSTR text) {
  auto* c = As<QComboBox>(this);
  if (!c) return static_cast<int>(CB_ERR);
  const QString t = QString::fromWCharArray(text ? text : L"");
  int at = c->count();
  if (m_impl->style & CBS_SORT) {
    at = 0;
    while (at < c->count() && QString::compare(c->itemText(at), t, Qt::CaseInsensitive) <= 0) ++at;
  }
  const int cur = c->currentIndex();
  c->insertItem(at, t);
  // Adding items never selects one, as the original control does not.
  if (cur < 0 && c->currentIndex() >= 0 && !c->isEditable()) c->setCurrentIndex(-1);
  return at;
}
int CComboBox::InsertString(int index, LPCTSTR text) {
  auto* c = As<QComboBox>(this);
  if (!c) return static_cast<int>(CB_ERR);
  if (index < 0 || index > c->count()) index = c->count();
  const int cur = c->currentIndex();
  c->insertItem(index, QString::fromWCharArray(text ? text : L""));
  if (cur < 0 && c->currentIndex() >= 0 && !c->isEditable()) c->setCurrentIndex(-1);
  return index;
}
int CComboBox::DeleteString(UINT index) {
  auto* c = As<QComboBox>(this);
  if (!c || static_cast<int>(index) >= c->count()) return static_cast<int>(CB_ERR);
  c->removeItem(static_cast<int>(index));
  return c->count();
}
void CComboBox::ResetContent() {
  if (auto* c = As<QComboBox>(this)) c->clear();
}
int CComboBox::FindString(int startAfter, LPCTSTR prefix) const {
  auto* c = As<QComboBox>(this);
  if (!c || !prefix) return static_cast<int>(CB_ERR);
  const QString p = QString::fromWCharArray(prefix);
  for (int k = 1; k <= c->count(); ++k) {
    const int i = (startAfter + k) % std::max(1, c->count());
    if (c->itemText(i).startsWith(p, Qt::CaseInsensitive)) return i;
  }
  return static_cast<int>(CB_ERR);
}
int CComboBox::FindStringExact(int startAfter, LPCTSTR text) const {
  auto* c = As<QComboBox>(this);
  if (!c || !text) return static_cast<int>(CB_ERR);
  const QString p = QString::fromWCharArray(text);
  for (int k = 1; k <= c->count(); ++k) {
    const int i = (startAfter + k) % std::max(1, c->count());
    if (QString::compare(c->itemText(i), p, Qt::CaseInsensitive) == 0) return i;
  }
  return static_cast<int>(CB_ERR);
}
int CComboBox::SelectString(int startAfter, LPCTSTR prefix) {
  const int i = FindString(startAfter, prefix);
  if (i >= 0) SetCurSel(i);
  return i;
}
int CComboBox::GetLBText(int index, LPTSTR buffer) const {
  auto* c = As<QComboBox>(this);
  if (!c || index < 0 || index >= c->count() || !buffer) return static_cast<int>(CB_ERR);
  const QString t = c->itemText(index);
  t.toWCharArray(buffer);
  buffer[t.size()] = 0;
  return static_cast<int>(t.size());
}
void CComboBox::GetLBText(int index, CString& text) const {
  auto* c = As<QComboBox>(this);
  text = (c && index >= 0 && index < c->count()) ? CString(c->itemText(index).toStdWString()) : CString();
}
int CComboBox::GetLBTextLen(int index) const {
  auto* c = As<QComboBox>(this);
  return (c && index >= 0 && index < c->count()) ? static_cast<int>(c->itemText(index).size())
                                                 : static_cast<int>(CB_ERR);
}
DWORD_PTR CComboBox::GetItemData(int index) const {
  auto* c = As<QComboBox>(this);
  if (!c || index < 0 || index >= c->count()) return static_cast<DWORD_PTR>(CB_ERR);
  return static_cast<DWORD_PTR>(c->itemData(index).toULongLong());
}
int CComboBox::SetItemData(int index, DWORD_PTR data) {
  auto* c = As<QComboBox>(this);
  if (!c || index < 0 || index >= c->count()) return static_cast<int>(CB_ERR);
  c->setItemData(index, QVariant::fromValue<qulonglong>(data));
  return 0;
}
void CComboBox::ShowDropDown(BOOL show) {
  if (auto* c = As<QComboBox>(this)) {
    if (show) c->showPopup();
    else c->hidePopup();
  }
}
BOOL CComboBox::GetDroppedState() const {
  auto* c = As<QComboBox>(this);
  return c && c->view() && c->view()->isVisible();
}
void CComboBox::GetDroppedControlRect(LPRECT rc) const {
  if (!rc) return;
  GetWindowRect(rc);
  if (m_impl && m_impl->dropHeight > rc->bottom - rc->top) rc->bottom = rc->top + m_impl->dropHeight;
}
int CComboBox::SetTopIndex(int index) {
  auto* c = As<QComboBox>(this);
  if (!c || index < 0 || index >= c->count()) return static_cast<int>(CB_ERR);
  if (c->view()) c->view()->scrollTo(c->model()->index(index, 0), QAbstractItemView::PositionAtTop);
  return 0;
}
int CComboBox::GetTopIndex() const { return 0; }
BOOL CComboBox::LimitText(int max) {
  auto* c = As<QComboBox>(this);
  if (!c || !c->lineEdit()) return FALSE;
  c->lineEdit()->setMaxLength(max > 0 ? max : 32767);
  return TRUE;
}
int CComboBox::SetItemHeight(int, UINT) { return 0; }
int CComboBox::GetItemHeight(int) const {
  auto* c = As<QComboBox>(this);
  return c ? c->fontMetrics().height() + 2 : 0;
}
DWORD CComboBox::GetEditSel() const {
  auto* c = As<QComboBox>(this);
  if (!c || !c->lineEdit()) return 0;
  const int s = c->lineEdit()->selectionStart() < 0 ? c->lineEdit()->cursorPosition() : c->lineEdit()->selectionStart();
  const int e = s + static_cast<int>(c->lineEdit()->selectedText().size());
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(s), static_cast<WORD>(e)));
}
BOOL CComboBox::SetEditSel(int start, int end) {
  auto* c = As<QComboBox>(this);
  if (!c || !c->lineEdit()) return FALSE;
  const int len = static_cast<int>(c->lineEdit()->text().size());
  if (end < 0 || end > len) end = len;
  c->lineEdit()->setSelection(std::max(0, start), end - std::max(0, start));
  return TRUE;
}

// --- CListBox --------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CListBox, CWnd)

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(L"ListBox", nullptr, style, rect, parent, id);
}
int CListBox::GetCount() const {
  auto* l = As<QListWidget>(this);
  return l ? l->count() : -1;
}
int CListBox::GetCurSel() const {
  auto* l = As<QListWidget>(this);
  return (l && l->currentRow() >= 0 && l->currentItem() && l->currentItem()->isSelected()) ? l->currentRow() : -1;
}
int CListBox::SetCurSel(int index) {
  auto* l = As<QListWidget>(this);
  if (!l) return -1;
  Quietly(m_impl, [&] {
    if (index < 0 || index >= l->count()) {
      l->clearSelection();
      l->setCurrentRow(-1);
    } else l->setCurrentRow(index);
  });
  return (index < 0 || index >= l->count()) ? -1 : index;
}
int CListBox::AddString(LPCTSTR text) {
  auto* l = As<QListWidget>(this);
  if (!l) return -1;
  const QString t = QString::fromWCharArray(text ? text : L"");
  int at = l->count();
  if (m_impl->style & LBS_SORT) {
    at = 0;
    while (at < l->count() && QString::compare(l->item(at)->text(), t, Qt::CaseInsensitive) <= 0) ++at;
  }
  l->insertItem(at, t);
  return at;
}
int CListBox::InsertString(int index, LPCTSTR text) {
  auto* l = As<QListWidget>(this);
  if (!l) return -1;
  if (index < 0 || index > l->count()) index = l->count();
  l->insertItem(index, QString::fromWCharArray(text ? text : L""));
  return index;
}
int CListBox::DeleteString(UINT index) {
  auto* l = As<QListWidget>(this);
  if (!l || static_cast<int>(index) >= l->count()) return -1;
  delete l->takeItem(static_cast<int>(index));
  return l->count();
}
void CListBox::ResetContent() {
  if (auto* l = As<QListWidget>(this)) Quietly(m_impl, [&] { l->clear(); });
}
void CListBox::GetText(int index, CString& text) const {
  auto* l = As<QListWidget>(this);
  text = (l && index >= 0 && index < l->count()) ? CString(l->item(index)->text().toStdWString()) : CString();
}
DWORD_PTR CListBox::GetItemData(int index) const {
  auto* l = As<QListWidget>(this);
  return (l && index >= 0 && index < l->count())
             ? static_cast<DWORD_PTR>(l->item(index)->data(Qt::UserRole).toULongLong())
             : 0;
}
int CListBox::SetItemData(int index, DWORD_PTR data) {
  auto* l = As<QListWidget>(this);
  if (!l || index < 0 || index >= l->count()) return -1;
  l->item(index)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(data));
  return 0;
}
int CListBox::SetTopIndex(int index) {
  auto* l = As<QListWidget>(this);
  if (!l || index < 0 || index >= l->count()) return -1;
  l->scrollToItem(l->item(index), QAbstractItemView::PositionAtTop);
  return 0;
}
int CListBox::GetTopIndex() const {
  auto* l = As<QListWidget>(this);
  if (!l) return 0;
  QListWidgetItem* i = l->itemAt(2, 2);
  return i ? l->row(i) : 0;
}
int CListBox::FindStringExact(int startAfter, LPCTSTR text) const {
  auto* l = As<QListWidget>(this);
  if (!l || !text || l->count() == 0) return -1;
  const QString p = QString::fromWCharArray(text);
  for (int k = 1; k <= l->count(); ++k) {
    const int i = (startAfter + k) % l->count();
    if (QString::compare(l->item(i)->text(), p, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

// --- CProgressCtrl ---------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(L"msctls_progress32", nullptr, style, rect, parent, id);
}
void CProgressCtrl::SetRange32(int lower, int upper) {
  if (!m_impl) return;
  m_impl->scroll.nMin = lower;
  m_impl->scroll.nMax = upper;
  ApplyScroll(m_impl);
}
void CProgressCtrl::GetRange(int& lower, int& upper) const {
  lower = m_impl ? m_impl->scroll.nMin : 0;
  upper = m_impl ? m_impl->scroll.nMax : 0;
}
int CProgressCtrl::SetPos(int pos) {
  if (!m_impl) return 0;
  const int old = m_impl->scroll.nPos;
  m_impl->scroll.nPos = pos;
  ApplyScroll(m_impl);
  return old;
}
int CProgressCtrl::GetPos() const { return m_impl ? m_impl->scroll.nPos : 0; }
int CProgressCtrl::OffsetPos(int delta) { return SetPos(GetPos() + delta); }
int CProgressCtrl::SetStep(int step) {
  if (!m_impl) return 0;
  std::swap(m_impl->step, step);
  return step;
}
int CProgressCtrl::StepIt() {
  if (!m_impl) return 0;
  int next = m_impl->scroll.nPos + m_impl->step;
  if (next > m_impl->scroll.nMax) next = m_impl->scroll.nMin + (next - m_impl->scroll.nMax);
  if (next > m_impl->scroll.nMax || next < m_impl->scroll.nMin) next = m_impl->scroll.nMin;
  return SetPos(next);
}

// --- CScrollBar ------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(L"ScrollBar", nullptr, style, rect, parent, id);
}
int CScrollBar::GetScrollPos() const { return CWnd::GetScrollPos(SB_CTL); }
int CScrollBar::SetScrollPos(int pos, BOOL redraw) { return CWnd::SetScrollPos(SB_CTL, pos, redraw); }
void CScrollBar::GetScrollRange(LPINT minPos, LPINT maxPos) const {
  if (minPos) *minPos = m_impl ? m_impl->scroll.nMin : 0;
  if (maxPos) *maxPos = m_impl ? m_impl->scroll.nMax : 0;
}
void CScrollBar::SetScrollRange(int minPos, int maxPos, BOOL redraw) {
  CWnd::SetScrollRange(SB_CTL, minPos, maxPos, redraw);
}
BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO info, BOOL redraw) { return CWnd::SetScrollInfo(SB_CTL, info, redraw); }
BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO info, UINT mask) { return CWnd::GetScrollInfo(SB_CTL, info, mask); }
int CScrollBar::GetScrollLimit() {
  if (!m_impl) return 0;
  return std::max(m_impl->scroll.nMin, m_impl->scroll.nMax - std::max(0, static_cast<int>(m_impl->scroll.nPage) - 1));
}
void CScrollBar::ShowScrollBar(BOOL show) { ShowWindow(show ? SW_SHOW : SW_HIDE); }
BOOL CScrollBar::EnableScrollBar(UINT arrows) { return EnableWindow(arrows != 3); }

// --- CSliderCtrl -----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(L"msctls_trackbar32", nullptr, style, rect, parent, id);
}
void CSliderCtrl::SetRange(int minPos, int maxPos, BOOL) {
  if (!m_impl) return;
  m_impl->scroll.nMin = minPos;
  m_impl->scroll.nMax = maxPos;
  m_impl->scroll.nPos = std::clamp(m_impl->scroll.nPos, minPos, std::max(minPos, maxPos));
  ApplyScroll(m_impl);
}
void CSliderCtrl::SetRangeMin(int minPos, BOOL redraw) { SetRange(minPos, GetRangeMax(), redraw); }
void CSliderCtrl::SetRangeMax(int maxPos, BOOL redraw) { SetRange(GetRangeMin(), maxPos, redraw); }
void CSliderCtrl::GetRange(int& minPos, int& maxPos) const {
  minPos = GetRangeMin();
  maxPos = GetRangeMax();
}
int CSliderCtrl::GetRangeMin() const { return m_impl ? m_impl->scroll.nMin : 0; }
int CSliderCtrl::GetRangeMax() const { return m_impl ? m_impl->scroll.nMax : 0; }
int CSliderCtrl::GetPos() const { return m_impl ? m_impl->scroll.nPos : 0; }
void CSliderCtrl::SetPos(int pos) {
  if (!m_impl) return;
  m_impl->scroll.nPos = std::clamp(pos, m_impl->scroll.nMin, std::max(m_impl->scroll.nMin, m_impl->scroll.nMax));
  ApplyScroll(m_impl);
}
void CSliderCtrl::SetTicFreq(int freq) {
  if (auto* s = As<QSlider>(this)) s->setTickInterval(freq);
}
int CSliderCtrl::SetLineSize(int size) {
  auto* s = As<QSlider>(this);
  if (!s) return 0;
  const int old = s->singleStep();
  s->setSingleStep(size);
  return old;
}
int CSliderCtrl::SetPageSize(int size) {
  auto* s = As<QSlider>(this);
  if (!s) return 0;
  const int old = s->pageStep();
  s->setPageStep(size);
  return old;
}

// --- CSpinButtonCtrl -------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(L"msctls_updown32", nullptr, style, rect, parent, id);
}
void CSpinButtonCtrl::SetRange32(int lower, int upper) {
  if (!m_impl) return;
  m_impl->scroll.nMin = lower;
  m_impl->scroll.nMax = upper;
}
void CSpinButtonCtrl::GetRange(int& lower, int& upper) const {
  lower = m_impl ? m_impl->scroll.nMin : 0;
  upper = m_impl ? m_impl->scroll.nMax : 0;
}
int CSpinButtonCtrl::SetPos(int pos) {
  if (!m_impl) return 0;
  const int old = m_impl->scroll.nPos;
  m_impl->scroll.nPos = std::clamp(pos, std::min(m_impl->scroll.nMin, m_impl->scroll.nMax),
                                   std::max(m_impl->scroll.nMin, m_impl->scroll.nMax));
  if ((m_impl->style & UDS_SETBUDDYINT) && m_impl->buddy)
    if (CWnd* b = CWnd::FromHandle(m_impl->buddy)) b->SetWindowText(CString::Formatted(L"%d", m_impl->scroll.nPos));
  return old;
}
int CSpinButtonCtrl::GetPos() const { return m_impl ? m_impl->scroll.nPos : 0; }
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
  if (!m_impl) return nullptr;
  CWnd* old = CWnd::FromHandle(m_impl->buddy);
  m_impl->buddy = buddy ? buddy->m_hWnd : nullptr;
  return old;
}
CWnd* CSpinButtonCtrl::GetBuddy() const { return m_impl ? CWnd::FromHandle(m_impl->buddy) : nullptr; }
