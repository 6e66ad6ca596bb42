// Message boxes and the thread's CBT hook chain. A box is a modal dialog registered as a
// window owned by its owner, at least as wide as its caption needs in the title bar. Just
// before it is shown every installed CBT hook hears HCBT_ACTIVATE with its handle, so a
// hook can move it; every later activation of a box or a top-level window is heard too.
// While a box is open its owner is disabled: activating the owner activates the box. A
// box ends as if cancelled when its owner is destroyed or the quit message is posted. A
// text too long for the screen scrolls in a read-only text area.
#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include "win32/layer.h"
#include "win32/win32_testing.h"

enum {
    MB_TYPE_MASK = 0x0000000F,
    BOX_BUTTON_WIDTH = 75,
    BOX_BUTTON_HEIGHT = 23,
    BOX_CHROME = 160,   // room kept on the screen for the title bar, margins and buttons
    // The title bar holds the caption beside the window menu's icon and up to three
    // buttons, each about a caption's height square.
    TITLE_BAR_SQUARES = 4,
};

namespace {

class MessageBoxDialog : public QDialog {
public:
    MessageBoxDialog(QWidget* parent, const char* text, const char* caption, bool okCancel);
    HWND handle = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override { done(okCancel ? IDCANCEL : IDOK); }   // Esc and the close button

public:
    // Ends the box as if cancelled (Esc): its owner went, or the quit message came.
    void Cancel() { reject(); }
    // Whether the box has its answer.
    bool Ended() const { return ended; }
    // The first answer stands: a responder answering a box that its owner's end has
    // already cancelled changes nothing.
    void done(int answer) override
    {
        if (ended)
            return;
        ended = true;
        QDialog::done(answer);
    }

private:
    int Answer(int responderAnswer) const;
    bool okCancel;
    bool answered = false;
    bool ended = false;
    std::string ansiText;
    std::string ansiCaption;
};

}  // namespace

static int ClientWidthForCaption(const QString& caption);

MessageBoxDialog::MessageBoxDialog(QWidget* parent, const char* text, const char* caption,
                                   bool okCancel)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      okCancel(okCancel), ansiText(text ? text : ""), ansiCaption(caption ? caption : "Error")
{
    QString message = FromAnsi(ansiText.c_str());
    setWindowTitle(FromAnsi(ansiCaption.c_str()));
    setAccessibleDescription(message);
    QVBoxLayout* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    QRect room = screen->availableGeometry();
    int maxWidth = room.width() * 5 / 8;
    int maxHeight = qMax(100, room.height() - BOX_CHROME);
    QFontMetrics metrics(font());
    QRect bounds = metrics.boundingRect(QRect(0, 0, maxWidth, 1 << 24),
                                        Qt::TextWordWrap | Qt::TextExpandTabs, message);
    if (bounds.height() <= maxHeight) {
        QLabel* label = new QLabel(message, this);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setFixedSize(bounds.width() + 2, bounds.height() + 2);
        layout->addWidget(label);
    } else {
        QPlainTextEdit* area = new QPlainTextEdit(message, this);
        area->setReadOnly(true);
        area->setFocusPolicy(Qt::NoFocus);   // Enter and Esc keep working on the box
        int scroll = area->verticalScrollBar()->sizeHint().width();
        area->setFixedSize(qMin(bounds.width(), maxWidth) + scroll + 12, maxHeight);
        layout->addWidget(area);
    }

    QHBoxLayout* row = new QHBoxLayout();
    row->addStretch();
    QPushButton* ok = new QPushButton("OK", this);
    ok->setMinimumSize(BOX_BUTTON_WIDTH, BOX_BUTTON_HEIGHT);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this]() { done(IDOK); });
    row->addWidget(ok);
    if (okCancel) {
        QPushButton* cancel = new QPushButton("Cancel", this);
        cancel->setMinimumSize(BOX_BUTTON_WIDTH, BOX_BUTTON_HEIGHT);
        connect(cancel, &QPushButton::clicked, this, [this]() { done(IDCANCEL); });
        row->addWidget(cancel);
    }
    row->addStretch();
    layout->addLayout(row);
    // Wide enough for the whole caption in the title bar, as Windows sizes a box.
    QMargins margins = layout->contentsMargins();
    layout->addStrut(ClientWidthForCaption(windowTitle()) - margins.left() - margins.right());
    ok->setFocus();
}

