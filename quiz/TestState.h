#pragma once
// The test state through which the windows cooperate. Arrays are indexed 1..10 by position (or
// question number for Questions); place 0 exists only so that indices match and is never used.

#include "platform/StringList.h"
#include "quiz/QuestionStore.h"

#include <cstdint>

namespace quiz {

// The lists live as long as the program; "creating" one at start-up means emptying it.
inline platform::StringList TopicFiles; // file name of each menu entry, same 0-based index
inline platform::StringList TestLines;  // lines of the test file being loaded
inline QuestionStore Questions;

inline int Remaining = 0; // questions still to be answered, plus one
inline int Hours = 0;
inline int Minutes = 0;
inline int Seconds = 0;
inline bool ReviewMode = false;

inline PositionArray Order{}; // question number asked at each position
inline PositionArray Key{};   // right option at each position
inline PositionArray Given{}; // chosen option at each position, 0 if none
inline int Position = 0;
inline int CorrectCount = 0;
inline int QuestionCount = 0;
inline int Choice = 0;

// The state of the program's generator (see Random.h): 0 at every program start.
inline std::uint32_t RandomSeed = 0;

// Puts every variable back to its value at program start (the generator included); used by
// start-up and by tests.
void resetTestState();

} // namespace quiz
