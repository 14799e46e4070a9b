#include "records/Store.h"

#include "records/Record.h"
#include "storage/Database.h"
#include "storage/Schema.h"

namespace lorvik {
namespace {
// The engine's generic error code, for a failure the engine did not report itself.
constexpr int kStoreFailed = 1;

int StoreStamped(Database& db, const std::string& timestamp, const std::string& id, const std::string& title,
                 const std::string& synopsis, const std::string& sources, const std::string& keywords,
                 const std::string& authors, const std::string& structure, const std::string& link,
                 const HistoryRule& history, const RecordMarks& marks, bool* authorAdded = nullptr);
}  // namespace

bool LiveRecordExists(Database& db, const std::string& id) {
  // The ID is a bound value like any other: quotes in it cannot change the statement.
  const int live = db.Query("SELECT ID FROM " + std::string(kTableBase) + " WHERE DEL = 0 AND ID = ?", {id});
  return live > 0 && db.LastResultCode() == 0;
}

StoreOutcome SaveRecordFields(Database& db, Clock& clock, const RecordFields& f, const HistoryRule& history) {
  // The version of the replaced record, new lookup rows and the record itself
  // reach the file together or not at all.
  Database::Batch batch(db);
  // Database files made elsewhere carry a structure and a document link; a
  // record saved again keeps them, so that neither vanishes (and the purge does
  // not take the rows away) just because the text was edited.
  const std::string structure = RecordLookupText(db, LookupFamily::Struct, f.id).value_or("");
  const std::string link = RecordLookupText(db, LookupFamily::Link, f.id).value_or("");
  StoreOutcome outcome;
  outcome.timestamp = RecordTimestamp(clock);
  outcome.code = StoreStamped(db, outcome.timestamp, f.id, f.title, f.synopsis, f.sources, f.keywords, f.authors,
                              structure, link, history, {}, &outcome.authorAdded);
  if (outcome.code == 0 && !batch.Commit())
    outcome.code = db.LastResultCode() != 0 ? db.LastResultCode() : kStoreFailed;
  return outcome;
}

int StoreRecord(Database& db, Clock& clock, const std::string& id, const std::string& title,
                const std::string& synopsis, const std::string& sources, const std::string& keywords,
                const std::string& authors, const std::string& structure, const std::string& link,
                const HistoryRule& history, const RecordMarks& marks) {
  return StoreStamped(db, RecordTimestamp(clock), id, title, synopsis, sources, keywords, authors, structure, link,
                      history, marks);
}

namespace {
int StoreStamped(Database& db, const std::string& timestamp, const std::string& id, const std::string& title,
                 const std::string& synopsis, const std::string& sources, const std::string& keywords,
                 const std::string& authors, const std::string& structure, const std::string& link,
                 const HistoryRule& history, const RecordMarks& marks, bool* authorAdded) {
  const std::string cleanTitle = SanitizeText(title, false);
  const std::string cleanSynopsis = SanitizeText(synopsis, false);
  const std::string cleanSources = SanitizeText(sources, false);
  const std::string cleanKeywords = SanitizeText(keywords, false);
  const std::string cleanAuthors = SanitizeText(authors, false);
  // The record as it stands becomes a version before anything of it changes;
  // when that fails, nothing is stored.
  bool versionKept = false;
  if (history.On()) {
    const IncomingTexts incoming{cleanKeywords, cleanTitle, cleanAuthors, cleanSources, cleanSynopsis};
    const int rc = KeepVersionIfChanged(db, id, incoming, history.reason, timestamp, versionKept);
    if (rc != 0) return rc;
  }
  // The lookups run in the order the statement names them, so new lookup rows
  // exist before the main row refers to them. The first that fails ends the
  // store: a main row pointing at no lookup row would vanish from every list,
  // and one report of a locked or full file is enough.
  struct Lookup {
    LookupFamily family;
    const std::string& text;
    bool always;  // structure and link ids are 0 for an empty text
    std::string id = "0";
  } lookups[] = {
      {LookupFamily::Source, cleanSources, true},  {LookupFamily::Key, cleanKeywords, true},
      {LookupFamily::Author, cleanAuthors, true},  {LookupFamily::Struct, structure, false},
      {LookupFamily::Link, link, false},
  };
  for (Lookup& l : lookups) {
    if (!l.always && l.text.empty()) continue;
    bool inserted = false;
    const LookupResult found = GetOrCreateLookupId(db, l.family, l.text, &inserted);
    if (inserted && l.family == LookupFamily::Author && authorAdded) *authorAdded = true;
    if (found) {
      l.id = *found;
      continue;
    }
    const int rc = found.error() != 0 ? found.error() : kStoreFailed;
    if (versionKept) DropNewestVersion(db, id);
    return rc;
  }
  const std::string &sourceId = lookups[0].id, &keyId = lookups[1].id, &authorId = lookups[2].id,
                    &structId = lookups[3].id, &linkId = lookups[4].id;
  db.Exec("REPLACE INTO " + std::string(kTableBase) +
              " ( ID, TITLE, SYNOPSIS, DEL, DT,  SOURCE_ID, KEY_ID, AUTHOR_ID, STRUCT_ID, LINK_ID ) VALUES (?,?,?, "
              "?, ?, ?, ?, ?, ?, ? )",
          {id, cleanTitle, cleanSynopsis, marks.deleted ? "1" : "0", marks.timestamp.empty() ? timestamp : marks.timestamp,
           sourceId, keyId, authorId, structId, linkId});
  const int rc = db.LastResultCode();
  if (!versionKept) return rc;
  if (rc != 0) {
    // An import goes on after a refused row: the record stayed as it was, so
    // its version goes again.
    DropNewestVersion(db, id);
    return rc;
  }
  return PruneVersions(db, id, history.depth);
}

}  // namespace

}  // namespace lorvik
