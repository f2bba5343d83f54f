#pragma once
// The local spool of one destination: the records that have not reached it yet, one JSON line
// each, in a file of the spool folder ($XDG_STATE_HOME/kelto/spool/<name>.jsonl). Every record
// is appended and synced here first; a record leaves once the destination has it. Beside it:
// <name>.lock (held for each short change of the spool, by every program of the login),
// <name>.send (held by the one program that is sending to the destination, for as long as that
// takes) and <name>.status (where the records go, the sending under way, the last error).
// Created 0700 (the folder) and 0600 (the files).

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace journal {

// The spool folder: $XDG_STATE_HOME/kelto/spool, ~/.local/state/kelto/spool by default.
QString defaultSpoolFolder();

// What the spool keeps about the last sending, for kelto --journal-status.
struct SpoolStatus {
    QString destination;  // the destination's describe()
    QString sendingSince; // when a sending began that has not ended; empty otherwise
    QString lastError;    // why the last sending failed; empty after a success
    QString errorTime;    // when it failed
};

class Spool {
public:
    Spool(QString folder, QString name);

    const QString& folder() const { return m_folder; }
    const QString& name() const { return m_name; }
    QString filePath() const;

    // Appends the lines (each without its line end) and syncs them; the folder is made when
    // missing.
    bool append(const std::vector<QByteArray>& lines, QString& error);

    // The records waiting, in order; a torn or broken line (a power cut) is left out and goes
    // with the next removal. bytes is how much of the file they take, for remove().
    struct Batch {
        std::vector<QByteArray> lines;
        qsizetype bytes = 0;
    };
    bool take(Batch& batch, QString& error) const;
    // Removes the first bytes of the file: a batch that the destination now has. Lines appended
    // meanwhile stay.
    bool remove(qsizetype bytes, QString& error);
    // How many records wait; 0 when there is no spool file.
    int waiting() const;

    // The sending role: only one program of the login sends to one destination at a time.
    // false when another holds it. Released by the destructor of the returned guard.
    class SendRole;
    std::optional<SendRole> trySend(QString& error) const;
    // Whether some program holds the sending role now (for the status).
    bool sendingNow() const;

    SpoolStatus status() const;
    void writeStatus(const SpoolStatus& status) const;

    // Every spool name in a folder, for the status of destinations no longer set.
    static std::vector<QString> namesIn(const QString& folder);

private:
    QString m_folder;
    QString m_name;
};

class Spool::SendRole {
public:
    explicit SendRole(int fd)
        : m_fd(fd) {}
    SendRole(SendRole&& other) noexcept
        : m_fd(other.m_fd) {
        other.m_fd = -1;
    }
    SendRole& operator=(SendRole&&) = delete;
    SendRole(const SendRole&) = delete;
    ~SendRole();

private:
    int m_fd;
};

} // namespace journal
