#pragma once
// The topic menu, the program's main window: the titles of the test files of the working
// directory, and the way into a test, into the help window and out of the program.

#include <QWidget>

class QCloseEvent;
class QKeyEvent;
class QListWidget;
class TcrLabel;
class TopLineBevel;
namespace platform {
class TBitBtn;
}

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    TcrLabel* crLabel1;
    QListWidget* ListBox1;
    TopLineBevel* Bevel1;
    platform::TBitBtn* BitBtn2;
    platform::TBitBtn* BitBtn3;
    platform::TBitBtn* BitBtn1;

    // The lists of the test state, then the topic scan and the selection of the first entry.
    // Run once, by the constructor.
    void FormCreate();
    // Allows every close. The lists stay: a close can still be called off by the system, so
    // they are released only once the event loop has ended (releaseLists).
    void FormCloseQuery(bool& canClose);
    void Button1Click();
    void BitBtn2Click();
    void BitBtn3Click();

    // The selected entry of the topic list, -1 when none.
    int selectedIndex() const;

signals:
    // The menu has been closed: the program ends.
    void closed();
    // "Продолжить": the selected entry is to be loaded and started.
    void testChosen();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

inline TForm1* Form1 = nullptr;

// Releases the lists of the test state: TopicFiles, TestLines, then the question and answer
// lists of the ten records. Run when the program really ends.
void releaseLists();
