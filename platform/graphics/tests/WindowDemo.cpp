// A small map scene in a real window, for screenshots under a virtual X server
// (see screenshot.sh). The widget shows the driver's presented frame; updates from any thread
// reach it through a queued repaint.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cmath>

#include "platform/graphics/QtRenderer.h"
#include "platform/graphics/db/HC.h"

namespace {

class MapWindow : public QWidget {
 public:
  explicit MapWindow(HC_KEY driver) : driver_(driver) {
    setWindowTitle("Map");
    resize(480, 640);
    // The driver calls back with each frame, but the image is ignored: paintEvent fetches it again
    // through Frame. The callback holds a plain this, so the window must stay alive while the
    // driver can still present.
    gk::qt::BindSurface(driver_, size(), [this](HC_KEY, const QImage&) {
      QMetaObject::invokeMethod(
          this, [this] { update(); }, Qt::QueuedConnection);
    });
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    gk::qt::ResizeSurface(driver_, size());
    // The surface takes the new size first, so that this update works with the new size and not
    // the old one.
    HC_Update_Display();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, gk::qt::Frame(driver_));
  }

 private:
  HC_KEY driver_;
};

// Returns the driver's key with every segment closed again; each HC_Open_Segment below needs its
// own HC_Close_Segment.
HC_KEY BuildScene() {
  const HC_KEY driver = HC_KOpen_Segment("/driver/msw/window0");
  HC_Set_Handedness("right");
  HC_Set_Color("windows=white");
  HC_Set_Heuristics("hidden surfaces=on");
  HC_Open_Segment("scene");
  HC_Set_Camera_By_Volume("orthographic", 0, 100, 0, 130);
  HC_Open_Segment("parcel");
  HC_Set_Color("faces=light green, edges=dark green");
  const HPoint parcel[5] = {{10, 20, 0}, {70, 15, 0}, {85, 60, 0}, {40, 90, 0}, {12, 70, 0}};
  HC_Insert_Polygon(5, parcel);
  HC_Close_Segment();
  HC_Open_Segment("road");
  HC_Set_Color("lines=grey");
  HC_Set_Line_Weight(3);
  // The 41 ink points join into one wavy line across the whole camera width: x runs from 0 to 100
  // and y stays between 102 and 118.
  for (int i = 0; i <= 40; ++i) HC_Insert_Ink(i * 2.5, 110 + 8 * std::sin(i / 6.0), 0);
  HC_Close_Segment();
  HC_Open_Segment("points");
  HC_Set_Marker_Symbol("(*)");
  HC_Set_Marker_Size(1.5);
  HC_Set_Color("markers=blue, text=black");
  HC_Set_Text_Font("name = tahoma.ttf, size=12px, transforms=off");
  HC_Set_Text_Alignment("<v");
  // A label is inserted at the very point of its marker; the leading blanks push its letters clear
  // of the symbol.
  const char* names[] = {"    CP1", "    CP2", "    STN", "    BM7"};
  const double xy[4][2] = {{10, 20}, {70, 15}, {85, 60}, {40, 90}};
  for (int i = 0; i < 4; ++i) {
    HC_Insert_Marker(xy[i][0], xy[i][1], 0);
    HC_Insert_Text(xy[i][0], xy[i][1], 0, names[i]);
  }
  HC_Close_Segment();
  HC_Open_Segment("stakeline");
  HC_Set_Color("lines=red");
  HC_Set_Line_Pattern("- -");
  HC_Insert_Line(85, 60, 0, 55, 40, 0);
  const HPoint a[3] = {{30, 40, 0}, {45, 52, 0}, {60, 40, 0}};
  // The arc starts at a[0], passes through a[1] and ends at a[2].
  HC_KInsert_Circular_Arc(&a[0], &a[1], &a[2]);
  HC_Close_Segment();
  // The last two closes end "scene" and then the driver segment opened at the top.
  HC_Close_Segment();
  HC_Close_Segment();
  return driver;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  gk::qt::Install();
  const HC_KEY driver = BuildScene();
  MapWindow w(driver);
  w.show();
  // The repaint this queues runs only once app.exec starts handling events.
  HC_Update_Display();
  // Seconds to stay up (the screenshot script takes its picture meanwhile).
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
  // Without an argument this is 5000 ms. Text that is no number gives 0 from atoi, so the window
  // closes as soon as the event loop runs.
  QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
  return app.exec();
}
