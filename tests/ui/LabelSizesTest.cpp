#include "ui/LabelSizes.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <functional>

// Kept hints are only taken over by labels that would measure the same: a label that differs from one
// measured before in anything its hint is made of gets its own.
class LabelSizesTest : public QObject {
    Q_OBJECT

private slots:
    void differentLabelsGetTheirOwnHint_data() {
        QTest::addColumn<std::function<void(QLabel&)>>("change");
        QTest::newRow("nothing") << std::function<void(QLabel&)>([](QLabel&) {});
        QTest::newRow("text") << std::function<void(QLabel&)>(
            [](QLabel& l) { l.setText(QStringLiteral("Landcode is altijd 3 hoofdletters !")); });
        QTest::newRow("font size") << std::function<void(QLabel&)>([](QLabel& l) {
            QFont f = l.font();
            f.setPixelSize(20);
            l.setFont(f);
        });
        QTest::newRow("bold") << std::function<void(QLabel&)>([](QLabel& l) {
            QFont f = l.font();
            f.setBold(!f.bold());
            l.setFont(f);
        });
        QTest::newRow("margin") << std::function<void(QLabel&)>([](QLabel& l) { l.setMargin(7); });
        QTest::newRow("indent with a frame") << std::function<void(QLabel&)>([](QLabel& l) {
            l.setFrameStyle(QFrame::Box | QFrame::Plain);
            l.setLineWidth(3);
        });
        QTest::newRow("indent") << std::function<void(QLabel&)>([](QLabel& l) { l.setIndent(12); });
        QTest::newRow("contents margins")
            << std::function<void(QLabel&)>([](QLabel& l) { l.setContentsMargins(3, 4, 5, 6); });
        QTest::newRow("minimum size")
            << std::function<void(QLabel&)>([](QLabel& l) { l.setMinimumSize(300, 40); });
        QTest::newRow("rich text") << std::function<void(QLabel&)>(
            [](QLabel& l) { l.setText(QStringLiteral("<b>Naam</b> <i>en adres</i>")); });
        QTest::newRow("word wrap") << std::function<void(QLabel&)>([](QLabel& l) {
            l.setText(QStringLiteral("Vul hieronder de gegevens in van degene aan wie werd betaald"));
            l.setWordWrap(true);
        });
        QTest::newRow("selectable") << std::function<void(QLabel&)>(
            [](QLabel& l) { l.setTextInteractionFlags(Qt::TextSelectableByMouse); });
        QTest::newRow("style sheet font") << std::function<void(QLabel&)>(
            [](QLabel& l) { l.setStyleSheet(QStringLiteral("font-size: 30px")); });
    }

    void differentLabelsGetTheirOwnHint() {
        QFETCH(std::function<void(QLabel&)>, change);
        QWidget parent;
        QFont font(QStringLiteral("MS Sans Serif"));
        font.setPixelSize(11);
        font.setBold(true);
        parent.setFont(font);
        // Measured first, so that its hint is kept.
        QLabel first(QStringLiteral("Naam   "), &parent);
        const QSize firstHint = first.sizeHint();
        QCOMPARE(LabelSizeHint(first), firstHint);

        QLabel label(QStringLiteral("Naam   "), &parent);
        change(label);
        // A fresh label of the same make-up measures itself, without what the helper may have kept.
        QLabel reference(label.text(), &parent);
        change(reference);
        QCOMPARE(LabelSizeHint(label), reference.sizeHint());
        // The first label's hint is still its own.
        QCOMPARE(LabelSizeHint(first), firstHint);
    }

    // A buddy turns an '&' in the text into a shortcut that is not shown, so the same text measures
    // otherwise with a buddy than without one, whichever of the two was measured first.
    void buddyDecidesWhatTheTextShows_data() {
        QTest::addColumn<bool>("firstHasBuddy");
        QTest::addColumn<QString>("text");
        QTest::newRow("with a buddy first") << true << QStringLiteral("&Naam   ");
        QTest::newRow("without a buddy first") << false << QStringLiteral("&Naam   ");
        QTest::newRow("with a buddy first, two shortcuts") << true << QStringLiteral("&Adres && &woonplaats");
        QTest::newRow("without a buddy first, two shortcuts")
            << false << QStringLiteral("&Adres && &woonplaats");
    }

    void buddyDecidesWhatTheTextShows() {
        QFETCH(bool, firstHasBuddy);
        QFETCH(QString, text);
        QWidget parent;
        QFont font(QStringLiteral("MS Sans Serif"));
        font.setPixelSize(11);
        font.setBold(true);
        parent.setFont(font);
        QWidget field(&parent);
        const auto makeLabel = [&](bool buddy) {
            auto* label = new QLabel(text, &parent);
            if (buddy) {
                label->setBuddy(&field);
            }
            return label;
        };
        QLabel* first = makeLabel(firstHasBuddy);
        const QSize firstHint = makeLabel(firstHasBuddy)->sizeHint();
        QCOMPARE(LabelSizeHint(*first), firstHint);

        QLabel* other = makeLabel(!firstHasBuddy);
        const QSize otherHint = makeLabel(!firstHasBuddy)->sizeHint();
        // The two really measure differently, or the case would show nothing.
        QVERIFY(otherHint != firstHint);
        QCOMPARE(LabelSizeHint(*other), otherHint);
        QCOMPARE(LabelSizeHint(*first), firstHint);
    }
};

QTEST_MAIN(LabelSizesTest)
#include "LabelSizesTest.moc"
