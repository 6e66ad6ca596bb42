// The standard controls over Qt widgets: "Button" (group box, auto radio button, push
// button), "STATIC", "EDIT" and the "msctls_statusbar32" status bar, with the calls that
// read and set them. A press on a control first tells every ancestor (WM_PARENTNOTIFY);
// group boxes and static texts let presses through to the window beneath them. For
// assistive tools a radio button is a radio button with its checked state, and an edit
// field is named after the static text created just before it, as Windows names one.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QValidator>

#include <string.h>

#include <vector>

#include "win32/layer.h"

enum {
    BUTTON_TYPE_MASK = 0x000F,
    BS_DEFPUSHBUTTON_STYLE = 0x0001,
    ES_AUTOHSCROLL_STYLE = 0x0080,
    STATUS_HEIGHT = 22,        // the bar's height, for the 11-pixel default font
    STATUS_GRIP = 16,          // the size grip's square at the right end
    STATUS_MAX_PARTS = 256,
    LINE_EDIT_SIDE = 2,        // the blank a line edit keeps on each side of its text
    DEFAULT_TEXT_LIMIT = 0x7FFFFFFE,   // an edit's limit when EM_LIMITTEXT gives none
};

namespace {

// Presses on the frame or caption pass to the parent; the radio buttons inside get their own.
class GroupBox : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void mousePressEvent(QMouseEvent* event) override { event->ignore(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->ignore(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->ignore(); }
};

// An auto radio button: the whole rectangle takes the click (not only the dot and text),
// and a click checks it and clears the auto radio buttons beside it.
class RadioButton : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void nextCheckState() override;
};

// A static text. Disabled, it is drawn as Windows draws disabled text: grey, embossed with
// a light copy one pixel down and to the right.
class StaticText : public QLabel {
public:
    StaticText(const QString& text, QWidget* parent) : QLabel(text, parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The edit control. Without automatic horizontal scrolling a text that would not fit the
// field is refused, and so is every character outside Windows-1252, the program's
// character set: a keystroke (or a paste) that would bring either is dropped whole with a
// beep, so the field holds exactly what it shows and reads back unchanged.
class Edit : public QLineEdit {
public:
    Edit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {}
    bool refused = false;   // the validator refused a change during the current input
    int limit = DEFAULT_TEXT_LIMIT;   // characters, set by EM_LIMITTEXT

protected:
    void keyPressEvent(QKeyEvent* event) override { Refusing([&]() { QLineEdit::keyPressEvent(event); }); }
    void inputMethodEvent(QInputMethodEvent* event) override
    {
        Refusing([&]() { QLineEdit::inputMethodEvent(event); });
    }
    void dropEvent(QDropEvent* event) override { Refusing([&]() { QLineEdit::dropEvent(event); }); }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        Refusing([&]() { QLineEdit::contextMenuEvent(event); });   // its paste
    }

private:
    template <typename Input> void Refusing(Input input)
    {
        refused = false;
        input();
        if (refused)
            MessageBeep(MB_OK);
        refused = false;
    }
};

class EditValidator : public QValidator {
public:
    EditValidator(Edit* edit, bool mustFit) : QValidator(edit), edit(edit), mustFit(mustFit) {}
    State validate(QString& input, int&) const override
    {
        bool fits = true;
        if (mustFit) {
            QMargins margins = edit->textMargins();
            int room = edit->contentsRect().width() - 2 * LINE_EDIT_SIDE - margins.left() -
                       margins.right() - 1;   // the line edit's own sides, the text margins and the caret
            fits = edit->fontMetrics().horizontalAdvance(input) <= room;
        }
        if (fits && input.size() <= edit->limit && FromAnsi(ToAnsi(input).c_str()) == input)
            return Acceptable;
        edit->refused = true;
        return Invalid;
    }

private:
    Edit* edit;
    bool mustFit;
};

// What assistive tools see of an auto radio button: the layer clears the other radios
// itself, so Qt's own view would take it for a check box.
class AccessibleRadio : public QAccessibleWidget {
public:
    explicit AccessibleRadio(QRadioButton* radio) : QAccessibleWidget(radio, QAccessible::RadioButton) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return Radio()->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = Radio()->isChecked();
        return s;
    }
    QStringList actionNames() const override
    {
        return QStringList() << pressAction() << QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if (action == pressAction() && Radio()->isEnabled())
            Radio()->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QRadioButton* Radio() const { return static_cast<QRadioButton*>(widget()); }
};

// The status bar: parts with sunken borders at the right edges SB_SETPARTS gave, docked
// along the bottom of the parent's client area.
class StatusBar : public QWidget {
public:
    StatusBar(QWidget* parent, bool grip);
    void SetParts(int count, const int* rightEdges);
    bool SetText(int part, const QString& text);
    QString Text(int part) const;
    void Dock();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent*) override { LayOutParts(); }
    void paintEvent(QPaintEvent*) override;

private:
    void LayOutParts();
    bool grip;
    std::vector<int> edges;        // right edge of each part, -1 for the bar's right end
    std::vector<QLabel*> parts;
};

// Sends WM_PARENTNOTIFY to the ancestors of a control that a mouse button was pressed on.
class NotifyFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace

static QAccessibleInterface* AccessibleControl(const QString& key, QObject* object)
{
    if (key == QLatin1String("QRadioButton"))
        if (RadioButton* radio = dynamic_cast<RadioButton*>(object))
            return new AccessibleRadio(radio);
    return nullptr;
}

void StaticText::paintEvent(QPaintEvent* event)
{
    if (isEnabled()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QRect area = contentsRect();
    int flags = (int)alignment() | (wordWrap() ? (int)Qt::TextWordWrap : 0);
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Light));
    painter.drawText(area.translated(1, 1), flags, text());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
    painter.drawText(area, flags, text());
}