int MessageBoxDialog::Answer(int responderAnswer) const
{
    if (!okCancel)
        return IDOK;
    return responderAnswer == IDOK ? IDOK : IDCANCEL;
}

// The font a desktop writes captions in: the system's title font, bold, and never smaller
// than the layer's own font.
static QFont TitleFont()
{
    QFont title = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    QFont application = QApplication::font();
    if (QFontInfo(title).pixelSize() < QFontInfo(application).pixelSize())
        title = application;
    title.setBold(true);
    return title;
}

static int ClientWidthForCaption(const QString& caption)
{
    return QFontMetrics(TitleFont()).horizontalAdvance(caption) + TITLE_BAR_SQUARES * LAYER_CAPTION +
           2 * LAYER_FRAME;
}

// A test's responder answers once the box is on the screen, from inside its modal loop.
void MessageBoxDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    LayerState& layer = Layer();
    if (answered || !layer.responder)
        return;
    answered = true;
    W32BoxResponder responder = layer.responder;
    void* context = layer.responderContext;
    QTimer::singleShot(0, this, [this, responder, context]() {
        int answer = responder(handle, ansiText.c_str(), ansiCaption.c_str(), context);
        done(Answer(answer));
    });
}

// A box owned by a child belongs to that child's top-level window, as on Windows.
static LayerWindow* TopLevelOwner(HWND owner)
{
    LayerWindow* window = LookUpWindow(owner);
    while (window && window->parent && LookUpWindow(window->parent))
        window = LookUpWindow(window->parent);
    return window;
}

// A box whose owner is gone is not shown and answers 0, as for an invalid owner on Windows;
// one asked for after the quit message ends at once, as if cancelled.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    EnsureApplication();
    UINT buttons = type & MB_TYPE_MASK;
    if (buttons != MB_OK && buttons != MB_OKCANCEL)
        return 0;
    int cancelled = buttons == MB_OKCANCEL ? IDCANCEL : IDOK;
    LayerWindow* ownerWindow = TopLevelOwner(owner);
    if (owner && !ownerWindow)
        return 0;
    if (Layer().quitPosted)
        return cancelled;
    QWidget* parent = ownerWindow ? ownerWindow->widget->window() : nullptr;
    QPointer<MessageBoxDialog> box =
        new MessageBoxDialog(parent, text, caption, buttons == MB_OKCANCEL);
    // The owner takes no input while the box is open, but it still repaints.
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box->adjustSize();
    LayerWindow* window = AddWindow(KindMessageBox, box, nullptr, 0, 0, 0);
    HWND hwnd = window->handle;
    HWND ownerHandle = ownerWindow ? ownerWindow->handle : nullptr;
    window->owner = ownerHandle;
    box->handle = hwnd;
    WatchActivation(box);
    window->activationAnnounced = true;
    RunCbtHooks(HCBT_ACTIVATE, (WPARAM)hwnd, 0);
    int answer = 0;
    if (box)
        answer = box->Ended() ? box->result() : box->exec();   // a hook may have ended it
    Layer().windows.erase((uintptr_t)hwnd);
    delete box.data();
    // The owner takes the activation back, as on Windows; while another box of its is
    // still open, that box takes it instead.
    if (LayerWindow* back = LookUpWindow(ownerHandle))
        if (back->widget->isVisible())
            back->widget->activateWindow();
    if (answer != IDOK && answer != IDCANCEL)
        answer = cancelled;
    return answer;
}

LayerWindow* OpenBoxOf(HWND owner)
{
    LayerWindow* open = nullptr;
    for (auto& entry : Layer().windows)   // in creation order: the last one is the newest
        if (entry.second->kind == KindMessageBox && entry.second->widget &&
            entry.second->owner == owner)
            open = entry.second.get();
    return open;
}

