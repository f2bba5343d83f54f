#pragma once
// The system's font configuration (fontconfig's files and caches) is the largest single cost of
// the menu's first frame, and the toolkit reads it only when the menu measures its first text.
// Nothing of it depends on the toolkit: it is read on a thread of its own while the application
// object connects to the display, which takes longer.

#include <thread>

class FontConfigAhead {
public:
    // Starts reading the configuration.
    FontConfigAhead();
    // Waits for the read, as wait() does.
    ~FontConfigAhead();
    FontConfigAhead(const FontConfigAhead&) = delete;
    FontConfigAhead& operator=(const FontConfigAhead&) = delete;

    // Returns once the configuration is read (or its read failed: the toolkit then tries again
    // itself). Called before anything can draw or measure text.
    void wait();

private:
    std::thread m_reader;
};
