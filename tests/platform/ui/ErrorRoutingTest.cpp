#include "fixtures/MessageBoxRecorder.h"
#include "platform/sys/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/PgaApplication.h"

#include <QPointer>
#include <QTest>
#include <optional>
#include <typeinfo>

namespace {

// An object whose event handling fails without the guard, as a careless handler would.
class FailingReceiver : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) {
            throw EConvertError(QStringLiteral("'31-02-2009' is not a valid date"));
        }
        return QObject::event(event);
    }
};

struct Call {
    QObject* sender;
    QString text;
    const std::type_info* type;
};

} // namespace

class ErrorRoutingTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void standardBoxText_data();
    void standardBoxText();
    void abortIsSilent();
    void installedHandlerGetsSenderAndError();
    void laterHandlerReplacesEarlierUntilRemoved();
    void handlerGoesWithItsOwner();
    void failingHandlerFallsBackToTheBox();
    void guardCatchesEverything();
    void applicationRoutesUnguardedEscapes();

private:
    std::vector<TErrorHandlerToken> m_tokens;
    TErrorHandlerToken install(TErrorHandler handler) {
        m_tokens.push_back(InstallErrorHandler(std::move(handler)));
        return m_tokens.back();
    }
};

void ErrorRoutingTest::cleanup() {
    for (TErrorHandlerToken token : m_tokens) {
        RemoveErrorHandler(token);
    }
    m_tokens.clear();
    QVERIFY(!HasErrorHandler());
}

void ErrorRoutingTest::standardBoxText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Invalid value"
                            << "Invalid value.";
    QTest::newRow("digit") << "Regel 1"
                           << "Regel 1.";
    QTest::newRow("full stop") << "Klaar."
                               << "Klaar.";
    QTest::newRow("question mark sorts after") << "Vraag?"
                                               << "Vraag?.";
    QTest::newRow("hyphen sorts before") << "Bedrag -"
                                         << "Bedrag -";
    QTest::newRow("comma sorts before") << "a,"
                                        << "a,";
    QTest::newRow("exclamation sorts before") << "Fout!"
                                              << "Fout!";
    QTest::newRow("accented letter") << "Geboortedatum é"
                                     << "Geboortedatum é.";
    QTest::newRow("line break ends") << "Fout bij openen tabellen \n\r"
                                     << "Fout bij openen tabellen \n\r";
    QTest::newRow("empty") << ""
                           << "";
}

void ErrorRoutingTest::standardBoxText() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    InstalledMessageBoxRecorder boxes;
    HandleException(nullptr, EDatabaseError(message));
    QCOMPARE(boxes.Boxes().size(), 1);
    QCOMPARE(boxes.Boxes().first().Text, shown);
    QCOMPARE(boxes.Boxes().first().Kind, TMsgKind::Error);
}

void ErrorRoutingTest::abortIsSilent() {
    InstalledMessageBoxRecorder boxes;
    HandleException(nullptr, EAbort());
    QVERIFY(boxes.Boxes().isEmpty());
    int calls = 0;
    install([&](QObject*, const std::exception&) { ++calls; });
    HandleException(nullptr, EAbort());
    QVERIFY(!Guarded(nullptr, [] { Abort(); }));
    QCOMPARE(calls, 0);
    QVERIFY(boxes.Boxes().isEmpty());
}

void ErrorRoutingTest::installedHandlerGetsSenderAndError() {
    InstalledMessageBoxRecorder boxes;
    std::optional<Call> call;
    install([&](QObject* sender, const std::exception& e) {
        call = Call{sender, ErrorMessage(e), &typeid(e)};
    });
    QObject sender;
    HandleException(&sender, EDBEditError(QStringLiteral("mask")));
    QVERIFY(call.has_value());
    QCOMPARE(call->sender, &sender);
    QCOMPARE(call->text, QStringLiteral("mask"));
    QVERIFY(*call->type == typeid(EDBEditError));
    QVERIFY(boxes.Boxes().isEmpty());
}

