#pragma once
// The records of the journal: what one attempt at a test leaves behind, as the run emits it
// and as readers get it back. One record is one JSON object on a line of its own (JSON Lines,
// UTF-8), every one with "v":1. A record is identified by (attempt, type, position): a repeat
// of one is harmless, and readers drop it. Later versions only add fields.

#include <QByteArray>
#include <QString>

#include <string>
#include <variant>
#include <vector>

namespace journal {

inline constexpr int kRecordVersion = 1;

// When the first question appears.
struct StartRecord {
    QString attempt; // 32 random hex digits
    QString time;    // RFC 3339 with the machine's offset
    QString host;
    QString user;
    QString learner; // as typed; empty when not asked
    QString group;   // "class" in the record; as typed
    QString file;    // the test file's name as messages show it
    QString title;   // the menu's title
    QString sha256;  // of the test file's bytes as read, 64 lower-case hex digits
    int count = 0;
    std::vector<int> order; // order[p-1]: the question number (from 1, file order) at position p
    QString key;            // the right option by position, one digit each
};

// When the learner presses Continue on a question.
struct AnswerRecord {
    QString attempt;
    QString time;
    int position = 0;
    int question = 0;
    int chosen = 0;
    int right = 0;
    bool correct = false;
    double seconds = 0; // the question on screen, less the time the feedback dialog was up
};

// When the results window appears; percent and grade as it shows them.
struct FinishRecord {
    QString attempt;
    QString time;
    int correct = 0;
    int percent = 0;
    int grade = 0;
    QString clock; // "HH:MM:SS"
};

using Record = std::variant<StartRecord, AnswerRecord, FinishRecord>;

// The record as one line of JSON, without the line end; fields in the documented order.
QByteArray toJsonLine(const Record& record);

// The record's attempt, type name ("start", "answer", "finish") and position (0 unless an
// answer): what identifies it.
QString attemptOf(const Record& record);
const char* typeName(const Record& record);
int positionOf(const Record& record);

} // namespace journal
