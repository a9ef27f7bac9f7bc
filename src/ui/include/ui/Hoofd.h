#pragma once

#include "data/DataModuleView.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGridOptions.h"
#include "platform/ui/Form.h"

#include <QSize>
#include <QStringList>
#include <exception>

class GTDBForm;
class QAction;
class QColor;
class QPainter;
class QRect;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QLabel;
class QTabWidget;
class QToolButton;
class QWidget;
class Exception;
class TAdvStatusBar;
class TBevel;
class TColumn;
class TDBEdit;
class TDBGrid;
class TPageControl;
class TPanel;
class TToolBar;
class TXPMenu;
enum class TLaunchOutcome;

// The deduction entry window: three pages (payments, partner share and payee, overview) over the data
// module's tables, a tool bar with the calculators and the delete button, and the menu "Aangifte".
class TFrm_Hoofd : public TForm, public DataModuleView {
    Q_OBJECT

public:
    explicit TFrm_Hoofd(QWidget* parent = nullptr);
    ~TFrm_Hoofd() override;

    // Controls, by the names the handlers use.
    TToolBar* ToolBar;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    QToolButton* SpeedButton3;
    QToolButton* SpeedButton_Afdrukken;
    TPageControl* PageControl1;
    QWidget* TabSheet_Alimentatie;
    QWidget* TbSht_Alg;
    QWidget* TbSht_Overzicht;
    TDBGrid* DBGrid_Alimentatie;
    QPlainTextEdit* Memo_Alimentatie;
    TAdvStatusBar* StatusBar_Alimentatie;
    QProgressBar* ProgressBar_Alimentatie;
    TAdvStatusBar* StatusBar_Aandeel;
    TPanel* Panel_Alg;
    QLabel* Label3;
    QLabel* Label9;
    QLabel* Label11;
    QLabel* Label12;
    QLabel* Label13;
    QLabel* Label14;
    QLabel* Label16;
    QLabel* Label17;
    QLabel* Label15;
    TDBEdit* DBEdit4;
    TDBEdit* DBEditBET_AAN_NAAM;
    TDBEdit* DBEditBET_AAN_ADRES;
    TDBEdit* DBEditBET_AAN_POSTCODE;
    TDBEdit* DBEditBET_AAN_WOONPLAATS;
    TDBEdit* DBEditBET_AAN_LAND;
    TDBEdit* DBEditBET_AAN_GEBDATUM;
    TPanel* Panel_Overzicht;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label1;
    QLabel* Label8;
    QLabel* Label2;
    QLabel* Label6;
    QLabel* Label7;
    TBevel* Bevel1;
    TDBEdit* DBEdit1;
    TDBEdit* DBEdit2;
    TDBEdit* DBEdit5;
    TDBEdit* DBEdit6;
    TDBEdit* DBEdit3;
    TDBEdit* DBEdit_Cat4;
    TAdvStatusBar* StatusBar_Overzicht;
    QProgressBar* ProgressBar1;
    TPanel* Panel_Info;
    QMenuBar* MainMenu1;
    QMenu* Aangifte1;
    QAction* Nieuw1;
    QAction* Afdrukken1;
    QAction* Importeren1;
    QAction* Afsluiten1;
    QAction* Help1;
    GTDBForm* GTDBForm1;
    TXPMenu* XPMenu1;

    // Creation, lifecycle.
    void FormCreate(TForm& sender);
    void FormShow(TForm& sender);
    void FormClose(TForm& sender, TCloseAction& action);
    void HoldHostPosition(TForm& sender);
    void CommitOnSystemCommand(TForm& sender, TSystemCommand command, bool& allow);
    void Afsluiten1Click();

    // Keyboard, grid and menu commands.
    void FormKeyDown(TForm& sender, int& key, Qt::KeyboardModifiers shift);
    void DBGrid_AlimentatieDrawColumnCell(TDBGrid& grid, const QRect& rect, int dataCol, TColumn& column,
                                          TGridDrawState state);
    void DBGrid_AlimentatieKeyDown(TDBGrid& grid, int& key, Qt::KeyboardModifiers shift);
    void DBGrid_AlimentatieKeyPress(TDBGrid& grid, QChar& key);
    void DBGrid_AlimentatieEnter();
    void DBGrid_AlimentatieExit();
    void Memo_AlimentatieEnter();
    void Nieuw1Click();
    void Afdrukken1Click();
    // Payments from a bank's CSV export: file dialog, preview, payment lines.
    void Importeren1Click();
    // The import is there on the payments page of a database that can be written only.
    void UpdateImportItem();
    void Help1Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();

