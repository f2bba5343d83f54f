#include "quiz/TopicScan.h"

#include "platform/DirectorySearch.h"

#include <QFile>

namespace quiz {

std::vector<Topic> scanTopics(const QString& dir,
                              const std::function<void(const platform::Exception&)>& onError) {
    std::vector<Topic> topics;
    QByteArray prefix = QFile::encodeName(dir);
    if (!prefix.isEmpty() && !prefix.endsWith('/'))
        prefix += '/';
    std::string path(prefix.constData(), size_t(prefix.size()));
    const size_t prefixLength = path.size();
    for (std::string& name : platform::findEntries(dir, "*.klt")) {
        path.resize(prefixLength);
        path += name;
        try {
            std::string title = platform::readFirstLine(path);
            topics.push_back(Topic{std::move(name), std::move(title)});
        } catch (const platform::Exception& error) {
            // A folder or an unreadable file is reported and left out; the scan goes on.
            if (onError)
                onError(error);
        }
    }
    return topics;
}

} // namespace quiz
