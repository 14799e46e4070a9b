/*
 * Puts the program's real commands behind the Commands interface that the event loop dispatches
 * to. The single class Program overrides each pure virtual by passing its arguments unchanged to
 * the free function of the same name, and ProgramCommands hands out one instance of it. Only
 * CompressDatabase does more than forward: it wraps the purge between a safety copy and the
 * pruning of copies.
 */
#include "shell/Commands.h"

#include "browse/RecordList.h"
#include "browse/References.h"
#include "browse/ValueList.h"
#include "exchange/Backup.h"
#include "exchange/SafetyCopy.h"
#include "exchange/Sheet.h"
#include "exchange/RecordVersions.h"
#include "records/Delete.h"
#include "records/IdNumbering.h"
#include "records/Record.h"
#include "records/Save.h"
#include "shell/DocumentLink.h"
#include "shell/EditorAssist.h"
#include "snippet/Snippet.h"

namespace lorvik {
namespace {

class Program final : public Commands {
 public:
  // Each forward names lorvik:: explicitly; unqualified, the call would find this member first and
  // call itself without end.
  void SaveRecord(App& app, const std::string& id) override { lorvik::SaveRecord(app, id); }
  void ShowRecord(App& app, const std::string& id) override { lorvik::ShowRecord(app, id); }
  void MarkDeleted(App& app, const std::string& id) override { lorvik::MarkDeleted(app, id); }
  void UndeleteAll(App& app) override { lorvik::UndeleteAll(app); }
  void MarkAllDeleted(App& app) override { lorvik::MarkAllDeleted(app); }
  // The purge cannot be undone: a safety copy first.
  void CompressDatabase(App& app) override {
    // The purge runs only when the safety copy step answers GoOn; on any other answer neither the
    // purge nor the pruning happens, so the database stays as it was.
    if (MakeSafetyCopy(app, SafetyKind::Compress, true) != SafetyCopyStep::GoOn) return;
    lorvik::CompressDatabase(app);
    // Safety copies of the compress kind in the program directory are pruned only after the purge
    // has run.
    PruneSafetyCopies(app.state.programDir, SafetyKind::Compress);
  }
  void RunIdFormatting(App& app) override { lorvik::RunIdFormatting(app); }
  void CheckIdField(App& app) override { lorvik::CheckIdField(app); }
  void CompleteIdField(App& app) override { lorvik::CompleteIdField(app); }
  void ListRecords(App& app, std::optional<RecordField> field, const std::string& text) override {
    lorvik::ListRecords(app, field, text);
  }
  void SortListByColumn(App& app, int column) override { lorvik::SortListByColumn(app, column); }
  void ShowStructureView(App& app) override { lorvik::ShowStructureView(app); }
  void ScanReferences(App& app, int gadget) override { lorvik::ScanReferences(app, gadget); }
  void ListReferencesTo(App& app, const std::string& id) override { lorvik::ListReferencesTo(app, id); }
  void PickFromValueList(App& app, RecordField field, int targetGadget) override {
    lorvik::PickFromValueList(app, field, targetGadget);
  }
  void OpenEditorPopup(App& app) override { lorvik::OpenEditorPopup(app); }
  void OpenEditorLink(App& app, const std::string& link) override { lorvik::OpenEditorLink(app, link); }
  void OpenDocumentLink(App& app, const std::string& id) override { lorvik::OpenDocumentLink(app, id); }
  void ShowRecordSheet(App& app, const std::string& id, SheetTarget target) override {
    lorvik::ShowRecordSheet(app, id, target);
  }
  void ShowRecordVersions(App& app, const std::string& id) override { lorvik::ShowRecordVersions(app, id); }
  void ExportRecords(App& app) override { lorvik::ExportRecords(app); }
  void ImportRecords(App& app) override { lorvik::ImportRecords(app); }
  void RunSnippet(App& app, const std::string& text) override { lorvik::RunSnippet(app, text); }
};

}  // namespace

Commands& ProgramCommands() {
  // A function-local static: it is built on the first call, and every call returns a reference to
  // the same object.
  static Program commands;
  return commands;
}

}  // namespace lorvik
