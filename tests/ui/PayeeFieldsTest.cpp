// The payee's country code and postal code on the second page: upper case and the written form as the user
// types, a red mark with a hint for a value that cannot be right, and nothing typed refused or lost,
// whichever way the field is left. What is stored is read back through a connection of its own.
#include "WindowFixture.h"
#include "data/DataModule.h"
#include "fixtures/MessageBoxRecorder.h"
#include "fixtures/TestEnvironment.h"
#include "platform/db/Table.h"
#include "platform/sys/Screen.h"
#include "platform/ui/AdvStatusBar.h"
#include "platform/ui/DBEdit.h"
#include "ui/Hoofd.h"
#include "ui/PageControl.h"

#include <QApplication>
#include <QClipboard>
#include <QTabBar>
#include <QtTest>

namespace {

// Taxpayer 1 of the demo: payee in "3514 KD", "NLD".
constexpr int kTaxpayer = 1;

enum class Field { PostalCode, Country };
enum class Leave { Tab, Enter, ClickElsewhere, PageChange, F12 };

const QColor kRed(0xFF, 0x00, 0x00);
const QColor kWhite(Qt::white);
const QString kCountryHint = QStringLiteral("Onbekende landcode");
const QString kPostalCodeHint = QStringLiteral("Geen Nederlandse postcode");

} // namespace

Q_DECLARE_METATYPE(Field)
Q_DECLARE_METATYPE(Leave)

class PayeeFieldsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { SetScreenSizeOverride(QSize(1024, 768)); }
    void cleanup() { m_fixture.reset(); }

    void typedValueIsStoredAndMarked_data();
    void typedValueIsStoredAndMarked();
    void countryIsUpperCasedWhenPasted_data();
    void countryIsUpperCasedWhenPasted();
    void storedValuesAreJudgedWhenThePageShows_data();
    void storedValuesAreJudgedWhenThePageShows();
    void countryDecidesHowThePostalCodeIsTaken_data();
    void countryDecidesHowThePostalCodeIsTaken();

private:
    // The window for the taxpayer with the payee's postal code and country as given (a null text stores
    // null), on the second page with the focus in the share field.
    TFrm_Hoofd& showSecondPage(const QString& postalCode, const QString& country);
    TDBEdit* edit(Field field) const;
    void focus(TDBEdit* field);
    void leave(Leave how, TDBEdit* field);
    QString stored(const char* column);
    QString hint() const { return m_fixture->Window().StatusBar_Aandeel->Panel(3).Text; }

    std::unique_ptr<WindowFixture> m_fixture;
};

TFrm_Hoofd& PayeeFieldsTest::showSecondPage(const QString& postalCode, const QString& country) {
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->Env().Exec(
        QStringLiteral("UPDATE Pga_AlimentatieAlg SET BET_AAN_POSTCODE = ?, BET_AAN_LAND = ? WHERE ID = ?"),
        {postalCode.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(postalCode),
         country.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(country), kTaxpayer});
    TFrm_Hoofd& w = m_fixture->Show(kTaxpayer);
    w.PageControl1->SelectPage(1);
    if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == w.DBEdit4; })) {
        qWarning("the share field did not get the focus");
    }
    return w;
}

TDBEdit* PayeeFieldsTest::edit(Field field) const {
    TFrm_Hoofd& w = m_fixture->Window();
    return field == Field::PostalCode ? w.DBEditBET_AAN_POSTCODE : w.DBEditBET_AAN_LAND;
}