    // Help and calculators: the help topic of the focused page or field; the module's own help where the
    // suite's file cannot be opened; a line in the page's status bar that says what did not work.
    QString HelpTopic() const;
    void ShowHelp();
    void ShowStatusMessage(const QString& text);
    void ClearStatusMessages();
    void ReportCalculator(TLaunchOutcome outcome, const QString& notFound, const QString& refused);
    // Accessible names and descriptions of the controls, from their captions and labels.
    void NameControlsForAccessibility();

    // Pages, status bars, tool bar, resizing.
    void PageControl1Changing(bool& allowChange);
    void PageControl1Change();
    void GTDBForm1GTOnActivate(TForm& sender);
    void GTDBForm1GTOnResize(TForm& sender);
    void StatusBar_AlimentatieDrawPanel(TAdvStatusBar& statusBar, int panel, const QRect& rect,
                                        QPainter& canvas);
    void StatusBar_OverzichtDrawPanel(TAdvStatusBar& statusBar, int panel, const QRect& rect,
                                      QPainter& canvas);

    // Field highlighting and input-error recovery.
    void DBEditEnter(TDBEdit& sender);
    void DBEditExit(TDBEdit& sender);
    void DBEdit1Enter(TDBEdit& sender);
    void DBEdit4KeyPress(TDBEdit& sender, QChar& key);
    void HandleWindowError(QObject* sender, const std::exception& error);
    bool RecoverInputError(const std::exception& error);
    bool RecoverCellEditor();
    bool RecoverDataEdit();
    bool RecoverGridCell();
    // Marks the payee's country code and postal code when they cannot be right, with a hint in the
    // page's status bar.
    void MarkPayeeFields();

    void DrawStatusNamePanels(TAdvStatusBar& statusBar, int panel, const QRect& rect, QPainter& canvas);
    // The text of name panel 1 (the person) or 2 (the role) for the declarant code.
    QString StatusNameText(int panel) const;
    void PlaceProgressBar(QProgressBar& bar, TAdvStatusBar& statusBar, int panel, const QRect& rect);
    void DrawToolBarBanner(const QString& text, const QColor& colour);
    void SnapLabelHeights();
    // Gives every label at least its text's height and stands each label level with the field it names.
    void LevelLabelsWithFields();
    void LayoutPaymentsGrid(TDBGrid& grid);
    static void FitGridColumns(TDBGrid& grid);
    // Narrows a column's title font where the caption would not fit in the column.
    static void FitGridTitles(TDBGrid& grid);
    static int ScreenFactor();
    void SizeStatusPanels(TAdvStatusBar& bar);

    // The hint lines shown under the grid for each of its columns.
    static QStringList HintLines(int column);

    // DataModuleView
    void SelectFirstGridColumn() override;
    void SetStatusPanel0(StatusBar bar, const QString& text) override;
    void SetProgressMaximum(int maximum) override;
    void SetProgressPosition(int position) override;
    void StepProgress() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setProgressValue(int value);
    void composeToolBar();
    void composePaymentsPage();
    void composeGeneralPage();
    void composeOverviewPage();
    void composeMenu();
    void composeResizer();
    // Fills the hint panel with the hint lines of the column, unless it holds them already.
    void showHint(int column);
    void wireHandlers();
    void wirePayeeChecks();

    // After a failed close, asks whether to leave without saving; true when the user chose to.
    bool leaveWithoutSaving();
    // Tells the user once why a close failed and that the split was not written.
    void reportFailedClose(const Exception& error);

    TErrorHandlerToken m_errorHandler = 0;
    bool m_tablesOpened = false;
    // A close failed (a refused post, say): the next close offers to leave without saving, so a user is
    // never kept in the window by data that cannot be written.
    bool m_closeFailed = false;
    // The user chose to leave without saving: the close writes nothing.
    bool m_discardChanges = false;
    // The window's design size on this screen (or the screen's available area, where that is smaller):
    // the smallest its settings or the host's place can make it.
    QSize m_smallestUsableSize;
    // The database may only be read: nothing can be edited, and neither commits nor the close write.
    bool m_readOnly = false;
};

// The window of the most recent call.
extern TFrm_Hoofd* Frm_Hoofd;