void RadioButton::nextCheckState()
{
    setChecked(true);
    HWND self = HandleOf(this);
    LayerWindow* mine = LookUpWindow(self);
    if (!mine)
        return;
    for (auto& entry : Layer().windows) {
        LayerWindow* other = entry.second.get();
        if (other->handle != self && other->parent == mine->parent &&
            other->kind == KindRadioButton && other->widget)
            static_cast<QRadioButton*>(other->widget.data())->setChecked(false);
    }
}

StatusBar::StatusBar(QWidget* parent, bool grip) : QWidget(parent), grip(grip)
{
    setAutoFillBackground(true);
    setAccessibleName("status bar");
    parent->installEventFilter(this);
    int whole = -1;
    SetParts(1, &whole);
    Dock();
}

void StatusBar::SetParts(int count, const int* rightEdges)
{
    edges.assign(rightEdges, rightEdges + count);
    while ((int)parts.size() > count) {
        delete parts.back();
        parts.pop_back();
    }
    while ((int)parts.size() < count) {
        QLabel* part = new QLabel(this);
        part->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        part->setTextFormat(Qt::PlainText);
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        part->show();
        parts.push_back(part);
    }
    LayOutParts();
}

bool StatusBar::SetText(int part, const QString& text)
{
    if (part < 0 || part >= (int)parts.size())
        return false;
    parts[part]->setText(text);
    parts[part]->setAccessibleName(text);
    return true;
}

QString StatusBar::Text(int part) const
{
    return part >= 0 && part < (int)parts.size() ? parts[part]->text() : QString();
}

void StatusBar::Dock()
{
    QWidget* parent = parentWidget();
    setGeometry(0, parent->height() - STATUS_HEIGHT, parent->width(), STATUS_HEIGHT);
    raise();
}

bool StatusBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        Dock();
    return false;
}

// Part i spans from the previous right edge to its own; the last part with -1 ends at the
// size grip (or the bar's end without one).
void StatusBar::LayOutParts()
{
    int end = width() - (grip ? STATUS_GRIP : 0);
    int left = 0;
    for (size_t i = 0; i < parts.size(); i++) {
        int right = edges[i] < 0 ? end : edges[i];
        parts[i]->setGeometry(left, 2, qMax(0, right - left), height() - 2);
        left = qMax(left, right);
    }
}

