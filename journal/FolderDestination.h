#pragma once
// The journal folder: each machine and login appends to a file of its own there,
// HOST-USER.jsonl, so no two machines ever write one file; two programs of one login lock it for
// each append. Typically a shared network folder (Samba, NFS) or a USB stick.

#include "journal/Destination.h"

namespace journal {

class FolderDestination : public Destination {
public:
    // The folder is made when missing; with makeParents (the local journal) the folders above
    // it too. For a shared folder only its last part is made: a missing parent usually means a
    // network share that is not mounted, and the records wait in the spool for it.
    FolderDestination(QString folder, QString host, QString user, bool makeParents = false);

    QString describe() const override;
    QString spoolName() const override;
    bool deliver(const std::vector<QByteArray>& lines, QString& error) override;

    const QString& folder() const { return m_folder; }
    // HOST-USER.jsonl with the characters that do not belong in a file name replaced.
    QString fileName() const;

private:
    QString m_folder;
    QString m_host;
    QString m_user;
    bool m_makeParents;
};

} // namespace journal
