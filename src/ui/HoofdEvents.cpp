// Keys, menu commands, tool-bar buttons, page changes, status panels and the tool-bar banner.
#include "data/CallContext.h"
#include "data/Commits.h"
#include "data/DataModule.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/sys/ApplicationBound.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Screen.h"
#include "platform/ui/AdvStatusBar.h"
#include "platform/ui/Column.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MessageBox.h"
#include "support/HelpAndCalculator.h"
#include "support/KeyFilters.h"
#include "support/PayeeChecks.h"
#include "support/RoundUp.h"
#include "support/SuiteConstants.h"
#include "ui/Hoofd.h"
#include "ui/LabelSizes.h"
#include "ui/OverviewPrint.h"
#include "ui/PageControl.h"
#include "ui/ToolBar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStyle>
#include <QToolButton>
#include <optional>
#include <utility>

namespace {

// Deletes the current row, saves and re-reads.
void deleteCurrentRow(TTable& table) {
    // Callers first check that the table is open and holds a row. The flush comes before the
    // re-read, and an exception from one step skips the steps after it.
    table.Delete();
    table.FlushBuffers();
    table.Refresh();
}

// The payee's postal code in its written form, wherever it is written from: the postal code or the
// country changed (a typed text, a paste, a close or page change while the field is still being typed
// in). Captures nothing, as the fields outlive the window.
void normalisePayeePostalCode(TField& changed) {
    TDataSet& general = changed.DataSet();
    TField* postalCode = general.FindField(QStringLiteral("BET_AAN_POSTCODE"));
    TField* country = general.FindField(QStringLiteral("BET_AAN_LAND"));
    if (postalCode == nullptr || country == nullptr || !IsDutchAddress(country->AsString())) {
        return;
    }
    const std::optional<QString> written = NormaliseDutchPostalCode(postalCode->AsString());
    // Written again only when it differs, so the check it sets off again ends there.
    if (written && *written != postalCode->AsString()) {
        postalCode->SetAsString(*written);
    }
}

void markPayeeField(TDBEdit& edit, bool wrong) {
    // The field being typed in keeps its highlight; it is judged when it is left.
    if (edit.hasFocus()) {
        return;
    }
    edit.SetColor(wrong ? QColor(0xFF, 0x00, 0x00) : QColor(Qt::white));
}

// What a title font and its caption need to fit in a column's room.
struct TitleFit {
    QFont font;
    uint resolved; // what the font leaves to the grid's font
    QString caption;
    int room;

    bool operator==(const TitleFit& other) const = default;
};

size_t qHash(const TitleFit& key, size_t seed = 0) {
    return qHashMulti(seed, key.font, key.resolved, key.caption, key.room);
}

// The window's titles and the widths their columns take are few; a stream of new ones starts over
// instead of growing.
constexpr qsizetype kMostTitleFits = 256;

// The title font narrowed until the caption fits in the room, or nothing where it fits as it is.
std::optional<QFont> narrowedTitleFont(QFont font, const QString& caption, int room) {
    if (QFontMetrics(font).horizontalAdvance(caption) <= room) {
        return std::nullopt;
    }
    const bool pixels = font.pixelSize() > 0;
    int size = pixels ? font.pixelSize() : font.pointSize();
    while (size > 1 && QFontMetrics(font).horizontalAdvance(caption) > room) {
        --size;
        if (pixels) {
            font.setPixelSize(size);
        } else {
            font.setPointSize(size);
        }
    }
    return font;
}

// Measuring a caption shapes its text: every window of the application object takes the same titles at
// the same widths, so each fit is measured once.
std::optional<QFont> fittedTitleFont(const QFont& font, const QString& caption, int room) {
    using Fits = QHash<TitleFit, std::optional<QFont>>;
    Fits& fits = ApplicationBound<Fits>::Instance().Get([] { return Fits(); });
    const TitleFit key{font, font.resolveMask(), caption, room};
    const auto it = fits.constFind(key);
    if (it != fits.constEnd()) {
        return *it;
    }
    if (fits.size() >= kMostTitleFits) {
        fits.clear();
    }
    return *fits.insert(key, narrowedTitleFont(font, caption, room));
}

} // namespace

