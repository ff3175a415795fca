#include "Application.h"

#include "Desktop.h"
#include "Menus.h"
#include "PlainTextView.h"
#include "Window.h"

#include "InputScript.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {
std::unique_ptr<Application> g_app;
bool g_running = false;
bool g_quitRequested = false;
Int32 g_quitCode = 0;
int g_exitStatus = 0;
bool g_appClosed = false;
void dropIdleWork();

// Shortcuts fire without a menu opening; bring the menus up to date first.
class ShortcutFilter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::ShortcutOverride)
            Runtime::_UpdateMenus();
        return false;
    }
};
}

Application::Application() = default;
Application::~Application() = default;

void Application::NewDocument() { Event_NewDocument(); }

void Application::SetMenuBar(const Ref<::MenuBar>& bar) { menuBar_ = bar; }

void Application::_AddMenuHandler(const String& itemName, std::function<bool()> handler)
{
    menuHandlers_[itemName] = std::move(handler);
}

bool Application::_HandleMenu(const String& itemName)
{
    auto it = menuHandlers_.find(itemName);
    return it != menuHandlers_.end() && it.value()();
}

String Application::LongVersion() const
{
    const QByteArray over = qgetenv("TARLOWEN_LONG_VERSION");
    if (!over.isNull())
        return QString::fromUtf8(over);
    return QStringLiteral(TARLOWEN_VERSION);
}

PlatformApplication::PlatformApplication(int& argc, char** argv) : app_(std::make_unique<QApplication>(argc, argv)) {}

PlatformApplication::~PlatformApplication()
{
    _RuntimeShutdown();
    app_.reset();
}

void _RunFrameworkInitialization(int&, char**, const std::function<void()>& startup)
{
    if (!qApp)
        throw std::logic_error("the platform application must exist before the framework starts");
    QApplication::setQuitOnLastWindowClosed(false);  // the application object decides
    // Owned by the platform's application, so it never outlives it.
    static QPointer<ShortcutFilter> filter;
    if (!filter) {
        filter = new ShortcutFilter;
        filter->setParent(qApp);
        qApp->installEventFilter(filter);
    }
    g_quitRequested = false;
    g_quitCode = 0;
    g_appClosed = false;
    startup();
}

void _RuntimeRegisterAppObject(Application* app) { g_app.reset(app); }
Application* _RuntimeApp() { return g_app.get(); }

void _RuntimeOpen()
{
    if (g_running)
        return;
    g_running = true;
    if (g_app)
        g_app->Event_Open();
    // Windows made during start-up show only now, placed by the application's Open.
    for (Window* w : Runtime::Windows())
        if (w->Visible() && !w->_Opened() && !w->_Closed())
            w->Show();
    _StartInputScript();
}

bool _ProgramRunning() { return g_running; }

int _RuntimeRun()
{
    QTimer::singleShot(0, [] {
        _RuntimeOpen();
        _SelfCheckIfAsked();
    });
    if (g_quitRequested)
        return g_quitCode;
    const int code = QApplication::exec();
    return g_quitRequested ? g_quitCode : code;
}

void _UnhandledException(const std::exception& e)
{
    std::fprintf(stderr, "Unhandled exception: %s\n", e.what());
    g_exitStatus = 1;
}

int _RuntimeShutdown()
{
    Runtime::_ReleaseWindows();
    g_app.reset();
    g_running = false;
    dropIdleWork();
    // Widgets handed to deleteLater go now, while the platform they belong to still exists.
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int status = g_exitStatus ? g_exitStatus : g_quitCode;
    return status;
}

void Quit(Int32 code)
{
    if (!g_quitRequested) {
        g_quitRequested = true;
        g_quitCode = code;
    }
    // With no event loop running yet, _RuntimeRun sees the request and never starts one;
    // telling the platform now would also end every later loop at once, message boxes
    // included.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(code);
}

bool _QuitRequested() { return g_quitRequested; }
Int32 _QuitCode() { return g_quitCode; }

