#pragma once
// The letter-case fallback of resolveTestFileName (Picture.h) reads a folder once and answers
// later look-ups in it from what it read: a question without a picture in a big folder without
// "default.bmp" must not search the whole folder again. A folder whose change time has moved
// since is read again. The program forgets what it read at each test start; a tool that checks
// many files keeps it for its whole run.

namespace platform {

// Drops every folder listing read so far; the next fallback reads its folder afresh.
void forgetFolderListings();

} // namespace platform
