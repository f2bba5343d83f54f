/*
 * Brings error texts to the user. Both report functions lead to reportErrorText, which gives the
 * text to the sink when one is set and otherwise waits in a message box.
 */
#include "platform/ErrorText.h"
#include "platform/Errors.h"
#include "platform/Guard.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

namespace {
// A static inside the function exists from its first use, whatever the order of start-up.
ErrorSink& sink() {
    static ErrorSink current;
    return current;
}
} // namespace

void setErrorSink(ErrorSink newSink) {
    sink() = std::move(newSink);
}

QString applicationTitle() {
    return QStringLiteral("Проверка знаний");
}

void reportErrorText(const QString& message) noexcept {
    try {
        const QString text = withFullStop(message);
        if (sink()) {
            sink()(text);
            return;
        }
        QMessageBox box(QMessageBox::Critical, applicationTitle(), text, QMessageBox::Ok,
                        QApplication::activeWindow());
        box.exec();
    } catch (...) {
        // The error box itself must never take the program down.
    }
}

void reportError(const std::exception& error) noexcept {
    // The program's own exceptions carry Unicode text; what() of others is read in the local
    // encoding.
    if (const auto* own = dynamic_cast<const Exception*>(&error))
        reportErrorText(own->message());
    else
        reportErrorText(QString::fromLocal8Bit(error.what()));
}

} // namespace platform
