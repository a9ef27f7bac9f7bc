#include "platform/ui/EditMask.h"

#include "platform/sys/FormatSettings.h"

#include <QTest>

// Types a sequence into the mask as an edit field would, starting at the caret position 0.
QString typeAll(const TEditMask& mask, const QString& keys) {
    QString display = mask.EmptyText();
    int caret = 0;
    for (const QChar c : keys) {
        const int next = mask.Type(display, caret, c);
        if (next >= 0) {
            caret = next;
        }
    }
    return display;
}

class EditMaskTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dateOfBirthMask_data();
    void dateOfBirthMask();
    void formatsStoredTexts_data();
    void formatsStoredTexts();
    void otherMaskCharacters();

private:
    TFormatSettings m_saved;
};

void EditMaskTest::init() {
    m_saved = FormatSettings();
    FormatSettings().DateSeparator = QLatin1Char('-');
}

void EditMaskTest::cleanup() {
    FormatSettings() = m_saved;
}

void EditMaskTest::dateOfBirthMask_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("display");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << ""
                             << "__-__-____" << false << "  -  -    ";
    QTest::newRow("full date") << "15031960"
                               << "15-03-1960" << true << "15-03-1960";
    QTest::newRow("day only") << "15"
                              << "15-__-____" << false << "15-  -    ";
    QTest::newRow("not a date but fits") << "31022009"
                                         << "31-02-2009" << true << "31-02-2009";
    QTest::newRow("separators end short groups") << "5-3-1960"
                                                 << "_5-_3-1960" << true << " 5- 3-1960";
    QTest::newRow("letters refused") << "1a5b0c3d1960"
                                     << "15-03-1960" << true << "15-03-1960";
    QTest::newRow("typed separators in place") << "15-03-1960"
                                               << "15-03-1960" << true << "15-03-1960";
    QTest::newRow("year short") << "1503196"
                                << "15-03-196_" << false << "15-03-196 ";
    QTest::newRow("too much is ignored") << "150319601"
                                         << "15-03-1960" << true << "15-03-1960";
}

void EditMaskTest::dateOfBirthMask() {
    QFETCH(QString, keys);
    QFETCH(QString, display);
    QFETCH(bool, complete);
    QFETCH(QString, text);
    const TEditMask mask(QStringLiteral("!90/90/0000;1;_"));
    QCOMPARE(mask.Length(), 10);
    QCOMPARE(mask.EmptyText(), QStringLiteral("__-__-____"));
    const QString typed = typeAll(mask, keys);
    QCOMPARE(typed, display);
    QCOMPARE(mask.IsComplete(typed), complete);
    QCOMPARE(mask.IsBlank(typed), keys.isEmpty());
    QCOMPARE(mask.Text(typed), text);
}

void EditMaskTest::formatsStoredTexts_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("display");
    QTest::newRow("empty") << ""
                           << "__-__-____";
    QTest::newRow("edit text") << "15-03-1960"
                               << "15-03-1960";
    QTest::newRow("leading blanks") << " 5- 3-1960"
                                    << "_5-_3-1960";
    QTest::newRow("short groups") << "5-3-1960"
                                  << "_5-_3-1960";
}

void EditMaskTest::formatsStoredTexts() {
    QFETCH(QString, stored);
    QFETCH(QString, display);
    const TEditMask mask(QStringLiteral("!90/90/0000;1;_"));
    QCOMPARE(mask.Format(stored), display);
}

void EditMaskTest::otherMaskCharacters() {
    // Without "!" short groups keep their blanks at the end; ";0" leaves the literals out of the text.
    const TEditMask trailing(QStringLiteral("90/90/0000;0;*"));
    QCOMPARE(trailing.EmptyText(), QStringLiteral("**-**-****"));
    const QString typed = typeAll(trailing, QStringLiteral("5-3-1960"));
    QCOMPARE(typed, QStringLiteral("5*-3*-1960"));
    QCOMPARE(trailing.Text(typed), QStringLiteral("5 3 1960"));

    const TEditMask postcode(QStringLiteral(">0000 LL;1;_"));
    QCOMPARE(postcode.EmptyText(), QStringLiteral("____ __"));
    QCOMPARE(typeAll(postcode, QStringLiteral("1234ab")), QStringLiteral("1234 AB"));
    QVERIFY(postcode.IsComplete(QStringLiteral("1234 AB")));
    int missing = -1;
    QVERIFY(!postcode.IsComplete(QStringLiteral("1234 A_"), &missing));
    QCOMPARE(missing, 6);

    const TEditMask literal(QStringLiteral("\\90;1;_"));
    QCOMPARE(literal.EmptyText(), QStringLiteral("9_"));
    QCOMPARE(typeAll(literal, QStringLiteral("7")), QStringLiteral("97"));
}

QTEST_GUILESS_MAIN(EditMaskTest)
#include "EditMaskTest.moc"
