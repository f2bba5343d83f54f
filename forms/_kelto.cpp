#include "forms/_kelto.h"

#include "controls/Accessibility.h"
#include "controls/BitBtn.h"
#include "controls/Fonts.h"
#include "controls/Guard.h"
#include "controls/HeldClick.h"
#include "controls/Look.h"
#include "controls/TImage.h"
#include "controls/TopLineBevel.h"
#include "controls/WindowFrame.h"
#include "controls/WindowPlacement.h"
#include "controls/crLabel.h"
#include "controls/crprgbar.h"
#include "forms/DesignerNames.h"
#include "forms/OptionKeys.h"
#include "forms/PicturesAhead.h"
#include "forms/RunState.h"
#include "graphics/Picture.h"
#include "platform/Cp1251.h"
#include "platform/Errors.h"
#include "quiz/Clock.h"
#include "quiz/Parser.h"
#include "quiz/Scoring.h"
#include "quiz/TestState.h"
#include "quiz/Texts.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>
#include <exception>
#include <vector>

using platform::TColor;

namespace {

// An option answers a click anywhere on its strip, not only on its mark and caption.
class OptionButton : public QRadioButton {
public:
    explicit OptionButton(QWidget* parent)
        : QRadioButton(parent) {
        controls::dropClicksPressedInHold(this);
    }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

} // namespace

TForm2::TForm2(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setFixedSize(609, 382);
    setFont(controls::windowFont());

    crLabel1 = new TcrLabel(this);
    crLabel1->move(8, 4);
    crLabel1->setLabelFont(controls::courierFont(19, true));
    crLabel1->setFontColor(platform::clNavy);
    crLabel1->setShadowColor(platform::clGray);
    crLabel1->setShadowDepth(1);
    crLabel1->setTextStyle(tsShadow);
    crLabel1->setCaption(QString());

    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(504, 4, 101, 24);
    Edit1->setReadOnly(true);
    Edit1->setFont(controls::courierFont(13, true));
    QPalette editPalette = Edit1->palette();
    editPalette.setColor(QPalette::Base, platform::toQColor(platform::clBtnFace));
    Edit1->setPalette(editPalette);
    Edit1->setAccessibleName(QStringLiteral("Затраченное время"));
    readOnDemandOnly(Edit1);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setGeometry(4, 32, 393, 201);
    Memo1->setReadOnly(true);
    // Read-only, yet a tab stop whose text the keyboard (and a screen reader) can walk.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setFocusPolicy(Qt::StrongFocus);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setFont(controls::courierFont(15));
    Memo1->setPlainText(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("Вопрос"));

    Panel1 = new QFrame(this);
    Panel1->setGeometry(404, 32, 202, 202);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setLineWidth(1);

    Image1 = new platform::TImage(Panel1);
    Image1->setGeometry(1, 1, 200, 200);

    Bevel1 = new TopLineBevel(this);
    Bevel1->setGeometry(4, 240, 601, 9);

    m_optionGroup = new QButtonGroup(this);
    m_optionGroup->setExclusive(true);
    std::array<QLabel*, 4> numbers{};
    for (int k = 1; k <= 4; ++k) {
        const int top = 248 + 24 * (k - 1);
        auto* number = new QLabel(QStringLiteral("%1.").arg(k), this);
        number->setGeometry(8, top, 16, 16);
        number->setFont(controls::courierFont(13));
        numbers[size_t(k - 1)] = number;

        QRadioButton* option = new OptionButton(this);
        option->setGeometry(28, top, 577, 17);
        option->setFont(controls::courierFont(13));
        // The option's colour fills its whole strip (the review marks options this way).
        option->setBackgroundRole(QPalette::Window);
        option->setAutoFillBackground(true);
        m_optionGroup->addButton(option, k);
        number->setBuddy(option);
        m_options[size_t(k - 1)] = option;
        m_optionColors[size_t(k - 1)] = platform::clBtnFace - 1; // forces the first write
        setOptionColor(k, platform::clBtnFace);
    }
    giveDesignerNames(numbers, {&Label1, &Label2, &Label3, &Label4});
    giveDesignerNames(m_options, {&RadioButton1, &RadioButton2, &RadioButton3, &RadioButton4});
    // A mark by any means (a click, the keyboard, a screen reader's toggle) runs the handler;
    // an unmark, which only the program does, runs none.
    // A mark made while a wait holds the handlers (a screen reader's toggle) runs none, and is
    // taken back once the wait is over: no option stands marked that the window did not take.
    const auto onMark = [this](int k, void (TForm2::*handler)()) {
        return [this, k, handler](bool checked) {
            if (!checked)
                return;
            if (platform::handlersHeld()) {
                platform::afterHandlersHeld(
                    [this, k] { platform::guarded([&] { unmarkOption(k); }); });
                return;
            }
            platform::guarded([&] { (this->*handler)(); });
        };
    };
    connect(RadioButton1, &QRadioButton::toggled, this, onMark(1, &TForm2::RadioButton1Click));
    connect(RadioButton2, &QRadioButton::toggled, this, onMark(2, &TForm2::RadioButton2Click));
    connect(RadioButton3, &QRadioButton::toggled, this, onMark(3, &TForm2::RadioButton3Click));
    connect(RadioButton4, &QRadioButton::toggled, this, onMark(4, &TForm2::RadioButton4Click));

    Bevel2 = new TopLineBevel(this);
    Bevel2->setGeometry(4, 344, 601, 9);

    crProgressBar1 = new TcrProgressBar(this);
    crProgressBar1->setGeometry(4, 352, 485, 25);
    crProgressBar1->setColor(platform::clNavy);
    crProgressBar1->setStep(2);
    crProgressBar1->setBorderSize(2);
    crProgressBar1->setAccessibleName(QStringLiteral("Пройдено вопросов"));

    BitBtn1 = new platform::TBitBtn(this);
    BitBtn1->setGeometry(496, 352, 109, 25);
    BitBtn1->setKind(platform::TBitBtnKind::bkOK);
    BitBtn1->setCaption(QStringLiteral("Продолжить"));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, platform::guard([this] { Button1Click(); }));

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    // A tick that comes while a wait holds the handlers is counted once the wait is over: the
    // clock loses no second to a slow picture.
    connect(Timer1, &QTimer::timeout, this, platform::guardKept([this] { Timer1Timer(); }));

