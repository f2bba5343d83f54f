#include "controls/Guard.h"
#include "platform/ErrorText.h"
#include "platform/Errors.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

namespace {
ErrorSink& sink() {
    static ErrorSink current;
    return current;
}
ErrorDetailSink& detailSink() {
    static ErrorDetailSink current;
    return current;
}
} // namespace

void setErrorSink(ErrorSink newSink) {
    sink() = std::move(newSink);
}

void setErrorDetailSink(ErrorDetailSink newSink) {
    detailSink() = std::move(newSink);
}

QString applicationTitle() {
    return QStringLiteral("Проверка знаний");
}

void reportErrorText(const QString& message, const QString& fileName) noexcept {
    try {
        const QString text = withFullStop(message);
        // The message stays word for word; below it the file it is about, and what it means for
        // the learner, in Russian.
        QString detail =
            fileName.isEmpty() ? QString() : QStringLiteral("Файл: %1\n").arg(fileName);
        detail += learnerLine(message);
        if (detailSink()) {
            detailSink()(text, detail);
            return;
        }
        if (sink()) {
            sink()(text);
            return;
        }
        QMessageBox box(QMessageBox::Critical, applicationTitle(), text, QMessageBox::Ok,
                        QApplication::activeWindow());
        box.setInformativeText(detail);
        box.exec();
    } catch (...) {
        // The error box itself must never take the program down.
    }
}

void reportError(const std::exception& error) noexcept {
    if (const auto* own = dynamic_cast<const Exception*>(&error))
        reportErrorText(own->message(), own->fileName());
    else
        reportErrorText(QString::fromLocal8Bit(error.what()));
}

} // namespace platform
