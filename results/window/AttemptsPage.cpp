/*
 * Shows a filtered table of attempts above the answers of the current one. The dates, the lists
 * and the name field lead to applyFilter(), which builds a whole AttemptFilter from them and gives
 * it to the table's model. Row changes, model resets and new data in the current row lead to
 * showDetail(), which reads the current index afresh. refreshChoices() refills the lists when a
 * journal is opened. The journal and the library are held by reference and must outlive the page.
 */
#include "results/window/AttemptsPage.h"

#include "results/core/Analysis.h"
#include "results/window/Tables.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace results {
namespace {

// The earliest date of the date fields stands for "any": the field then shows «любая».
const QDate kAnyDate(2000, 1, 1);

// Turns a date into the day number that the filter's fromDay and toDay hold.
std::int64_t dayOf(const QDate& date) {
    return journal::daysFromCivil(date.year(), date.month(), date.day());
}

QDateEdit* dateField(const QString& name, QWidget* parent) {
    auto* field = new QDateEdit(parent);
    field->setCalendarPopup(true);
    // Qt shows the special text while the date equals the minimum, so a field that starts at
    // kAnyDate reads «любая».
    field->setMinimumDate(kAnyDate);
    field->setSpecialValueText(QStringLiteral("любая"));
    field->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    field->setDate(kAnyDate);
    field->setAccessibleName(name);
    return field;
}

QLabel* labelFor(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // With a buddy set, the letter after & in the text becomes a shortcut that moves the focus to
    // that field.
    label->setBuddy(buddy);
    return label;
}

} // namespace

AttemptsPage::AttemptsPage(const journal::LiveJournal& journal, const TestLibrary& library,
                           QWidget* parent)
    : QWidget(parent)
    , m_journal(journal)
    , m_library(library)
    , m_model(new AttemptsModel(journal, this))
    , m_detail(new DetailModel(this))
    , m_from(dateField(QStringLiteral("Дата с"), this))
    , m_to(dateField(QStringLiteral("Дата по"), this))
    , m_group(new QComboBox(this))
    , m_test(new QComboBox(this))
    , m_name(new QLineEdit(this))
    , m_table(new QTableView(this))
    , m_detailTitle(new QLabel(this))
    , m_detailTable(new QTableView(this)) {
    m_group->setAccessibleName(QStringLiteral("Класс"));
    m_test->setAccessibleName(QStringLiteral("Тест"));
    m_name->setAccessibleName(QStringLiteral("Поиск по имени"));
    m_name->setPlaceholderText(QStringLiteral("часть имени или логина"));
    m_name->setClearButtonEnabled(true);
    m_test->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    auto* filters = new QHBoxLayout;
    filters->addWidget(labelFor(QStringLiteral("&С:"), m_from, this));
    filters->addWidget(m_from);
    filters->addWidget(labelFor(QStringLiteral("&по:"), m_to, this));
    filters->addWidget(m_to);
    filters->addWidget(labelFor(QStringLiteral("&Класс:"), m_group, this));
    filters->addWidget(m_group);
    filters->addWidget(labelFor(QStringLiteral("&Тест:"), m_test, this));
    filters->addWidget(m_test, 1);
    filters->addWidget(labelFor(QStringLiteral("&Имя:"), m_name, this));
    filters->addWidget(m_name, 1);

    setUpTable(m_table, QStringLiteral("Попытки"));
    m_table->setModel(m_model);
    // Set before sorting is enabled, because setSortingEnabled(true) sorts at once by the
    // indicator. The table so begins with the newest attempts.
    m_table->horizontalHeader()->setSortIndicator(AttemptsModel::Start, Qt::DescendingOrder);
    m_table->setSortingEnabled(true);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->resizeSection(AttemptsModel::Start, 150);
    m_table->horizontalHeader()->resizeSection(AttemptsModel::Learner, 170);
    m_table->horizontalHeader()->resizeSection(AttemptsModel::Test, 200);

    setUpTable(m_detailTable, QStringLiteral("Ответы попытки"));
    m_detailTable->setModel(m_detail);
    m_detailTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_detailTitle->setWordWrap(true);
    m_detailTitle->setBuddy(m_detailTable);

    auto* detail = new QWidget(this);
    auto* detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->addWidget(m_detailTitle);
    detailLayout->addWidget(m_detailTable, 1);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(m_table);
    splitter->addWidget(detail);
    // When the window grows, the attempts take three parts of the added height and the answers
    // two.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(splitter, 1);

    // Filled before the signals are connected, so the first filling does not run applyFilter().
    refreshChoices();
    connect(m_from, &QDateEdit::dateChanged, this, &AttemptsPage::applyFilter);
    connect(m_to, &QDateEdit::dateChanged, this, &AttemptsPage::applyFilter);
    connect(m_group, &QComboBox::currentIndexChanged, this, &AttemptsPage::applyFilter);
    connect(m_test, &QComboBox::currentIndexChanged, this, &AttemptsPage::applyFilter);
    connect(m_name, &QLineEdit::textChanged, this, &AttemptsPage::applyFilter);
    // setModel() gives the table a new selection model, so this connection has to come after it,
    // and would have to be made again if the model were replaced.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &AttemptsPage::showDetail);
    // Enter on a row goes to its answers.
    connect(m_table, &QTableView::activated, this, [this] { m_detailTable->setFocus(); });
    // A reset clears the current index without emitting currentRowChanged. Without this connection
    // the answers of a row that is gone would stay on view.
    connect(m_model, &QAbstractItemModel::modelReset, this, &AttemptsPage::showDetail);
    // A live record of the attempt shown adds to its answers.
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& top, const QModelIndex& bottom) {
                // With rows 4 to 6 changed and row 5 current, the answers are reloaded. With no
                // current row this is -1, which no range contains. Changes that begin past column
                // 0 are passed over.
                const int row = m_table->currentIndex().row();
                if (row >= top.row() && row <= bottom.row() && top.column() == 0)
                    showDetail();
            });
    connect(&journal, &journal::LiveJournal::opened, this, &AttemptsPage::refreshChoices);
    // No row has been chosen yet, so this puts up the hint to choose an attempt.
    showDetail();
    // A view chosen from the menu gives the keyboard to what it is for.
    setFocusProxy(m_table);
}

