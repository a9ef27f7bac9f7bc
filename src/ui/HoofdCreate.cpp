// Creation of the deduction window: event wiring and the settings it takes when it is made.
#include "SharedPictures.h"
#include "data/AliasPath.h"
#include "platform/db/Session.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Screen.h"
#include "platform/ui/AdvStatusBar.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GTDBForm.h"
#include "platform/ui/XPMenu.h"
#include "support/RegionalSettings.h"
#include "support/RegistrySettings.h"
#include "support/SuiteConstants.h"
#include "ui/Hoofd.h"
#include "ui/PageControl.h"
#include "ui/ToolBar.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <algorithm>
#include <limits>

namespace {

// The section name is joined straight onto the suite's key with nothing between them, so one of
// the two constants must carry the separator.
QString windowInfoKey() {
    return QString(SuiteRegistryKey) + QString(WindowInfoSection);
}

} // namespace

void TFrm_Hoofd::wireHandlers() {
    GTDBForm1->GTOnCreate = [this](TForm& f) { FormCreate(f); };
    GTDBForm1->GTOnShow = [this](TForm& f) { FormShow(f); };
    GTDBForm1->GTOnClose = [this](TForm& f, TCloseAction& a) { FormClose(f, a); };
    GTDBForm1->GTOnKeyDown = [this](TForm& f, int& key, Qt::KeyboardModifiers m) { FormKeyDown(f, key, m); };
    GTDBForm1->GTOnActivate = [this](TForm& f) { GTDBForm1GTOnActivate(f); };
    GTDBForm1->GTOnResize = [this](TForm& f) { GTDBForm1GTOnResize(f); };
    OnMove = [this](TForm& f) { HoldHostPosition(f); };
    OnSystemCommand = [this](TForm& f, TSystemCommand c, bool& allow) { CommitOnSystemCommand(f, c, allow); };

    PageControl1->OnChanging = [this](bool& allow) { PageControl1Changing(allow); };
    PageControl1->OnChange = [this] { PageControl1Change(); };

    DBGrid_Alimentatie->OnEnter = [this](TDBGrid&) { DBGrid_AlimentatieEnter(); };
    DBGrid_Alimentatie->OnExit = [this](TDBGrid&) { DBGrid_AlimentatieExit(); };
    // The cell drawing also keeps the hint panel on the current column.
    DBGrid_Alimentatie->OnDrawColumnCell = [this](TDBGrid& g, const QRect& r, int i, TColumn& c,
                                                  TGridDrawState s) {
        DBGrid_AlimentatieDrawColumnCell(g, r, i, c, s);
    };
    DBGrid_Alimentatie->OnKeyDown = [this](TDBGrid& g, int& key, Qt::KeyboardModifiers m) {
        DBGrid_AlimentatieKeyDown(g, key, m);
    };
    DBGrid_Alimentatie->OnKeyPress = [this](TDBGrid& g, QChar& key) { DBGrid_AlimentatieKeyPress(g, key); };
    Memo_Alimentatie->installEventFilter(this);

    StatusBar_Alimentatie->OnDrawPanel = [this](TAdvStatusBar& s, int p, const QRect& r, QPainter& c) {
        StatusBar_AlimentatieDrawPanel(s, p, r, c);
    };
    StatusBar_Aandeel->OnDrawPanel = StatusBar_Alimentatie->OnDrawPanel;
    StatusBar_Overzicht->OnDrawPanel = [this](TAdvStatusBar& s, int p, const QRect& r, QPainter& c) {
        StatusBar_OverzichtDrawPanel(s, p, r, c);
    };

    for (TDBEdit* edit : {DBEdit4, DBEditBET_AAN_NAAM, DBEditBET_AAN_ADRES, DBEditBET_AAN_POSTCODE,
                          DBEditBET_AAN_WOONPLAATS, DBEditBET_AAN_LAND, DBEditBET_AAN_GEBDATUM}) {
        edit->OnEnter = [this](TDBEdit& e) { DBEditEnter(e); };
        edit->OnExit = [this](TDBEdit& e) { DBEditExit(e); };
    }
    DBEdit4->OnKeyPress = [this](TDBEdit& e, QChar& key) { DBEdit4KeyPress(e, key); };
    for (TDBEdit* edit : {DBEdit1, DBEdit2, DBEdit6, DBEdit_Cat4, DBEdit3, DBEdit5}) {
        edit->OnEnter = [this](TDBEdit& e) { DBEdit1Enter(e); };
    }

    const auto guarded = [this](auto* sender, auto signal, void (TFrm_Hoofd::*handler)()) {
        connect(sender, signal, this, [this, handler] { Guarded(this, [&] { (this->*handler)(); }); });
    };
    guarded(SpeedButton1, &QAbstractButton::clicked, &TFrm_Hoofd::SpeedButton1Click);
    guarded(SpeedButton2, &QAbstractButton::clicked, &TFrm_Hoofd::SpeedButton2Click);
    guarded(SpeedButton3, &QAbstractButton::clicked, &TFrm_Hoofd::SpeedButton3Click);
    guarded(Nieuw1, &QAction::triggered, &TFrm_Hoofd::Nieuw1Click);
    guarded(Afdrukken1, &QAction::triggered, &TFrm_Hoofd::Afdrukken1Click);
    guarded(SpeedButton_Afdrukken, &QAbstractButton::clicked, &TFrm_Hoofd::Afdrukken1Click);
    guarded(Importeren1, &QAction::triggered, &TFrm_Hoofd::Importeren1Click);
    guarded(Aangifte1, &QMenu::aboutToShow, &TFrm_Hoofd::UpdateImportItem);
    guarded(Afsluiten1, &QAction::triggered, &TFrm_Hoofd::Afsluiten1Click);
    guarded(Help1, &QAction::triggered, &TFrm_Hoofd::Help1Click);
    wirePayeeChecks();
    NameControlsForAccessibility();
}

