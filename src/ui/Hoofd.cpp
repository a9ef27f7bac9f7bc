// The make-up of the deduction window: every control with its place, texts, fonts, colours and bindings.
#include "ui/Hoofd.h"

#include "Bevel.h"
#include "SharedPictures.h"
#include "data/DataModule.h"
#include "platform/db/DataSource.h"
#include "platform/ui/AdvStatusBar.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GTDBForm.h"
#include "platform/ui/PoolFreeStyle.h"
#include "platform/ui/XPMenu.h"
#include "ui/LabelSizes.h"
#include "ui/PageControl.h"
#include "ui/Panel.h"
#include "ui/ToolBar.h"
#include "ui/WindowFonts.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QToolButton>

// Refers to the window constructed last: the constructor sets it before anything else, and the
// destructor clears it only while it still refers to the window going away, so a newer window
// keeps its entry.
TFrm_Hoofd* Frm_Hoofd = nullptr;

namespace {

// The font is applied before the width is measured, so that the width suits it; the height is 13
// pixels whatever the font. An explicit colour is set after ApplyFont and so has the last word;
// without one the palette stays as ApplyFont left it.
QLabel* makeLabel(QWidget* parent, const char* name, int left, int top, const QString& caption,
                  const QColor& colour = QColor()) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setProperty("tag", 0);
    ApplyFont(label, WindowFont::C);
    if (colour.isValid()) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, colour);
        label->setPalette(p);
    }
    label->setGeometry(left, top, LabelSizeHint(*label).width(), 13);
    return label;
}

// Changes one role in a copy of the control's palette, so the other roles keep their colours, and
// turns on background filling, without which a plain child widget lets its parent show through.
void setColour(QWidget* control, QPalette::ColorRole role, const QColor& colour) {
    QPalette p = control->palette();
    p.setColor(role, colour);
    control->setPalette(p);
    control->setAutoFillBackground(true);
}

TAdvStatusBar* makeStatusBar(QWidget* parent, const char* name, const QList<int>& widths) {
    auto* bar = new TAdvStatusBar(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setGeometry(0, 326, 624, 21);
    bar->setFont(MakeFont(WindowFont::B));
    QPalette p = bar->palette();
    p.setColor(QPalette::WindowText, p.color(QPalette::ButtonText));
    bar->setPalette(p);
    bar->setFocusPolicy(Qt::NoFocus);
    // Panel 0 is a text panel because SetStatusPanel0 writes to it; the panels after it are
    // owner-drawn.
    for (int i = 0; i < widths.size(); ++i) {
        bar->AddPanel(widths.at(i), i == 0 ? TStatusPanelStyle::Text : TStatusPanelStyle::OwnerDraw);
    }
    return bar;
}

QProgressBar* makeProgressBar(QWidget* parent, const char* name, const QRect& geometry) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setGeometry(geometry);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setFocusPolicy(Qt::NoFocus);
    PaintFromPictures(*bar);
    return bar;
}

// source may be null: the compose methods pass null when there is no data module, and the field
// name is set all the same.
TDBEdit* makeEdit(QWidget* parent, const char* name, const QRect& geometry, TDataSource* source,
                  const char* field) {
    auto* edit = new TDBEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(geometry);
    edit->SetDataSource(source);
    edit->SetDataField(QString::fromLatin1(field));
    return edit;
}

// A page of the page control, in the font its controls take unless they have their own.
QWidget* addPage(TPageControl* pages, const char* name, const QString& caption) {
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    page->setFont(MakeFont(WindowFont::B));
    pages->addTab(page, caption);
    return page;
}

// The coloured, bevelled panel that holds a page's controls.
TPanel* makePagePanel(QWidget* page, const char* name, const QRect& geometry, int bevels,
                      const QColor& colour) {
    auto* panel = new TPanel(page);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setGeometry(geometry);
    panel->SetBevels(bevels);
    panel->SetColor(colour);
    panel->setFont(MakeFont(WindowFont::B));
    return panel;
}

} // namespace

