#pragma once
// A fresh graphics database per test with the map's host replaced by a recording fake.

#include <QGuiApplication>
#include <QImage>

#include <map>
#include <string>
#include <vector>

#include "app/mapview/MapHost.h"
#include "app/mapview/NDCView.h"
#include "platform/graphics/QtRenderer.h"
#include "platform/graphics/db/tests/GkFixture.h"

class FakeHost : public tw::mapview::MapHost {
 public:
  int IsMapUpdateEnabled() override { return enabled; }
  int MapColorScheme() override { return scheme; }
  int MonochromeMap() override { return mono; }
  int BackgroundColorIndex() override { return scheme == 2 ? 7 : 0; }
  int ForegroundColorIndex() override { return scheme == 2 ? 0 : 255; }
  int ViewRes() override { return viewRes; }
  void SetLastPickedKey(long key) override { lastPicked = key; }
  Object* PointFromKey(Object*, long key) override {
    auto it = points.find(key);
    return it == points.end() ? nullptr : it->second;
  }
  std::wstring PointMenuText(Object* p) override { return names[p]; }
  int TrackMenu(const std::wstring& title, const std::vector<std::wstring>& items, int, int) override {
    menuTitle = title;
    menuItems = items;
    return menuChoice;
  }
  bool HasMapWindow() override { return window; }
  int MessageLineHeight(const std::wstring&) override { return 19; }
  void DrawMessageLine(int x, int y, const std::wstring& text, unsigned long colour) override {
    lines.push_back({x, y, text, colour});
  }
  void DrawLabels() override { ++labelPasses; }
  void RequestRepaint() override { ++repaints; }

  struct Line {
    int x, y;
    std::wstring text;
    unsigned long colour;
  };
  int enabled = 1, scheme = 0, mono = 0, viewRes = 96;
  long lastPicked = 0;
  bool window = true;
  std::map<long, Object*> points;
  std::map<Object*, std::wstring> names;
  std::wstring menuTitle;
  std::vector<std::wstring> menuItems;
  int menuChoice = -1;
  std::vector<Line> lines;
  int labelPasses = 0;
  int repaints = 0;
};

class MapTest : public GkTest {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "tw_mapview_tests";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }
  void SetUp() override {
    GkTest::SetUp();
    gk::qt::Install();
    tw::mapview::SetMapHost(&host);
    tw::mapview::ClearKitErrorTrace();
  }
  void TearDown() override {
    GkTest::TearDown();
    tw::mapview::SetMapHost(nullptr);
  }
  FakeHost host;
};
