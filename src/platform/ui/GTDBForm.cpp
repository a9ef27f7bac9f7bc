#include "platform/ui/GTDBForm.h"

#include "platform/sys/Screen.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Form.h"

#include <QAbstractItemView>
#include <QHash>
#include <QHeaderView>
#include <QLayout>
#include <cmath>
#include <utility>
#include <vector>

namespace {

int leadingNumber(const QString& stored) {
    const QString head = stored.section(QLatin1Char('-'), 0, 0).trimmed();
    bool ok = false;
    const int value = head.toInt(&ok);
    return ok ? value : 0;
}

int scaled(int value, double factor) {
    return int(std::lround(value * factor));
}

QRect scaledRect(const QRect& r, double fx, double fy) {
    // Edges are scaled, not sizes, so that controls that touch keep touching.
    const int left = scaled(r.x(), fx);
    const int top = scaled(r.y(), fy);
    const int right = scaled(r.x() + r.width(), fx);
    const int bottom = scaled(r.y() + r.height(), fy);
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

QFont scaledFont(QFont font, double factor) {
    if (font.pixelSize() > 0) {
        font.setPixelSize(std::max(1, scaled(font.pixelSize(), factor)));
    } else if (font.pointSizeF() > 0) {
        font.setPointSizeF(std::max(1.0, font.pointSizeF() * factor));
    }
    return font;
}

bool managedByLayout(const QWidget* w) {
    const QWidget* parent = w->parentWidget();
    return parent != nullptr && parent->layout() != nullptr && parent->layout()->indexOf(w) >= 0;
}

// Qt's own parts of composite widgets (tab bars, stacks, scroll-area viewports) are laid out by their
// owner; the controls placed on them are the ones to scale.
bool internalPart(const QWidget* w) {
    return w->objectName().startsWith(QLatin1String("qt_"));
}

struct Plan {
    std::vector<std::pair<QWidget*, QRect>> geometries;
    std::vector<std::pair<QWidget*, QFont>> fonts;
    std::vector<TDBGrid*> grids;
};

} // namespace

GTDBForm::GTDBForm(TForm* form) : QObject(form), m_form(form) {
    setObjectName(QStringLiteral("GTDBForm"));
    form->OnCreate = [this](TForm&) { created(); };
    form->OnShow = [this](TForm&) { shown(); };
    form->OnActivate = [this](TForm&) { activated(); };
    form->OnDeactivate = [this](TForm&) { SetEnabled(false); };
    form->OnResize = [this](TForm&) { resized(); };
    form->OnClose = [this](TForm& f, TCloseAction& action) {
        if (GTOnClose) {
            GTOnClose(f, action);
        }
    };
    form->OnKeyDown = [this](TForm& f, int& key, Qt::KeyboardModifiers modifiers) {
        if (GTOnKeyDown) {
            GTOnKeyDown(f, key, modifiers);
        }
    };
}

GTDBForm::~GTDBForm() = default;

QSize GTDBForm::DesignScreen() const {
    return {leadingNumber(m_designW), leadingNumber(m_designH)};
}

void GTDBForm::SetEnabled(bool on) {
    m_enabled = on;
    if (on) {
        catchUp();
    }
}

void GTDBForm::SetFixedAspect(bool on) {
    m_fixedAspect = on;
    if (on && m_form && m_form->ClientHeight() > 0) {
        m_aspect = double(m_form->ClientWidth()) / double(m_form->ClientHeight());
    }
}

void GTDBForm::ScaleControls(double factorX, double factorY) {
    if (!m_form) {
        return;
    }
    // Everything is measured before anything changes: fonts inherited from a parent would otherwise be
    // scaled twice.
    Plan plan;
    // Most controls share a handful of fonts: each is scaled once and the controls share the result.
    // (Equal fonts may still differ in what they leave to the parent's font, hence that in the key too.)
    QHash<std::pair<QFont, uint>, QFont> scaledFonts;
    const auto scaledOnce = [&scaledFonts, factorY](const QFont& font) {
        const std::pair<QFont, uint> key(font, font.resolveMask());
        auto it = scaledFonts.constFind(key);
        if (it == scaledFonts.constEnd()) {
            it = scaledFonts.insert(key, scaledFont(font, factorY));
        }
        return *it;
    };
    std::vector<QWidget*> pending{m_form.data()};
    while (!pending.empty()) {
        QWidget* w = pending.back();
        pending.pop_back();
        const bool isForm = w == m_form.data();
        if (!isForm && w != m_form->Client() && !managedByLayout(w) && !internalPart(w)) {
            plan.geometries.emplace_back(w, w->geometry());
        }
        auto* grid = qobject_cast<TDBGrid*>(w);
        auto* view = grid == nullptr ? qobject_cast<QAbstractItemView*>(w) : nullptr;
        // The tag is looked up only where a font is scaled: a dynamic property is found by its name.
        const bool keepsFont = m_ignoreTag != 0 && (w->testAttribute(Qt::WA_SetFont) || grid || view) &&
                               w->property("tag").toInt() == m_ignoreTag;
        if (w->testAttribute(Qt::WA_SetFont) && !keepsFont) {
            plan.fonts.emplace_back(w, scaledOnce(w->font()));
        }
        if (grid != nullptr) {
            // Its title and column fonts are its own, apart from the widget's font.
            if (!keepsFont) {
                plan.grids.push_back(grid);
            }
            continue;
        }
        if (view != nullptr) {
            // A grid's title font is its header's own font; the rest of a view is not made of controls.
            for (QHeaderView* header : view->findChildren<QHeaderView*>(Qt::FindDirectChildrenOnly)) {
                if (header->testAttribute(Qt::WA_SetFont) && !keepsFont) {
                    plan.fonts.emplace_back(header, scaledOnce(header->font()));
                }
            }
            continue;
        }
        for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->isWindow() && (!isForm || child == m_form->Client())) {
                pending.push_back(child);
            }
        }
    }
    for (auto& [widget, font] : plan.fonts) {
        widget->setFont(font);
    }
    for (TDBGrid* grid : plan.grids) {
        grid->ScaleFonts(factorY);
    }
    for (auto& [widget, rect] : plan.geometries) {
        widget->setGeometry(scaledRect(rect, factorX, factorY));
    }
}

