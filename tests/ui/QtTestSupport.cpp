/*
 * Gives the UI tests one QApplication for the whole test program, created in a gtest global
 * environment that registers itself while statics initialize, with the offscreen platform chosen
 * only when QT_QPA_PLATFORM is unset. Alongside it sit helpers that pump queued events, answer the
 * next modal window from a polling timer, and send a key press and its release.
 */
#include "QtTestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <memory>

namespace lorvik::test {
namespace {
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv for its whole lifetime, so they are static
    // rather than locals of SetUp.
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);
}  // namespace

std::vector<Event> RecordingSink::Significant() const {
  std::vector<Event> out;
  for (const Event& e : events)
    if (e.kind != EventKind::Other) out.push_back(e);
  return out;
}

void Settle(int rounds) {
  for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void WhenModal(std::function<void(QWidget*)> act) {
  // A deadline, so that a window that never comes fails this test instead of
  // leaving a watcher behind that answers the next test's window.
  static constexpr qint64 kDeadlineMs = 30000;
  // The timer has no parent and removes itself with deleteLater after it acts or gives up; polling
  // every 10 ms lets it fire inside the modal window's own event loop.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QElapsedTimer since;
  since.start();
  QObject::connect(timer, &QTimer::timeout, [timer, act, since] {
    QWidget* w = QApplication::activeModalWidget();
    // Until a modal widget shows up and before 30000 ms have passed, each tick just returns and
    // the timer keeps polling.
    if (!w && since.elapsed() < kDeadlineMs) return;
    timer->stop();
    timer->deleteLater();
    if (w)
      act(w);
    else
      ADD_FAILURE() << "no modal window appeared within " << kDeadlineMs << " ms";
  });
  timer->start();
}

void SendKey(QWidget* to, int key, Qt::KeyboardModifiers mods, const QString& text) {
  // Both a press and a release are sent so that the widget sees a complete keystroke.
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(to, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(to, &release);
}

}  // namespace lorvik::test
