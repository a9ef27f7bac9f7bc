#include "platform/ui/DBEdit.h"

#include "fixtures/MessageBoxRecorder.h"
#include "fixtures/UiTestDatabase.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/sys/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"

#include <QLineEdit>
#include <QTest>
#include <typeinfo>

namespace {

struct RoutedError {
    QString kind;
    QString text;
    QWidget* activeControl;
    int beepsBefore;
};

QString kindOf(const std::exception& e) {
    if (IsExactly<EDBEditError>(e)) {
        return QStringLiteral("EDBEditError");
    }
    if (IsExactly<EConvertError>(e)) {
        return QStringLiteral("EConvertError");
    }
    if (dynamic_cast<const EDatabaseError*>(&e) != nullptr) {
        return QStringLiteral("EDatabaseError");
    }
    return QString::fromLatin1(typeid(e).name());
}

} // namespace

// The second page of the window in small: a name, a date of birth with its mask and a share, and an
// ordinary edit field to move the focus to.
class DBEditTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsDisplayTextAndEditsTheEditText();
    void firstChangeEditsAndExitWrites();
    void textIsLimitedToTheFieldSize();
    void typingOnEntryReplacesTheText_data();
    void typingOnEntryReplacesTheText();
    void escapeUndoesTheEdit();
    void readOnlyFieldTakesNoInput();
    void keyPressCanDropAndReplace();
    void emptyFocusedDateShowsTheMask();
    void dateOfBirth_data();
    void dateOfBirth();
    void erasedDateClearsTheField();
    void failingKeyHandlerLeavesTheFieldWorking();
    void coloursAreSettable();

private:
    void focus(QWidget* widget);
    void leave(); // moves the focus to the plain edit field

    std::unique_ptr<InstalledMessageBoxRecorder> m_boxes;
    std::unique_ptr<UiTestDatabase> m_db;
    std::unique_ptr<TForm> m_form;
    std::unique_ptr<TTable> m_table;
    TDataSource* m_source = nullptr;
    TDBEdit* m_name = nullptr;
    TDBEdit* m_date = nullptr;
    TDBEdit* m_share = nullptr;
    QLineEdit* m_other = nullptr;
    QList<RoutedError> m_errors;
    TErrorHandlerToken m_token = 0;
};

void DBEditTest::init() {
    m_boxes = std::make_unique<InstalledMessageBoxRecorder>();
    m_db = std::make_unique<UiTestDatabase>();
    m_form = std::make_unique<TForm>();
    m_form->SetClientSize(400, 200);
    m_table = m_db->Payee();
    m_source = new TDataSource(m_form.get(), QStringLiteral("DtSrc"));
    m_source->SetDataSet(m_table.get());
    m_name = new TDBEdit(m_form->Client());
    m_name->setGeometry(10, 10, 200, 21);
    m_date = new TDBEdit(m_form->Client());
    m_date->setGeometry(10, 40, 120, 21);
    m_share = new TDBEdit(m_form->Client());
    m_share->setGeometry(10, 70, 120, 21);
    m_other = new QLineEdit(m_form->Client());
    m_other->setGeometry(10, 100, 120, 21);
    for (auto [edit, field] : {std::pair{m_name, "BET_AAN_NAAM"}, std::pair{m_date, "BET_AAN_GEBOORTEDATUM"},
                               std::pair{m_share, "AANDEELPARTNER"}}) {
        edit->SetDataSource(m_source);
        edit->SetDataField(QString::fromLatin1(field));
    }
    m_errors.clear();
    m_token = InstallErrorHandler([this](QObject*, const std::exception& e) {
        m_errors << RoutedError{kindOf(e), ErrorMessage(e), m_form->ActiveControl(), m_boxes->BeepCount()};
    });
    m_table->Open();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void DBEditTest::cleanup() {
    RemoveErrorHandler(m_token);
    m_form.reset();
    m_table.reset();
    m_db.reset();
    m_boxes.reset();
}

void DBEditTest::focus(QWidget* widget) {
    widget->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), widget);
}

