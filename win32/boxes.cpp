// Message boxes and the thread's CBT hook chain. A box is a modal dialog registered as a
// window owned by its owner; just before it is shown every installed CBT hook hears
// HCBT_ACTIVATE with its handle, so a hook can move it. A text too long for the screen
// scrolls in a read-only text area.
#include <QApplication>
#include <QDialog>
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
};

namespace {

class MessageBoxDialog : public QDialog {
public:
    MessageBoxDialog(QWidget* parent, const char* text, const char* caption, bool okCancel);
    HWND handle = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override { done(okCancel ? IDCANCEL : IDOK); }   // Esc and the close button

private:
    int Answer(int responderAnswer) const;
    bool okCancel;
    bool answered = false;
    std::string ansiText;
    std::string ansiCaption;
};

}  // namespace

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
    ok->setFocus();
}

int MessageBoxDialog::Answer(int responderAnswer) const
{
    if (!okCancel)
        return IDOK;
    return responderAnswer == IDOK ? IDOK : IDCANCEL;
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

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    EnsureApplication();
    UINT buttons = type & MB_TYPE_MASK;
    if (buttons != MB_OK && buttons != MB_OKCANCEL)
        return 0;
    LayerWindow* ownerWindow = TopLevelOwner(owner);
    QWidget* parent = ownerWindow ? ownerWindow->widget->window() : nullptr;
    QPointer<MessageBoxDialog> box =
        new MessageBoxDialog(parent, text, caption, buttons == MB_OKCANCEL);
    // The owner takes no input while the box is open, but it still repaints.
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box->adjustSize();
    LayerWindow* window = AddWindow(KindMessageBox, box, nullptr, 0, 0, 0);
    HWND hwnd = window->handle;
    window->owner = ownerWindow ? ownerWindow->handle : nullptr;
    box->handle = hwnd;
    RunCbtHooks(HCBT_ACTIVATE, (WPARAM)hwnd, 0);
    int answer = box ? box->exec() : 0;
    Layer().windows.erase((uintptr_t)hwnd);
    delete box.data();
    if (answer != IDOK && answer != IDCANCEL)
        answer = buttons == MB_OKCANCEL ? IDCANCEL : IDOK;
    return answer;
}

BOOL MessageBeep(UINT type)
{
    (void)type;   // the desktop has one bell
    EnsureApplication();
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

void W32SetMessageBoxResponder(W32BoxResponder responder, void* context)
{
    Layer().responder = responder;
    Layer().responderContext = context;
}