void TFrm_Hoofd::wirePayeeChecks() {
    DBEditBET_AAN_LAND->OnKeyPress = [](TDBEdit&, QChar& key) { UpperCaseCountryKey(key); };
    for (TDBEdit* edit : {DBEditBET_AAN_POSTCODE, DBEditBET_AAN_LAND}) {
        edit->OnExit = [this](TDBEdit& e) {
            DBEditExit(e);
            MarkPayeeFields();
        };
    }
    if (DataModule1 != nullptr) {
        TTable& general = *DataModule1->Tbl_Pga_AlimentatieAlg;
        general.FieldByName(QStringLiteral("BET_AAN_POSTCODE")).OnValidate = normalisePayeePostalCode;
        general.FieldByName(QStringLiteral("BET_AAN_LAND")).OnValidate = normalisePayeePostalCode;
    }
}

void TFrm_Hoofd::MarkPayeeFields() {
    // Only a warning, in red as a refused value is shown: the text stays as typed and is stored.
    const QString country = DBEditBET_AAN_LAND->text();
    const QString postalCode = DBEditBET_AAN_POSTCODE->text();
    const bool countryWrong = !country.isEmpty() && !IsCountryCode(country);
    const bool postalCodeWrong =
        IsDutchAddress(country) && !postalCode.isEmpty() && !NormaliseDutchPostalCode(postalCode);
    markPayeeField(*DBEditBET_AAN_LAND, countryWrong);
    markPayeeField(*DBEditBET_AAN_POSTCODE, postalCodeWrong);
    // A postal code is only judged for a Dutch address, so at most one of them is wrong.
    QString hint;
    if (countryWrong) {
        hint = QStringLiteral("Onbekende landcode");
    } else if (postalCodeWrong) {
        hint = QStringLiteral("Geen Nederlandse postcode");
    }
    StatusBar_Aandeel->SetPanelText(3, hint);
}

// The event is not swallowed: the base class still gets it after the focus has been sent on.
// Guarded keeps an exception from travelling through Qt's event delivery, which does not support
// that.
bool TFrm_Hoofd::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Memo_Alimentatie && event->type() == QEvent::FocusIn) {
        Guarded(this, [this] { Memo_AlimentatieEnter(); });
    }
    return TForm::eventFilter(watched, event);
}

void TFrm_Hoofd::FormKeyDown(TForm&, int& key, Qt::KeyboardModifiers) {
    // A key the window acts on itself goes no further: after a page change or a deleted line, the control
    // that had the focus would otherwise take the same key as its own (a grid moving a page, a cell editor
    // clearing the next line's text). Enter and Up only queue a focus move and still reach the control.
    switch (key) {
    case Qt::Key_F1:
        ShowHelp();
        key = 0;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
        // On the menu bar these choose and move among its items; the field the bar gives the focus back
        // to stays the one it came from.
        if (!MainMenu1->hasFocus()) {
            SelectNext(key != Qt::Key_Up);
        }
        break;
    case Qt::Key_PageDown:
        PageControl1->SelectPage((PageControl1->currentIndex() + 1) % PageControl1->count());
        key = 0;
        break;
    case Qt::Key_PageUp:
        PageControl1->SelectPage((PageControl1->currentIndex() + PageControl1->count() - 1) %
                                 PageControl1->count());
        key = 0;
        break;
    case Qt::Key_Delete:
        if (PageControl1->currentIndex() != 0 || m_readOnly) {
            break;
        }
        key = 0;
        if (ShowMessageBox(TMsgKind::Confirmation, QStringLiteral("Regel verwijderen ?")) == TMsgResult::Ok) {
            DBGrid_Alimentatie->setFocus();
            TTable& lines = *DataModule1->Tbl_Pga_Alimentatie;
            if (lines.Active() && !lines.IsEmpty()) {
                deleteCurrentRow(lines);
            }
        }
        break;
    default:
        break;
    }
}

void TFrm_Hoofd::DBGrid_AlimentatieEnter() {
    // The grid can get the focus while the table is closed, and there is then no line to move to.
    if (DataModule1->Tbl_Pga_Alimentatie->Active()) {
        DataModule1->Tbl_Pga_Alimentatie->Last();
    }
}

void TFrm_Hoofd::DBGrid_AlimentatieExit() {
    // Paints at once, before the table is read again, so the grid shows its state without focus
    // even if the refresh takes time or fails.
    DBGrid_Alimentatie->repaint();
    if (DataModule1->Tbl_Pga_Alimentatie->Active()) {
        DataModule1->Tbl_Pga_Alimentatie->Refresh();
    }
}

