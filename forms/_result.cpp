/*
 * Builds the results window, fills it from the counts of the finished test and turns its buttons
 * into signals. While a test runs, a hidden row of ten review buttons is first reset to crosses,
 * then revealed one position at a time with the verdict on each answer. At the end fillResults
 * derives percentages, grade and colours from the shared quiz state. A review button then only
 * emits its position, and the menu button empties the question store before it announces the way
 * back.
 */
#include "forms/_result.h"

#include "controls/BitBtn.h"
#include "controls/Fonts.h"
#include "controls/Guard.h"
#include "controls/Look.h"
#include "controls/TopLineBevel.h"
#include "controls/WindowFrame.h"
#include "controls/WindowPlacement.h"
#include "controls/crGauge.h"
#include "controls/crLabel.h"
#include "forms/DesignerNames.h"
#include "quiz/Scoring.h"
#include "quiz/TestState.h"
#include "quiz/Texts.h"

#include <QCloseEvent>
#include <QIcon>

using platform::TBitBtnKind;
using platform::TColor;

namespace {

// Gives the window's labels one common style; callers vary only place, height, colours, shadow
// depth and text.
TcrLabel* resultLabel(QWidget* parent, int left, int top, int pixelHeight, TColor font,
                      TColor shadow, int depth, const QString& caption) {
    auto* label = new TcrLabel(parent);
    label->move(left, top);
    label->setLabelFont(controls::courierFont(pixelHeight, true));
    label->setTransparent(true);
    label->setTextStyle(tsShadow);
    label->setFontColor(font);
    label->setShadowColor(shadow);
    label->setShadowDepth(depth);
    label->setCaption(caption);
    return label;
}

void colourGradeLabel(TcrLabel* label, const quiz::GradeColors& colors) {
    label->setFontColor(colors.font);
    label->setShadowColor(colors.shadow);
}

} // namespace

TForm3::TForm3(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Результаты проверки"));
    setFixedSize(552, 249);
    setFont(controls::windowFont());

    // The dashes stand only until fillResults writes the real lines.
    const QString dash = QStringLiteral("-");
    crLabel1 = resultLabel(this, 8, 12, 19, platform::clGreen, platform::clLime, 1, dash);
    crLabel2 = resultLabel(this, 8, 40, 19, platform::clMaroon, platform::clRed, 1, dash);
    crLabel5 = resultLabel(this, 8, 68, 19, platform::clNavy, platform::clGray, 1, dash);

    Bevel1 = new TopLineBevel(this);
    Bevel1->setGeometry(4, 104, 337, 9);

    crLabel6 = resultLabel(this, 12, 108, 48, platform::clGreen, platform::clLime, 2,
                           QStringLiteral("Ваша"));
    crLabel3 = resultLabel(this, 12, 152, 48, platform::clGreen, platform::clLime, 2,
                           QStringLiteral("оценка:"));
    // Starts empty, since the grade's digit is known only once fillResults has run.
    crLabel4 = resultLabel(this, 244, 92, 120, platform::clGreen, platform::clLime, 2, QString());

    crGauge1 = new TcrGauge(this);
    crGauge1->setGeometry(348, 8, 200, 200);
    crGauge1->setKind(gkPie);
    crGauge1->setShowText(false);
    crGauge1->setBorderStyle(TGaugeBorderStyle::bsNone);
    crGauge1->setForeColor(platform::clLime);
    crGauge1->setBackColor(platform::clRed);
    crGauge1->setFont(controls::courierFont(19, true));
    // A placeholder share; fillResults replaces it with the percentage of right answers.
    crGauge1->setProgress(70);
    crGauge1->setAccessibleName(QStringLiteral("Правильных ответов"));

    Bevel2 = new TopLineBevel(this);
    Bevel2->setGeometry(4, 212, 545, 9);

    BitBtn1 = new platform::TBitBtn(this);
    BitBtn1->setGeometry(388, 220, 162, 25);
    BitBtn1->setKind(TBitBtnKind::bkRetry);
    BitBtn1->setCaption(QStringLiteral("Вернуться в меню"));
    // A focused button takes Enter, as Space.
    BitBtn1->setAutoDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, platform::guard([this] { Button1Click(); }));

    // The design look of the row: the red cross, before any test has set a kind.
    QIcon cross(platform::TBitBtn::glyph(TBitBtnKind::bkAbort, true));
    // Only the icon is prepared here and the kind is left alone, so resetReviewRow still decides
    // by kind() whether a button needs bkAbort.
    cross.addPixmap(platform::TBitBtn::glyph(TBitBtnKind::bkAbort, false), QIcon::Disabled);
    // Entry n - 1 serves position n, while the button names run one ahead: position 3 gets
    // BitBtn4Click, which emits 3.
    void (TForm3::*const handlers[10])() = {
        &TForm3::BitBtn2Click,  &TForm3::BitBtn3Click, &TForm3::BitBtn4Click, &TForm3::BitBtn5Click,
        &TForm3::BitBtn6Click,  &TForm3::BitBtn7Click, &TForm3::BitBtn8Click, &TForm3::BitBtn9Click,
        &TForm3::BitBtn10Click, &TForm3::BitBtn11Click};
    for (int n = 1; n <= 10; ++n) {
        auto* button = new platform::TBitBtn(this);
        // A step of 32 leaves 7 pixels between buttons: the first starts at 4, the tenth at 292
        // and ends at 317, short of the menu button at 388.
        button->setGeometry(4 + 32 * (n - 1), 220, 25, 25);
        button->setIcon(cross);
        button->setCaption(QString());
        button->setVisible(false);
        button->setAutoDefault(true);
        // Copied into a local so that the lambda holds the pointer itself; the table is gone once
        // the constructor returns.
        const auto handler = handlers[n - 1];
        connect(button, &QPushButton::clicked, this,
                platform::guard([this, handler] { (this->*handler)(); }));
        m_review[size_t(n - 1)] = button;
    }
    // Has to come before the tab order below, which already uses BitBtn2.
    giveDesignerNames(m_review, {&BitBtn2, &BitBtn3, &BitBtn4, &BitBtn5, &BitBtn6, &BitBtn7,
                                 &BitBtn8, &BitBtn9, &BitBtn10, &BitBtn11});

    // Tab goes from the menu button along the row in question order; Qt passes over the buttons
    // that are hidden.
    setTabOrder(BitBtn1, BitBtn2);
    for (int n = 1; n < 10; ++n)
        setTabOrder(m_review[size_t(n - 1)], m_review[size_t(n)]);

    platform::centreOnFirstShow(this);
    platform::frameWindow(this, platform::TitleButtons::None);
}

