#pragma once
// The topic scan: every "*.klt" entry of a folder, in the folder's order, with its title.

#include "platform/Errors.h"

#include <QString>
#include <functional>
#include <string>
#include <vector>

namespace quiz {

struct Topic {
    std::string file;  // the entry's name, without folder (file-system bytes)
    std::string title; // the first line, Windows-1251 bytes, up to CR, LF, byte 26, NUL or end
};

// The error of a folder that cannot be read: its absolute name (the working folder for "").
platform::EFolderOpenError folderOpenError(const QString& dir);

// An entry that cannot be opened or read is passed to onError (EInOutError) and skipped.
std::vector<Topic> scanTopics(const QString& dir,
                              const std::function<void(const platform::Exception&)>& onError);

// The same scan, one entry at a time in the folder's order: onTopic for each title read,
// onError (with the entry's name) for each entry that cannot be opened or read, and once, with
// the folder's name and EFolderOpenError, for a folder that cannot be read.
void forEachTopicEntry(
    const QString& dir, const std::function<void(Topic&&)>& onTopic,
    const std::function<void(const std::string& file, const platform::Exception&)>& onError);

} // namespace quiz
