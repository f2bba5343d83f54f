/*
 * Builds a small modal dialog with two text fields and two buttons, and hands back what was typed.
 * Each edit of the name rechecks its trimmed length and switches the accepting button, so an
 * accepted dialog carries a usable name. The class may be left empty. Callers run the dialog and
 * read both texts from it while it still exists.
 */
#include "forms/NameWindow.h"

#include "controls/BitBtn.h"
#include "controls/Fonts.h"
#include "controls/Guard.h"
#include "controls/TopLineBevel.h"
#include "controls/WindowFrame.h"
#include "controls/WindowPlacement.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// A field under its label; the label names the field for a screen reader, and its mnemonic
// (Alt and the underlined letter) takes the focus there.
QLineEdit* labelledField(QWidget* parent, QLabel*& label, const QString& text, int top) {
    label = new QLabel(text, parent);
    label->setGeometry(8, top, 280, 16);
    auto* field = new QLineEdit(parent);
    field->setGeometry(8, top + 18, 281, 24);
    field->setFont(controls::courierFont(15));
    label->setBuddy(field);
    // The ampersand is removed from a copy, so a screen reader gets "Класс" while the label keeps
    // its mnemonic.
    field->setAccessibleName(QString(text).remove(u'&'));
    return field;
}

} // namespace

NameWindow::NameWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Представьтесь"));
    setFixedSize(297, 153);
    setFont(controls::windowFont());
    setModal(true);

    NameEdit = labelledField(this, NameLabel, QStringLiteral("&Фамилия и имя"), 6);
    // Room for a name of 100 characters with spaces around it; the button checks the rest.
    NameEdit->setMaxLength(kMaxNameLength + 20);
    GroupEdit = labelledField(this, GroupLabel, QStringLiteral("&Класс"), 54);
    GroupEdit->setMaxLength(kMaxNameLength);

    Bevel1 = new TopLineBevel(this);
    Bevel1->setGeometry(4, 112, 289, 9);

    ContinueButton = new platform::TBitBtn(this);
    ContinueButton->setGeometry(96, 122, 109, 25);
    ContinueButton->setKind(platform::TBitBtnKind::bkOK);
    ContinueButton->setCaption(QStringLiteral("Продолжить"));
    ContinueButton->setDefault(true);
    connect(ContinueButton, &QPushButton::clicked, this, platform::guard([this] { accept(); }));

    CancelButton = new platform::TBitBtn(this);
    CancelButton->setGeometry(212, 122, 77, 25);
    CancelButton->setKind(platform::TBitBtnKind::bkAbort);
    CancelButton->setCaption(QStringLiteral("Отмена"));
    // Without this, focus on this button would make it the dialog's default and Enter would
    // cancel.
    CancelButton->setAutoDefault(false);
    connect(CancelButton, &QPushButton::clicked, this, platform::guard([this] { reject(); }));

    connect(NameEdit, &QLineEdit::textChanged, this, [this] { updateContinue(); });
    // An empty field has sent no textChanged yet, so the first state is set by hand;
    // ContinueButton must exist by now.
    updateContinue();
    setTabOrder(NameEdit, GroupEdit);
    setTabOrder(GroupEdit, ContinueButton);
    setTabOrder(ContinueButton, CancelButton);
    NameEdit->setFocus(Qt::OtherFocusReason);

    platform::centreOnFirstShow(this);
    platform::frameWindow(this, platform::TitleButtons::None);
}

QString NameWindow::learner() const {
    return NameEdit->text().trimmed();
}

QString NameWindow::group() const {
    return GroupEdit->text().trimmed();
}

// Measures the trimmed name, since the field accepts 120 characters: three spaces count as 0 and
// disable the button, 100 letters between two spaces still pass, 101 letters do not.
void NameWindow::updateContinue() {
    const qsizetype length = learner().size();
    ContinueButton->setEnabled(length >= 1 && length <= kMaxNameLength);
}
