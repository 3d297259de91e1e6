// The start-up benchmark's peer: a bare Qt window of the program's window size (TW_SCREEN, or
// 480x640), shown as soon as the toolkit is up, and its event loop.

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int w = 480, h = 640;
  if (const char* s = std::getenv("TW_SCREEN")) std::sscanf(s, "%dx%d", &w, &h);
  QWidget window;
  window.setWindowTitle("bare");
  window.resize(w, h);
  window.show();
  return app.exec();
}
