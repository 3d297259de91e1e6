// The start-up benchmark's peer: a bare Qt window of the program's window size (TW_SCREEN, or
// 480x640), shown as soon as the toolkit is up, and its event loop. With TW_BARE_TEXT=1 the
// window draws one line of text, placed by its measure before the window shows: the toolkit's
// font start (the font configuration read, the fonts registered) then comes before the window
// maps, as it does for any window that lays out text. The text is the window's own drawing,
// not a child widget, so that the window shows as the bare one does.

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {
class TextWindow : public QWidget {
 public:
  explicit TextWindow(bool text) {
    if (!text) return;
    text_ = QStringLiteral("Varnel Layout");
    width_ = QFontMetrics(font()).horizontalAdvance(text_);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (text_.isEmpty()) return;
    QPainter painter(this);
    painter.drawText((width() - width_) / 2, height() / 2, text_);
  }

 private:
  QString text_;
  int width_ = 0;
};
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int w = 480, h = 640;
  if (const char* s = std::getenv("TW_SCREEN")) std::sscanf(s, "%dx%d", &w, &h);
  const char* text = std::getenv("TW_BARE_TEXT");
  TextWindow window(text && *text && *text != '0');
  window.setWindowTitle("bare");
  window.resize(w, h);
  window.show();
  return app.exec();
}
