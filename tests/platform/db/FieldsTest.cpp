// Field access and conversions: money as fixed point, null handling, alpha and date storage, display and
// edit texts with the module's format settings, typed text that does not convert.
#include "fixtures/DbTestEnv.h"
#include "platform/db/Table.h"
#include "platform/sys/Exception.h"
#include "platform/sys/FormatSettings.h"

#include <QTest>

// Each test gets its own database: init() creates the standard tables and a payment lines table
// that stays closed, so a test can first store rows with plain SQL and then open the dataset on
// them. The checks run both ways: values stored by SQL are read through TField, and values written
// through TField are read back with the environment's Scalar(). The Dutch format settings are set
// once, before the first test, and the text checks for money and typed dates rest on them.
class FieldsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nullMoneyReadsZero();
    void storedAmountConvertsToNearestTenThousandth_data();
    void storedAmountConvertsToNearestTenThousandth();
    void moneyTexts_data();
    void moneyTexts();
    void moneyTextThatIsNoNumberRaises_data();
    void moneyTextThatIsNoNumberRaises();
    void writtenMoneyIsStoredExactly();
    void emptyAlphaIsStoredAsNull();
    void longAlphaIsCutToSize();
    void dates();
    void validationRefusesValue();

private:
    TTable& lines() { return *m_lines; }
    // The field is looked up on each call, so no reference to it outlives the table, which init()
    // replaces for the next test.
    TField& amount() { return m_lines->FieldByName(QStringLiteral("BEDRAG")); }

    // Declared before the table because members are destroyed in reverse order: the table goes
    // before the database it works on.
    std::unique_ptr<DbTestEnv> m_env;
    std::unique_ptr<TTable> m_lines;
};

void FieldsTest::initTestCase() {
    // The module's Dutch conventions.
    TFormatSettings& s = FormatSettings();
    s.DecimalSeparator = QLatin1Char(',');
    s.ThousandSeparator = QLatin1Char('.');
    s.DateSeparator = QLatin1Char('-');
    s.ShortDateFormat = QStringLiteral("dd-mm-yy");
}

void FieldsTest::init() {
    m_env = std::make_unique<DbTestEnv>();
    m_env->CreateStandardTables();
    // The table is not opened here. Most tests insert their row first, and Open() then reads it.
    m_lines = DbTestEnv::PaymentLines();
}

void FieldsTest::cleanup() {
    m_lines.reset();
    m_env.reset();
}

// A null amount reads as zero through the typed getters, so only IsNull() and Value() tell it from
// a stored 0. The texts differ too: null gives an empty text, while a stored zero shows "0" in
// moneyTexts().
void FieldsTest::nullMoneyReadsZero() {
    m_env->Exec(QStringLiteral("INSERT INTO Pga_Alimentatie (ID, CAT) VALUES (1, '1')"));
    lines().Open();
    QVERIFY(amount().IsNull());
    QVERIFY(!amount().Value().isValid());
    QCOMPARE(amount().AsCurrency(), Currency());
    QCOMPARE(amount().AsInteger(), 0);
    QCOMPARE(amount().DisplayText(), QString());
    QCOMPARE(amount().EditText(), QString());
    QCOMPARE(lines().FieldByName(QStringLiteral("OMSCHRIJVING")).AsString(), QString());
}

// The second column counts ten-thousandths: 12.3456 is 123456.
void FieldsTest::storedAmountConvertsToNearestTenThousandth_data() {
    QTest::addColumn<double>("stored");
    QTest::addColumn<qint64>("scaled");
    QTest::newRow("whole") << 12345.0 << qint64(123450000);
    QTest::newRow("four decimals") << 12.3456 << qint64(123456);
    // 1.23454 is 12345.4 ten-thousandths and goes down to 12345; the next row, 12345.6, goes up to
    // 12346.
    QTest::newRow("more decimals, down") << 1.23454 << qint64(12345);
    QTest::newRow("more decimals, up") << 1.23456 << qint64(12346);
    // As a double the sum is slightly more than 0.3, and rounding to four decimals has to remove
    // that excess.
    QTest::newRow("binary sum") << 0.1 + 0.2 << qint64(3000);
    // This is 9999.9999 ten-thousandths. Cutting off instead of rounding would give 9999.
    QTest::newRow("just below a unit") << 0.99999999 << qint64(10000);
    // -20000.6 rounds to -20001, so the nearest value is taken below zero as well.
    QTest::newRow("negative") << -2.00006 << qint64(-20001);
    // The scaled amount does not fit in 32 bits, hence the qint64 column.
    QTest::newRow("large") << 123456789.1234 << qint64(1234567891234);
}

void FieldsTest::storedAmountConvertsToNearestTenThousandth() {
    QFETCH(double, stored);
    QFETCH(qint64, scaled);
    m_env->Exec(QStringLiteral("INSERT INTO Pga_Alimentatie (ID, BEDRAG) VALUES (1, ?)"), {stored});
    lines().Open();
    // Comparing the scaled integers keeps the check exact; QCOMPARE on doubles would accept small
    // differences.
    QCOMPARE(amount().AsCurrency().Scaled(), scaled);
}