void GTDBForm::created() {
    if (!m_form) {
        return;
    }
    TForm& form = *m_form;
    m_scaling = true;
    if (m_clientWidth > 0 && m_clientHeight > 0) {
        form.SetClientSize(m_clientWidth, m_clientHeight);
    }
    const QSize screen = PrimaryScreenSize();
    const QSize design = DesignScreen();
    if (screen.isValid() && design.width() > 0 && design.height() > 0) {
        const double fx = double(screen.width()) / design.width();
        const double fy = double(screen.height()) / design.height();
        form.SetClientSize(scaled(form.ClientWidth(), fx), scaled(form.ClientHeight(), fy));
        ScaleControls(fx, fy);
        m_createdScreen = screen;
    }
    m_scaling = false;
    m_scaledClient = QSize(form.ClientWidth(), form.ClientHeight());
    m_lastClient = m_scaledClient;
    SetFixedAspect(true);
    if (GTOnCreate) {
        GTOnCreate(form);
    }
}

void GTDBForm::shown() {
    if (!m_form) {
        return;
    }
    TForm& form = *m_form;
    const QSize screen = PrimaryScreenSize();
    if (screen.isValid() && m_createdScreen.isValid() && screen.width() != m_createdScreen.width()) {
        const double fx = double(screen.width()) / m_createdScreen.width();
        const double fy = double(screen.height()) / m_createdScreen.height();
        m_scaling = true;
        form.SetClientSize(scaled(form.ClientWidth(), fx), scaled(form.ClientHeight(), fy));
        ScaleControls(fx, fy);
        m_scaling = false;
        m_createdScreen = screen;
        m_scaledClient = QSize(form.ClientWidth(), form.ClientHeight());
        m_lastClient = m_scaledClient;
    }
    if (GTOnShow) {
        GTOnShow(form);
    }
}

void GTDBForm::activated() {
    SetEnabled(true);
    if (GTOnActivate && m_form) {
        GTOnActivate(*m_form);
    }
}

void GTDBForm::resized() {
    if (m_scaling || !m_form) {
        return;
    }
    if (m_fixedAspect) {
        keepAspect();
    }
    m_lastClient = QSize(m_form->ClientWidth(), m_form->ClientHeight());
    if (m_enabled) {
        catchUp();
    }
}

void GTDBForm::keepAspect() {
    TForm& form = *m_form;
    const int w = form.ClientWidth();
    const int h = form.ClientHeight();
    if (m_aspect <= 0 || h <= 0 || !m_lastClient.isValid() || m_lastClient.isEmpty()) {
        return;
    }
    const double dw = std::abs(double(w) / m_lastClient.width() - 1.0);
    const double dh = std::abs(double(h) / m_lastClient.height() - 1.0);
    QSize wanted(w, h);
    if (dw >= dh) {
        wanted.setHeight(scaled(w, 1.0 / m_aspect));
    } else {
        wanted.setWidth(scaled(h, m_aspect));
    }
    if (wanted != QSize(w, h)) {
        m_scaling = true;
        form.SetClientSize(wanted.width(), wanted.height());
        m_scaling = false;
    }
}

void GTDBForm::catchUp() {
    if (!m_form || m_scaling) {
        return;
    }
    TForm& form = *m_form;
    const QSize client(form.ClientWidth(), form.ClientHeight());
    // The first catch-up reports the size even when it did not change, so that the form lays itself out
    // for the size it was shown at, as it does after every later change.
    if (client == m_scaledClient && m_resizeReported) {
        return;
    }
    // The first report of an unchanged size has nothing to scale.
    if (client != m_scaledClient && m_scaledClient.width() > 0 && m_scaledClient.height() > 0 &&
        !client.isEmpty()) {
        m_scaling = true;
        ScaleControls(double(client.width()) / m_scaledClient.width(),
                      double(client.height()) / m_scaledClient.height());
        m_scaling = false;
    }
    m_scaledClient = client;
    m_resizeReported = true;
    if (GTOnResize) {
        GTOnResize(form);
    }
}