void DBEditTest::leave() {
    m_other->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
}

void DBEditTest::showsDisplayTextAndEditsTheEditText() {
    QCOMPARE(m_name->text(), QStringLiteral("Jansen"));
    m_table->Edit();
    m_table->FieldByName(QStringLiteral("AANDEELPARTNER")).SetText(QStringLiteral("50,5"));
    m_table->Post();
    QCOMPARE(m_share->text(), QStringLiteral("50,5"));
    m_table->FieldByName(QStringLiteral("AANDEELPARTNER")).DisplayText();
    // A money field with a display format shows it only while not being edited.
    auto lines = m_db->Lines();
    m_db->AddLine(QStringLiteral("1"), QStringLiteral("Huur"), 12345);
    TDataSource lineSource(nullptr, QStringLiteral("DtSrcLines"));
    lineSource.SetDataSet(lines.get());
    auto* amount = new TDBEdit(m_form->Client());
    amount->setGeometry(220, 10, 100, 21);
    amount->show();
    amount->SetDataSource(&lineSource);
    amount->SetDataField(QStringLiteral("BEDRAG"));
    lines->Open();
    QCOMPARE(amount->text(), QStringLiteral("12.345"));
    QVERIFY(amount->alignment() & Qt::AlignRight);
    focus(amount);
    QCOMPARE(amount->text(), QStringLiteral("12345"));
    leave();
    QCOMPARE(amount->text(), QStringLiteral("12.345"));
    amount->SetDataSource(nullptr);
    lines->Close();
}

void DBEditTest::firstChangeEditsAndExitWrites() {
    focus(m_name);
    QCOMPARE(m_table->State(), TDataSetState::Browse);
    QTest::keyClick(m_name, Qt::Key_End);
    QTest::keyClicks(m_name, QStringLiteral("-de Vries"));
    QCOMPARE(m_table->State(), TDataSetState::Edit);
    QVERIFY(m_name->Modified());
    QCOMPARE(m_table->FieldByName(QStringLiteral("BET_AAN_NAAM")).AsString(), QStringLiteral("Jansen"));
    leave();
    QCOMPARE(m_table->FieldByName(QStringLiteral("BET_AAN_NAAM")).AsString(),
             QStringLiteral("Jansen-de Vries"));
    m_table->Post();
    QCOMPARE(m_db->Read(QStringLiteral("SELECT BET_AAN_NAAM FROM Betaald")).toString(),
             QStringLiteral("Jansen-de Vries"));

    // A post while the focus is still in the field takes the pending text too.
    focus(m_name);
    m_name->selectAll();
    QTest::keyClicks(m_name, QStringLiteral("Pietersen"));
    m_table->Post();
    QCOMPARE(m_db->Read(QStringLiteral("SELECT BET_AAN_NAAM FROM Betaald")).toString(),
             QStringLiteral("Pietersen"));
    QVERIFY(m_errors.isEmpty());
}

void DBEditTest::textIsLimitedToTheFieldSize() {
    QCOMPARE(m_name->maxLength(), 35);
    focus(m_name);
    m_name->selectAll();
    QTest::keyClicks(m_name, QString(40, QLatin1Char('x')));
    QCOMPARE(m_name->text().size(), 35);
}

void DBEditTest::typingOnEntryReplacesTheText_data() {
    QTest::addColumn<bool>("byClick");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Tab") << false << "Pietersen";
    QTest::newRow("program, as a page change does") << false << "Pietersen";
    // A click puts the cursor at the click, here the end of the text.
    QTest::newRow("click") << true << "JansenPietersen";
}