void TFrm_Hoofd::Memo_AlimentatieEnter() {
    // Keeps the memo from being typed in: a click or a tab into it ends in the grid.
    DBGrid_Alimentatie->setFocus();
}

void TFrm_Hoofd::Nieuw1Click() {
    TTable& lines = *DataModule1->Tbl_Pga_Alimentatie;
    // The menu item can be chosen on each page, but a new line belongs to the payments page, so
    // elsewhere, or with the table closed, the command does nothing.
    if (PageControl1->currentIndex() != 0 || !lines.Active()) {
        return;
    }
    // A line being edited is finished first (posted when changed, the cell being typed in included); a
    // refused post keeps the user on that line. Typing then goes into the new line's first cell, also
    // when the menu was opened over a cell editor that the post has closed.
    lines.Append();
    DBGrid_Alimentatie->setFocus();
}

void TFrm_Hoofd::Afdrukken1Click() {
    if (PageControl1->currentIndex() != 2) {
        return;
    }
    // The paper shows what is stored and the totals of the stored lines, as the close would split them.
    PostPendingTables();
    DataModule1->ComputeCategoryTotals();
    PrintOverview(*this);
}

void TFrm_Hoofd::Help1Click() {
    // Chosen by the menu's keys, the item runs while the menu bar holds the focus; the bar gives it back
    // to the control it came from once the item has run, and the help is that control's.
    QMetaObject::invokeMethod(
        this, [this] { Guarded(this, [this] { ShowHelp(); }); }, Qt::QueuedConnection);
}

void TFrm_Hoofd::SpeedButton1Click() {
    ReportCalculator(StartCalculator(QStringLiteral("EuroCalc")),
                     QStringLiteral("Eurocalculator Calculator.exe niet gevonden"),
                     QStringLiteral("Eurocalculator kan niet worden gestart"));
}

// Deletes from the table of the page in view: the lines on page 0, the general record on page 1,
// nothing on the overview. The page does not change in between, so at most one of the two blocks
// runs. Unlike the Delete key, the button asks no question.
void TFrm_Hoofd::SpeedButton2Click() {
    TTable& lines = *DataModule1->Tbl_Pga_Alimentatie;
    if (PageControl1->currentIndex() == 0 && lines.Active() && !lines.IsEmpty()) {
        deleteCurrentRow(lines);
    }
    TTable& general = *DataModule1->Tbl_Pga_AlimentatieAlg;
    if (PageControl1->currentIndex() == 1 && general.Active() && !general.IsEmpty()) {
        deleteCurrentRow(general);
    }
}

void TFrm_Hoofd::SpeedButton3Click() {
    ReportCalculator(StartCalculator(QStringLiteral("Calculator")),
                     QStringLiteral("Geen rekenmachine gevonden op deze computer"),
                     QStringLiteral("Rekenmachine kan niet worden gestart"));
}

// Runs while the index still names the page being left. Pending edits are posted before the totals
// are computed, so that a line just typed is counted. The allow flag is left as it came, so this
// handler does not itself refuse the change.
void TFrm_Hoofd::PageControl1Changing(bool&) {
    NoEmptyRecord(DBGrid_Alimentatie);
    PostPendingTables();
    if (PageControl1->currentIndex() == 0) {
        DataModule1->ComputeCategoryTotals();
    }
}

void TFrm_Hoofd::PageControl1Change() {
    ClearStatusMessages();
    PostPendingTables();
    // Printing is the overview page's own.
    Afdrukken1->setEnabled(PageControl1->currentIndex() == 2);
    SpeedButton_Afdrukken->setVisible(PageControl1->currentIndex() == 2);
    switch (PageControl1->currentIndex()) {
    case 0:
        setWindowTitle(QStringLiteral("Alimentatie"));
        DBGrid_Alimentatie->setFocus();
        if (DataModule1->Tbl_Pga_Alimentatie->Active()) {
            DataModule1->Tbl_Pga_Alimentatie->Last();
        }
        break;
    case 1:
        setWindowTitle(QStringLiteral("Alimentatie algemeen"));
        DBEdit4->setFocus();
        MarkPayeeFields();
        break;
    case 2:
        setWindowTitle(QStringLiteral("Overzicht Alimentatie"));
        PageControl1->setFocus();
        // A null total shows "0"; only the text changes, nothing is written.
        for (TDBEdit* total : {DBEdit1, DBEdit2, DBEdit6, DBEdit_Cat4, DBEdit3, DBEdit5}) {
            if (total->text().isEmpty()) {
                total->setText(QStringLiteral("0"));
            }
        }
        break;
    default:
        break;
    }
}

