#pragma once
// The unit object against the test application: texts from the resource library, the messages
// the application shows (taken through the shell's message hook) and an open job whose points
// the test adds, handed to the application by its job services as the program's are.

#include <memory>
#include <ostream>
#include <vector>

#include "app/shell/JobServices.h"
#include "app/shell/SurveyUtility.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "tools/model/CgPoint.h"

// Test failures show texts as texts.
inline void PrintTo(const CString& s, std::ostream* os) { *os << '"' << s.ToUtf8() << '"'; }

// The newest fixture opens the application's job with its points and takes the application's
// messages; at its end the one before it has them again, and after the last the application
// has no job points and shows its messages itself.
struct UnitsFixture {
  struct Message {
    CString title;
    CString text;
  };

  CSurveyUtility units;
  std::vector<Message> messages;
  int lookups = 0;  // how often the application looked a name up in the job

  explicit UnitsFixture(int lengthUnit = 1, int angleUnit = 8) : previous_(Current()) {
    Current() = this;
    if (!previous_) {
      CLindquayApp& app = TestApp();
      app.SetJobServices(std::make_unique<Job>());
      app.OnJobOpened();
      ShellSetMessageHook([](const CString& title, const CString& text) {
        if (Current()) Current()->messages.push_back({title, text});
      });
    }
    units.SetLengthUnit(lengthUnit, 0);
    units.m_nAngleUnit = angleUnit;
  }
  ~UnitsFixture() {
    Current() = previous_;
    if (previous_) return;
    ShellSetMessageHook(nullptr);
    TestApp().SetJobServices(std::make_unique<CJobServices>());
  }
  UnitsFixture(const UnitsFixture&) = delete;
  UnitsFixture& operator=(const UnitsFixture&) = delete;

  CgPoint* AddPoint(const wchar_t* name, double n, double e, double z = 0.0) {
    points_.push_back(std::make_unique<CgPoint>());
    CgPoint* p = points_.back().get();
    p->setName(name);
    p->setNorthing(n);
    p->setEasting(e);
    p->setElevation(z);
    return p;
  }

  // Exactly one message was shown, with these texts of the resource library.
  bool ShownOnce(UINT title, UINT text) const {
    return messages.size() == 1 && messages[0].title == ShellText(title) && messages[0].text == ShellText(text);
  }

 private:
  // The job's point look-up as the program's job services answer it (the job's points live
  // above the shell).
  struct Job : CJobServices {
    CgPoint* FindPoint(const CString& name) override {
      UnitsFixture* f = Current();
      if (!f) return nullptr;
      ++f->lookups;
      for (auto& p : f->points_)
        if (p->getName() == name) return p.get();
      return nullptr;
    }
  };
  static UnitsFixture*& Current() {
    static UnitsFixture* current = nullptr;
    return current;
  }

  UnitsFixture* previous_;
  std::vector<std::unique_ptr<CgPoint>> points_;
};
