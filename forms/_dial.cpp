#include "forms/_dial.h"

#include "controls/Accessibility.h"
#include "controls/BitBtn.h"
#include "controls/Fonts.h"
#include "controls/Guard.h"
#include "controls/Look.h"
#include "controls/TopLineBevel.h"
#include "controls/WindowFrame.h"
#include "controls/WindowPlacement.h"
#include "controls/crLabel.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace {

TcrLabel* verdictLine(QWidget* parent, int top) {
    auto* label = new TcrLabel(parent);
    label->setAutoSize(false);
    label->setGeometry(4, top, 233, 22);
    label->setAlignment(TAlignment::taCenter);
    label->setLabelFont(controls::courierFont(19, true));
    label->setTransparent(true);
    label->setShadowDepth(1);
    label->setTextStyle(tsShadow);
    label->setCaption(QStringLiteral("-"));
    return label;
}

} // namespace

TForm4::TForm4(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("Результат"));
    setFixedSize(241, 133);
    setFont(controls::windowFont());
    setModal(true);

    crLabel1 = verdictLine(this, 20);
    crLabel2 = verdictLine(this, 52);
    partOfWindowDescription(crLabel1);
    partOfWindowDescription(crLabel2);

    Bevel1 = new TopLineBevel(this);
    Bevel1->setGeometry(4, 96, 233, 9);

    BitBtn1 = new platform::TBitBtn(this);
    BitBtn1->setGeometry(160, 104, 77, 25);
    BitBtn1->setKind(platform::TBitBtnKind::bkOK);
    BitBtn1->setCaption(QStringLiteral("Ok"));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, platform::guard([this] {
                // As with every OK button: the modal result first, then the button's handler.
                setResult(QDialog::Accepted);
                BitBtn1Click();
            }));

    platform::centreOnFirstShow(this);
    platform::frameWindow(this, platform::TitleButtons::None);
}

void TForm4::setVerdict(platform::TColor font, platform::TColor shadow, const QString& first,
                        const QString& second) {
    crLabel1->setFontColor(font);
    crLabel1->setShadowColor(shadow);
    crLabel1->setCaption(first);
    crLabel2->setFontColor(font);
    crLabel2->setShadowColor(shadow);
    crLabel2->setCaption(second);
    // Both lines are read when the dialog comes up, a right answer as a wrong one.
    setAccessibleDescription(first + QLatin1Char(' ') + second);
}

void TForm4::FormShow() {
    // The question window's clock stops (TestRun).
    emit opened();
}

void TForm4::BitBtn1Click() {
    // Hiding ends the modal wait.
    hide();
    // The question window's clock runs again (TestRun).
    emit acknowledged();
}

void TForm4::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    platform::guarded([this] { FormShow(); });
}

void TForm4::keyPressEvent(QKeyEvent* event) {
    // The dialog has no cancel button: Esc does nothing, only "Ok" closes it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm4::closeEvent(QCloseEvent* event) {
    // No close box either; a close from outside would leave the clock stopped.
    event->ignore();
}