// The display text groups thousands with points and shows whole units. The edit text has no
// grouping, keeps the decimals after a comma and drops trailing zeros.
void FieldsTest::moneyTexts_data() {
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("edit");
    QTest::newRow("thousands") << 12345.0 << "12.345"
                               << "12345";
    QTest::newRow("millions") << 1234567.0 << "1.234.567"
                              << "1234567";
    QTest::newRow("fraction rounds in display") << 1234.56 << "1.235"
                                                << "1234,56";
    QTest::newRow("small") << 7.0 << "7"
                           << "7";
    QTest::newRow("zero") << 0.0 << "0"
                          << "0";
    // The half goes away from zero in the display text: -2500.5 becomes -2.501. The edit text
    // keeps the ,5.
    QTest::newRow("negative") << -2500.5 << "-2.501"
                              << "-2500,5";
}

void FieldsTest::moneyTexts() {
    QFETCH(double, stored);
    QFETCH(QString, display);
    QFETCH(QString, edit);
    m_env->Exec(QStringLiteral("INSERT INTO Pga_Alimentatie (ID, BEDRAG) VALUES (1, ?)"), {stored});
    lines().Open();
    QCOMPARE(amount().DisplayText(), display);
    QCOMPARE(amount().EditText(), edit);
    // An alignment value can also hold vertical flags, so only its horizontal part is compared.
    QCOMPARE(amount().Alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    // What the edit text says reads back as the same amount.
    lines().Edit();
    const Currency before = amount().AsCurrency();
    // Only the edit text can make this round trip. For 1234.56 the display text is "1.235", which
    // has lost the decimals and holds a thousands separator that SetText() refuses.
    amount().SetText(edit);
    QCOMPARE(amount().AsCurrency(), before);
}

void FieldsTest::moneyTextThatIsNoNumberRaises_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("letters") << "twaalf";
    // The second comma is the point of this case: a single comma is the decimal separator, two
    // make the text no number.
    QTest::newRow("point as decimal separator after comma") << "1,2,3";
    QTest::newRow("currency sign") << "\u20AC 12";
    // The whole text has to convert. Stopping at the first wrong character would store 12.
    QTest::newRow("trailing junk") << "12x";
}

// A refused text must leave no trace: the field keeps its 5, and the row does not count as
// modified although it is being edited.
void FieldsTest::moneyTextThatIsNoNumberRaises() {
    QFETCH(QString, text);
    m_env->Exec(QStringLiteral("INSERT INTO Pga_Alimentatie (ID, BEDRAG) VALUES (1, 5)"));
    lines().Open();
    lines().Edit();
    try {
        amount().SetText(text);
        QFAIL("the text should have been refused");
    } catch (const EDatabaseError& error) {
        QCOMPARE(error.Message(), QStringLiteral("'%1' is not a valid value for field 'BEDRAG'").arg(text));
    }
    QCOMPARE(amount().AsCurrency(), Currency::FromWhole(5));
    QVERIFY(!lines().Modified());
}

// One row goes through insert, change and clearing, and after each Post() the database is asked
// what it holds. The table has no other rows, so the SELECT needs no WHERE.
void FieldsTest::writtenMoneyIsStoredExactly() {
    lines().Open();
    lines().Append();
    lines().FieldByName(QStringLiteral("ID")).SetAsInteger(1);
    // A thousands separator makes a typed text no number, as "1.5" must not become fifteen.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, amount().SetText(QStringLiteral("1.5")));
    // The refusal just above left the new row open for editing, so a good text can follow
    // directly. 1234,5678 is 12345678 ten-thousandths.
    amount().SetText(QStringLiteral("1234,5678"));
    QCOMPARE(amount().AsCurrency(), Currency::FromScaled(12345678));
    lines().Post();
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT BEDRAG FROM Pga_Alimentatie")).toDouble(), 1234.5678);
    QCOMPARE(amount().AsCurrency(), Currency::FromScaled(12345678));

    lines().Edit();
    // One ten-thousandth below minus one, so the smallest step must survive storage for a negative
    // amount too.
    amount().SetAsCurrency(Currency::FromScaled(-10001));
    lines().Post();
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT BEDRAG FROM Pga_Alimentatie")).toDouble(), -1.0001);
    lines().Edit();
    amount().SetText(QString()); // an empty text clears
    lines().Post();
    QVERIFY(m_env->Scalar(QStringLiteral("SELECT BEDRAG FROM Pga_Alimentatie")).isNull());
}

