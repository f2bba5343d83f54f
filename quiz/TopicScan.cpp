/*
 * Lists the "*.klt" entries of a folder and reads a title from the first line of each.
 * forEachTopicEntry does the work and hands titles or errors to its callbacks as it goes;
 * scanTopics wraps it and gathers the topics into a vector. A bad entry costs only itself, while
 * an unreadable folder ends the scan before any title is read.
 */
#include "quiz/TopicScan.h"

#include "platform/DirectorySearch.h"

#include <QFile>
#include <QFileInfo>

namespace quiz {

platform::EFolderOpenError folderOpenError(const QString& dir) {
    return platform::EFolderOpenError(
        QFileInfo(dir.isEmpty() ? QStringLiteral(".") : dir).absoluteFilePath());
}

void forEachTopicEntry(
    const QString& dir, const std::function<void(Topic&&)>& onTopic,
    const std::function<void(const std::string& file, const platform::Exception&)>& onError) {
    QByteArray prefix = QFile::encodeName(dir);
    // An empty folder name must stay empty: adding a slash would turn the working folder into the
    // root. "tests" becomes "tests/".
    if (!prefix.isEmpty() && !prefix.endsWith('/'))
        prefix += '/';
    std::string path(prefix.constData(), size_t(prefix.size()));
    const size_t prefixLength = path.size();
    int folderError = 0;
    std::vector<std::string> names = platform::findEntries(dir, "*.klt", &folderError);
    if (folderError != 0) {
        // A folder that cannot be read is said, not shown as an empty menu.
        if (onError)
            onError(dir.isEmpty() ? std::string(".")
                                  : std::string(QFile::encodeName(dir).constData()),
                    folderOpenError(dir));
        return;
    }
    for (std::string& name : names) {
        // The one buffer is cut back to the folder part, so that the previous name does not remain
        // in front of this one.
        path.resize(prefixLength);
        path += name;
        std::string title;
        try {
            title = platform::readFirstLine(path);
        } catch (const platform::Exception& error) {
            // A folder or an unreadable file is reported and left out; the scan goes on.
            if (onError)
                onError(name, error);
            continue;
        }
        if (onTopic)
            onTopic(Topic{std::move(name), std::move(title)});
    }
}

std::vector<Topic> scanTopics(const QString& dir,
                              const std::function<void(const platform::Exception&)>& onError) {
    std::vector<Topic> topics;
    forEachTopicEntry(
        dir, [&topics](Topic&& topic) { topics.push_back(std::move(topic)); },
        [&onError](const std::string&, const platform::Exception& error) {
            if (onError)
                onError(error);
        });
    return topics;
}

} // namespace quiz
