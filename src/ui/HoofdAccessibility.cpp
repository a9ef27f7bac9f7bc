// Accessible names and descriptions of the window's controls, in Dutch, taken from the captions and
// labels the user sees, so that a screen reader says what the eye reads.
#include "platform/ui/AdvStatusBar.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "ui/Hoofd.h"
#include "ui/PageControl.h"
#include "ui/Panel.h"
#include "ui/ToolBar.h"

#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabBar>
#include <QToolButton>

namespace {

void describe(QWidget* control, const QString& name, const QString& description = QString()) {
    control->setAccessibleName(name);
    if (!description.isEmpty()) {
        control->setAccessibleDescription(description);
    }
}

// A field takes the text of its label, without the blanks that space the label from the field; the label
// is tied to the field too, so that tools which follow labels find it.
void describeByLabel(QLabel* label, QWidget* field, const QString& description = QString()) {
    label->setBuddy(field);
    describe(field, label->text().trimmed(), description);
}

} // namespace

void TFrm_Hoofd::NameControlsForAccessibility() {
    describe(ToolBar, QStringLiteral("Werkbalk"));
    describe(SpeedButton1, QStringLiteral("Eurocalculator"), SpeedButton1->toolTip());
    describe(SpeedButton2, QStringLiteral("Verwijderen"), SpeedButton2->toolTip());
    describe(SpeedButton3, QStringLiteral("Rekenmachine"), SpeedButton3->toolTip());
    describe(SpeedButton_Afdrukken, SpeedButton_Afdrukken->toolTip());
    describe(MainMenu1, QStringLiteral("Menu"));

    const QString pages = QStringLiteral("Pagina's Alimentatie, Aandeel in % en Overzicht; Page Down en "
                                         "Page Up gaan naar de volgende en vorige pagina");
    describe(PageControl1, QStringLiteral("Pagina's"), pages);
    PageControl1->tabBar()->setAccessibleDescription(pages);
    describe(TabSheet_Alimentatie, PageControl1->tabText(0));
    describe(TbSht_Alg, PageControl1->tabText(1));
    describe(TbSht_Overzicht, PageControl1->tabText(2));

    // The payments page.
    describe(DBGrid_Alimentatie, QStringLiteral("Betalingen"),
             QStringLiteral("Een regel per betaling: categorie (CAT), omschrijving en bedrag"));
    describe(Memo_Alimentatie, QStringLiteral("Toelichting bij de kolom"));
    for (TAdvStatusBar* bar : {StatusBar_Alimentatie, StatusBar_Aandeel, StatusBar_Overzicht}) {
        describe(bar, QStringLiteral("Statusbalk"));
    }
    describe(ProgressBar_Alimentatie, QStringLiteral("Voortgang van de berekening van de totalen"));

    // The partner share and the payee.
    describe(Panel_Alg, PageControl1->tabText(1));
    describeByLabel(Label3, DBEdit4, QStringLiteral("Aandeel van de partner in procenten"));
    const QString payee = Label9->text().trimmed();
    describeByLabel(Label11, DBEditBET_AAN_NAAM, payee);
    describeByLabel(Label12, DBEditBET_AAN_ADRES, payee);
    describeByLabel(Label13, DBEditBET_AAN_POSTCODE, payee);
    describeByLabel(Label14, DBEditBET_AAN_WOONPLAATS, payee);
    describeByLabel(Label16, DBEditBET_AAN_LAND, Label17->text().trimmed());
    describeByLabel(Label15, DBEditBET_AAN_GEBDATUM,
                    QStringLiteral("Dag-maand-jaar, bijvoorbeeld 15-03-1960"));

    // The overview: read-only totals, each named after its line.
    describe(Panel_Overzicht, PageControl1->tabText(2));
    const QString readOnly = QStringLiteral("Alleen te lezen");
    describeByLabel(Label4, DBEdit1, readOnly);
    describeByLabel(Label5, DBEdit2, readOnly);
    describeByLabel(Label1, DBEdit6, readOnly);
    describeByLabel(Label8, DBEdit_Cat4, readOnly);
    describeByLabel(Label2, DBEdit3, readOnly);
    describeByLabel(Label6, DBEdit5, readOnly);
    describe(ProgressBar1, QStringLiteral("Voortgang"));
    describe(Panel_Info, QStringLiteral("INFORMATIE"));
}
