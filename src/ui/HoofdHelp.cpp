// Help (F1 and the menu item "Help"), the calculators of the tool bar, and the status-bar line that says
// what became of them.
#include "HelpWindow.h"
#include "platform/ui/AdvStatusBar.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "support/HelpAndCalculator.h"
#include "ui/Hoofd.h"
#include "ui/PageControl.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

namespace {

const QString kStatusMessageName = QStringLiteral("StatusMessage");
// Long enough to be read; the next message or page replaces it sooner.
constexpr int kStatusMessageMs = 15000;

// A help page of its own for each page of the window.
QString pageTopic(int page) {
    switch (page) {
    case 1:
        return QStringLiteral("aandeel.html");
    case 2:
        return QStringLiteral("overzicht.html");
    default:
        return QStringLiteral("betalingen.html");
    }
}

} // namespace

QString TFrm_Hoofd::HelpTopic() const {
    const QWidget* focus = QApplication::focusWidget();
    // The grid's cell editor belongs to the grid: the topic is that of its current column.
    if (focus != nullptr && (focus == DBGrid_Alimentatie || DBGrid_Alimentatie->isAncestorOf(focus))) {
        static const char* const columns[] = {"#categorie", "#omschrijving", "#bedrag"};
        const int column = DBGrid_Alimentatie->SelectedIndex();
        return pageTopic(0) +
               (column >= 0 && column < int(std::size(columns)) ? QLatin1String(columns[column]) : QString());
    }
    const struct {
        const TDBEdit* field;
        const char* anchor;
    } fields[] = {
        {DBEdit4, "#aandeel"},
        {DBEditBET_AAN_NAAM, "#naam"},
        {DBEditBET_AAN_ADRES, "#adres"},
        {DBEditBET_AAN_POSTCODE, "#postcode"},
        {DBEditBET_AAN_WOONPLAATS, "#woonplaats"},
        {DBEditBET_AAN_LAND, "#land"},
        {DBEditBET_AAN_GEBDATUM, "#geboortedatum"},
    };
    for (const auto& f : fields) {
        if (focus == f.field) {
            return pageTopic(1) + QLatin1String(f.anchor);
        }
    }
    return pageTopic(PageControl1->currentIndex());
}

void TFrm_Hoofd::ShowHelp() {
    // Taken first: the help window takes the focus when it shows.
    const QString topic = HelpTopic();
    switch (OpenHelpFile()) {
    case TLaunchOutcome::Started:
        return;
    case TLaunchOutcome::Refused:
        ShowStatusMessage(QStringLiteral("Vaq.chm kan niet worden geopend; de korte help wordt getoond"));
        break;
    default:
        ShowStatusMessage(QStringLiteral("Helpbestand Vaq.chm ontbreekt; de korte help wordt getoond"));
        break;
    }
    auto* help = findChild<THelpWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (help == nullptr) {
        help = new THelpWindow(this);
    }
    if (!help->ShowTopic(topic)) {
        ShowStatusMessage(QStringLiteral("Geen help gevonden bij dit onderdeel"));
    }
}

void TFrm_Hoofd::ReportCalculator(TLaunchOutcome outcome, const QString& notFound, const QString& refused) {
    switch (outcome) {
    case TLaunchOutcome::NotFound:
        ShowStatusMessage(notFound);
        break;
    case TLaunchOutcome::Refused:
        ShowStatusMessage(refused);
        break;
    default:
        // Started, or the error box has already said why not.
        break;
    }
}

void TFrm_Hoofd::ShowStatusMessage(const QString& text) {
    TAdvStatusBar* const bars[] = {StatusBar_Alimentatie, StatusBar_Aandeel, StatusBar_Overzicht};
    ClearStatusMessages();
    const int page = PageControl1->currentIndex();
    if (page < 0 || page >= int(std::size(bars))) {
        return;
    }
    TAdvStatusBar& bar = *bars[page];
    auto* line = bar.findChild<QLabel*>(kStatusMessageName, Qt::FindDirectChildrenOnly);
    if (line == nullptr) {
        line = new QLabel(&bar);
        line->setObjectName(kStatusMessageName);
        line->setAutoFillBackground(true);
        line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        line->setIndent(3);
        QPalette p = bar.palette();
        p.setColor(QPalette::WindowText, Qt::black);
        line->setPalette(p);
        auto* timer = new QTimer(line);
        timer->setSingleShot(true);
        timer->setInterval(kStatusMessageMs);
        connect(timer, &QTimer::timeout, line, &QWidget::hide);
    }
    line->setFont(bar.font());
    // Over the panels before the last, which holds the progress bar; the bar is never resized while the
    // window is open, so its place is taken once per message.
    const int last = bar.PanelCount() - 1;
    const QRect first = bar.PanelRect(0);
    const QRect end = bar.PanelRect(std::max(0, last - 1));
    line->setGeometry(QRect(first.topLeft(), end.bottomRight()));
    line->setText(text);
    line->show();
    line->raise();
    line->findChild<QTimer*>()->start();
}

void TFrm_Hoofd::ClearStatusMessages() {
    for (TAdvStatusBar* bar : {StatusBar_Alimentatie, StatusBar_Aandeel, StatusBar_Overzicht}) {
        if (auto* line = bar->findChild<QLabel*>(kStatusMessageName, Qt::FindDirectChildrenOnly)) {
            line->hide();
            line->clear();
        }
    }
}