namespace {
bool g_inLoop = false;       // a loop has yielded; control has not been back in its event loop since
int g_loopLevel = 0;         // the event-loop level the loop's handler runs in
int g_yieldDepth = 0;        // inside a loop's own processEvents
bool g_checkAfterYield = false;
bool g_busyShown = false;
QList<std::function<void()>> g_whenIdle;
QPointer<QTimer> g_idleTimer;

void idleCheck();

void armIdleCheck(int ms)
{
    if (!g_idleTimer) {
        g_idleTimer = new QTimer(qApp);
        g_idleTimer->setSingleShot(true);
        QObject::connect(g_idleTimer, &QTimer::timeout, idleCheck);
    }
    if (!g_idleTimer->isActive() || g_idleTimer->remainingTime() > ms)
        g_idleTimer->start(ms);
}

// Fires once control is back in an event loop. Inside the loop's own yield the loop is not
// over: look again when that yield returns. In a message box the handler opened after its
// loop, look again a little later. Neither spins, so a message box costs no CPU.
void idleCheck()
{
    if (g_inLoop) {
        if (g_yieldDepth > 0) {
            g_checkAfterYield = true;
            return;
        }
        if (QThread::currentThread()->loopLevel() > g_loopLevel) {
            armIdleCheck(50);
            return;
        }
        g_inLoop = false;
        if (g_busyShown) {
            QApplication::restoreOverrideCursor();
            g_busyShown = false;
        }
    }
    const QList<std::function<void()>> due = std::exchange(g_whenIdle, {});
    for (const auto& f : due)
        f();
}

struct Yield {
    Yield() { ++g_yieldDepth; }
    ~Yield()
    {
        if (--g_yieldDepth == 0 && g_checkAfterYield) {
            g_checkAfterYield = false;
            armIdleCheck(0);
        }
    }
    Yield(const Yield&) = delete;
    Yield& operator=(const Yield&) = delete;
};

void dropIdleWork() { g_whenIdle.clear(); }
}

bool _LongLoopRunning()
{
    // Between two yields nothing is delivered, so an event that comes with no yield under
    // way and no message box above the loop's level comes after its handler returned.
    return g_inLoop && (g_yieldDepth > 0 || QThread::currentThread()->loopLevel() > g_loopLevel);
}

void _WhenIdle(std::function<void()> f)
{
    g_whenIdle << std::move(f);
    armIdleCheck(0);
}

void BackgroundTask()
{
    static QElapsedTimer sincePaint;
    static QElapsedTimer loopStart;
    static unsigned calls = 0;
    // Reading a clock a million times is cheap, but not free: look every 64 passes.
    if ((++calls & 63) != 0)
        return;
    if (!g_inLoop) {
        // A long loop has begun: show at once what it changed so far, then every 50 ms.
        g_inLoop = true;
        g_loopLevel = QThread::currentThread()->loopLevel();
        loopStart.start();
        armIdleCheck(0);
    } else if (sincePaint.elapsed() < 50) {
        return;
    }
    if (!g_busyShown && loopStart.elapsed() > 300) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        g_busyShown = true;
    }
    // Timers and paints, but no clicks or keys: the loop's handler must not be re-entered.
    // Closes and drops still come through; windows and controls hold them back while
    // _LongLoopRunning. Measured from the start of the last yield, so the window repaints
    // every 50 ms however long a yield takes.
    sincePaint.restart();
    const Yield yield;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Updates the pass above asked for are painted now, not a pass later.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

namespace {
// The Edit items act on the focused text control, as users expect of any program.
enum class EditCommand { None, Undo, Redo, Cut, Copy, Paste, Clear, SelectAll };

EditCommand editCommand(const String& name)
{
    static const QMap<String, EditCommand> names = {
        {"EditUndo", EditCommand::Undo},   {"EditRedo", EditCommand::Redo},   {"EditCut", EditCommand::Cut},
        {"EditCopy", EditCommand::Copy},   {"EditPaste", EditCommand::Paste}, {"EditClear", EditCommand::Clear},
        {"EditSelectAll", EditCommand::SelectAll}};
    return names.value(name, EditCommand::None);
}

bool clipboardHasText()
{
    const QMimeData* m = QApplication::clipboard()->mimeData();
    return m && m->hasText();
}

bool canEdit(EditCommand c)
{
    QWidget* focus = QApplication::focusWidget();
    if (auto* e = qobject_cast<QLineEdit*>(focus)) {
        switch (c) {
        case EditCommand::Undo: return e->isUndoAvailable();
        case EditCommand::Redo: return e->isRedoAvailable();
        case EditCommand::Cut:
        case EditCommand::Clear: return e->hasSelectedText() && !e->isReadOnly();
        case EditCommand::Copy: return e->hasSelectedText() && e->echoMode() == QLineEdit::Normal;
        case EditCommand::Paste: return !e->isReadOnly() && clipboardHasText();
        case EditCommand::SelectAll: return !e->text().isEmpty();
        case EditCommand::None: break;
        }
    } else if (auto* t = qobject_cast<PlainTextView*>(focus)) {
        const bool selection = t->hasSelection();
        switch (c) {
        case EditCommand::Undo: return t->isUndoAvailable() && !t->isReadOnly();
        case EditCommand::Redo: return t->isRedoAvailable() && !t->isReadOnly();
        case EditCommand::Cut:
        case EditCommand::Clear: return selection && !t->isReadOnly();
        case EditCommand::Copy: return selection;
        case EditCommand::Paste: return t->canPaste();
        case EditCommand::SelectAll: return !t->isEmpty();
        case EditCommand::None: break;
        }
    }
    return false;
}

// The line field and the text area answer the same commands but for Clear.
template <class Editor, class Clear>
void applyEdit(Editor* e, EditCommand c, Clear clear)
{
    switch (c) {
    case EditCommand::Undo: e->undo(); break;
    case EditCommand::Redo: e->redo(); break;
    case EditCommand::Cut: e->cut(); break;
    case EditCommand::Copy: e->copy(); break;
    case EditCommand::Paste: e->paste(); break;
    case EditCommand::Clear: clear(); break;
    case EditCommand::SelectAll: e->selectAll(); break;
    case EditCommand::None: break;
    }
}

void doEdit(EditCommand c)
{
    QWidget* focus = QApplication::focusWidget();
    if (auto* e = qobject_cast<QLineEdit*>(focus))
        applyEdit(e, c, [e] { e->del(); });
    else if (auto* t = qobject_cast<PlainTextView*>(focus))
        applyEdit(t, c, [t] { t->removeSelectedText(); });
}

void enableEditItems(MenuItem* m)
{
    for (Int32 i = 0; i < m->Count(); ++i) {
        MenuItemPtr c = m->Item(i);
        if (EditCommand cmd = editCommand(c->Name()); cmd != EditCommand::None)
            c->SetEnabled(canEdit(cmd));
        enableEditItems(c.get());
    }
}
}