void FieldsTest::emptyAlphaIsStoredAsNull() {
    m_env->Exec(QStringLiteral("INSERT INTO Pga_Alimentatie (ID, OMSCHRIJVING) VALUES (1, 'iets')"));
    lines().Open();
    TField& text = lines().FieldByName(QStringLiteral("OMSCHRIJVING"));
    lines().Edit();
    text.SetAsString(QString());
    // The empty text turns into null as it is assigned, not only when the row is posted.
    QVERIFY(text.IsNull());
    lines().Post();
    QVERIFY(m_env->Scalar(QStringLiteral("SELECT OMSCHRIJVING FROM Pga_Alimentatie")).isNull());
    QVERIFY(!text.Value().isValid());

    lines().Edit();
    // Unlike QString() above, this text is empty but not a null QString. Both must end as a null
    // field, through SetAsString() and SetValue() alike.
    text.SetValue(QStringLiteral(""));
    QVERIFY(text.IsNull());
}

void FieldsTest::longAlphaIsCutToSize() {
    lines().Open();
    lines().Append();
    lines().FieldByName(QStringLiteral("CAT")).SetAsString(QStringLiteral("12"));
    // The cut happens on assignment and raises nothing, so the shortened text can be read before
    // Post().
    QCOMPARE(lines().FieldByName(QStringLiteral("CAT")).AsString(), QStringLiteral("1"));
    lines().Post();
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT CAT FROM Pga_Alimentatie")).toString(),
             QStringLiteral("1"));
}

void FieldsTest::dates() {
    // A host's dates: ISO text in SQLite, the date type on a server (whose tables all have a key).
    m_env->Exec(DbTestEnv::OnPostgres()
                    ? QStringLiteral("CREATE TABLE Alg (ID INTEGER PRIMARY KEY, GEBOORTEDATUM date)")
                    : QStringLiteral("CREATE TABLE Alg (ID INTEGER, GEBOORTEDATUM TEXT)"));
    m_env->Exec(QStringLiteral("INSERT INTO Alg VALUES (1, '1970-03-09')"));
    TTable table(nullptr, QStringLiteral("Tbl_Alg"));
    table.SetDatabaseName(QLatin1String(DbTestEnv::Alias));
    table.SetTableName(QStringLiteral("Alg"));
    table.AddField(QStringLiteral("ID"), TFieldType::Integer);
    TField& date = table.AddField(QStringLiteral("GEBOORTEDATUM"), TFieldType::Date);
    // The field's own format wins over the two-digit year of ShortDateFormat, in the edit text as
    // well as in the display text.
    date.SetDisplayFormat(QStringLiteral("DD-MM-YYYY"));
    table.Open();
    QCOMPARE(date.AsDate(), QDate(1970, 3, 9));
    QCOMPARE(date.DisplayText(), QStringLiteral("09-03-1970"));
    QCOMPARE(date.EditText(), QStringLiteral("09-03-1970"));

    table.Edit();
    // A day without a leading zero is accepted, and the date is stored in ISO order whatever the
    // display format is.
    date.SetText(QStringLiteral("1-12-1969"));
    table.Post();
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT GEBOORTEDATUM FROM Alg")).toString(),
             QStringLiteral("1969-12-01"));

    table.Edit();
    try {
        date.SetText(QStringLiteral("31-02-2009"));
        QFAIL("an impossible date should have been refused");
    } catch (const EConvertError& error) {
        QCOMPARE(error.Message(), QStringLiteral("'31-02-2009' is not a valid date"));
    }
    // The refused text left the posted date in place and the table in its edit, so Clear() needs
    // no new Edit().
    QCOMPARE(date.AsDate(), QDate(1969, 12, 1));
    date.Clear();
    table.Post();
    QVERIFY(m_env->Scalar(QStringLiteral("SELECT GEBOORTEDATUM FROM Alg")).isNull());
    QCOMPARE(date.DisplayText(), QString());
}

void FieldsTest::validationRefusesValue() {
    m_env->Exec(QStringLiteral("INSERT INTO Pga_Alimentatie (ID, BEDRAG) VALUES (1, 5)"));
    lines().Open();
    Currency seen;
    amount().OnValidate = [&seen](TField& field) {
        seen = field.AsCurrency(); // the new value shows while it is checked
        // The limit itself passes, since only amounts above 100 are refused.
        if (field.AsCurrency() > Currency::FromWhole(100)) {
            throw Exception(QStringLiteral("te groot"));
        }
    };
    lines().Edit();
    amount().SetAsInteger(50);
    QCOMPARE(seen, Currency::FromWhole(50));
    QVERIFY_THROWS_EXCEPTION(Exception, amount().SetAsInteger(500));
    // The handler did see 500, so the field held the new value during the check and went back to
    // 50 when the handler threw.
    QCOMPARE(seen, Currency::FromWhole(500));
    QCOMPARE(amount().AsCurrency(), Currency::FromWhole(50));
    lines().Post();
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT BEDRAG FROM Pga_Alimentatie")).toDouble(), 50.0);
}

// Runs the tests on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(FieldsTest)
#include "FieldsTest.moc"