namespace {

// Fills a list with "all" and the choices, keeping what was chosen; a list that already holds
// them is left alone, so that a live journal does not disturb a list the teacher is using.
void fillChoices(QComboBox* box, const QString& all,
                 const QList<std::pair<QString, QVariant>>& choices) {
    // The "all" entry at index 0 makes the list one longer than the choices, so choice i is
    // compared with item i + 1: three choices need four items. The first difference ends the loop.
    bool same = box->count() == choices.size() + 1;
    for (int i = 0; same && i < choices.size(); ++i)
        same =
            box->itemData(i + 1) == choices[i].second && box->itemText(i + 1) == choices[i].first;
    if (same)
        return;
    // Read before clear() loses it.
    const QVariant chosen = box->currentData();
    // The steps of refilling can emit currentIndexChanged, which would run applyFilter() with the
    // list half filled.
    QSignalBlocker block(box);
    box->clear();
    box->addItem(all);
    for (const auto& [text, data] : choices)
        box->addItem(text, data);
    // A choice that is not in the new list gives -1, which becomes 0, the "all" entry.
    box->setCurrentIndex(std::max(0, box->findData(chosen)));
}

} // namespace

void AttemptsPage::refreshChoices() {
    const auto& store = m_journal.store();
    // Pairs compare by text first and by id when the texts are equal. The stored text is what is
    // sorted, so an empty one, shown as «без класса», comes first.
    QList<std::pair<QString, journal::TextId>> sorted;
    for (const journal::TextId g : store.startedGroups())
        sorted.append({store.text(g), g});
    std::sort(sorted.begin(), sorted.end());
    QList<std::pair<QString, QVariant>> groupChoices, testChoices;
    // The id is stored as quint32 because applyFilter() reads it back with toUInt().
    for (const auto& [text, id] : sorted)
        groupChoices.append(
            {text.isEmpty() ? QStringLiteral("без класса") : text, QVariant(quint32(id))});
    // The title's id takes the upper 32 bits and the hash's the lower, so one title with two
    // different hashes makes two entries. The order is that of testsOf().
    for (const TestKey& key : testsOf(store))
        testChoices.append(
            {store.text(key.title), QVariant::fromValue((quint64(key.title) << 32) | key.sha256)});
    fillChoices(m_group, QStringLiteral("все классы"), groupChoices);
    fillChoices(m_test, QStringLiteral("все тесты"), testChoices);
}

void AttemptsPage::applyFilter() {
    // Starts from a default filter each time, so a field set back to "any" drops its limit without
    // anything to undo.
    AttemptFilter filter;
    // A field left at 01.01.2000 sets no limit; the earliest day that can be one is 02.01.2000.
    if (m_from->date() > kAnyDate)
        filter.fromDay = dayOf(m_from->date());
    if (m_to->date() > kAnyDate)
        filter.toDay = dayOf(m_to->date());
    // Index 0 is the "all" entry and -1 means no entry is selected; neither sets a limit.
    if (m_group->currentIndex() > 0)
        filter.group = journal::TextId(m_group->currentData().toUInt());
    if (m_test->currentIndex() > 0) {
        // Splits the number made in refreshChoices(): 12884901895 gives title 3 and hash 7.
        const quint64 key = m_test->currentData().toULongLong();
        filter.test = TestKey{journal::TextId(key >> 32), journal::TextId(key & 0xffffffffu)};
    }
    // Spaces typed around the name are dropped, so they do not become part of the search.
    filter.name = m_name->text().trimmed();
    m_model->setFilter(filter);
}

void AttemptsPage::showDetail() {
    const QModelIndex current = m_table->currentIndex();
    const auto& store = m_journal.store();
    if (!current.isValid()) {
        // The model is told that there is no attempt, so that earlier answers do not stay beside
        // the hint.
        m_detail->show(&store, std::nullopt, &m_library);
        m_detailTitle->setText(QStringLiteral("Выберите попытку в таблице, чтобы увидеть её "
                                              "ответы."));
        return;
    }
    // Sorting and filtering change which attempt a row holds, so the row is not an index into
    // store.attempts(). attemptAt() translates it.
    const std::uint32_t number = m_model->attemptAt(current.row());
    const journal::Attempt& a = store.attempts()[number];
    m_detail->show(&store, number, &m_library);
    // All five strings go in through one arg() call, so a "%2" inside a name or title is left as
    // it is rather than taken for a place to fill.
    QString title = QStringLiteral("%1, %2 — «%3», %4 %5")
                        .arg(learnerName(store, a), store.text(a.host), store.text(a.title),
                             journal::localDate(a.start), journal::localClock(a.start));
    // Asked after show(), since the answer depends on the attempt just given to the model. The
    // notes tell apart a test folder that is not set and one without a matching file.
    if (!m_detail->hasTexts())
        title += m_library.folder().isEmpty()
                     ? QStringLiteral(" (тексты вопросов: укажите папку тестов)")
                     : QStringLiteral(" (файла теста с тем же SHA-256 в папке тестов нет)");
    m_detailTitle->setText(title);
    // Gives assistive tools the same words with the table itself, so whoever lands there knows
    // whose answers these are.
    m_detailTable->setAccessibleDescription(title);
}

} // namespace results