TFrm_Hoofd::TFrm_Hoofd(QWidget* parent) : TForm(parent) {
    Frm_Hoofd = this;
    setObjectName(QStringLiteral("Frm_Hoofd"));
    setWindowTitle(QStringLiteral("Alimentatie enz."));
    // Window menu and context help, no minimise or maximise button; the user cannot resize it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint);
    SetBorderStyle(TFormBorderStyle::Single);
    SetKeyPreview(true);
    setColour(Client(), QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setColour(this, QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setFont(MakeFont(WindowFont::A));

    composeMenu();
    composeToolBar();
    PageControl1 = new TPageControl(Client());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(0, 43, 632, 375);
    PageControl1->setTabPosition(QTabWidget::South);
    PageControl1->setFont(MakeFont(WindowFont::B));
    PageControl1->setFocusPolicy(Qt::ClickFocus);
    PageControl1->SetTabWidth(200);
    PageControl1->SetTabHeight(20);
    composePaymentsPage();
    composeGeneralPage();
    composeOverviewPage();
    PageControl1->setCurrentIndex(0);
    composeResizer();
    SetClientSize(632, 418);
    wireHandlers();
    if (DataModule1) {
        DataModule1->SetView(this);
    }
    Created();
}

TFrm_Hoofd::~TFrm_Hoofd() {
    // Another window may have become the view since; then it is left in place.
    if (DataModule1 && DataModule1->View() == this) {
        DataModule1->SetView(nullptr);
    }
    RemoveErrorHandler(m_errorHandler);
    if (Frm_Hoofd == this) {
        Frm_Hoofd = nullptr;
    }
}

void TFrm_Hoofd::composeMenu() {
    MainMenu1 = MakeMenuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // Styled and placed while it is empty: the bar lays its items out anew on every change of style,
    // font or parent.
    XPMenu1 = new TXPMenu(this);
    XPMenu1->setObjectName(QStringLiteral("XPMenu1"));
    QFont menuFont(QStringLiteral("Tahoma"));
    menuFont.setPixelSize(11);
    menuFont.setBold(true);
    XPMenu1->SetFont(menuFont);
    const QPalette system = palette();
    XPMenu1->SetFontColor(system.color(QPalette::ButtonText));
    XPMenu1->SetColor(system.color(QPalette::Button));
    XPMenu1->SetIconBackColor(system.color(QPalette::Button));
    XPMenu1->SetMenuBarColor(system.color(QPalette::Button));
    XPMenu1->SetSelectColor(system.color(QPalette::Highlight));
    XPMenu1->SetSelectBorderColor(system.color(QPalette::Highlight));
    XPMenu1->SetSelectFontColor(system.color(QPalette::ButtonText));
    XPMenu1->SetDisabledColor(system.color(QPalette::Disabled, QPalette::WindowText));
    XPMenu1->SetSeparatorColor(system.color(QPalette::Button));
    XPMenu1->SetCheckedColor(system.color(QPalette::Highlight));
    XPMenu1->SetIconWidth(24);
    XPMenu1->Attach(MainMenu1);
    SetMenuBar(MainMenu1);
    Aangifte1 = MainMenu1->addMenu(QStringLiteral("Aangifte"));
    Aangifte1->setObjectName(QStringLiteral("Aangifte1"));
    Nieuw1 = Aangifte1->addAction(QStringLiteral("Nieuw"));
    Nieuw1->setObjectName(QStringLiteral("Nieuw1"));
    // Without modifiers only: Shift+Insert stays the field's paste key.
    Nieuw1->setShortcut(QKeySequence(Qt::Key_Insert));
    Nieuw1->setShortcutContext(Qt::WindowShortcut);
    Importeren1 = Aangifte1->addAction(QStringLiteral("Importeren..."));
    Importeren1->setObjectName(QStringLiteral("Importeren1"));
    // Prints the overview page, so it is offered there only.
    Afdrukken1 = Aangifte1->addAction(QStringLiteral("Afdrukken..."));
    Afdrukken1->setObjectName(QStringLiteral("Afdrukken1"));
    Afdrukken1->setShortcut(QKeySequence::Print);
    Afdrukken1->setShortcutContext(Qt::WindowShortcut);
    Afdrukken1->setEnabled(false);
    Afsluiten1 = Aangifte1->addAction(QStringLiteral("Afsluiten"));
    Afsluiten1->setObjectName(QStringLiteral("Afsluiten1"));
    Afsluiten1->setShortcut(QKeySequence(Qt::Key_F12));
    Afsluiten1->setShortcutContext(Qt::WindowShortcut);
    Help1 = MainMenu1->addAction(QStringLiteral("Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
}

void TFrm_Hoofd::composeToolBar() {
    ToolBar = new TToolBar(Client());
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setGeometry(0, 0, 632, 43);
    ToolBar->SetColor(QColor(0xA8, 0xA8, 0xA8));
    const struct {
        QToolButton** button;
        const char* name;
        int left;
        QIcon picture;
        QString tip;
    } buttons[] = {
        {&SpeedButton1, "SpeedButton1", 0, SharedPictures::Euro(), QStringLiteral("Eurocalculator openen")},
        {&SpeedButton2, "SpeedButton2", 40, SharedPictures::WasteBin(),
         QStringLiteral("Verwijderen zonder te vragen: de regel, of het aandeel en de ontvanger")},
        {&SpeedButton3, "SpeedButton3", 80, SharedPictures::Calculator(),
         QStringLiteral("Rekenmachine starten")},
        {&SpeedButton_Afdrukken, "SpeedButton_Afdrukken", 120, SharedPictures::Printer(),
         QStringLiteral("Overzicht afdrukken")},
    };
    for (const auto& b : buttons) {
        auto* button = new QToolButton(ToolBar);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setGeometry(b.left, 2, 40, 39);
        button->setAutoRaise(true);
        button->setIcon(b.picture);
        // An icon made from one picture has that picture's size.
        button->setIconSize(b.picture.availableSizes().value(0));
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(b.tip);
        *b.button = button;
    }
    // Printing is for the overview page, which shows it.
    SpeedButton_Afdrukken->setVisible(false);
}

void TFrm_Hoofd::composePaymentsPage() {
    TDataModule1* dm = DataModule1;
    TabSheet_Alimentatie = new QWidget;
    TabSheet_Alimentatie->setObjectName(QStringLiteral("TabSheet_Alimentatie"));
    PageControl1->addTab(TabSheet_Alimentatie, QStringLiteral("Alimentatie"));

    DBGrid_Alimentatie = new TDBGrid(TabSheet_Alimentatie);
    DBGrid_Alimentatie->setObjectName(QStringLiteral("DBGrid_Alimentatie"));
    DBGrid_Alimentatie->setGeometry(-2, 0, 627, 217);
    DBGrid_Alimentatie->setFont(MakeFont(WindowFont::B));
    DBGrid_Alimentatie->SetTitleFont(MakeFont(WindowFont::D));
    DBGrid_Alimentatie->SetOptions(TDBGridOptions(TDBGridOption::Editing) | TDBGridOption::Titles |
                                   TDBGridOption::ColumnResize | TDBGridOption::RowLines |
                                   TDBGridOption::Tabs | TDBGridOption::ConfirmDelete |
                                   TDBGridOption::CancelOnExit);
    DBGrid_Alimentatie->SetDataSource(dm ? dm->DtSrc_Pga_Alimentatie : nullptr);
    const struct {
        const char* field;
        int width;
        Qt::Alignment cell;
        Qt::Alignment title;
    } columns[] = {
        {"CAT", 0, Qt::AlignHCenter, Qt::AlignLeft},
        {"OMSCHRIJVING", 522, Qt::AlignLeft, Qt::AlignLeft},
        {"BEDRAG", 64, Qt::AlignRight, Qt::AlignRight},
    };
    // The columns are laid out once, when all are made.
    DBGrid_Alimentatie->UpdateColumns([&] {
        for (const auto& c : columns) {
            TColumn& column = DBGrid_Alimentatie->AddColumn(QString::fromLatin1(c.field));
            if (c.width > 0) {
                column.SetWidth(c.width);
            }
            column.SetAlignment(c.cell);
            column.SetTitleAlignment(c.title);
            column.SetTitleColor(QColor(0x00, 0x80, 0xC0));
            column.SetTitleFont(MakeFont(WindowFont::E));
            column.SetTitleFontColor(FontColor(WindowFont::E));
        }
    });

    Memo_Alimentatie = new QPlainTextEdit(TabSheet_Alimentatie);
    Memo_Alimentatie->setObjectName(QStringLiteral("Memo_Alimentatie"));
    Memo_Alimentatie->setGeometry(0, 216, 625, 107);
    Memo_Alimentatie->setPlainText(QStringLiteral("Memo_Alimentatie"));
    Memo_Alimentatie->setReadOnly(true);
    Memo_Alimentatie->setFocusPolicy(Qt::ClickFocus);
    ApplyFont(Memo_Alimentatie, WindowFont::C);
    setColour(Memo_Alimentatie, QPalette::Base, QColor(0x00, 0x6A, 0x9D));

    StatusBar_Alimentatie = makeStatusBar(TabSheet_Alimentatie, "StatusBar_Alimentatie", {100, 200, 100, 50});
    ProgressBar_Alimentatie =
        makeProgressBar(StatusBar_Alimentatie, "ProgressBar_Alimentatie", QRect(424, 8, 150, 9));
}

void TFrm_Hoofd::composeGeneralPage() {
    TDataModule1* dm = DataModule1;
    TDataSource* source = dm ? dm->DtSrc_AlimentatieAlg : nullptr;
    TbSht_Alg = addPage(PageControl1, "TbSht_Alg", QStringLiteral("Aandeel in %"));

    StatusBar_Aandeel = makeStatusBar(TbSht_Alg, "StatusBar_Aandeel", {100, 200, 100, 50});

    Panel_Alg = makePagePanel(TbSht_Alg, "Panel_Alg", QRect(4, 2, 621, 323), 2, QColor(0x00, 0x65, 0x95));

    Label3 = makeLabel(Panel_Alg, "Label3", 16, 24, QStringLiteral("Aandeel Partner   "));
    Label9 = makeLabel(
        Panel_Alg, "Label9", 18, 74,
        QStringLiteral("Vul hieronder de gegevens in van degene aan wie Alimentatie enz. werd betaald   "));
    Label11 = makeLabel(Panel_Alg, "Label11", 18, 98, QStringLiteral("Naam   "));
    Label12 = makeLabel(Panel_Alg, "Label12", 18, 122, QStringLiteral("Adres   "));
    Label13 = makeLabel(Panel_Alg, "Label13", 18, 146, QStringLiteral("Postcode   "));
    Label14 = makeLabel(Panel_Alg, "Label14", 18, 170, QStringLiteral("Woonplaats"));
    Label16 = makeLabel(Panel_Alg, "Label16", 18, 194, QStringLiteral("Land"));
    Label17 = makeLabel(Panel_Alg, "Label17", 258, 194, QStringLiteral("Landcode is altijd 3 hoofdletters !"),
                        QColor(0xFF, 0xFF, 0x00));
    Label15 = makeLabel(Panel_Alg, "Label15", 18, 218, QStringLiteral("Geboortedatum"));

    DBEdit4 = makeEdit(Panel_Alg, "DBEdit4", QRect(126, 20, 121, 21), source, "AANDEELPARTNER");
    DBEditBET_AAN_NAAM =
        makeEdit(Panel_Alg, "DBEditBET_AAN_NAAM", QRect(126, 92, 275, 21), source, "BET_AAN_NAAM");
    DBEditBET_AAN_ADRES =
        makeEdit(Panel_Alg, "DBEditBET_AAN_ADRES", QRect(126, 116, 275, 21), source, "BET_AAN_ADRES");
    DBEditBET_AAN_POSTCODE =
        makeEdit(Panel_Alg, "DBEditBET_AAN_POSTCODE", QRect(126, 140, 121, 21), source, "BET_AAN_POSTCODE");
    DBEditBET_AAN_WOONPLAATS = makeEdit(Panel_Alg, "DBEditBET_AAN_WOONPLAATS", QRect(126, 164, 275, 21),
                                        source, "BET_AAN_WOONPLAATS");
    DBEditBET_AAN_LAND =
        makeEdit(Panel_Alg, "DBEditBET_AAN_LAND", QRect(126, 188, 121, 21), source, "BET_AAN_LAND");
    DBEditBET_AAN_GEBDATUM = makeEdit(Panel_Alg, "DBEditBET_AAN_GEBDATUM", QRect(126, 212, 121, 21), source,
                                      "BET_AAN_GEBOORTEDATUM");
    TDBEdit* const order[] = {DBEdit4,
                              DBEditBET_AAN_NAAM,
                              DBEditBET_AAN_ADRES,
                              DBEditBET_AAN_POSTCODE,
                              DBEditBET_AAN_WOONPLAATS,
                              DBEditBET_AAN_LAND,
                              DBEditBET_AAN_GEBDATUM};
    for (TDBEdit* edit : order) {
        edit->setFont(MakeFont(WindowFont::B));
        edit->setFocusPolicy(Qt::StrongFocus);
    }
    for (int i = 1; i < int(std::size(order)); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

void TFrm_Hoofd::composeOverviewPage() {
    TDataModule1* dm = DataModule1;
    TDataSource* source = dm ? dm->DtSrc_Totalen : nullptr;
    TbSht_Overzicht = addPage(PageControl1, "TbSht_Overzicht", QStringLiteral("Overzicht"));

    const QColor panelColour(0x00, 0x6A, 0x9D);
    Panel_Overzicht =
        makePagePanel(TbSht_Overzicht, "Panel_Overzicht", QRect(2, 20, 623, 345), 1, panelColour);

    Label4 = makeLabel(Panel_Overzicht, "Label4", 16, 16, QStringLiteral("Periodieke betalingen   "));
    Label5 = makeLabel(Panel_Overzicht, "Label5", 16, 44, QStringLiteral("Afkoopsom   "));
    Label1 = makeLabel(Panel_Overzicht, "Label1", 16, 72, QStringLiteral("Pensioenrechten enz.   "));
    Label8 = makeLabel(Panel_Overzicht, "Label8", 16, 100, QStringLiteral("Op u verhaalde bijstand   "));
    Label2 = makeLabel(Panel_Overzicht, "Label2", 16, 128, QStringLiteral("Overig"));
    Label6 = makeLabel(Panel_Overzicht, "Label6", 16, 164, QStringLiteral("Totaal   "));
    Label7 = makeLabel(Panel_Overzicht, "Label7", 278, 147, QStringLiteral("+"));

    Bevel1 = new TBevel(Panel_Overzicht);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setGeometry(176, 137, 94, 18);

    const struct {
        TDBEdit** edit;
        const char* name;
        int top;
        const char* field;
    } amounts[] = {
        {&DBEdit1, "DBEdit1", 16, "ALIMEN_CAT1"},  {&DBEdit2, "DBEdit2", 44, "ALIMEN_CAT2"},
        {&DBEdit5, "DBEdit5", 164, "CALC_TOTAAL"}, {&DBEdit6, "DBEdit6", 72, "ALIMEN_CAT3"},
        {&DBEdit3, "DBEdit3", 128, "ALIMEN_CAT5"}, {&DBEdit_Cat4, "DBEdit_Cat4", 100, "ALIMEN_CAT4"},
    };
    TDBEdit* previous = nullptr;
    for (const auto& a : amounts) {
        TDBEdit* edit = makeEdit(Panel_Overzicht, a.name, QRect(166, a.top, 100, 21), source, a.field);
        edit->SetReadOnly(true);
        edit->setFrame(false);
        edit->SetAutoSelect(false);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ApplyFont(edit, WindowFont::F);
        edit->SetColor(panelColour);
        edit->SetFontColor(FontColor(WindowFont::F));
        edit->setFocusPolicy(Qt::StrongFocus);
        if (previous) {
            QWidget::setTabOrder(previous, edit);
        }
        previous = edit;
        *a.edit = edit;
    }

    StatusBar_Overzicht = makeStatusBar(TbSht_Overzicht, "StatusBar_Overzicht", {100, 230, 100, 50});
    ProgressBar1 = makeProgressBar(StatusBar_Overzicht, "ProgressBar1", QRect(444, 3, 150, 13));

    Panel_Info = new TPanel(TbSht_Overzicht);
    Panel_Info->setObjectName(QStringLiteral("Panel_Info"));
    Panel_Info->setGeometry(1, -2, 621, 21);
    Panel_Info->SetCaption(QStringLiteral(" INFORMATIE"));
    Panel_Info->SetCaptionAlignment(Qt::AlignLeft);
    Panel_Info->SetColor(QColor(0xFF, 0x00, 0x00));
    ApplyFont(Panel_Info, WindowFont::C);
}

void TFrm_Hoofd::composeResizer() {
    GTDBForm1 = new GTDBForm(this);
    GTDBForm1->setObjectName(QStringLiteral("GTDBForm1"));
    GTDBForm1->SetGTDesignW(QStringLiteral("1024-0"));
    GTDBForm1->SetGTDesignH(QStringLiteral("768-0"));
    GTDBForm1->SetGTClientWidth(632);
    GTDBForm1->SetGTClientHeight(418);
    GTDBForm1->SetIgnoreTag(1);
}

// column is a grid column number, counted in the order in which composePaymentsPage adds them. Any
// other number, negative ones included, gives an empty list. The category numbers in the first
// text are those of the ALIMEN_CAT fields on the overview page.
QStringList TFrm_Hoofd::HintLines(int column) {
    switch (column) {
    case 0:
        return {QStringLiteral("Categorie 1 = Periodieke betalingen en aanvullingen "),
                QStringLiteral("Categorie 2 = Afkoopsom alimentatie"),
                QStringLiteral("Categorie 3 = Betaling voor verrekening pensioensrechten ed."),
                QStringLiteral("Categorie 4 = Op u verhaalde bijstand"),
                QStringLiteral("Categorie 5 = Overige onderhoudsverplichtingen")};
    case 1:
        return {QStringLiteral("Omschrijving")};
    case 2:
        return {QStringLiteral("Bedrag")};
    default:
        return {};
    }
}

void TFrm_Hoofd::SelectFirstGridColumn() {
    DBGrid_Alimentatie->SetSelectedIndex(0);
}

// Any value other than Alimentatie goes to the bar of the general page; the overview page's bar
// cannot be reached from here.
void TFrm_Hoofd::SetStatusPanel0(StatusBar bar, const QString& text) {
    (bar == StatusBar::Alimentatie ? StatusBar_Alimentatie : StatusBar_Aandeel)->SetPanelText(0, text);
}

// When the value the bar holds lies above the new maximum, Qt resets the bar. A maximum of 0 makes
// both ends of the range 0, which Qt shows as a busy indicator.
void TFrm_Hoofd::SetProgressMaximum(int maximum) {
    ProgressBar_Alimentatie->setMaximum(maximum);
}

// Qt ignores a value outside the bar's range rather than clamping it: with a maximum of 5, a
// position of 6 leaves the bar as it was.
void TFrm_Hoofd::SetProgressPosition(int position) {
    setProgressValue(position);
}

// The step stops at the maximum: at 99 of 100 it gives 100, and at 100 it gives 100 again, which
// changes nothing.
void TFrm_Hoofd::StepProgress() {
    setProgressValue(qMin(ProgressBar_Alimentatie->value() + 1, ProgressBar_Alimentatie->maximum()));
}

void TFrm_Hoofd::setProgressValue(int value) {
    // A progress bar paints itself on the spot at every new value; the steps come in one burst of
    // statements, so the bar is painted with the window's next paint instead.
    QProgressBar& bar = *ProgressBar_Alimentatie;
    const bool updates = bar.updatesEnabled();
    bar.setUpdatesEnabled(false);
    bar.setValue(value);
    // Turning updates back on makes Qt schedule a repaint, which is what brings the new value to
    // the screen.
    bar.setUpdatesEnabled(updates);
}
