#pragma once
// What the decoders would otherwise open on first use, opened before the system-call filter
// (metafile/Sandbox.h), under which no file can be opened: every font face of the font database
// (whichever family a metafile names, and whichever fallback its text needs), the text decoders
// of every Windows character set, the Unicode converters of the C library, and Qt's list of
// image plugins.

#include <memory>

namespace metafile {

// Kept alive until the helper ends: what it holds stays loaded while it lives.
class Preloaded {
public:
    explicit Preloaded(bool fonts);
    ~Preloaded();
    Preloaded(const Preloaded&) = delete;
    Preloaded& operator=(const Preloaded&) = delete;

private:
    struct Held;
    std::unique_ptr<Held> m_held;
};

// The fonts need the GUI application: the font database belongs to it.
std::unique_ptr<Preloaded> preloadForDecoders(bool fonts);

} // namespace metafile