// Expects panel 1 or 2; another number is treated as the role. For declarant code 1, panel 1 gives
// a space and CORRESP_NAAM, and panel 2 gives " Bel.plichtige". A code other than 1 or 2 gives an
// empty text.
QString TFrm_Hoofd::StatusNameText(int panel) const {
    const TTable& taxpayers = *DataModule1->Tbl_Belastingplichtige;
    const bool haveRow = taxpayers.Active() && !taxpayers.IsEmpty();
    const auto name = [&](const char* field) -> QString {
        // The leading space sets the text off from the panel's edge. Without a taxpayer row only
        // that space is left, and no field is read.
        return QLatin1Char(' ') +
               (haveRow ? taxpayers.FieldByName(QString::fromLatin1(field)).AsString() : QString());
    };
    switch (CallContext.DeclarantCode) {
    case 1:
        return panel == 1 ? name("CORRESP_NAAM") : QStringLiteral(" Bel.plichtige");
    case 2:
        return panel == 1 ? name("P_NAAM") : QStringLiteral(" Partner");
    default:
        return QString();
    }
}

void TFrm_Hoofd::DrawStatusNamePanels(TAdvStatusBar& statusBar, int panel, const QRect& rect,
                                      QPainter& canvas) {
    // Set before the panel number is checked, so a paint of another panel also marks both name
    // panels as drawn by the window.
    statusBar.SetPanelStyle(1, TStatusPanelStyle::OwnerDraw);
    statusBar.SetPanelStyle(2, TStatusPanelStyle::OwnerDraw);
    if (panel != 1 && panel != 2) {
        return;
    }
    canvas.setPen(Qt::black);
    canvas.drawText(rect, Qt::AlignLeft | Qt::AlignTop, StatusNameText(panel));
}

void TFrm_Hoofd::PlaceProgressBar(QProgressBar& bar, TAdvStatusBar& statusBar, int panel, const QRect& rect) {
    if (panel != 3) {
        return;
    }
    statusBar.SetPanelStyle(3, TStatusPanelStyle::OwnerDraw);
    // The height comes from the whole bar and not from the panel's rectangle: a bar of 25 pixels
    // gives a progress bar of 20.
    const QRect wanted(rect.left(), rect.top(), rect.width(), statusBar.height() - 5);
    // This runs during painting, and moving a child widget asks for new paints, so the bar is only
    // moved when its place has really changed.
    if (bar.geometry() != wanted) {
        bar.setGeometry(wanted);
    }
}

void TFrm_Hoofd::StatusBar_AlimentatieDrawPanel(TAdvStatusBar& statusBar, int panel, const QRect& rect,
                                                QPainter& canvas) {
    DrawStatusNamePanels(statusBar, panel, rect, canvas);
    // The second page's last panel holds the payee checks' hint.
    if (&statusBar == StatusBar_Aandeel && panel == 3) {
        const QRect text = rect.adjusted(3, 0, -3, 0);
        canvas.drawText(
            text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            canvas.fontMetrics().elidedText(statusBar.Panel(3).Text, Qt::ElideRight, text.width()));
    }
    // The progress bar belongs to the payments page's bar only, whichever bar is painted.
    if (&statusBar == StatusBar_Alimentatie) {
        PlaceProgressBar(*ProgressBar_Alimentatie, *StatusBar_Alimentatie, panel, rect);
    }
}

// Wired to the overview's bar alone, so it can name that bar directly and needs no check of which
// one is being painted.
void TFrm_Hoofd::StatusBar_OverzichtDrawPanel(TAdvStatusBar&, int panel, const QRect& rect,
                                              QPainter& canvas) {
    DrawStatusNamePanels(*StatusBar_Overzicht, panel, rect, canvas);
    PlaceProgressBar(*ProgressBar1, *StatusBar_Overzicht, panel, rect);
}

