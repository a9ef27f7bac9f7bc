#include "HelpWindow.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// The pages are linked into the library, which nothing else of the library refers to: registered here,
// outside any namespace, as the resource macro requires.
static void registerHelpPages() {
    Q_INIT_RESOURCE(help);
}

namespace {

const QString kHelpFolder = QStringLiteral("qrc:/pga/help/");

QString pageOf(const QString& topic) {
    return topic.section(QLatin1Char('#'), 0, 0);
}

// Only a bare page name of the module's help: no folder, no scheme, nothing outside the resources.
bool isPageName(const QString& page) {
    return !page.isEmpty() && page.endsWith(QLatin1String(".html")) && !page.contains(QLatin1Char('/')) &&
           !page.contains(QLatin1Char('\\')) && !page.contains(QLatin1Char(':'));
}

} // namespace

THelpWindow::THelpWindow(QWidget* parent) : QDialog(parent) {
    static const bool registered = (registerHelpPages(), true);
    Q_UNUSED(registered);
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Help bij Alimentatie enz."));
    setModal(false);
    setAccessibleName(windowTitle());

    m_text = new QTextBrowser(this);
    m_text->setObjectName(QStringLiteral("HelpText"));
    m_text->setAccessibleName(QStringLiteral("Helptekst"));
    m_text->setOpenExternalLinks(false);
    m_text->setSearchPaths({QStringLiteral(":/pga/help")});

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setText(QStringLiteral("Sluiten"));
    close->setAccessibleName(QStringLiteral("Sluiten"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(buttons);
    resize(460, 420);
}

bool THelpWindow::HasTopic(const QString& topic) {
    static const bool registered = (registerHelpPages(), true);
    Q_UNUSED(registered);
    const QString page = pageOf(topic);
    return isPageName(page) && QFile::exists(QStringLiteral(":/pga/help/") + page);
}

bool THelpWindow::ShowTopic(const QString& topic) {
    if (!HasTopic(topic)) {
        return false;
    }
    m_text->setSource(QUrl(kHelpFolder + topic));
    show();
    raise();
    activateWindow();
    m_text->setFocus();
    return true;
}

QString THelpWindow::Topic() const {
    const QUrl source = m_text->source();
    QString topic = source.fileName();
    if (source.hasFragment()) {
        topic += QLatin1Char('#') + source.fragment();
    }
    return topic;
}