    setTabOrder(Memo1, RadioButton1);
    setTabOrder(RadioButton1, RadioButton2);
    setTabOrder(RadioButton2, RadioButton3);
    setTabOrder(RadioButton3, RadioButton4);
    setTabOrder(RadioButton4, Edit1);
    setTabOrder(Edit1, BitBtn1);

    // The keys 1 to 4 mark the options wherever the focus is in the window.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    platform::centreOnFirstShow(this);
    platform::frameWindow(this, platform::TitleButtons::None);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int k = optionForKey(*static_cast<QKeyEvent*>(event));
        if (k != 0) {
            // A review shows a past answer: nothing is marked then. (While the feedback dialog
            // is up this window gets no keys at all.)
            if (!quiz::ReviewMode)
                markByKey(k);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm2::markByKey(int k) {
    // As a click does: the option takes the focus and its mark, and its handler runs.
    QRadioButton* button = option(k);
    button->setFocus(Qt::ShortcutFocusReason);
    button->click();
}

void TForm2::setHeader(const QString& header) {
    crLabel1->setCaption(header);
    // A screen reader reads the window's description when the window comes up, before the
    // question text that has the focus.
    setAccessibleDescription(header);
}

void TForm2::describeOptions(int given, int key) {
    for (int k = 1; k <= 4; ++k) {
        QStringList marks;
        if (k == given)
            marks << QStringLiteral("ваш ответ");
        if (k == key)
            marks << QStringLiteral("правильный ответ");
        option(k)->setAccessibleDescription(marks.join(QStringLiteral(", ")));
    }
}

void TForm2::focusQuestion() {
    // Tab then reaches option 1, and a screen reader reads the question first. (A focused
    // option of a group leaves the group's other options out of the Tab chain; each question
    // starts with all of them in it again, in their order.)
    for (int k = 1; k <= 4; ++k)
        option(k)->setFocusPolicy(Qt::StrongFocus);
    Memo1->setFocus(Qt::OtherFocusReason);
}

void TForm2::closeEvent(QCloseEvent* event) {
    // No close box: the window is left through "Продолжить" only, and the menu is hidden
    // meanwhile, so a close from outside would leave nothing on screen.
    event->ignore();
}

void TForm2::setOptionColor(int k, TColor color) {
    TColor& stored = m_optionColors[size_t(k - 1)];
    if (stored == color)
        return;
    stored = color;
    QRadioButton* button = option(k);
    QPalette palette = button->palette();
    palette.setColor(QPalette::Window, platform::toQColor(color));
    button->setPalette(palette);
}

void TForm2::unmarkOption(int k) {
    // An exclusive group keeps its marked button marked; lift the rule for the moment.
    m_optionGroup->setExclusive(false);
    option(k)->setChecked(false);
    m_optionGroup->setExclusive(true);
}

void TForm2::setTimer1Enabled(bool enabled) {
    if (!enabled)
        Timer1->stop();
    else if (!Timer1->isActive())
        Timer1->start();
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    // Continue is the window's default button: Enter anywhere in the window presses it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && BitBtn1->isEnabled() &&
        BitBtn1->isVisible()) {
        BitBtn1->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm2::LoadImage(int n) {
    const std::string& name = quiz::Questions[size_t(quiz::Order[size_t(n)])].Picture;
    try {
        Image1->setPicture(platform::loadPicture(name));
        return;
    } catch (const platform::EInvalidGraphic&) {
    } catch (const platform::EInOutError&) {
    }
    Image1->setPicture(platform::loadPicture(quiz::kDefaultPicture));
}

void TForm2::ShowQuestion(int p) {
    const quiz::kltRec& record = quiz::Questions[size_t(quiz::Order[size_t(p)])];
    std::vector<std::exception_ptr> failures;

    Memo1->setPlainText(platform::fromCp1251Lines(record.Question));

    try {
        LoadImage(p);
    } catch (const std::exception&) {
        failures.push_back(std::current_exception());
        // The picture of the previous question must not stand beside this one's text.
        try {
            Image1->setPicture(platform::loadPicture(quiz::kDefaultPicture));
        } catch (const std::exception&) {
            Image1->setPicture(QImage());
        }
    }

    bool captionFailed = false;
    for (int k = 1; k <= 4; ++k) {
        QString caption;
        try {
            caption = platform::fromCp1251(record.Answers.get(k - 1));
        } catch (const std::exception&) {
            // Only the first missing line is reported; the later options are just as empty.
            if (!captionFailed)
                failures.push_back(std::current_exception());
            captionFailed = true;
        }
        option(k)->setText(caption);
    }

    for (const std::exception_ptr& failure : failures) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            platform::reportError(error);
        }
    }
}

void TForm2::RadioButton1Click() {
    BitBtn1->setEnabled(true);
}

void TForm2::RadioButton2Click() {
    BitBtn1->setEnabled(true);
}

void TForm2::RadioButton3Click() {
    BitBtn1->setEnabled(true);
}

void TForm2::RadioButton4Click() {
    BitBtn1->setEnabled(true);
}

void TForm2::Timer1Timer() {
    tickClock();
    Edit1->setText(quiz::clockText(quiz::Hours, quiz::Minutes, quiz::Seconds));
}

void TForm2::MarkAnswer(int n) {
    quiz::Given[size_t(n)] = quiz::Choice;
    emit answerMarked(n, quiz::Key[size_t(n)] == quiz::Choice);
}

void TForm2::Button1Click() {
    for (int k = 1; k <= 4; ++k)
        setOptionColor(k, platform::clBtnFace);
    describeOptions(0, 0);
    if (quiz::ReviewMode) {
        hide();
        emit reviewLeft();
        return;
    }
    BitBtn1->setEnabled(false);
    for (int k = 1; k <= 4; ++k) {
        if (option(k)->isChecked()) {
            quiz::Choice = k;
            unmarkOption(k);
        }
    }
    MarkAnswer(quiz::Position);
    const int key = quiz::Key[size_t(quiz::Position)];
    const bool right = key == quiz::Choice;
    if (right)
        ++quiz::CorrectCount;
    // Returns once the learner has acknowledged the verdict.
    emit feedbackDue(right, key);
    --quiz::Remaining;
    crProgressBar1->setPercent(quiz::PercentOf(quiz::Position, quiz::QuestionCount));
    ++quiz::Position;
    if (quiz::Remaining >= 2) {
        focusQuestion();
        ShowQuestion(quiz::Position);
        setHeader(quiz::nextHeader(quiz::Position, quiz::CorrectCount));
        // Drawn while the learner reads this one.
        drawPictureAheadSoon(quiz::Position + 1);
    } else {
        emit lastAnswerTaken();
    }
}
