#pragma once
// The first half of the menu's Continue: the chosen test file into TestLines, its title onto the
// question window, its questions into the store.

#include "quiz/Parser.h"

// Reads the selected entry of the menu (EListError(-1) when none is selected), loads that file
// of the working directory ("Cannot open file %s" when it cannot be read), shows line 0 as the
// question window's title and parses the rest. Stops at the first failure.
quiz::ParsedTest LoadTest();
