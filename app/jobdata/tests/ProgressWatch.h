#pragma once
// The program's progress windows (CProgressWnd) as they come up: each one's title, text line,
// range and every position its bar showed, and whether it went away; its cancel key tapped once
// the bar reaches cancelAt (0: never), as a surveyor would. Watches the toolkit's windows while
// it lives (user-interface thread).

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QProgressBar>
#include <QWidget>
#include <vector>

#include "platform/framework/Afx.h"
#include "platform/framework/internal/Bridge.h"
#include "tools/base/ProgressWnd.h"

namespace jobdata_test {

class ProgressWatch : public QObject {
 public:
  struct Shown {
    CString title, text;
    int upper = 0;
    std::vector<int> positions;
    bool cancelKey = false, gone = false;
  };
  std::vector<Shown> shown;
  int cancelAt = 0;

  ProgressWatch() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  }
  ~ProgressWatch() override {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
  }
  // Every position shown by all windows since the last Clear, in order.
  std::vector<int> Positions() const {
    std::vector<int> out;
    for (const Shown& s : shown) out.insert(out.end(), s.positions.begin(), s.positions.end());
    return out;
  }
  std::vector<int> Uppers() const {
    std::vector<int> out;
    for (const Shown& s : shown) out.push_back(s.upper);
    return out;
  }
  void Clear() {
    shown.clear();
    for (Watched& w : watched_) w.index = -1;
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Show && event->type() != QEvent::Hide) return false;
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->isWindow()) return false;
    tw::detail::WndImpl* impl = tw::detail::FromWidget(widget);
    auto* progress = impl ? dynamic_cast<CProgressWnd*>(impl->wnd) : nullptr;
    if (!progress) return false;
    auto watched = watched_.begin();
    while (watched != watched_.end() && watched->widget != widget) ++watched;
    if (event->type() == QEvent::Hide) {
      if (watched == watched_.end()) return false;
      if (watched->index >= 0) shown[watched->index].gone = true;
      QObject::disconnect(watched->connection);
      watched_.erase(watched);
      return false;
    }
    if (watched != watched_.end()) return false;
    shown.push_back({});
    shown.back().cancelKey = progress->CancelButton().IsWindowVisible() != 0;
    Capture(*progress, shown.back());
    Watched w{widget, static_cast<int>(shown.size()) - 1, {}};
    // The bar's changes as they are made (while the operation runs, before any tap is seen).
    if (auto* bar = widget->findChild<QProgressBar*>()) {
      w.connection = QObject::connect(bar, &QProgressBar::valueChanged, this, [this, widget, progress](int value) {
        int index = -1;
        for (const Watched& x : watched_)
          if (x.widget == widget) index = x.index;
        if (index < 0) return;
        Shown& s = shown[index];
        Capture(*progress, s);
        s.positions.push_back(value);
        // The tap hides the window (which ends this watch of it).
        if (cancelAt > 0 && value >= cancelAt && s.cancelKey && !progress->Cancelled())
          progress->CancelButton().SendMessage(BM_CLICK, 0, 0);
      });
    }
    watched_.push_back(w);
    return false;
  }

 private:
  struct Watched {
    QWidget* widget;
    int index;
    QMetaObject::Connection connection;
  };
  static void Capture(CProgressWnd& progress, Shown& s) {
    progress.GetWindowText(s.title);
    s.text = progress.GetText();
    int lower = 0;
    progress.Bar().GetRange(lower, s.upper);
  }
  std::vector<Watched> watched_;
};

}  // namespace jobdata_test