// hide() does not pass through here, so Button1Click can still take the window off the screen.
void TForm3::closeEvent(QCloseEvent* event) {
    // No close box: the window is left through its own buttons only.
    event->ignore();
}

// Has to run before the first mark of a new test: markReviewButton never puts a cross back, so a
// tick from the previous test would otherwise stay on a wrong answer.
void TForm3::resetReviewRow() {
    for (int n = 1; n <= 10; ++n) {
        platform::TBitBtn* button = reviewButton(n);
        button->setVisible(false);
        // Drawing a kind's glyphs is the dearest part of a test start; a button that already
        // shows the cross keeps it.
        if (button->kind() != TBitBtnKind::bkAbort)
            button->setKind(TBitBtnKind::bkAbort);
        // Cleared after the kind is set, so that the button ends up with its glyph alone.
        button->setCaption(QString());
    }
}

// Expects n from 1 to 10. A wrong answer changes no glyph, because the cross from resetReviewRow
// already says it.
void TForm3::markReviewButton(int n, bool right) {
    platform::TBitBtn* button = reviewButton(n);
    button->setVisible(true);
    if (right)
        button->setKind(TBitBtnKind::bkYes);
    button->setCaption(QString());
    describeReviewButton(n, right);
}

// The button has no caption, so its question header and verdict become the name a screen reader
// reads.
void TForm3::describeReviewButton(int n, bool right) {
    reviewButton(n)->setAccessibleName(quiz::reviewHeader(n) + QLatin1Char(' ') +
                                       (right ? quiz::rightVerdict() : quiz::wrongVerdict()));
}

// Both percentages come from their own counts, not one as 100 minus the other: with 7 right of 10,
// the first is taken from 7 and the second from 3. The grade follows from the right percentage,
// not from the raw count.
void TForm3::fillResults(const QString& timeText) {
    const int right = quiz::PercentOf(quiz::CorrectCount, quiz::QuestionCount);
    crLabel1->setCaption(quiz::rightPercentLine(right));
    crGauge1->setProgress(right);
    const int wrong =
        quiz::PercentOf(quiz::QuestionCount - quiz::CorrectCount, quiz::QuestionCount);
    crLabel2->setCaption(quiz::wrongPercentLine(wrong));
    crLabel5->setCaption(quiz::timeSpentLine(timeText));
    const int grade = quiz::gradeFor(right);
    const quiz::GradeColors colors = quiz::gradeColors(grade);
    colourGradeLabel(crLabel4, colors);
    colourGradeLabel(crLabel6, colors);
    colourGradeLabel(crLabel3, colors);
    // Has to precede the description below, which reads the captions back from the labels.
    crLabel4->setCaption(QString::number(grade));
    // Read by a screen reader when the window comes up.
    setAccessibleDescription(
        QStringList{crLabel1->caption(), crLabel2->caption(), crLabel5->caption(),
                    crLabel6->caption() + QLatin1Char(' ') + crLabel3->caption() +
                        QLatin1Char(' ') + crLabel4->caption()}
            .join(QStringLiteral(". ")));
}

// Like the nine handlers after it, emits the position in the test, which is one less than the
// number in the button's name.
void TForm3::BitBtn2Click() {
    emit reviewRequested(1);
}
void TForm3::BitBtn3Click() {
    emit reviewRequested(2);
}
void TForm3::BitBtn4Click() {
    emit reviewRequested(3);
}
void TForm3::BitBtn5Click() {
    emit reviewRequested(4);
}
void TForm3::BitBtn6Click() {
    emit reviewRequested(5);
}
void TForm3::BitBtn7Click() {
    emit reviewRequested(6);
}
void TForm3::BitBtn8Click() {
    emit reviewRequested(7);
}
void TForm3::BitBtn9Click() {
    emit reviewRequested(8);
}
void TForm3::BitBtn10Click() {
    emit reviewRequested(9);
}
void TForm3::BitBtn11Click() {
    emit reviewRequested(10);
}

void TForm3::Button1Click() {
    // The parser appends to these lists, so every record is emptied, whatever the test's size.
    quiz::clearQuestions(quiz::Questions, quiz::Pictures::keep);
    // Hidden before the signal goes out, so directly connected slots run with this window already
    // off the screen and the store empty.
    hide();
    emit menuRequested();
}
