// Windows of registered classes, the message loop and painting, over Qt widgets.
// A class window is a ClassWindow widget with a client image: InvalidateRect adds to the
// update region and asks Qt for a paint; the paint event erases the region with the class
// brush, runs WM_PAINT into the image (BeginPaint hands the GDI part a context on it) and
// shows the image. Mouse presses become WM_xBUTTONDOWN, the title bar's close WM_CLOSE.
#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <string.h>

#include <vector>

#include "win32/gdi.h"
#include "win32/layer.h"
#include "win32/win32_testing.h"

// The colour of system colour index 0 (COLOR_SCROLLBAR): the class brush of the main window.
static const COLORREF SCROLLBAR_GREY = 0x00C8C8C8;
// Default outer size of a top-level window created with CW_USEDEFAULT as its width.
enum { DEFAULT_OUTER_WIDTH = 640, DEFAULT_OUTER_HEIGHT = 480 };

// --- window classes ------------------------------------------------------------------

static const LayerClass* FindClass(const char* name)
{
    for (auto& c : Layer().classes)
        if (_stricmp(c->name.c_str(), name) == 0)
            return c.get();
    return nullptr;
}

// Accepts the structure size of this platform and the 48 bytes of the 32-bit original.
WORD RegisterClassExA(const WNDCLASSEXA* wc)
{
    if (!wc || (wc->cbSize != sizeof(WNDCLASSEXA) && wc->cbSize != 48) || !wc->lpfnWndProc ||
        !wc->lpszClassName || !*wc->lpszClassName || FindClass(wc->lpszClassName))
        return 0;
    std::unique_ptr<LayerClass> c(new LayerClass());
    c->name = wc->lpszClassName;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->instance = wc->hInstance;
    c->background = wc->hbrBackground;
    Layer().classes.push_back(std::move(c));
    return (WORD)(0xC000 + Layer().classes.size());
}

// The layer knows one system colour, the scroll-bar grey; every other index is white.
DWORD GetSysColor(int index)
{
    return index == COLOR_SCROLLBAR ? SCROLLBAR_GREY : 0x00FFFFFF;
}

// The colour a class brush erases with: COLOR_SCROLLBAR + 1 gives that system colour, any
// other brush white; no brush, no erase.
static bool ClassBrushColour(const LayerClass* c, QRgb* colour)
{
    uintptr_t brush = (uintptr_t)c->background;
    if (brush == 0)
        return false;
    COLORREF c0 = GetSysColor(brush == COLOR_SCROLLBAR + 1 ? COLOR_SCROLLBAR : -1);
    *colour = qRgb(c0 & 0xFF, (c0 >> 8) & 0xFF, (c0 >> 16) & 0xFF);
    return true;
}

// --- the class window widget -----------------------------------------------------------

static void EnsureClientImage(LayerWindow* window);
static LayerWindow* DeliverPaint(LayerWindow* window, bool inPaintEvent);

namespace {

class ClassWindow : public QWidget {
public:
    ClassWindow(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    bool inPaintEvent = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* event) override { Mouse(event, false); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { Mouse(event, true); }
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Mouse(QMouseEvent* event, bool doubleClick);
};

}  // namespace

static WPARAM KeyState(const QMouseEvent* event)
{
    WPARAM state = 0;
    Qt::MouseButtons buttons = event->buttons();
    if (buttons & Qt::LeftButton)
        state |= LAYER_MK_LBUTTON;
    if (buttons & Qt::RightButton)
        state |= LAYER_MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        state |= LAYER_MK_MBUTTON;
    if (event->modifiers() & Qt::ShiftModifier)
        state |= LAYER_MK_SHIFT;
    if (event->modifiers() & Qt::ControlModifier)
        state |= LAYER_MK_CONTROL;
    return state;
}

static LPARAM PointParam(const QMouseEvent* event)
{
    QPoint p = event->position().toPoint();
    return MAKELPARAM(p.x(), p.y());
}

// The second press of a double click is a double-click message only for a CS_DBLCLKS class.
void ClassWindow::Mouse(QMouseEvent* event, bool doubleClick)
{
    LayerWindow* window = LookUpWindow(HandleOf(this));
    if (!window)
        return;
    if (doubleClick && !(window->windowClass->style & CS_DBLCLKS))
        doubleClick = false;
    UINT message;
    switch (event->button()) {
    case Qt::LeftButton:
        message = doubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
        break;
    case Qt::RightButton:
        message = doubleClick ? LAYER_WM_RBUTTONDBLCLK : WM_RBUTTONDOWN;
        break;
    case Qt::MiddleButton:
        message = doubleClick ? LAYER_WM_MBUTTONDBLCLK : WM_MBUTTONDOWN;
        break;
    default:
        return;
    }
    event->accept();
    SendMessageA(window->handle, message, KeyState(event), PointParam(event));
}

void ClassWindow::mouseReleaseEvent(QMouseEvent* event)
{
    UINT message;
    switch (event->button()) {
    case Qt::LeftButton:
        message = WM_LBUTTONUP;
        break;
    case Qt::RightButton:
        message = LAYER_WM_RBUTTONUP;
        break;
    case Qt::MiddleButton:
        message = LAYER_WM_MBUTTONUP;
        break;
    default:
        return;
    }
    event->accept();
    SendMessageA(HandleOf(this), message, KeyState(event), PointParam(event));
}

// Closing from the title bar asks the window procedure; DefWindowProcA then destroys.
void ClassWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    LayerWindow* window = LookUpWindow(HandleOf(this));
    if (window && !window->destroying)
        SendMessageA(window->handle, WM_CLOSE, 0, 0);
}