void StatusBar::paintEvent(QPaintEvent*)
{
    if (!grip)
        return;
    QPainter painter(this);
    QStyleOptionSizeGrip option;
    option.initFrom(this);
    option.rect = QRect(width() - STATUS_GRIP, height() - STATUS_GRIP, STATUS_GRIP, STATUS_GRIP);
    option.corner = Qt::BottomRightCorner;
    style()->drawControl(QStyle::CE_SizeGrip, &option, &painter, this);
}

// A disabled control takes no mouse input: as on Windows, the press goes to the nearest
// enabled window with a procedure beneath it, as if the control were not there.
static bool PassToWindowBeneath(QWidget* control, QMouseEvent* event)
{
    LayerWindow* below = LookUpWindow(HandleOf(control));
    LayerWindow* target = below ? LookUpWindow(below->parent) : nullptr;
    while (target && (target->kind != KindClassWindow || !target->widget->isEnabled()))
        target = LookUpWindow(target->parent);
    if (target) {
        QPointF local = control->mapTo(target->widget, event->position());
        QMouseEvent copy(event->type(), local, event->globalPosition(), event->button(),
                         event->buttons(), event->modifiers(), event->pointingDevice());
        QCoreApplication::sendEvent(target->widget, &copy);
    }
    return true;
}