void DBEditTest::typingOnEntryReplacesTheText() {
    QFETCH(bool, byClick);
    QFETCH(QString, expected);
    const QString row = QString::fromLatin1(QTest::currentDataTag());
    if (byClick) {
        QTest::mouseClick(m_name, Qt::LeftButton, {}, QPoint(m_name->width() - 4, m_name->height() / 2));
    } else {
        m_name->setFocus(row == QLatin1String("Tab") ? Qt::TabFocusReason : Qt::OtherFocusReason);
    }
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_name));
    QTest::keyClicks(m_name, QStringLiteral("Pietersen"));
    leave();
    m_table->Post();
    QCOMPARE(m_db->Read(QStringLiteral("SELECT BET_AAN_NAAM FROM Betaald")).toString(), expected);
}

void DBEditTest::escapeUndoesTheEdit() {
    focus(m_name);
    m_name->selectAll();
    QTest::keyClicks(m_name, QStringLiteral("Verkeerd"));
    QTest::keyClick(m_name, Qt::Key_Escape);
    QCOMPARE(m_name->text(), QStringLiteral("Jansen"));
    QVERIFY(!m_name->Modified());
    QCOMPARE(m_name->selectedText(), QStringLiteral("Jansen"));
    leave();
    m_table->Post();
    QCOMPARE(m_db->Read(QStringLiteral("SELECT BET_AAN_NAAM FROM Betaald")).toString(),
             QStringLiteral("Jansen"));
}

void DBEditTest::readOnlyFieldTakesNoInput() {
    m_name->SetReadOnly(true);
    focus(m_name);
    QTest::keyClicks(m_name, QStringLiteral("abc"));
    QTest::keyClick(m_name, Qt::Key_Backspace);
    QCOMPARE(m_name->text(), QStringLiteral("Jansen"));
    QCOMPARE(m_table->State(), TDataSetState::Browse);
}

void DBEditTest::keyPressCanDropAndReplace() {
    QList<int> seen;
    m_share->OnKeyPress = [&](TDBEdit&, QChar& key) {
        seen << key.unicode();
        if (key == QLatin1Char('a') || key.unicode() == 27) {
            key = QChar(0);
        } else if (key == QLatin1Char('.')) {
            key = QLatin1Char(',');
        }
    };
    focus(m_share);
    m_share->selectAll();
    QTest::keyClicks(m_share, QStringLiteral("1a2.5"));
    QCOMPARE(m_share->text(), QStringLiteral("12,5"));
    // Escape dropped by the handler undoes nothing.
    QTest::keyClick(m_share, Qt::Key_Escape);
    QCOMPARE(m_share->text(), QStringLiteral("12,5"));
    // The field's own check: a money field takes no letters that pass the handler.
    QTest::keyClicks(m_share, QStringLiteral("x"));
    QCOMPARE(m_share->text(), QStringLiteral("12,5"));
    QCOMPARE(m_boxes->BeepCount(), 1);
    QCOMPARE(seen, QList<int>({'1', 'a', '2', '.', '5', 27, 'x'}));
    leave();
    QCOMPARE(m_table->FieldByName(QStringLiteral("AANDEELPARTNER")).AsCurrency(),
             Currency::FromScaled(125000));
}

void DBEditTest::emptyFocusedDateShowsTheMask() {
    QVERIFY(m_table->FieldByName(QStringLiteral("BET_AAN_GEBOORTEDATUM")).IsNull());
    focus(m_date);
    QCOMPARE(m_date->text(), QStringLiteral("__-__-____"));
    QCOMPARE(m_date->maxLength(), 10);
    // Leaving it untouched is no error.
    leave();
    QVERIFY(m_errors.isEmpty());
    QCOMPARE(m_table->State(), TDataSetState::Browse);
}

void DBEditTest::dateOfBirth_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QDate>("stored");
    QTest::newRow("complete date") << "15031960"
                                   << "" << QDate(1960, 3, 15);
    QTest::newRow("typed with separators") << "15-03-1960"
                                           << "" << QDate(1960, 3, 15);
    QTest::newRow("short groups") << "5-3-1960"
                                  << "" << QDate(1960, 3, 5);
    QTest::newRow("day only") << "15"
                              << "EDBEditError" << QDate();
    QTest::newRow("year missing a digit") << "1503196"
                                          << "EDBEditError" << QDate();
    QTest::newRow("no such date") << "31022009"
                                  << "EConvertError" << QDate();
    QTest::newRow("month thirteen") << "01131990"
                                    << "EConvertError" << QDate();
}