void ErrorRoutingTest::laterHandlerReplacesEarlierUntilRemoved() {
    InstalledMessageBoxRecorder boxes;
    QStringList calls;
    const TErrorHandlerToken first = install([&](QObject*, const std::exception&) { calls << "first"; });
    const TErrorHandlerToken second = install([&](QObject*, const std::exception&) { calls << "second"; });
    HandleException(nullptr, Exception(QStringLiteral("x")));
    RemoveErrorHandler(second);
    HandleException(nullptr, Exception(QStringLiteral("x")));
    const TErrorHandlerToken third = install([&](QObject*, const std::exception&) { calls << "third"; });
    RemoveErrorHandler(first); // an older one goes without disturbing the one in force
    HandleException(nullptr, Exception(QStringLiteral("x")));
    RemoveErrorHandler(third);
    RemoveErrorHandler(third); // twice is harmless
    HandleException(nullptr, Exception(QStringLiteral("last")));
    QCOMPARE(calls, QStringList({"second", "first", "third"}));
    QCOMPARE(boxes.Boxes().size(), 1);
    QCOMPARE(boxes.Boxes().first().Text, QStringLiteral("last."));
}

void ErrorRoutingTest::handlerGoesWithItsOwner() {
    InstalledMessageBoxRecorder boxes;
    int calls = 0;
    auto* window = new QObject;
    InstallErrorHandler(window, [&](QObject*, const std::exception&) { ++calls; });
    HandleException(nullptr, Exception(QStringLiteral("while open")));
    delete window;
    QVERIFY(!HasErrorHandler());
    HandleException(nullptr, Exception(QStringLiteral("after")));
    QCOMPARE(calls, 1);
    QCOMPARE(boxes.Boxes().size(), 1);
    QCOMPARE(boxes.Boxes().first().Text, QStringLiteral("after."));
}

void ErrorRoutingTest::failingHandlerFallsBackToTheBox() {
    InstalledMessageBoxRecorder boxes;
    install([](QObject*, const std::exception&) { throw ERangeError(QStringLiteral("in the handler")); });
    HandleException(nullptr, Exception(QStringLiteral("original")));
    QCOMPARE(boxes.Boxes().size(), 1);
    QCOMPARE(boxes.Boxes().first().Text, QStringLiteral("in the handler."));
}

void ErrorRoutingTest::guardCatchesEverything() {
    InstalledMessageBoxRecorder boxes;
    bool ran = false;
    QVERIFY(Guarded(nullptr, [&] { ran = true; }));
    QVERIFY(ran);
    QVERIFY(!Guarded(nullptr, [] { throw std::runtime_error("plain std"); }));
    QVERIFY(!Guarded(nullptr, [] { throw 42; }));
    QCOMPARE(boxes.Boxes().size(), 2);
    QCOMPARE(boxes.Boxes().at(0).Text, QStringLiteral("plain std."));
    QCOMPARE(boxes.Boxes().at(1).Text, QStringLiteral("Unknown error."));
}

void ErrorRoutingTest::applicationRoutesUnguardedEscapes() {
    QVERIFY(qobject_cast<TPgaApplication*>(QCoreApplication::instance()) != nullptr);
    InstalledMessageBoxRecorder boxes;
    QList<QObject*> senders;
    install([&](QObject* sender, const std::exception& e) {
        QVERIFY(IsExactly<EConvertError>(e));
        senders << sender;
    });
    FailingReceiver receiver;
    QEvent direct(QEvent::User);
    QCoreApplication::sendEvent(&receiver, &direct);
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    // The loop survived both and still delivers.
    QPointer<QObject> later(new QObject);
    later->deleteLater();
    QTRY_VERIFY(later.isNull());
    QCOMPARE(senders, QList<QObject*>({&receiver, &receiver}));
    QVERIFY(boxes.Boxes().isEmpty());
}

int main(int argc, char** argv) {
    TPgaApplication app(argc, argv);
    ErrorRoutingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ErrorRoutingTest.moc"
