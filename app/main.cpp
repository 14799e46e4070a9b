// The program: the Qt application, the adapters and the shell, wired together.
#include <unistd.h>

#include <cstdio>

#include <QApplication>

#include "ProgramArguments.h"

#include "shell/ErrorBox.h"
#include "shell/Shell.h"
#include "ui/LinuxPlatform.h"
#include "ui/qt/QtPlatform.h"
#include "ui/qt/QtScreen.h"
#include "ui/qt/Toolkit.h"

namespace {
// The screen needs somewhere to send events before the shell that receives
// them exists, because the shell in turn needs the screen.
class ForwardingSink : public lorvik::EventSink {
 public:
  lorvik::EventSink* target = nullptr;
  void Deliver(const lorvik::Event& event) override {
    if (target) target->Deliver(event);
  }
  bool ExitRequested() const override { return target && target->ExitRequested(); }
};

// While the toolkit connects to the display, its fatal message (a display that
// does not answer, no usable platform) ends the program with a sentence the
// user can act on and exit code 1 instead of an abort.
QtMessageHandler toolkitHandler = nullptr;
void StartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    std::fputs(lorvik::NoDisplayMessage().c_str(), stderr);
    std::fflush(stderr);
    _exit(1);
  }
  if (toolkitHandler) toolkitHandler(type, context, text);
}
}  // namespace

int main(int argc, char** argv) {
  switch (lorvik::ReadProgramArguments(argc, argv)) {
    case lorvik::ArgumentAction::PrintHelp:
      std::fputs(lorvik::ProgramHelpText(), stdout);
      return 0;
    case lorvik::ArgumentAction::PrintVersion:
      std::fputs(lorvik::ProgramVersionText().c_str(), stdout);
      return 0;
    case lorvik::ArgumentAction::StartWindow:
      break;
  }
  if (!lorvik::DisplayAvailable(argc, argv)) {
    std::fputs(lorvik::NoDisplayMessage().c_str(), stderr);
    return 1;
  }
  toolkitHandler = qInstallMessageHandler(StartupMessages);
  QApplication application(argc, argv);
  qInstallMessageHandler(toolkitHandler);
  lorvik::qt::PrepareToolkit();
  const std::string programDir = lorvik::FindProgramDir();
  // A failure here is harmless: every file name is made absolute from programDir.
  [[maybe_unused]] const int changed = chdir(programDir.c_str());

  ForwardingSink sink;
  lorvik::QtScreen screen(&sink);
  lorvik::QtPlatform platform;
  lorvik::SystemClock clock;
  lorvik::ErrorBox errors(screen, platform);
  lorvik::Database db(&errors);
  lorvik::App app{screen, platform, db, clock, {}};
  app.state.programDir = programDir;
  lorvik::Shell shell(app);
  sink.target = &shell;

  if (lorvik::StartUp(app)) {
    if (!shell.ExitRequested()) application.exec();
    lorvik::ShutDown(app);
  } else {
    db.Close();
  }
  return 0;
}
