#pragma once
// Shared by the two start-up programs of bench_startup.sh: when a window has painted for the
// first time and the picture has reached the screen, print the peak memory and end at once,
// so that the wall time of the process is the time from its start to its first frame.

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

class FirstPaintExit : public QObject {
public:
    explicit FirstPaintExit(QWidget* window)
        : QObject(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // The paint is flushed to the screen right after this event; the zero timer runs
            // once that is done.
            QTimer::singleShot(0, [] {
                rusage usage{};
                getrusage(RUSAGE_SELF, &usage);
                std::printf("maxrss_kb %ld\n", usage.ru_maxrss);
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};
