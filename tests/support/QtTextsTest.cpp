// Qt's own dialogs in Dutch once the suite's Qt texts are installed, and in English again without them.
#include "support/QtTexts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>

class QtTextsTest : public QObject {
    Q_OBJECT

private slots:
    void standardButtonsSpeakDutch_data();
    void standardButtonsSpeakDutch();
};

void QtTextsTest::standardButtonsSpeakDutch_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("dutch");
    QTest::newRow("cancel") << int(QDialogButtonBox::Cancel) << "Cancel"
                            << "Annuleren";
    QTest::newRow("save") << int(QDialogButtonBox::Save) << "Save"
                          << "Opslaan";
    QTest::newRow("yes") << int(QDialogButtonBox::Yes) << "&Yes"
                         << "&Ja";
}

void QtTextsTest::standardButtonsSpeakDutch() {
    QFETCH(int, button);
    QFETCH(QString, english);
    QFETCH(QString, dutch);
    const auto standard = QDialogButtonBox::StandardButton(button);
    const auto text = [standard] {
        QDialogButtonBox box(standard);
        return box.button(standard)->text();
    };
    QCOMPARE(text(), english);
    {
        const std::unique_ptr<QTranslator> texts = InstallDutchQtTexts(*QCoreApplication::instance());
        QVERIFY2(texts != nullptr, "no Dutch Qt translations on this system (qt6-translations-l10n)");
        QCOMPARE(text(), dutch);
    }
    // A translator that goes uninstalls itself.
    QCOMPARE(text(), english);
}

QTEST_MAIN(QtTextsTest)
#include "QtTextsTest.moc"
