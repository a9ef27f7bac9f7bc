// The real message box, as the module shows it when no test seam is installed: its title is whole in the
// title bar, also at the device pixel ratio the run was started with (QT_SCALE_FACTOR) and with a large
// application font.
#include "platform/ui/MessageBox.h"

#include "fixtures/Keys.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <optional>

Q_DECLARE_METATYPE(TMsgKind)

class MessageBoxTest : public QObject {
    Q_OBJECT

private slots:
    void titleIsWholeInTheTitleBar_data();
    void titleIsWholeInTheTitleBar();
};

void MessageBoxTest::titleIsWholeInTheTitleBar_data() {
    QTest::addColumn<TMsgKind>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fontPixels"); // the application font's size; 0 keeps the system's

    const QString longCaption = QStringLiteral("Alimentatie enz. - Aangifte inkomstenbelasting");
    const struct {
        const char* name;
        TMsgKind kind;
        QString text;
    } boxes[] = {
        {"confirmation", TMsgKind::Confirmation, QStringLiteral("Regel verwijderen ?")},
        {"question", TMsgKind::Question, QStringLiteral("Wijzigingen niet opslaan en sluiten?")},
        {"warning", TMsgKind::Warning, QStringLiteral("Fout: Statusbarvakjes")},
        {"error", TMsgKind::Error, QStringLiteral("Kan record niet vinden")},
        {"plain", TMsgKind::Plain, QStringLiteral("Ok")},
    };
    for (const auto& box : boxes) {
        for (int pixels : {0, 24}) {
            QTest::addRow("%s, font %d", box.name, pixels) << box.kind << longCaption << box.text << pixels;
        }
    }
}

void MessageBoxTest::titleIsWholeInTheTitleBar() {
    QFETCH(TMsgKind, kind);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(int, fontPixels);
    const QFont systemFont = QApplication::font();
    if (fontPixels > 0) {
        QFont large = systemFont;
        large.setPixelSize(fontPixels);
        QApplication::setFont(large);
    }
    // The real boxes.
    SetMessageBoxSeam(nullptr);

    std::optional<int> boxWidth;
    QString shownTitle;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        poll.stop();
        boxWidth = box->width();
        shownTitle = box->windowTitle();
        // Escape answers every kind of box.
        SendKey(Qt::Key_Escape, Qt::NoModifier, box);
    });
    poll.start();
    ShowMessageBox(kind, text, caption);
    QApplication::setFont(systemFont);

    QVERIFY(boxWidth.has_value());
    QCOMPARE(shownTitle, caption);
    // The title in the title bar's (bold) font, beside the bar's icon and its three buttons, each at
    // least as wide as a line of that font is high.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    if (fontPixels > 0) {
        titleFont.setPixelSize(fontPixels);
    }
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    const int needed = metrics.horizontalAdvance(caption) + 4 * metrics.height();
    QVERIFY2(*boxWidth >= needed,
             qPrintable(QStringLiteral("box %1 wide, title needs %2").arg(*boxWidth).arg(needed)));
}

QTEST_MAIN(MessageBoxTest)
#include "MessageBoxTest.moc"
