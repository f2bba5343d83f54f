/*
 * Walks a folder for test files, hashes their raw bytes and keeps the parsed questions under that
 * hash. scan() rebuilds the map from nothing, passing the bytes through readTest(), and find()
 * hands out pointers into it. Such a pointer is good until the next scan().
 */
#include "results/core/TestLibrary.h"

#include "platform/Cp1251.h"
#include "platform/Limits.h"
#include "platform/SafeFile.h"
#include "platform/StringList.h"
#include "platform/TextEncoding.h"
#include "quiz/Parser.h"

#include <QCryptographicHash>
#include <QDirIterator>

namespace results {

bool TestLibrary::readTest(const std::string& bytes, std::vector<QuestionText>& questions) {
    try {
        std::string text = bytes;
        // UTF-8 bytes are brought to CP1251 first, since the question texts are decoded from
        // CP1251 below.
        platform::toCp1251IfUtf8(text);
        platform::StringList lines;
        lines.loadFromBytes(text);
        quiz::QuestionStore store;
        const quiz::ParsedTest parsed = quiz::parseTest(lines, store);
        // Emptied after parsing, so bytes the parser throws on leave the caller's vector as it
        // was.
        questions.clear();
        // The store is numbered from 1, so question q lands at element q - 1.
        for (int q = 1; q <= parsed.count; ++q) {
            QuestionText question;
            question.text = platform::fromCp1251Lines(store[q].Question);
            question.options = platform::decodedLines(store[q].Answers);
            questions.push_back(std::move(question));
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TestLibrary::scan(const QString& folder) {
    m_folder = folder;
    m_tests.clear();
    if (folder.isEmpty())
        return;
    QDirIterator it(folder, {QStringLiteral("*.klt"), QStringLiteral("*.KLT")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        try {
            platform::InputFile file(platform::nativePath(path));
            if (file.failure() != platform::InputFile::Failure::None)
                continue;
            QByteArray bytes;
            if (!platform::readAll(file, bytes, platform::kMaxTestFileBytes, path))
                continue;
            const QString sha = QString::fromLatin1(
                QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
            // A copy of a file already taken has the same hash and is not parsed again.
            if (m_tests.count(sha))
                continue;
            std::vector<QuestionText> questions;
            if (readTest(bytes.toStdString(), questions))
                m_tests.emplace(sha, std::move(questions));
        } catch (const std::exception&) {
            // A file that fails while it is read is left out like one that cannot be opened.
        }
    }
}

const std::vector<QuestionText>* TestLibrary::find(const QString& sha256) const {
    // The keys come from toHex(), which writes lower-case digits, so the argument is lowered to
    // match.
    const auto it = m_tests.find(sha256.toLower());
    return it == m_tests.end() ? nullptr : &it->second;
}

} // namespace results
