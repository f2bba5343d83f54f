// The folder that the folder question offers first: the one chosen last while it exists, the
// home folder otherwise. The settings live in a temporary home.

#include "app/Start.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestStartFolder : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

    static void setLastFolder(const QString& folder) {
        QSettings settings(QStringLiteral("kelto"), QStringLiteral("kelto"));
        if (folder.isNull())
            settings.remove(QStringLiteral("lastFolder"));
        else
            settings.setValue(QStringLiteral("lastFolder"), folder);
        settings.sync();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        // Before the first settings object: the settings' paths are taken once per process.
        qputenv("HOME", m_home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral(".config")).toLocal8Bit());
        QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("tests/physics")));
    }

    void offered_data() {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("offered");
        QTest::newRow("nothing chosen yet: home") << QString() << "";
        QTest::newRow("the folder chosen last") << "tests/physics"
                                                << "tests/physics";
        QTest::newRow("a folder that is gone: home") << "tests/chemistry"
                                                     << "";
        QTest::newRow("an empty setting: home") << ""
                                                << "";
    }

    void offered() {
        QFETCH(QString, last);
        QFETCH(QString, offered);
        setLastFolder(last.isNull() ? QString() : last.isEmpty() ? "" : m_home.filePath(last));
        QCOMPARE(lastChosenFolder(), offered.isEmpty() ? m_home.path() : m_home.filePath(offered));
    }
};

QTEST_GUILESS_MAIN(TestStartFolder)
#include "test_startfolder.moc"