// The order matters when a step throws: a tab height out of range ends the method after the
// window's place and size are set, but before the colours and the session's directory are.
void TFrm_Hoofd::FormCreate(TForm&) {
    ApplyRegionalSettings();
    // The module's format settings are its own and are never reloaded from the system, so the Dutch
    // values stay in force.

    RemoveErrorHandler(m_errorHandler);
    // The previous token is given up first, so running this again leaves one handler installed for
    // the window and not two.
    m_errorHandler = InstallErrorHandler(
        this, [this](QObject* sender, const std::exception& error) { HandleWindowError(sender, error); });

    GTDBForm1->SetFixedAspect(false);

    setWindowIcon(SharedPictures::WindowIcon());

    const QString key = windowInfoKey();
    const QSize screen = PrimaryScreenSize();
    const QRect area = PrimaryScreenAvailableArea();
    // The resizer has given the window its design size on this screen, at which every control has its
    // design size: the smallest that is still usable. The settings are the outer size, and no size
    // reaches past the area windows may cover, nor below that smallest one.
    m_smallestUsableSize = QSize(Width(), Height());
    if (area.isValid()) {
        m_smallestUsableSize = m_smallestUsableSize.boundedTo(area.size());
    }
    // With a smallest of 800 and a largest of 1920, a stored 500 becomes 800 and 2500 becomes
    // 1920. The inner minimum keeps the lower bound from passing the upper one, which std::clamp
    // does not allow. Without a valid screen area the largest is 0 and only the lower bound
    // counts.
    const auto limited = [](int size, int smallest, int largest) {
        return largest > 0 ? std::clamp(size, std::min(smallest, largest), largest)
                           : std::max(size, smallest);
    };
    // One look-up of the key for all its values, each applied as soon as it is read.
    const TRegistryIntegers settings(key);
    SetLeft(settings.Read(QStringLiteral("Left"), 0));
    SetTop(settings.Read(QStringLiteral("Top"), 0));
    // A missing value falls back to the full screen width, which the limit then cuts to the area
    // windows may cover.
    SetWidth(limited(settings.Read(QStringLiteral("Width"), screen.width()), m_smallestUsableSize.width(),
                     area.width()));
    SetHeight(limited(settings.Read(QStringLiteral("Height"), screen.height()), m_smallestUsableSize.height(),
                      area.height()));

    // The value must fit in 16 signed bits: 32767 is accepted, 32768 raises the range error.
    const qint32 tabHeight = settings.Read(QStringLiteral("TabHeight"), 30);
    if (tabHeight < std::numeric_limits<qint16>::min() || tabHeight > std::numeric_limits<qint16>::max()) {
        throw ERangeError(QStringLiteral("Range check error"));
    }
    PageControl1->SetTabHeight(tabHeight);

    // Only the starting colour: GTDBForm1GTOnActivate replaces it on activation, depending on
    // whether there is a fiscal partner.
    ToolBar->SetColor(ColorFromWindowsValue(ToolBarColor));

    XPMenu1->SetIconBackColor(ColorFromWindowsValue(MenuIconBackColor));
    XPMenu1->SetSelectColor(ColorFromWindowsValue(MenuSelectColor));
    XPMenu1->SetCheckedColor(ColorFromWindowsValue(MenuCheckedColor));
    XPMenu1->SetColor(ColorFromWindowsValue(MenuColor));

    // Taken from the alias, so the directory follows the database when the alias points elsewhere.
    Session().SetNetFileDir(GetAliasPath(QString(DatabaseAlias)));
}
