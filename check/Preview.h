#pragma once
// kelto-check --preview: every question of a test file in the file's order, as the learner will
// see it: its text, its picture (and whether it loads or default.bmp stands in), the four
// options as shown with the right one marked, and the file lines each part came from.

#include <QByteArray>
#include <QString>
#include <string>

namespace check {

struct PreviewOutcome {
    QByteArray text;
    bool starts = false; // the test would start
};

// nativePath is relative to the working directory, which is the test's folder.
PreviewOutcome previewFile(const std::string& nativePath, const QString& shownName, bool colour);

} // namespace check