void TFrm_Hoofd::GTDBForm1GTOnActivate(TForm&) {
    const TTable& taxpayers = *DataModule1->Tbl_Belastingplichtige;
    const QString partner = taxpayers.Active() && !taxpayers.IsEmpty()
                                ? taxpayers.FieldByName(QStringLiteral("FISCAAL_PARTNER")).AsString()
                                : QString();
    // Only an exact "J" counts as having a partner. A closed table, an empty one or another value
    // leads to the single-person banner.
    if (partner == QLatin1String("J")) {
        ToolBar->SetColor(QColor(0xFF, 0xFF, 0x00));
        DrawToolBarBanner(QStringLiteral("BELASTINGPLICHTIGE & PARTNER"), Qt::black);
    } else {
        ToolBar->SetColor(ColorFromWindowsValue(NoPartnerToolBarColor));
        DrawToolBarBanner(QStringLiteral("BELASTINGPLICHTIGE"), Qt::black);
    }
}

void TFrm_Hoofd::DrawToolBarBanner(const QString& text, const QColor& colour) {
    // Kept on the bar and painted at each of its paints, since Qt paints only inside paint events.
    ToolBar->OnPaintOver = [this, text, colour](QPainter& canvas) {
        QFont font = canvas.font();
        font.setPointSize(14);
        canvas.setFont(font);
        const QFontMetrics metrics(font);
        // Puts the text at the right with the width of its first letter as margin. On a bar of 800
        // pixels, a text of 300 with a first letter of 12 starts at 488.
        const int x =
            ToolBar->width() - metrics.horizontalAdvance(text) - metrics.horizontalAdvance(text.left(1));
        const int y = ToolBar->height() / 4;
        canvas.setBackgroundMode(Qt::OpaqueMode);
        // The colour is read at each paint, so the box behind the text follows a later change of
        // the bar's colour.
        canvas.setBackground(ToolBar->Color());
        canvas.setPen(colour);
        canvas.drawText(QRect(x, y, ToolBar->width() - x, ToolBar->height() - y),
                        Qt::AlignLeft | Qt::AlignTop, text);
    };
    ToolBar->repaint();
}

void TFrm_Hoofd::GTDBForm1GTOnResize(TForm&) {
    SnapLabelHeights();
    LevelLabelsWithFields();
    PageControl1->SetTabWidth((Width() - 12) / 3);
    LayoutPaymentsGrid(*DBGrid_Alimentatie);
    for (TAdvStatusBar* bar : {StatusBar_Alimentatie, StatusBar_Aandeel, StatusBar_Overzicht}) {
        SizeStatusPanels(*bar);
    }
}

void TFrm_Hoofd::SnapLabelHeights() {
    for (QLabel* label : findChildren<QLabel*>()) {
        // A nonzero tag exempts a label from snapping. A label without the property reads as 0 and
        // is therefore included.
        if (label->property("tag").toInt() != 0) {
            continue;
        }
        // Labels size themselves to their text, as the scaled font needs.
        int height = label->height();
        // Heights fall into bands: below 21 becomes 18, 21 to 35 becomes 35, 36 to 40 becomes 40,
        // and larger ones stay. Each result maps to itself, so repeated resizing does not make
        // labels grow.
        if (height < 21) {
            height = 18;
        }
        if (height >= 21 && height <= 35) {
            height = 35;
        }
        if (height >= 36 && height <= 40) {
            height = 40;
        }
        label->resize(LabelSizeHint(*label).width(), height);
    }
}

void TFrm_Hoofd::LevelLabelsWithFields() {
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->property("tag").toInt() != 0) {
            continue;
        }
        // The bands are made for the design fonts; a scaled font may need more than its band gives.
        const int textHeight = LabelSizeHint(*label).height();
        if (label->height() < textHeight) {
            label->resize(label->width(), textHeight);
        }
    }
    // A label's text is drawn centred in its height, and the bands make a label taller from its top
    // down: its centre is put back on its field's, which the bands would otherwise leave above the text.
    const std::pair<QLabel*, QWidget*> named[] = {
        {Label3, DBEdit4},
        {Label11, DBEditBET_AAN_NAAM},
        {Label12, DBEditBET_AAN_ADRES},
        {Label13, DBEditBET_AAN_POSTCODE},
        {Label14, DBEditBET_AAN_WOONPLAATS},
        {Label16, DBEditBET_AAN_LAND},
        {Label17, DBEditBET_AAN_LAND},
        {Label15, DBEditBET_AAN_GEBDATUM},
        {Label4, DBEdit1},
        {Label5, DBEdit2},
        {Label1, DBEdit6},
        {Label8, DBEdit_Cat4},
        {Label2, DBEdit3},
        {Label6, DBEdit5},
    };
    for (const auto& [label, field] : named) {
        if (label->property("tag").toInt() != 0 || label->parentWidget() != field->parentWidget()) {
            continue;
        }
        label->move(label->x(), field->y() + (field->height() - label->height()) / 2);
    }
}

