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
  // After one record was stored under `id`: the list then shows exactly what
  // Refill(app, id) would, whether it is filled again or changes one row.
  // `authorAdded`: the store added an author row (see StoreOutcome).
  virtual void RecordStored(App& app, const std::string& id, bool authorAdded) {
    (void)authorAdded;
    Refill(app, id);
  }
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
  // The record list holds exactly the listing of all records, in its order,
  // as the last full fill left it with every later save applied by row
  // (browse/RecordList). Anything else that fills or reorders the list ends it.
  bool listShowsAllRecords = false;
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
  void ListRecordStored(const std::string& id, bool authorAdded) {
    if (list) list->RecordStored(*this, id, authorAdded);
  }
};

}  // namespace lorvik
