#pragma once
// Everything a command needs: the screen, the platform, the database, the clock,
// and the state the shell keeps while the program runs. It sits below the
// features, which share it without knowing the shell that runs them.
#include <array>
#include <string>
#include <vector>

#include "context/Settings.h"
#include "storage/Database.h"
#include "storage/Schema.h"
#include "ui/Platform.h"
#include "ui/Screen.h"

namespace lorvik {

class Commands;
struct App;

// The record list as the features see it. A command that changed records asks
// for a refill through here; the list itself (browse/RecordList.h) provides it,
// so no feature depends on the list.
class RecordListAccess {
 public:
  virtual ~RecordListAccess() = default;
  // All live records, with the record `selectId` selected when given.
  virtual void Refill(App& app, const std::string& selectId) = 0;
  // Makes the listed record with exactly this ID the current row, as a click
  // on it would; nothing when it is not listed.
  virtual void MakeCurrent(App& app, const std::string& id) = 0;
};

// How the loop ended: End saves the fonts, Defaults does not (the defaults were
// just written), Abort is the user's "end the program" from an error box.
enum class ExitMode { Running, End, Defaults, Abort };

struct AppState {
  ProgramSettings settings;
  std::string programDir;  // with a trailing '/'
  std::string currentKey;
  std::string lastKey;
  bool noSelection = false;
  bool appliedNoSelection = false;
  int currentLinkId = 0;
  std::string pickedWord;
  ExitMode exitMode = ExitMode::Running;
  SheetTarget shownTarget = SheetTarget::Viewer;
  std::string nextIdProposal;
  int sortColumn = 0;
  int sortDirection = 1;
  // The six record fields as the editor held them when its record was loaded,
  // prepared new or last saved (records/EditorChanges).
  std::array<std::string, 6> editorSnapshot;
  // The ID of the record whose earlier version the editor holds ("In den
  // Editor laden"); its save keeps the current record as a restore.
  std::string restoredVersionOf;
  // Sheet files this run wrote (file-system paths), removed when it ends.
  std::vector<std::string> sheetFiles;
};

struct App {
  Screen& screen;
  Platform& platform;
  Database& db;
  Clock& clock;
  AppState state;
  // What the event loop dispatches to; null means the program's own commands
  // (tests put a recorder here).
  Commands* commands = nullptr;
  // The record list; null in a program without one (the backup tool).
  RecordListAccess* list = nullptr;

  bool Warnings() const { return state.settings.hinweis != 0; }
  // A message box with the program's caption.
  int Message(const std::string& text, int flags) { return screen.DisplayMessage(kWindowTitle, text, flags); }
  std::string PathOf(const std::string& name) const { return state.programDir + name; }
  void RefillList(const std::string& selectId = {}) {
    if (list) list->Refill(*this, selectId);
  }
  void MakeCurrentInList(const std::string& id) {
    if (list) list->MakeCurrent(*this, id);
  }
};

}  // namespace lorvik
