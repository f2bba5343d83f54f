#pragma once
// The windows' writes of the test state at a test start and at a clock tick; the values come
// from the quiz core's functions.

#include <functional>
#include <string>

// Sets CorrectCount, Remaining, QuestionCount; Order, Key, Given by position (calling
// resetReviewRow once position 1 is done); then the shuffle, which takes RandomSeed on 200
// draws; then Position := 1. A bad key character throws EConvertError with the positions before
// it set up; a count the store cannot hold is refused before anything changes.
void startTestState(int count, const std::string& keyLine,
                    const std::function<void()>& resetReviewRow = {});

// The question that a start of a test of count questions would ask first, from the generator's
// state as it stands and without drawing from it (the start then draws the same); 0 when the
// start is to take its order from the clock, or cannot start that count.
int firstQuestionOfStart(int count);

// A teacher's setting, off at program start: on, every test start first seeds the generator
// from the clock, so that neighbours and a retake meet another order. Off, the order is the
// program's own: the same at every program start.
void setNewOrderEachStart(bool on);

// One second on the clock counters Hours, Minutes, Seconds.
void tickClock();
