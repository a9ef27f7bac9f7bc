#include "DBGridAccessible.h"

#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridInplaceEdit.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>

namespace {

class EditorNaming final : public QObject {
public:
    explicit EditorNaming(TDBGrid& grid) : QObject(&grid), m_grid(grid), m_viewport(grid.viewport()) {
        setObjectName(QStringLiteral("EditorNaming"));
        m_viewport->installEventFilter(this);
        connect(grid.selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this] { Guarded(&m_grid, [this] { name(); }); });
    }

protected:
    // Only the watched objects are compared, and the grid is asked nothing for other events: they also
    // come while the grid is being destroyed, its children first.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        // The editor is made at the first edit, as a child of the viewport, and polished before it shows.
        if ((type == QEvent::ChildPolished && watched == m_viewport) ||
            (type == QEvent::FocusIn && watched == m_watched)) {
            Guarded(&m_grid, [this] { name(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void name() {
        QLineEdit* editor = m_grid.InplaceEditor();
        if (editor == nullptr) {
            return;
        }
        if (editor != m_watched) {
            editor->installEventFilter(this);
            m_watched = editor;
        }
        const int column = m_grid.SelectedIndex();
        const QString title =
            column >= 0 && column < m_grid.ColumnCount() ? m_grid.Column(column).TitleCaption() : QString();
        if (editor->accessibleName() != title) {
            editor->setAccessibleName(title);
        }
        if (editor->accessibleDescription() != m_grid.accessibleName()) {
            editor->setAccessibleDescription(m_grid.accessibleName());
        }
    }

    TDBGrid& m_grid;
    QPointer<QWidget> m_viewport;
    QPointer<QObject> m_watched;
};

} // namespace

void InstallDBGridAccessibility(TDBGrid& grid) {
    new EditorNaming(grid);
}
