#pragma once
// The commands the event loop dispatches to, as one interface: the program
// runs the real ones, and the dispatch tests put a recorder in their place to
// see which command a gadget, menu item or key reached and with what.
#include <optional>
#include <string>

#include "context/RecordField.h"
#include "context/Settings.h"

namespace lorvik {

struct App;

class Commands {
 public:
  virtual ~Commands() = default;
  virtual void SaveRecord(App& app, const std::string& id) = 0;
  virtual void ShowRecord(App& app, const std::string& id) = 0;
  virtual void MarkDeleted(App& app, const std::string& id) = 0;
  virtual void UndeleteAll(App& app) = 0;
  virtual void MarkAllDeleted(App& app) = 0;
  virtual void CompressDatabase(App& app) = 0;
  virtual void RunIdFormatting(App& app) = 0;
  virtual void CheckIdField(App& app) = 0;
  virtual void CompleteIdField(App& app) = 0;
  virtual void ListRecords(App& app, std::optional<RecordField> field, const std::string& text) = 0;
  virtual void SortListByColumn(App& app, int column) = 0;
  virtual void ShowStructureView(App& app) = 0;
  virtual void ScanReferences(App& app, int gadget) = 0;
  virtual void ListReferencesTo(App& app, const std::string& id) = 0;
  virtual void PickFromValueList(App& app, RecordField field, int targetGadget) = 0;
  virtual void OpenEditorPopup(App& app) = 0;
  virtual void OpenEditorLink(App& app, const std::string& link) = 0;
  virtual void OpenDocumentLink(App& app, const std::string& id) = 0;
  virtual void ShowRecordSheet(App& app, const std::string& id, SheetTarget target) = 0;
  virtual void ShowRecordVersions(App& app, const std::string& id) = 0;
  virtual void ExportRecords(App& app) = 0;
  virtual void ImportRecords(App& app) = 0;
  virtual void RunSnippet(App& app, const std::string& text) = 0;
};

// The program's own commands.
Commands& ProgramCommands();

}  // namespace lorvik
