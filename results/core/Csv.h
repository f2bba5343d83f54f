#pragma once
// The exports for a spreadsheet: what LibreOffice Calc and a spreadsheet program with Russian
// settings open rightly on a double click. UTF-8 with a byte order mark (without it they take
// the file for the local code page), ';' between fields and a decimal comma (the Russian list
// and decimal separators), CR LF line ends. The headers are an interface: scripts read them.

#include "journal/JournalStore.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace results {

// The attempts (numbers into store.attempts(), those with a start), one line each, in the order
// given.
QByteArray attemptsCsv(const journal::JournalStore& store, const std::vector<std::uint32_t>& rows);
// Every attempt with a start, by the moment of its start.
QByteArray attemptsCsv(const journal::JournalStore& store);
// Every question of every test, tests by title.
QByteArray itemsCsv(const journal::JournalStore& store);

// The attempts with a start, ordered by their start's moment, then computer and login.
std::vector<std::uint32_t> attemptsByStart(const journal::JournalStore& store);

// A number with a decimal comma and the given digits after it ("0,67", "-0,05").
QString decimalComma(double value, int decimals);

} // namespace results