void EndBoxes(HWND owner)
{
    std::vector<QPointer<QWidget>> boxes;
    for (auto& entry : Layer().windows)
        if (entry.second->kind == KindMessageBox && entry.second->widget &&
            (!owner || entry.second->owner == owner))
            boxes.push_back(entry.second->widget);
    for (QPointer<QWidget>& box : boxes)
        if (box)
            static_cast<MessageBoxDialog*>(box.data())->Cancel();
}

void EndBox(LayerWindow* box)
{
    if (box && box->kind == KindMessageBox && box->widget)
        static_cast<MessageBoxDialog*>(box->widget.data())->Cancel();
}

// --- activation ------------------------------------------------------------------------

namespace {

class ActivationFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace

// Qt reports an activation once it has happened; the hooks hear of it then. A box's first
// activation was announced before it was shown, where a hook can still place it unseen.
bool ActivationFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::WindowActivate)
        return false;
    LayerWindow* window = LookUpWindow(HandleOf(static_cast<QWidget*>(watched)));
    if (!window || window->destroying)
        return false;
    if (LayerWindow* box = OpenBoxOf(window->handle)) {
        QPointer<QWidget> boxWidget = box->widget;
        QTimer::singleShot(0, boxWidget, [boxWidget]() {
            if (boxWidget) {
                boxWidget->raise();
                boxWidget->activateWindow();
            }
        });
        return false;
    }
    if (window->activationAnnounced) {
        window->activationAnnounced = false;
        return false;
    }
    RunCbtHooks(HCBT_ACTIVATE, (WPARAM)window->handle, 0);
    return false;
}

void WatchActivation(QWidget* topLevel)
{
    static ActivationFilter* filter = new ActivationFilter();
    topLevel->installEventFilter(filter);
}

static unsigned BeepsSounded;

BOOL MessageBeep(UINT type)
{
    (void)type;   // the desktop has one bell
    EnsureApplication();
    BeepsSounded++;
    QApplication::beep();
    return TRUE;
}

// --- the CBT hook chain ----------------------------------------------------------------

DWORD GetCurrentThreadId(void)
{
    return (DWORD)syscall(SYS_gettid);
}

// Only a thread hook of the calling thread is offered: the one thread runs everything.
HHOOK SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId)
{
    (void)module;
    if (idHook != WH_CBT || !proc || threadId != GetCurrentThreadId())
        return nullptr;
    LayerState& layer = Layer();
    HHOOK hook = (HHOOK)layer.nextHook;
    layer.nextHook += 4;
    layer.hooks.insert(layer.hooks.begin(), LayerHook{hook, proc});
    return hook;
}

BOOL UnhookWindowsHookEx(HHOOK hook)
{
    std::vector<LayerHook>& hooks = Layer().hooks;
    auto found = std::find_if(hooks.begin(), hooks.end(),
                              [hook](const LayerHook& h) { return h.handle == hook; });
    if (found == hooks.end())
        return FALSE;
    hooks.erase(found);
    return TRUE;
}

static bool Installed(HHOOK hook)
{
    for (const LayerHook& h : Layer().hooks)
        if (h.handle == hook)
            return true;
    return false;
}

// Calls the next hook after the one now running that is still installed; the handle
// argument is not needed for that (a hook may already have removed itself).
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam)
{
    (void)hook;
    LayerState& layer = Layer();
    if (layer.hookCalls.empty())
        return 0;
    size_t depth = layer.hookCalls.size() - 1;
    for (;;) {
        LayerHookCall& call = layer.hookCalls[depth];
        if (++call.position >= call.chain.size())
            return 0;
        LayerHook next = call.chain[call.position];
        if (Installed(next.handle))
            return next.proc(code, wParam, lParam);
    }
}

void RunCbtHooks(int code, WPARAM wParam, LPARAM lParam)
{
    LayerState& layer = Layer();
    if (layer.hooks.empty())
        return;
    layer.hookCalls.push_back(LayerHookCall{layer.hooks, 0});
    LayerHook first = layer.hooks.front();
    first.proc(code, wParam, lParam);
    layer.hookCalls.pop_back();
}

unsigned W32BeepCount(void)
{
    return BeepsSounded;
}

void W32SetMessageBoxResponder(W32BoxResponder responder, void* context)
{
    Layer().responder = responder;
    Layer().responderContext = context;
}
