#pragma once
// The teacher's own test files, found by the SHA-256 of their bytes: what lets an attempt's
// detail show each question's text and options. The journal keeps only the hash, so a file
// edited since the attempt is not taken for the one the learner saw.

#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <vector>

namespace results {

struct QuestionText {
    QString text;
    QStringList options;
};

class TestLibrary {
public:
    // Reads every "*.klt" in folder and its subfolders. Files that cannot be read or parsed are
    // left out; a folder that cannot be read gives an empty library.
    void scan(const QString& folder);
    // The questions of the file with this hash (64 lower-case hex digits), in the file's order;
    // nullptr when no file has it.
    const std::vector<QuestionText>* find(const QString& sha256) const;
    // The questions of one file's bytes (false when it is no test).
    static bool readTest(const std::string& bytes, std::vector<QuestionText>& questions);

    QString folder() const { return m_folder; }
    int testCount() const { return int(m_tests.size()); }

private:
    QString m_folder;
    std::map<QString, std::vector<QuestionText>> m_tests;
};

} // namespace results
