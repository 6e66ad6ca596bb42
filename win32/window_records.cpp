// The window records and the calls that work on any window, whatever made it: the layer's
// state, the application, the text conversion at the layer's boundary, and showing,
// enabling, placing and asking about a window. The other window files (windows.cpp,
// controls.cpp, boxes.cpp) build on this one.
#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

#include <string.h>

#include <vector>

#include "ansi/AnsiText.h"
#include "win32/layer.h"
#include "win32/win32_testing.h"

// The application font, in logical pixels: about the 8-point dialog font the layout was made
// for, so "Anulare actiune" fits a 150-pixel group at 20-pixel rows.
enum { DEFAULT_FONT_PIXELS = 11 };
// Disabled text: darker than Fusion's, so it keeps a contrast of at least 3:1 on the
// scroll-bar grey of the main window (about 3.7:1), and a white emboss beneath it.
static const QRgb GREY_TEXT = qRgb(96, 96, 96);
static const QRgb EMBOSS = qRgb(255, 255, 255);

LayerState& Layer()
{
    static LayerState state = {{}, {}, 0x1000, false, 0, {}, 0x2000, {}, nullptr, nullptr};
    return state;
}

// --- the application -----------------------------------------------------------------

static void ConfigureApplication()
{
    static bool configured = false;
    if (configured)
        return;
    configured = true;
    // The layout is in fixed pixels: Fusion keeps control metrics the same on every desktop.
    if (QStyle* fusion = QStyleFactory::create("Fusion"))
        QApplication::setStyle(fusion);
    QFont font = QApplication::font();
    font.setPixelSize(DEFAULT_FONT_PIXELS);
    QApplication::setFont(font);
    QPalette palette = QApplication::palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(GREY_TEXT));
    palette.setColor(QPalette::Disabled, QPalette::Light, QColor(EMBOSS));
    QApplication::setPalette(palette);
    // Windows end through WM_CLOSE and WM_DESTROY; the program's own loop decides when to stop.
    QApplication::setQuitOnLastWindowClosed(false);
}

void EnsureApplication()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "corvalen";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    ConfigureApplication();
}

// The program's main() and the tests start here, with the real command line.
void W32Init(int* argc, char** argv)
{
    if (!QApplication::instance() && argc && argv && *argc > 0)
        new QApplication(*argc, argv);
    EnsureApplication();
}

// --- text ----------------------------------------------------------------------------

QString FromAnsi(const char* ansi)
{
    if (!ansi)
        return QString();
    std::vector<char> utf8(strlen(ansi) * 3 + 1);
    AnsiToUtf8(ansi, utf8.data(), (int)utf8.size());
    return QString::fromUtf8(utf8.data());
}

std::string ToAnsi(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    std::vector<char> ansi(utf8.size() + 1);
    Utf8ToAnsi(utf8.constData(), ansi.data(), (int)ansi.size());
    return std::string(ansi.data());
}

// --- window records ------------------------------------------------------------------

LayerWindow* LookUpWindow(HWND hwnd)
{
    LayerState& layer = Layer();
    auto found = layer.windows.find((uintptr_t)hwnd);
    if (found == layer.windows.end() || !found->second->widget)
        return nullptr;
    return found->second.get();
}

HWND HandleOf(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    return (HWND)(uintptr_t)widget->property("w32hwnd").toULongLong();
}

LayerWindow* AddWindow(WindowKind kind, QWidget* widget, HWND parent, int id, DWORD style,
                       DWORD exStyle)
{
    LayerState& layer = Layer();
    uintptr_t value = layer.nextHandle;
    layer.nextHandle += 4;
    std::unique_ptr<LayerWindow> record(new LayerWindow());
    record->handle = (HWND)value;
    record->kind = kind;
    record->windowClass = nullptr;
    record->widget = widget;
    record->parent = parent;
    record->owner = nullptr;
    record->id = id;
    record->style = style;
    record->exStyle = exStyle;
    record->destroying = false;
    record->erase = false;
    record->paintDc = nullptr;
    record->paintBegun = false;
    record->activationAnnounced = false;
    widget->setProperty("w32hwnd", (qulonglong)value);
    // A widget that Qt deletes by itself takes its record with it.
    QObject::connect(widget, &QObject::destroyed, [value]() { Layer().windows.erase(value); });
    LayerWindow* result = record.get();
    layer.windows[value] = std::move(record);
    return result;
}