// Enters the field as a click does, and selects its text with the keys, so what is typed replaces it.
void PayeeFieldsTest::focus(TDBEdit* field) {
    QTest::mouseClick(field, Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
    PressKey(Qt::Key_End);
    PressKey(Qt::Key_Home, Qt::ShiftModifier);
}

void PayeeFieldsTest::leave(Leave how, TDBEdit* field) {
    TFrm_Hoofd& w = m_fixture->Window();
    switch (how) {
    case Leave::Tab:
        PressKey(Qt::Key_Tab);
        break;
    case Leave::Enter:
        PressKey(Qt::Key_Return);
        break;
    case Leave::ClickElsewhere:
        QTest::mouseClick(w.DBEditBET_AAN_NAAM, Qt::LeftButton);
        break;
    case Leave::PageChange: {
        QTabBar* tabs = w.PageControl1->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
        QTRY_COMPARE(w.PageControl1->currentIndex(), 2);
        break;
    }
    case Leave::F12:
        PressKey(Qt::Key_F12);
        QTRY_VERIFY(!w.isVisible());
        return;
    }
    QTRY_VERIFY(QApplication::focusWidget() != field);
}

QString PayeeFieldsTest::stored(const char* column) {
    return m_fixture->Env()
        .ReadValue(
            QStringLiteral("SELECT %1 FROM Pga_AlimentatieAlg WHERE ID = ?").arg(QLatin1String(column)),
            {kTaxpayer})
        .toString();
}

void PayeeFieldsTest::typedValueIsStoredAndMarked_data() {
    QTest::addColumn<QString>("country"); // stored before the window opens; null: none
    QTest::addColumn<Field>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // in the field as typed, before it is left
    QTest::addColumn<Leave>("how");
    QTest::addColumn<QString>("storedPostalCode");
    QTest::addColumn<QString>("storedCountry");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QString>("hint");
    struct Input {
        const char* name;
        const char* country;
        Field field;
        const char* typed;
        const char* shown;
        const char* storedPostalCode;
        const char* storedCountry;
        bool marked;
        const QString& hint;
    };
    const QString none;
    const Input inputs[] = {
        {"country in lower case", "NLD", Field::Country, "bel", "BEL", "3514 KD", "BEL", false, none},
        {"country that is no code", "NLD", Field::Country, "xyz", "XYZ", "3514 KD", "XYZ", true,
         kCountryHint},
        {"country name", "NLD", Field::Country, "nederland", "NEDERLAND", "3514 KD", "NEDERLAND", true,
         kCountryHint},
        {"postal code without space", "NLD", Field::PostalCode, "1234ab", "1234ab", "1234 AB", "NLD", false,
         none},
        {"postal code in lower case", "NLD", Field::PostalCode, "1234 ab", "1234 ab", "1234 AB", "NLD", false,
         none},
        {"postal code, no country", nullptr, Field::PostalCode, "1234AB", "1234AB", "1234 AB", "", false,
         none},
        {"postal code that is not Dutch", "NLD", Field::PostalCode, "12ab", "12ab", "12ab", "NLD", true,
         kPostalCodeHint},
        {"postal code never given out", "NLD", Field::PostalCode, "1234 sa", "1234 sa", "1234 sa", "NLD",
         true, kPostalCodeHint},
        {"Belgian postal code", "BEL", Field::PostalCode, "1000", "1000", "1000", "BEL", false, none},
        {"Dutch form for another country", "BEL", Field::PostalCode, "1234ab", "1234ab", "1234ab", "BEL",
         false, none},
    };
    const std::pair<const char*, Leave> ways[] = {
        {"Tab", Leave::Tab},
        {"Enter", Leave::Enter},
        {"click elsewhere", Leave::ClickElsewhere},
        {"page change", Leave::PageChange},
        {"F12, field open", Leave::F12},
    };
    for (const Input& input : inputs) {
        for (const auto& [way, how] : ways) {
            QTest::addRow("%s, %s", input.name, way)
                << (input.country ? QString::fromLatin1(input.country) : QString()) << input.field
                << QString::fromLatin1(input.typed) << QString::fromLatin1(input.shown) << how
                << QString::fromLatin1(input.storedPostalCode) << QString::fromLatin1(input.storedCountry)
                << input.marked << input.hint;
        }
    }
}

void PayeeFieldsTest::typedValueIsStoredAndMarked() {
    QFETCH(QString, country);
    QFETCH(Field, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(Leave, how);
    QFETCH(QString, storedPostalCode);
    QFETCH(QString, storedCountry);
    QFETCH(bool, marked);
    QFETCH(QString, hint);

    TFrm_Hoofd& w = showSecondPage(QStringLiteral("3514 KD"), country);
    TDBEdit* typedIn = edit(field);
    focus(typedIn);
    TypeKeys(typed);
    QCOMPARE(typedIn->text(), shown);
    leave(how, typedIn);

    QVERIFY2(m_fixture->Env().MessageBoxes().Texts().isEmpty(),
             qPrintable(m_fixture->Env().MessageBoxes().Texts().join(QLatin1Char('|'))));
    if (how != Leave::F12) {
        QCOMPARE(typedIn->Color(), marked ? kRed : kWhite);
        QCOMPARE(typedIn->FontColor(), QColor(Qt::black));
        QCOMPARE(this->hint(), hint);
        // Posted while the window is still open: the page change has done it, a close does it for the rest.
        PressKey(Qt::Key_F12);
        QTRY_VERIFY(!w.isVisible());
    }
    QCOMPARE(stored("BET_AAN_POSTCODE"), storedPostalCode);
    QCOMPARE(stored("BET_AAN_LAND"), storedCountry);
}

void PayeeFieldsTest::countryIsUpperCasedWhenPasted_data() {
    QTest::addColumn<QKeyCombination>("paste");
    QTest::newRow("Ctrl+V") << QKeyCombination(Qt::ControlModifier, Qt::Key_V);
    QTest::newRow("Shift+Insert") << QKeyCombination(Qt::ShiftModifier, Qt::Key_Insert);
}

void PayeeFieldsTest::countryIsUpperCasedWhenPasted() {
    QFETCH(QKeyCombination, paste);
    TFrm_Hoofd& w = showSecondPage(QStringLiteral("3514 KD"), QStringLiteral("NLD"));
    QApplication::clipboard()->setText(QStringLiteral("deu"));
    focus(w.DBEditBET_AAN_LAND);
    PressKey(paste.key(), paste.keyboardModifiers());
    QCOMPARE(w.DBEditBET_AAN_LAND->text(), QStringLiteral("DEU"));
    leave(Leave::Tab, w.DBEditBET_AAN_LAND);
    QCOMPARE(w.DBEditBET_AAN_LAND->Color(), kWhite);
    QCOMPARE(hint(), QString());
    PressKey(Qt::Key_F12);
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(stored("BET_AAN_LAND"), QStringLiteral("DEU"));
}

void PayeeFieldsTest::storedValuesAreJudgedWhenThePageShows_data() {
    QTest::addColumn<QString>("postalCode");
    QTest::addColumn<QString>("country");
    QTest::addColumn<bool>("postalCodeMarked");
    QTest::addColumn<bool>("countryMarked");
    QTest::addColumn<QString>("hint");
    QTest::newRow("both right") << QStringLiteral("3514 KD") << QStringLiteral("NLD") << false << false
                                << QString();
    QTest::newRow("Dutch form not written out")
        << QStringLiteral("3514kd") << QStringLiteral("NLD") << false << false << QString();
    QTest::newRow("country in lower case")
        << QStringLiteral("3514 KD") << QStringLiteral("nld") << false << true << kCountryHint;
    QTest::newRow("postal code not Dutch")
        << QStringLiteral("B-1000") << QStringLiteral("NLD") << true << false << kPostalCodeHint;
    QTest::newRow("postal code not Dutch, no country")
        << QStringLiteral("B-1000") << QString() << true << false << kPostalCodeHint;
    QTest::newRow("foreign address") << QStringLiteral("B-1000") << QStringLiteral("BEL") << false << false
                                     << QString();
    QTest::newRow("nothing given") << QString() << QString() << false << false << QString();
}

void PayeeFieldsTest::storedValuesAreJudgedWhenThePageShows() {
    QFETCH(QString, postalCode);
    QFETCH(QString, country);
    QFETCH(bool, postalCodeMarked);
    QFETCH(bool, countryMarked);
    QFETCH(QString, hint);
    TFrm_Hoofd& w = showSecondPage(postalCode, country);
    QCOMPARE(w.DBEditBET_AAN_POSTCODE->Color(), postalCodeMarked ? kRed : kWhite);
    QCOMPARE(w.DBEditBET_AAN_LAND->Color(), countryMarked ? kRed : kWhite);
    QCOMPARE(this->hint(), hint);
    // The hint is read whole in its panel on the 1024 pixels wide screen.
    const TAdvStatusBar& bar = *w.StatusBar_Aandeel;
    QVERIFY2(bar.fontMetrics().horizontalAdvance(hint) <= bar.PanelRect(3).width() - 6,
             qPrintable(QStringLiteral("%1 in %2")
                            .arg(bar.fontMetrics().horizontalAdvance(hint))
                            .arg(bar.PanelRect(3).width())));
    // A marked field is highlighted while it is entered, as every field of the page is.
    focus(w.DBEditBET_AAN_LAND);
    QCOMPARE(w.DBEditBET_AAN_LAND->Color(), QColor(0x00, 0x80, 0xC0));
    // Only looking changes nothing that is stored.
    PressKey(Qt::Key_F12);
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(stored("BET_AAN_POSTCODE"), postalCode);
    QCOMPARE(stored("BET_AAN_LAND"), country);
}

void PayeeFieldsTest::countryDecidesHowThePostalCodeIsTaken_data() {
    QTest::addColumn<QString>("postalCode");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("typedCountry"); // empty: the country is erased
    QTest::addColumn<QString>("shownPostalCode");
    QTest::addColumn<bool>("postalCodeMarked");
    QTest::addColumn<QString>("hint");
    QTest::newRow("becomes Dutch, postal code written out")
        << QStringLiteral("1234ab") << QStringLiteral("BEL") << QStringLiteral("nld")
        << QStringLiteral("1234 AB") << false << QString();
    QTest::newRow("country erased, postal code written out")
        << QStringLiteral("1234 ab") << QStringLiteral("BEL") << QString() << QStringLiteral("1234 AB")
        << false << QString();
    QTest::newRow("becomes Dutch, postal code cannot be")
        << QStringLiteral("1000") << QStringLiteral("BEL") << QStringLiteral("nld") << QStringLiteral("1000")
        << true << kPostalCodeHint;
    QTest::newRow("becomes Belgian, mark taken away")
        << QStringLiteral("1000") << QStringLiteral("NLD") << QStringLiteral("bel") << QStringLiteral("1000")
        << false << QString();
}

void PayeeFieldsTest::countryDecidesHowThePostalCodeIsTaken() {
    QFETCH(QString, postalCode);
    QFETCH(QString, country);
    QFETCH(QString, typedCountry);
    QFETCH(QString, shownPostalCode);
    QFETCH(bool, postalCodeMarked);
    QFETCH(QString, hint);
    TFrm_Hoofd& w = showSecondPage(postalCode, country);
    focus(w.DBEditBET_AAN_LAND);
    if (typedCountry.isEmpty()) {
        PressKey(Qt::Key_Delete);
    } else {
        TypeKeys(typedCountry);
    }
    leave(Leave::Tab, w.DBEditBET_AAN_LAND);
    QCOMPARE(w.DBEditBET_AAN_POSTCODE->text(), shownPostalCode);
    QCOMPARE(w.DBEditBET_AAN_POSTCODE->Color(), postalCodeMarked ? kRed : kWhite);
    QCOMPARE(this->hint(), hint);
    PressKey(Qt::Key_F12);
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(stored("BET_AAN_POSTCODE"), shownPostalCode);
    QCOMPARE(stored("BET_AAN_LAND"), typedCountry.toUpper());
}

QTEST_MAIN(PayeeFieldsTest)
#include "PayeeFieldsTest.moc"