namespace Runtime {

namespace {
QList<Window*> g_closedWindows;  // closed, not deleted yet
}

void _ReleaseWindows()
{
    for (Window* w : Windows())
        delete w;
    for (Window* w : std::exchange(g_closedWindows, {}))
        delete w;
}

void _DisposeLater(Window* w)
{
    g_closedWindows << w;
    _WhenIdle([w] {
        if (g_closedWindows.removeOne(w))
            delete w;
    });
}

void _WindowClosed()
{
    if (!g_app || g_appClosed || !g_app->AutoQuit())
        return;
    for (Window* w : Windows())
        if (!w->_Closed())
            return;
    g_appClosed = true;
    g_app->Event_Close();
}

void _MenuChosen(MenuItem* item)
{
    _UpdateMenus();
    if (!item->Enabled())
        return;
    const String name = item->Name();
    if (Window* front = FrontWindow(); front && front->_HandleMenu(name))
        return;
    if (g_app && g_app->_HandleMenu(name))
        return;
    if (dynamic_cast<QuitMenuItem*>(item))
        Quit(0);
    else if (EditCommand cmd = editCommand(name); cmd != EditCommand::None)
        doEdit(cmd);
}

static void resetFromAutoEnable(MenuItem* m)
{
    for (Int32 i = 0; i < m->Count(); ++i) {
        MenuItemPtr c = m->Item(i);
        // A menu opens whenever it is shown; its items follow their own flags.
        c->SetEnabled(c->Count() > 0 ? true : c->AutoEnable());
        resetFromAutoEnable(c.get());
    }
}

void _UpdateMenus()
{
    Window* front = FrontWindow();
    ::MenuBar* bar = front ? front->MenuBar() : (g_app ? g_app->MenuBar() : nullptr);
    if (!bar)
        return;
    resetFromAutoEnable(bar);
    enableEditItems(bar);
    if (front)
        front->Event_EnableMenuItems();
}

void _ResetForTesting()
{
    _ReleaseWindows();
    dropIdleWork();
    g_app.reset();
    g_running = false;
    g_quitRequested = false;
    g_quitCode = 0;
    g_exitStatus = 0;
    g_appClosed = false;
}

}

static String setting(const char* env, const char* builtIn)
{
    const QByteArray v = qgetenv(env);
    return v.isEmpty() ? QString::fromUtf8(builtIn) : QString::fromUtf8(v);
}

String VersionCheckUrl() { return setting("TARLOWEN_VERSION_CHECK_URL", TARLOWEN_VERSION_CHECK_URL); }
String UserGuideUrl() { return setting("TARLOWEN_USER_GUIDE_URL", TARLOWEN_USER_GUIDE_URL); }
String SupportUrl() { return setting("TARLOWEN_SUPPORT_URL", TARLOWEN_SUPPORT_URL); }
String DownloadsUrl() { return setting("TARLOWEN_DOWNLOADS_URL", TARLOWEN_DOWNLOADS_URL); }
String DeveloperSiteUrl() { return setting("TARLOWEN_DEVELOPER_SITE_URL", TARLOWEN_DEVELOPER_SITE_URL); }