void DestroyLayerWindow(HWND hwnd)
{
    LayerWindow* window = LookUpWindow(hwnd);
    if (!window || window->destroying)
        return;
    window->destroying = true;
    // The windows it owns go first; then the window hears of its end, then its children,
    // as on Windows.
    EndBoxes(hwnd);
    if (window->kind == KindClassWindow)
        window->windowClass->proc(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    for (auto& entry : Layer().windows)
        if (entry.second->parent == hwnd)
            children.push_back(entry.second->handle);
    for (HWND child : children)
        DestroyLayerWindow(child);
    window = LookUpWindow(hwnd);
    if (!window)
        return;
    QWidget* widget = window->widget;
    bool childOfDestroyed = false;
    if (LayerWindow* parent = LookUpWindow(window->parent))
        childOfDestroyed = parent->destroying;
    Layer().windows.erase((uintptr_t)hwnd);
    // The widget may be inside its own event handler (a close): delete it from the loop.
    if (!childOfDestroyed) {
        widget->hide();
        widget->deleteLater();
    }
}

// A box ends as if cancelled; MessageBoxA forgets it when it returns.
BOOL DestroyWindow(HWND hwnd)
{
    LayerWindow* window = LookUpWindow(hwnd);
    if (!window)
        return FALSE;
    if (window->kind == KindMessageBox)
        EndBox(window);
    else
        DestroyLayerWindow(hwnd);
    return TRUE;
}

QSize ClientSizeOf(int outerWidth, int outerHeight)
{
    return QSize(qMax(0, outerWidth - 2 * LAYER_FRAME),
                 qMax(0, outerHeight - LAYER_CAPTION - 2 * LAYER_FRAME));
}

// --- calls on any window -------------------------------------------------------------

// SW_HIDE hides; every other command shows the window as it is. Returns whether it was visible.
BOOL ShowWindow(HWND hwnd, int command)
{
    LayerWindow* window = LookUpWindow(hwnd);
    if (!window)
        return FALSE;
    QWidget* widget = window->widget;
    BOOL wasVisible = !widget->isHidden();
    if (command == SW_HIDE) {
        widget->hide();
        window->style &= ~(DWORD)WS_VISIBLE;
    } else {
        widget->show();
        if (widget->isWindow())
            widget->activateWindow();
        window->style |= WS_VISIBLE;
    }
    return wasVisible;
}

LONG GetWindowLongA(HWND hwnd, int index)
{
    LayerWindow* window = LookUpWindow(hwnd);
    if (!window)
        return 0;
    switch (index) {
    case GWL_ID:
        return window->id;
    case GWL_STYLE:
        return (LONG)window->style;
    case GWL_EXSTYLE:
        return (LONG)window->exStyle;
    default:
        return 0;
    }
}

// A disabled window is greyed and takes no input: a press on a disabled control falls
// through to its parent, as on Windows. Returns whether the window was disabled before.
BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    LayerWindow* window = LookUpWindow(hwnd);
    if (!window)
        return FALSE;
    BOOL wasDisabled = (window->style & WS_DISABLED) != 0;
    if (enable)
        window->style &= ~(DWORD)WS_DISABLED;
    else
        window->style |= WS_DISABLED;
    window->widget->setEnabled(enable != FALSE);
    return wasDisabled;
}

HWND GetWindow(HWND hwnd, UINT command)
{
    LayerWindow* window = LookUpWindow(hwnd);
    if (!window || command != GW_OWNER || !LookUpWindow(window->owner))
        return nullptr;
    return window->owner;
}

// The outer rectangle in screen coordinates: a top-level window's real frame.
BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    LayerWindow* window = LookUpWindow(hwnd);
    if (!window || !rect)
        return FALSE;
    QWidget* widget = window->widget;
    QRect r = widget->isWindow() ? widget->frameGeometry()
                                 : QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    rect->left = r.left();
    rect->top = r.top();
    rect->right = r.left() + r.width();
    rect->bottom = r.top() + r.height();
    return TRUE;
}

// Moves a top-level window's outer corner (a child's corner in its parent) and resizes it;
// the Z order is the desktop's business and insertAfter is not used.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    (void)insertAfter;
    LayerWindow* window = LookUpWindow(hwnd);
    if (!window)
        return FALSE;
    QWidget* widget = window->widget;
    if (!(flags & SWP_NOMOVE))
        widget->move(x, y);
    if (!(flags & SWP_NOSIZE)) {
        QSize size(qMax(0, cx), qMax(0, cy));
        if (widget->isWindow() && window->kind == KindClassWindow)
            size = ClientSizeOf(cx, cy);
        if (widget->minimumSize() == widget->maximumSize())
            widget->setFixedSize(size);
        else
            widget->resize(size);
    }
    return TRUE;
}

void* W32Widget(HWND hwnd)
{
    LayerWindow* window = LookUpWindow(hwnd);
    return window ? (void*)window->widget.data() : nullptr;
}