// The point of the press in each ancestor's client coordinates, parent first; each
// ancestor is told the id of its own child on the way down.
bool NotifyFilter::eventFilter(QObject* watched, QEvent* event)
{
    QEvent::Type type = event->type();
    QWidget* control = static_cast<QWidget*>(watched);
    if (!control->isEnabled() && (type == QEvent::MouseButtonPress ||
                                  type == QEvent::MouseButtonDblClick ||
                                  type == QEvent::MouseButtonRelease))
        return PassToWindowBeneath(control, static_cast<QMouseEvent*>(event));
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
        return false;
    UINT message;
    switch (static_cast<QMouseEvent*>(event)->button()) {
    case Qt::LeftButton:
        message = WM_LBUTTONDOWN;
        break;
    case Qt::RightButton:
        message = WM_RBUTTONDOWN;
        break;
    case Qt::MiddleButton:
        message = WM_MBUTTONDOWN;
        break;
    default:
        return false;
    }
    QPoint point = static_cast<QMouseEvent*>(event)->position().toPoint();
    struct Notice {
        HWND ancestor;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Notice> notices;
    LayerWindow* below = LookUpWindow(HandleOf(control));
    while (below && below->parent) {
        LayerWindow* ancestor = LookUpWindow(below->parent);
        if (!ancestor)
            break;
        QPoint p = control->mapTo(ancestor->widget, point);
        notices.push_back({ancestor->handle, MAKEWPARAM(message, below->id), MAKELPARAM(p.x(), p.y())});
        if (ancestor->widget->isWindow())
            break;
        below = ancestor;
    }
    for (const Notice& n : notices) {
        LayerWindow* ancestor = LookUpWindow(n.ancestor);
        if (ancestor && ancestor->kind == KindClassWindow)   // controls ignore it
            ancestor->windowClass->proc(n.ancestor, WM_PARENTNOTIFY, n.wParam, n.lParam);
    }
    return false;
}

static NotifyFilter* TheNotifyFilter()
{
    static NotifyFilter* filter = new NotifyFilter();
    return filter;
}

// An edit field's accessible name is the static text created just before it beside it.
static void NameAfterLabel(QLineEdit* edit, HWND parent)
{
    LayerWindow* previous = nullptr;
    for (auto& entry : Layer().windows)   // in creation order
        if (entry.second->parent == parent && entry.second->widget)
            previous = entry.second.get();
    if (previous && previous->kind == KindStatic)
        static_cast<QLabel*>(previous->widget.data())->setBuddy(edit);
}

// --- creation --------------------------------------------------------------------------

// Sends WM_COMMAND (id, BN_CLICKED) to the parent when it is a class window; a group box
// parent, like every control, ignores it.
static void NotifyClicked(QAbstractButton* button)
{
    LayerWindow* window = LookUpWindow(HandleOf(button));
    if (!window)
        return;
    LayerWindow* parent = LookUpWindow(window->parent);
    if (parent && parent->kind == KindClassWindow)
        parent->windowClass->proc(parent->handle, WM_COMMAND, MAKEWPARAM(window->id, BN_CLICKED),
                                  (LPARAM)window->handle);
}

HWND CreateControl(const char* className, const char* text, DWORD style, DWORD exStyle, int x,
                   int y, int width, int height, HWND parent, int id)
{
    LayerWindow* parentWindow = LookUpWindow(parent);
    if (!parentWindow || !(style & WS_CHILD))
        return nullptr;
    QWidget* parentWidget = parentWindow->widget;
    QString caption = FromAnsi(text);
    Qt::FocusPolicy focus = (style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus;
    WindowKind kind;
    QWidget* widget;
    if (_stricmp(className, "Button") == 0) {
        switch (style & BUTTON_TYPE_MASK) {
        case BS_GROUPBOX:
            kind = KindGroupBox;
            widget = new GroupBox(caption, parentWidget);
            break;
        case BS_AUTORADIOBUTTON: {
            static bool accessibleRadios = false;
            if (!accessibleRadios) {
                QAccessible::installFactory(AccessibleControl);
                accessibleRadios = true;
            }
            kind = KindRadioButton;
            RadioButton* radio = new RadioButton(caption, parentWidget);
            radio->setAutoExclusive(false);
            // Qt's own view may have been made while the radio was being constructed.
            QAccessibleInterface* early = QAccessible::queryAccessibleInterface(radio);
            if (early && !dynamic_cast<AccessibleRadio*>(early))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(early));
            radio->setFocusPolicy(focus);
            QObject::connect(radio, &QAbstractButton::clicked, [radio]() { NotifyClicked(radio); });
            widget = radio;
            break;
        }
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON_STYLE: {
            kind = KindPushButton;
            QPushButton* push = new QPushButton(caption, parentWidget);
            push->setAutoDefault(false);
            push->setFocusPolicy(focus);
            QObject::connect(push, &QAbstractButton::clicked, [push]() { NotifyClicked(push); });
            widget = push;
            break;
        }
        default:
            return nullptr;   // no other button type is used
        }
    } else if (_stricmp(className, "STATIC") == 0) {
        kind = KindStatic;
        QLabel* label = new StaticText(caption, parentWidget);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(true);
        // A static text is transparent to the mouse: the press goes to the window beneath.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        widget = label;
    } else if (_stricmp(className, "EDIT") == 0) {
        kind = KindEdit;
        Edit* edit = new Edit(caption, parentWidget);
        edit->setFrame((style & WS_BORDER) != 0);
        // A borderless edit control writes across its whole client area: the 22-pixel cost
        // and start fields hold three digits, as the commands read them.
        if (!(style & WS_BORDER))
            edit->setTextMargins(-LINE_EDIT_SIDE, 0, -LINE_EDIT_SIDE, 0);
        edit->setFocusPolicy(focus);
        edit->setValidator(new EditValidator(edit, !(style & ES_AUTOHSCROLL_STYLE)));
        NameAfterLabel(edit, parent);
        widget = edit;
    } else if (_stricmp(className, STATUSCLASSNAMEA) == 0) {
        kind = KindStatusBar;
        widget = new StatusBar(parentWidget, (style & SBARS_SIZEGRIP) != 0);
    } else {
        return nullptr;
    }
    if (kind != KindStatusBar)
        widget->setGeometry(x, y, width, height);
    LayerWindow* window = AddWindow(kind, widget, parent, id, style, exStyle);
    if (kind != KindGroupBox && kind != KindStatic) {
        widget->installEventFilter(TheNotifyFilter());
        widget->setAttribute(Qt::WA_NoMousePropagation);
    }
    if (style & WS_DISABLED) {
        window->style &= ~(DWORD)WS_DISABLED;
        EnableWindow(window->handle, FALSE);
    }
    widget->setVisible((style & WS_VISIBLE) != 0);
    return window->handle;
}

// --- messages and calls ------------------------------------------------------------------

// EM_LIMITTEXT to an edit field: at most wParam characters (0: no limit); a keystroke
// beyond them is refused with a beep. SB_SETPARTS and SB_SETTEXTA to the status bar.
LRESULT ControlMessage(LayerWindow* control, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (control->kind == KindEdit && message == EM_LIMITTEXT) {
        static_cast<Edit*>(control->widget.data())->limit = wParam ? (int)qMin<WPARAM>(wParam, DEFAULT_TEXT_LIMIT)
                                                                   : DEFAULT_TEXT_LIMIT;
        return 0;
    }
    if (control->kind != KindStatusBar)
        return 0;
    StatusBar* bar = static_cast<StatusBar*>(control->widget.data());
    switch (message) {
    case SB_SETPARTS:
        if (wParam < 1 || wParam > STATUS_MAX_PARTS || !lParam)
            return FALSE;
        bar->SetParts((int)wParam, (const int*)lParam);
        return TRUE;
    case SB_SETTEXTA:
        // The low byte is the part; the drawing type above it is always the sunken border.
        return bar->SetText((int)(wParam & 0xFF), FromAnsi((const char*)lParam)) ? TRUE : FALSE;
    default:
        return 0;
    }
}

static QString ControlText(const LayerWindow* control)
{
    QWidget* widget = control->widget;
    switch (control->kind) {
    case KindGroupBox:
        return static_cast<QGroupBox*>(widget)->title();
    case KindRadioButton:
    case KindPushButton:
        return static_cast<QAbstractButton*>(widget)->text();
    case KindStatic:
        return static_cast<QLabel*>(widget)->text();
    case KindEdit:
        return static_cast<QLineEdit*>(widget)->text();
    case KindStatusBar:
        return static_cast<StatusBar*>(widget)->Text(0);
    default:
        return QString();
    }
}

// A class window's or a box's title, a control's text.
int GetWindowTextA(HWND hwnd, LPSTR buffer, int maxCount)
{
    LayerWindow* window = LookUpWindow(hwnd);
    if (!window || !buffer || maxCount <= 0)
        return 0;
    QString text;
    if (window->kind == KindClassWindow || window->kind == KindMessageBox)
        text = window->widget->windowTitle();
    else
        text = ControlText(window);
    std::string ansi = ToAnsi(text);
    int n = (int)qMin(ansi.size(), (size_t)maxCount - 1);
    memcpy(buffer, ansi.data(), n);
    buffer[n] = 0;
    return n;
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId)
{
    if (!LookUpWindow(dialog))
        return FALSE;
    for (auto& entry : Layer().windows) {
        LayerWindow* w = entry.second.get();
        if (w->parent == dialog && w->kind == KindRadioButton && w->widget && w->id >= firstId &&
            w->id <= lastId)
            static_cast<QRadioButton*>(w->widget.data())->setChecked(w->id == checkId);
    }
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    for (auto& entry : Layer().windows) {
        LayerWindow* w = entry.second.get();
        if (w->parent == dialog && w->id == id && w->widget) {
            if (w->kind != KindRadioButton)
                return BST_UNCHECKED;
            return static_cast<QRadioButton*>(w->widget.data())->isChecked() ? BST_CHECKED
                                                                            : BST_UNCHECKED;
        }
    }
    return BST_UNCHECKED;
}

// The first child, in creation order, whose rectangle holds the point, disabled or hidden
// alike; the parent itself on no child; none outside the parent's client area, so the part
// of a child that sticks out of its parent is never found.
HWND ChildWindowFromPoint(HWND parent, POINT point)
{
    LayerWindow* window = LookUpWindow(parent);
    if (!window)
        return nullptr;
    QPoint p(point.x, point.y);
    if (!window->widget->rect().contains(p))
        return nullptr;
    for (auto& entry : Layer().windows) {
        LayerWindow* child = entry.second.get();
        if (child->parent == parent && child->widget && child->widget->geometry().contains(p))
            return child->handle;
    }
    return parent;
}

BOOL W32SetAccessibleName(HWND hwnd, LPCSTR name)
{
    LayerWindow* window = LookUpWindow(hwnd);
    if (!window || !name)
        return FALSE;
    window->widget->setAccessibleName(FromAnsi(name));
    return TRUE;
}