int TFrm_Hoofd::ScreenFactor() {
    // Whole-number division: a screen 1920 wide gives 3, one of 1366 gives 2, and one narrower
    // than 640 gives 0.
    return PrimaryScreenSize().width() / 640;
}

void TFrm_Hoofd::FitGridColumns(TDBGrid& grid) {
    const int n = grid.ColumnCount();
    // Also guards the divisions by n further down.
    if (n == 0) {
        return;
    }
    const bool columnLines = grid.Options().testFlag(TDBGridOption::ColLines);
    int total = 0;
    for (int i = 0; i < n; ++i) {
        total += grid.Column(i).Width();
    }
    if (columnLines) {
        total += n;
    }
    // Room for the scroll bar is set aside whether or not it is showing, so the columns still fit
    // once it appears.
    int usable = grid.width() - grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (grid.Options().testFlag(TDBGridOption::Indicator)) {
        usable -= columnLines ? 12 : 11;
    }
    if (grid.HasBorder()) {
        usable -= grid.Ctl3D() ? 4 : 2;
    }
    if (usable == total) {
        return;
    }
    // Growth is rounded down and shrinking rounded up, so the columns never end up wider than the
    // room. With three columns and 500 usable, a total of 490 grows by 3 each to 499, and 510
    // shrinks by 4 each to 498.
    const int change = usable > total ? (usable - total) / n : -((total - usable + n - 1) / n);
    for (int i = 0; i < n; ++i) {
        grid.Column(i).SetWidth(grid.Column(i).Width() + change);
    }
}

void TFrm_Hoofd::FitGridTitles(TDBGrid& grid) {
    // The columns' shares of the grid are fixed, the title fonts grow with the window's height: on a
    // screen that is tall for its width a caption would run past its column's edges.
    constexpr int kTitleMargins = 4; // the two margins the grid leaves beside a title
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        TColumn& column = grid.Column(i);
        const QString caption = column.TitleCaption();
        const int room = column.Width() - kTitleMargins;
        if (caption.isEmpty() || room <= 0) {
            continue;
        }
        if (const std::optional<QFont> narrowed = fittedTitleFont(column.TitleFont(), caption, room)) {
            column.SetTitleFont(*narrowed);
        }
    }
}

void TFrm_Hoofd::LayoutPaymentsGrid(TDBGrid& grid) {
    const int width = grid.width();
    const int first = int(RoundUp(width * 0.06L));
    const int last = int(RoundUp(width * 0.12L));
    // The columns' new widths and title fonts are laid out once, when all are set.
    grid.UpdateColumns([&] {
        grid.Column(0).SetWidth(first);
        grid.Column(2).SetWidth(last);
        grid.Column(1).SetWidth(qMax(int(RoundUp(width * 0.60L)), width - first - last));
        FitGridColumns(grid);
        FitGridTitles(grid);
    });
    grid.resize(TabSheet_Alimentatie->width() - 2 * ScreenFactor(), TabSheet_Alimentatie->height() -
                                                                        Memo_Alimentatie->height() -
                                                                        StatusBar_Alimentatie->height() - 5);
    Memo_Alimentatie->move(Memo_Alimentatie->x(), StatusBar_Alimentatie->y() - Memo_Alimentatie->height());
}

void TFrm_Hoofd::SizeStatusPanels(TAdvStatusBar& bar) {
    // A failure is caught per bar, so a resize still goes on to the remaining bars. Panel 3, which
    // holds the progress bar, is not sized here.
    try {
        bar.SetPanelWidth(0, Width() / 8);
        bar.SetPanelWidth(1, Width() / 3);
        bar.SetPanelWidth(2, Width() / 7);
    } catch (const Exception&) {
        ShowMessageBox(TMsgKind::Warning, QStringLiteral("Fout: Statusbarvakjes"));
    }
}
