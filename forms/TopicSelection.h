#pragma once
// Selecting a given test file in the topic menu, for a start with a test file named.

#include <string>

// Selects the entry of the menu whose test file is named file (its name in the folder, as the
// topic scan gave it) and scrolls it into view once the menu is shown. Returns false and leaves
// the selection as it is when the menu lists no such file.
bool selectTopicFile(const std::string& file);