void DBEditTest::dateOfBirth() {
    QFETCH(QString, keys);
    QFETCH(QString, error);
    QFETCH(QDate, stored);
    focus(m_date);
    QTest::keyClicks(m_date, keys);
    QCOMPARE(m_table->State(), TDataSetState::Edit);
    leave();
    TField& field = m_table->FieldByName(QStringLiteral("BET_AAN_GEBOORTEDATUM"));
    if (error.isEmpty()) {
        QVERIFY(m_errors.isEmpty());
        QCOMPARE(field.AsDate(), stored);
        QCOMPARE(m_boxes->BeepCount(), 0);
        QCOMPARE(QApplication::focusWidget(), m_other);
        m_table->Post();
        QCOMPARE(m_db->Read(QStringLiteral("SELECT BET_AAN_GEBOORTEDATUM FROM Betaald")).toString(),
                 stored.toString(Qt::ISODate));
        return;
    }
    QCOMPARE(m_errors.size(), 1);
    QCOMPARE(m_errors.first().kind, error);
    // The focus stays in the field, and it is the window's active control when the handler runs.
    QCOMPARE(m_errors.first().activeControl, m_date);
    QCOMPARE(QApplication::focusWidget(), m_date);
    // A mask error beeps before it is raised; a conversion error does not.
    QCOMPARE(m_errors.first().beepsBefore, error == QLatin1String("EDBEditError") ? 1 : 0);
    QVERIFY(field.IsNull());
    QCOMPARE(m_table->State(), TDataSetState::Edit);
    QVERIFY(m_boxes->Boxes().isEmpty());
}

void DBEditTest::erasedDateClearsTheField() {
    m_table->Edit();
    m_table->FieldByName(QStringLiteral("BET_AAN_GEBOORTEDATUM")).SetAsDate(QDate(1960, 3, 15));
    m_table->Post();
    QCOMPARE(m_date->text(), QStringLiteral("15-03-1960"));
    focus(m_date);
    QCOMPARE(m_date->text(), QStringLiteral("15-03-1960"));
    m_date->selectAll();
    QTest::keyClick(m_date, Qt::Key_Backspace);
    QCOMPARE(m_date->text(), QStringLiteral("__-__-____"));
    leave();
    QVERIFY(m_errors.isEmpty());
    QVERIFY(m_table->FieldByName(QStringLiteral("BET_AAN_GEBOORTEDATUM")).IsNull());
}

void DBEditTest::failingKeyHandlerLeavesTheFieldWorking() {
    int presses = 0;
    m_name->OnKeyPress = [&](TDBEdit&, QChar&) {
        if (++presses == 1) {
            throw EConvertError(QStringLiteral("filter failed"));
        }
    };
    focus(m_name);
    QTest::keyClick(m_name, Qt::Key_End);
    QTest::keyClicks(m_name, QStringLiteral("xy"));
    QCOMPARE(m_errors.size(), 1);
    QCOMPARE(m_errors.first().text, QStringLiteral("filter failed"));
    QCOMPARE(m_name->text(), QStringLiteral("Janseny"));
}

void DBEditTest::coloursAreSettable() {
    m_name->SetColor(QColor(0x00, 0x80, 0xC0));
    m_name->SetFontColor(Qt::white);
    QCOMPARE(m_name->Color(), QColor(0x00, 0x80, 0xC0));
    QCOMPARE(m_name->FontColor(), QColor(Qt::white));
    const QImage image = m_name->grab().toImage();
    QCOMPARE(image.pixelColor(image.width() - 5, image.height() / 2), QColor(0x00, 0x80, 0xC0));
}

QTEST_MAIN(DBEditTest)
#include "DBEditTest.moc"