void ClassWindow::resizeEvent(QResizeEvent*)
{
    if (LayerWindow* window = LookUpWindow(HandleOf(this)))
        EnsureClientImage(window);
}

void ClassWindow::paintEvent(QPaintEvent* event)
{
    HWND hwnd = HandleOf(this);
    LayerWindow* window = LookUpWindow(hwnd);
    if (!window)
        return;
    EnsureClientImage(window);
    if (!window->update.isEmpty() && !(window = DeliverPaint(window, true)))
        return;
    QPainter painter(this);
    const QImage& image = window->client;
    qreal ratio = image.devicePixelRatio();
    for (const QRect& r : event->region()) {
        QRectF source(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio);
        painter.drawImage(QRectF(r), image, source);
    }
}

// Keeps the client image at the widget's size and pixel ratio; a new image is all invalid.
static void EnsureClientImage(LayerWindow* window)
{
    QWidget* widget = window->widget;
    qreal ratio = widget->devicePixelRatioF();
    QSize pixels = widget->size() * ratio;
    if (!window->client.isNull() && window->client.size() == pixels &&
        window->client.devicePixelRatio() == ratio)
        return;
    if (window->paintDc)
        return;   // never pull the image from under a paint in progress
    window->client = QImage(pixels.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    window->client.setDevicePixelRatio(ratio);
    window->client.fill(Qt::white);
    window->update = QRegion(widget->rect());
    window->erase = true;
}

static ClassWindow* ClassWidget(LayerWindow* window)
{
    return static_cast<ClassWindow*>(window->widget.data());
}

// Sends WM_PAINT to a class window and finishes the paint: a procedure that never called
// BeginPaint is not asked again for the same region, and a context it forgot to end is
// ended here. inPaintEvent: sent from the widget's paint event, which shows the image
// itself (else EndPaint asks for it to be shown). Returns the window's record afterwards,
// or null when the procedure destroyed the window.
static LayerWindow* DeliverPaint(LayerWindow* window, bool inPaintEvent)
{
    HWND hwnd = window->handle;
    ClassWindow* widget = ClassWidget(window);
    window->paintBegun = false;
    if (inPaintEvent)
        widget->inPaintEvent = true;
    SendMessageA(hwnd, WM_PAINT, 0, 0);
    if (inPaintEvent)
        widget->inPaintEvent = false;
    window = LookUpWindow(hwnd);
    if (!window)
        return nullptr;
    if (!window->paintBegun) {
        window->update = QRegion();
        window->erase = false;
    }
    if (window->paintDc) {
        GdiReleaseContext(window->paintDc);
        window->paintDc = nullptr;
    }
    return window;
}

// --- a top-level window destroyed by another client ----------------------------------

// X11 only: another client may destroy a top-level window's X window outright. The layer
// then destroys the window as DestroyWindow would (its boxes end as if cancelled, its
// procedure hears WM_DESTROY); a box destroyed so ends as if cancelled.
namespace {

class ForeignDestruction : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override;
};

}  // namespace

enum {
    X_DESTROY_NOTIFY = 17,
    X_EVENT_TYPE_MASK = 0x7F,    // the high bit marks an event sent by another client
    X_DESTROYED_WINDOW_AT = 8,   // byte offset of the destroyed window in the event
};

