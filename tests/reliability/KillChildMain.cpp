// The process the kill rounds shoot at: it opens the deduction window on the database in the folder it is
// given, as a host's call does, and types payment lines for the demo taxpayer with real key events, now and
// then closing the window with F12 and opening it again, until it is killed. Every step it has seen through
// is told on standard output, flushed at once, so what it printed is what it saw done:
//   posting <cat> <amount> <description>   just before the Enter that posts the line
//   posted <cat> <amount> <description>    the line is posted and a new one stands ready
//   closing                                just before the F12
//   closed                                 the window's modal run returned: the split is written
// A message box, a refused key or a window in an unexpected state ends the run with a line saying so
// ("box ...", "stuck ...") and a non-zero exit status; nothing of that belongs to a clean run.
//
// Usage: kill_child <folder with Aliases.ini and VAQ09.sqlite> <seed> <round>
#include "data/CallContext.h"
#include "data/DataModule.h"
#include "fixtures/Keys.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/sys/Screen.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MessageBox.h"
#include "ui/Hoofd.h"
#include "ui/WindowFonts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <sys/prctl.h>

static void initWindowResources() {
    Q_INIT_RESOURCE(resources);
}

namespace {

constexpr int kTaxpayer = 1;   // the demo taxpayer with a partner and a share of 25
constexpr int kMaxCalls = 500; // a child nobody kills stops by itself in the end

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

[[noreturn]] void giveUp(const QString& line) {
    say(line);
    std::_Exit(4);
}

// A box means the run went wrong: say which and stop before anything else is typed.
class ExitOnBox final : public MessageBoxSeam {
public:
    TMsgResult Show(TMsgKind kind, const QString&, const QString& text) override {
        QString oneLine = text;
        oneLine.replace(QLatin1Char('\n'), QLatin1String("\\n"))
            .replace(QLatin1Char('\r'), QLatin1String("\\r"));
        say(QStringLiteral("box %1 %2").arg(int(kind)).arg(oneLine));
        std::_Exit(3);
    }
    void Beep() override { giveUp(QStringLiteral("stuck: a key was refused with a beep")); }
};

// Each key goes where the focus is; the focus moves the window's key handler queues are carried out after.
void press(Qt::Key key) {
    if (!SendKey(key)) {
        giveUp(QStringLiteral("stuck: no widget has the focus"));
    }
    SettleEvents();
}

void type(const QString& text) {
    for (const QChar c : text) {
        if (!SendText(QString(c))) {
            giveUp(QStringLiteral("stuck: no widget has the focus"));
        }
    }
    SettleEvents();
}

class Typist {
public:
    Typist(quint64 seed, int round) : m_random(seed), m_round(round) {}

    // One call: opens the window, types lines and closes it with F12.
    void Call() {
        TFrm_Hoofd window;
        CallContext.BelplichtigeId = kTaxpayer;
        CallContext.DeclarantCode = 1;
        CallContext.HostWindow = 0;
        CallContext.HostLeft = 10;
        CallContext.HostTop = 10;
        m_window = &window;
        QTimer::singleShot(0, [this] { typeAndClose(); });
        window.ShowModal();
        m_window = nullptr;
        if (window.isVisible()) {
            giveUp(QStringLiteral("stuck: the modal run returned with the window still shown"));
        }
        say(QStringLiteral("closed"));
    }

private:
    TTable& lines() const { return *DataModule1->Tbl_Pga_Alimentatie; }
    TDBGrid& grid() const { return *m_window->DBGrid_Alimentatie; }

    void expectColumn(int column, const char* after) {
        if (grid().SelectedIndex() != column) {
            giveUp(QStringLiteral("stuck: after %1 the grid stands in column %2, not %3")
                       .arg(QLatin1String(after))
                       .arg(grid().SelectedIndex())
                       .arg(column));
        }
    }

    void typeAndClose() {
        if (!QTest::qWaitForWindowActive(m_window) ||
            !QTest::qWaitFor([this] { return QApplication::focusWidget() == &grid(); })) {
            giveUp(QStringLiteral("stuck: the window did not get the focus in its grid"));
        }
        const int count = std::uniform_int_distribution<int>(1, 8)(m_random);
        for (int i = 0; i < count; ++i) {
            postLine();
        }
        say(QStringLiteral("closing"));
        press(Qt::Key_F12);
    }

    void postLine() {
        const QString category = QString::number(std::uniform_int_distribution<int>(1, 5)(m_random));
        const QString amount = QString::number(std::uniform_int_distribution<int>(1, 99999)(m_random));
        const QString typed = QStringLiteral("r%1n%2").arg(m_round).arg(++m_line);

        // After a post the grid already stands on a new line; the first line of a call needs Insert.
        if (lines().State() != TDataSetState::Insert) {
            press(Qt::Key_Insert);
        }
        if (lines().State() != TDataSetState::Insert) {
            giveUp(QStringLiteral("stuck: Insert started no new line"));
        }
        expectColumn(0, "Insert");
        type(category);
        press(Qt::Key_Return);
        expectColumn(1, "the category");
        type(typed);
        press(Qt::Key_Return);
        expectColumn(2, "the description");
        // What the line holds is what the check looks for (the grid capitalises the first letter).
        const QString description = lines().FieldByName(QStringLiteral("OMSCHRIJVING")).AsString();
        type(amount);
        const QString line = category + QLatin1Char(' ') + amount + QLatin1Char(' ') + description;
        say(QStringLiteral("posting ") + line);
        press(Qt::Key_Return);
        if (lines().State() != TDataSetState::Insert) {
            giveUp(
                QStringLiteral("stuck: after posting %1 the lines are not on a new line").arg(description));
        }
        expectColumn(0, "the amount");
        say(QStringLiteral("posted ") + line);
    }

    std::mt19937_64 m_random;
    int m_round;
    int m_line = 0;
    TFrm_Hoofd* m_window = nullptr;
};

void redirect(const char* name, const QString& value) {
    qputenv(name, QFile::encodeName(value));
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <database folder> <seed> <round>\n", argv[0]);
        return 2;
    }
    // Orphaned, it must not type on for ever.
    prctl(PR_SET_PDEATHSIG, SIGKILL);

    // The same private world the test fixtures set up: the alias file in the folder, home and config there.
    const QString folder = QDir(QFile::decodeName(argv[1])).absolutePath();
    redirect("VAQ_ALIASES", folder + QLatin1String("/Aliases.ini"));
    redirect("HOME", folder + QLatin1String("/home"));
    redirect("XDG_CONFIG_HOME", folder + QLatin1String("/home/.config"));
    redirect("XDG_DATA_HOME", folder + QLatin1String("/home/.local/share"));
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    QApplication application(argc, argv);
    SetScreenSizeOverride(QSize(1024, 768));
    SetMessageBoxSeam(std::make_unique<ExitOnBox>());
    initWindowResources();
    RegisterFontSubstitutions();
    TotalsCurrent = true;
    auto dataModule = std::make_unique<TDataModule1>();
    DataModule1 = dataModule.get();

    Typist typist(std::strtoull(argv[2], nullptr, 10), std::atoi(argv[3]));
    for (int call = 0; call < kMaxCalls; ++call) {
        typist.Call();
    }
    DataModule1 = nullptr;
    return 0;
}
