#pragma once
// Why a file operation failed, in the user's language: the common causes of a
// failed backup or settings write have German texts of their own; any other
// cause is named as the system names it. UTF-8, like the file names.
#include <string>

namespace lorvik {

std::string SystemErrorText(int err);

}  // namespace lorvik
