#pragma once
// Where the metafile helper kelto-metafile is found: relative to the running executable, so an
// installed tree works under any prefix and the build tree works as it is.

#include <QString>

namespace platform {

// The helper's path: the installed layout first (<exe dir>/../libexec/kelto/kelto-metafile, or
// wherever the build placed libexec relative to bin), then kelto-metafile beside the executable
// (the build tree). When neither is there, the path beside the executable, so that a failure
// names the usual place. Another program set in its place wins (tests use that to stand in a
// failing helper; empty restores the lookup).
QString metafileHelperPath();
void setMetafileHelperPath(const QString& path);

// The folder of the running executable; works without an application object (kelto-check).
QString executableDir();

} // namespace platform
