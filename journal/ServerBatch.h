#pragma once
// The lines of a batch as the server takes them: one text of lines separated by line feeds,
// each a record whose fields the server's columns can hold. A line that is not such a record
// (torn, foreign, a field of the wrong kind) is left out, as every reader of a folder skips it:
// sent, it would fail its whole batch on every try and hold back every record after it.

#include <QByteArray>

#include <vector>

namespace journal {

struct ServerBatch {
    QByteArray text; // the kept lines, '\n' between them
    int kept = 0;
    int leftOut = 0;
};

ServerBatch serverBatch(const std::vector<QByteArray>& lines);

} // namespace journal
