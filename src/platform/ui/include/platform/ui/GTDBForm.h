#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>

class QWidget;
class TForm;
enum class TCloseAction;

// The form resizer. It takes over the form's create, show, close, key-down, activate and resize events and
// forwards each to its own handler after doing its part:
// - creation (TForm::Created): sets the client size to GTClientWidth x GTClientHeight, scales every
//   control's position and size and every font a control sets itself by screen / design size (width and
//   height separately), switches on the fixed-aspect mode, then GTOnCreate;
// - show: rescales when the screen width changed since creation, then GTOnShow;
// - activation: switches Enabled on, then GTOnActivate; deactivation switches it off;
// - resize while Enabled: scales positions, sizes and fonts in proportion to the change of the client
//   area, then GTOnResize; a size change while not Enabled is caught up at the next activation, and the
//   first activation runs GTOnResize even when the size never changed;
// - close: GTOnClose with the close action unchanged; key down: GTOnKeyDown.
// Controls whose "tag" property equals IgnoreTag keep their font size. The screen size comes from
// PrimaryScreenSize() (platform/sys/Screen.h), which tests may fix.
class GTDBForm : public QObject {
    Q_OBJECT

public:
    using Notify = std::function<void(TForm& form)>;
    using CloseHandler = std::function<void(TForm& form, TCloseAction& action)>;
    using KeyHandler = std::function<void(TForm& form, int& key, Qt::KeyboardModifiers modifiers)>;

    // Takes over the form's event handlers; owned by the form.
    explicit GTDBForm(TForm* form);
    ~GTDBForm() override;

    // The design screen as stored: "1024-0"; the number before the hyphen counts.
    QString GTDesignW() const { return m_designW; }
    QString GTDesignH() const { return m_designH; }
    void SetGTDesignW(const QString& value) { m_designW = value; }
    void SetGTDesignH(const QString& value) { m_designH = value; }
    QSize DesignScreen() const;
    int GTClientWidth() const { return m_clientWidth; }
    int GTClientHeight() const { return m_clientHeight; }
    void SetGTClientWidth(int width) { m_clientWidth = width; }
    void SetGTClientHeight(int height) { m_clientHeight = height; }
    int IgnoreTag() const { return m_ignoreTag; }
    void SetIgnoreTag(int tag) { m_ignoreTag = tag; }

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool on);
    // While on, a change of the form's width or height is followed by a change of the other dimension
    // that keeps the proportions of the client area.
    bool FixedAspect() const { return m_fixedAspect; }
    void SetFixedAspect(bool on);

    Notify GTOnCreate;
    Notify GTOnShow;
    Notify GTOnActivate;
    Notify GTOnResize;
    CloseHandler GTOnClose;
    KeyHandler GTOnKeyDown;

    // Scales every control of the form (geometry, and fonts but those of IgnoreTag controls) by the two
    // factors; used by the steps above and open to callers.
    void ScaleControls(double factorX, double factorY);

private:
    void created();
    void shown();
    void activated();
    void resized();
    void catchUp();
    void keepAspect();

    QPointer<TForm> m_form;
    QString m_designW = QStringLiteral("1024-0");
    QString m_designH = QStringLiteral("768-0");
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_ignoreTag = 1;
    bool m_enabled = false;
    bool m_fixedAspect = false;
    bool m_scaling = false;
    bool m_resizeReported = false; // GTOnResize has run since creation
    QSize m_scaledClient;          // the client size the controls were last scaled to
    QSize m_lastClient;            // the client size at the last resize, to tell which dimension changed
    double m_aspect = 0;           // client width / height kept while FixedAspect
    QSize m_createdScreen;
};
