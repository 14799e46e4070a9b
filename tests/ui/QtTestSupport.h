#pragma once
// Support for the adapter tests: one QApplication for the whole program (on the
// offscreen platform unless told otherwise), an event sink that records what
// reaches the program, and answers for modal pieces given in advance.
#include <QApplication>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "ui/Event.h"

namespace lorvik::test {

class RecordingSink : public EventSink {
 public:
  std::vector<Event> events;
  std::function<void(const Event&)> onDeliver;
  bool exitAfterNext = false;
  bool exit = false;

  void Deliver(const Event& e) override {
    events.push_back(e);
    if (onDeliver) onDeliver(e);
    if (exitAfterNext) exit = true;
  }
  bool ExitRequested() const override { return exit; }
  // Events other than the "other" kind.
  std::vector<Event> Significant() const;
};

// Lets queued events reach the sink.
void Settle(int rounds = 3);
// Runs `act` with the first modal widget that opens (polling from a timer).
void WhenModal(std::function<void(QWidget*)> act);
void SendKey(QWidget* to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {});

}  // namespace lorvik::test
