#pragma once
// The school's server as a source of the journal's lines, for the teacher's program: the
// records' lines as the learners' programs wrote them, in the order they reached the server,
// each once; then, after each notification of the server, what is new. The same reader and
// views take them as the lines of a journal folder.

#include "journal/LineSource.h"
#include "journal/ServerAddress.h"
#include "journal/ServerReader.h"

#include <functional>
#include <memory>

namespace journal {

class ServerListener;

class ServerSource : public LineSource {
    Q_OBJECT
public:
    explicit ServerSource(ServerAddress address, QObject* parent = nullptr);
    ~ServerSource() override;

    QString describe() const override;
    bool readNew(LineSink& sink, UnfinishedLines unfinished, QString& error) override;
    void watch() override;

private:
    bool readFirstPages(const std::function<void(QByteArrayList)>& take, QString& error);

    // «Сейчас» shows the attempts of the last two hours, «Попытки» the newest first.
    static constexpr int kNowSeconds = 2 * 3600;
    static constexpr int kFirstAttempts = 200;
    // Pages of the rest a step: 100,000 records.
    static constexpr int kStepPages = 5;

    ServerAddress m_address;
    bool m_firstPagesRead = false;
    std::unique_ptr<ServerReader> m_reader;
    ServerFollower m_follower;
    std::int64_t m_lines = 0;
    ServerListener* m_listener = nullptr;
};

// Whether a place the teacher names is a server (a postgresql:// URI) rather than a folder.
bool isServerPlace(const QString& place);

// The source for a place: the server it names, or the journal folder. A server address that
// cannot be used gives a source whose reading fails with the reason.
std::unique_ptr<LineSource> sourceFor(const QString& place);

} // namespace journal
