#pragma once
// IDs: taking them apart, the proposal after each list fill, the next free ID
// under a prefix, renumbering, and the two keys of the ID field.
#include <string>

#include "context/App.h"

namespace lorvik {

enum class IdPart { Prefix, Number };
std::string SplitIdNumber(const std::string& id, IdPart part);
// The list-fill rule: the ID with its trailing number increased at the same
// width; empty when the ID has no trailing digits.
std::string IncrementIdNumber(const std::string& id);
// Applies the list-fill rule to NextIdProposal (unchanged for IDs without a number).
void UpdateNextIdProposal(App& app, const std::string& lastListedId);
std::string ProposeNextId(App& app, const std::string& id);

struct RenumberRule {
  int width = 3;            // digits of the number, 2 to 5
  bool newNumbers = false;  // number the rows 1, 2, 3 ... under `prefix`
  std::string prefix;
};
// The new ID of a record with ID `old` in row `row` (1-based) of the live IDs;
// `old` itself when its ID has no number and is left alone.
std::string RenumberedId(const std::string& old, int row, const RenumberRule& rule);
// "Formatieren": asks, then renumbers through records/Renumbering.h.
void RunIdFormatting(App& app);
// Enter in IdField.
void CheckIdField(App& app);
// The main keyboard's minus in IdField (the sign already stands in the field).
void CompleteIdField(App& app);

}  // namespace lorvik
