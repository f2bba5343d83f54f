#pragma once
// What a window asks of the window manager beyond Qt's window flags: the title-bar buttons it
// really has, and a title that stays empty when it is empty.
//
// Qt asks for a title bar without buttons only by forbidding the functions (close, minimise,
// maximise), and gives an empty title the program's name. Window managers that draw what the
// Motif hints allow then still draw every button, and the learner reads "kelto" where the
// window has no title. On X11 these properties are written here, after Qt has written its own.

class QWidget;

namespace platform {

enum class TitleButtons {
    None, // a fixed window that is left only through its own buttons
    All,  // system menu, minimise, maximise and close
};

// Installs the rules on a top-level window; call once, in its constructor. A window without
// buttons is also restored at once when a window manager minimises it regardless, since
// nothing on screen would bring it back.
void frameWindow(QWidget* window, TitleButtons buttons);

} // namespace platform