bool ForeignDestruction::nativeEventFilter(const QByteArray& type, void* message, qintptr*)
{
    if (type != "xcb_generic_event_t" || !message)
        return false;
    const unsigned char* event = static_cast<const unsigned char*>(message);
    if ((event[0] & X_EVENT_TYPE_MASK) != X_DESTROY_NOTIFY)
        return false;
    uint32_t destroyed;
    memcpy(&destroyed, event + X_DESTROYED_WINDOW_AT, sizeof destroyed);
    HWND found = nullptr;
    for (auto& entry : Layer().windows) {
        LayerWindow* w = entry.second.get();
        if (w->widget && w->widget->isWindow() && !w->destroying &&
            w->widget->internalWinId() == (WId)destroyed)
            found = w->handle;
    }
    LayerWindow* window = LookUpWindow(found);
    if (!window)
        return false;
    if (window->kind == KindMessageBox) {
        EndBox(window);
        return false;
    }
    DestroyLayerWindow(found);
    return false;
}

static void WatchForeignDestruction()
{
    static ForeignDestruction* filter = nullptr;
    if (!filter) {
        filter = new ForeignDestruction();
        QCoreApplication::instance()->installNativeEventFilter(filter);
    }
}

// --- creation --------------------------------------------------------------------------

static Qt::WindowFlags TopLevelFlags(DWORD style)
{
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX)
        flags |= Qt::WindowMinimizeButtonHint;
    if (style & WS_MAXIMIZEBOX)
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

// WM_CREATE is sent before CreateWindowExA returns; its lParam is 0 (no procedure of the
// program reads creation data). A procedure answering -1 makes the creation fail.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param)
{
    (void)instance;
    (void)param;
    EnsureApplication();
    if (!className)
        return nullptr;
    int id = (int)(intptr_t)menu;
    const LayerClass* windowClass = FindClass(className);
    if (!windowClass)
        return CreateControl(className, windowName, style, exStyle, x, y, width, height,
                             parent, id);
    LayerWindow* parentWindow = LookUpWindow(parent);
    bool child = (style & WS_CHILD) != 0;
    if (child && !parentWindow)
        return nullptr;
    ClassWindow* widget;
    if (child) {
        widget = new ClassWindow(parentWindow->widget, Qt::Widget);
        widget->setGeometry(x == CW_USEDEFAULT ? 0 : x, y == CW_USEDEFAULT ? 0 : y,
                            width == CW_USEDEFAULT ? 0 : width,
                            height == CW_USEDEFAULT ? 0 : height);
    } else {
        widget = new ClassWindow(nullptr, TopLevelFlags(style));
        if (width == CW_USEDEFAULT) {
            width = DEFAULT_OUTER_WIDTH;
            height = DEFAULT_OUTER_HEIGHT;
        }
        QSize client = ClientSizeOf(width, height);
        if (style & WS_THICKFRAME)
            widget->resize(client);
        else
            widget->setFixedSize(client);
        if (x != CW_USEDEFAULT)
            widget->move(x, y);
        widget->setWindowTitle(FromAnsi(windowName));
        WatchActivation(widget);
        WatchForeignDestruction();
    }
    widget->setAccessibleName(FromAnsi(windowName));
    LayerWindow* window = AddWindow(KindClassWindow, widget, child ? parent : nullptr,
                                    child ? id : 0, style, exStyle);
    window->windowClass = windowClass;
    window->owner = child ? nullptr : (parentWindow ? parent : nullptr);
    if (style & WS_DISABLED)
        widget->setEnabled(false);
    EnsureClientImage(window);
    HWND hwnd = window->handle;
    if (windowClass->proc(hwnd, WM_CREATE, 0, 0) == -1) {
        DestroyLayerWindow(hwnd);
        return nullptr;
    }
    window = LookUpWindow(hwnd);
    if (!window)
        return nullptr;
    if (style & WS_VISIBLE)
        widget->show();
    else if (child)
        widget->hide();
    return hwnd;
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    (void)lParam;
    switch (message) {
    case WM_CLOSE:
        DestroyLayerWindow(hwnd);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (BeginPaint(hwnd, &ps))
            EndPaint(hwnd, &ps);
        return 0;
    }
    default:
        return 0;   // double clicks and everything else: nothing to do
    }
}

// --- messages --------------------------------------------------------------------------

// The one posted message is WM_QUIT; every other message reaches its procedure from the
// Qt events handled while waiting here.
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    (void)hwnd;
    (void)filterMin;
    (void)filterMax;
    EnsureApplication();
    LayerState& layer = Layer();
    for (;;) {
        if (layer.quitPosted) {
            layer.quitPosted = false;
            if (msg) {
                memset(msg, 0, sizeof *msg);
                msg->message = WM_QUIT;
                msg->wParam = (WPARAM)layer.quitCode;
            }
            return FALSE;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

BOOL TranslateMessage(const MSG* msg)
{
    (void)msg;
    return FALSE;   // keyboard input goes straight to the controls
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg || msg->message == WM_QUIT)
        return 0;
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Every open box ends as if cancelled: a modal loop ends at the quit message.
void PostQuitMessage(int exitCode)
{
    Layer().quitPosted = true;
    Layer().quitCode = exitCode;
    EndBoxes(nullptr);
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LayerWindow* window = LookUpWindow(hwnd);
    if (!window)
        return 0;
    if (window->kind == KindClassWindow)
        return window->windowClass->proc(hwnd, message, wParam, lParam);
    if (window->kind == KindMessageBox)
        return 0;
    return ControlMessage(window, message, wParam, lParam);
}

// --- painting --------------------------------------------------------------------------

static QRect ToQRect(const RECT& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    LayerWindow* window = LookUpWindow(hwnd);
    if (!window)
        return FALSE;
    QWidget* widget = window->widget;
    if (window->kind != KindClassWindow) {
        widget->update();
        return TRUE;
    }
    QRect area = widget->rect();
    if (rect)
        area = area.intersected(ToQRect(*rect));
    if (area.isEmpty())
        return TRUE;
    window->update += area;
    if (erase)
        window->erase = true;
    widget->update(area);
    return TRUE;
}

// Takes the update region (so that invalidations while painting make a new one), erases it
// with the class brush when an erase is pending (one rectangle through the GDI part's paint
// context, which keeps the picture), and opens a context on the client image.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps)
{
    LayerWindow* window = LookUpWindow(hwnd);
    if (!window || window->kind != KindClassWindow || !ps || window->paintDc)
        return nullptr;
    EnsureClientImage(window);
    QRegion region = window->update;
    bool erase = window->erase;
    window->update = QRegion();
    window->erase = false;
    QRgb colour;
    erase = erase && !region.isEmpty() && ClassBrushColour(window->windowClass, &colour);
    QRect bounds = region.boundingRect();
    // The erase of one rectangle is the GDI part's, which can then redraw only what changed.
    HDC dc = erase && region.rectCount() == 1
                 ? GdiCreatePaintContext(&window->client, bounds, colour)
                 : nullptr;
    if (!dc && erase) {
        QPainter painter(&window->client);
        for (const QRect& r : region)
            painter.fillRect(r, QColor(colour));
    }
    if (!dc)
        dc = GdiCreateImageContext(&window->client, bounds);
    if (!dc)
        return nullptr;
    memset(ps, 0, sizeof *ps);
    ps->hdc = dc;
    ps->fErase = FALSE;   // the background is already erased
    ps->rcPaint.left = bounds.left();
    ps->rcPaint.top = bounds.top();
    ps->rcPaint.right = bounds.left() + bounds.width();
    ps->rcPaint.bottom = bounds.top() + bounds.height();
    window->paintDc = dc;
    window->paintRect = bounds;
    window->paintBegun = true;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    LayerWindow* window = LookUpWindow(hwnd);
    if (!window || !ps || !window->paintDc || window->paintDc != ps->hdc)
        return FALSE;
    GdiReleaseContext(window->paintDc);
    window->paintDc = nullptr;
    // Outside a paint event (WM_PAINT sent by hand) the new image still has to be shown.
    if (!ClassWidget(window)->inPaintEvent && !window->paintRect.isEmpty())
        window->widget->update(window->paintRect);
    return TRUE;
}

// --- small calls ---------------------------------------------------------------------------

// Icons and cursors are the desktop's own; the handles only have to be non-null.
HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    (void)instance;
    return name ? (HICON)(uintptr_t)name : nullptr;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    (void)instance;
    return name ? (HCURSOR)(uintptr_t)name : nullptr;
}

// --- the layer's own calls -------------------------------------------------------------

void W32ProcessEvents(void)
{
    EnsureApplication();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

BOOL W32SaveClientImage(HWND hwnd, const char* pngPath)
{
    LayerWindow* window = LookUpWindow(hwnd);
    if (!window || window->kind != KindClassWindow || !pngPath)
        return FALSE;
    EnsureClientImage(window);
    if (!window->update.isEmpty() && !(window = DeliverPaint(window, false)))
        return FALSE;
    QPixmap shot = window->widget->grab();
    return shot.save(QString::fromLocal8Bit(pngPath), "PNG") ? TRUE : FALSE;
}

void W32RepaintNow(HWND hwnd)
{
    LayerWindow* window = LookUpWindow(hwnd);
    if (!window || window->kind != KindClassWindow || window->paintDc)
        return;
    EnsureClientImage(window);
    window->update = QRegion(window->widget->rect());
    window->erase = true;
    DeliverPaint(window, false);
}
