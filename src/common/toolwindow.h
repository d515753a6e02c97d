// Base of every tool window class (TFormImport, TCliNumForm, ...): the caption,
// the controls registry, the Ui it talks through, running a command, closing,
// and what a window opened by an entry point owns.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "common/controls.h"
#include "common/ui.h"

namespace brivona {

// Outcome of TToolWindow::run.
enum class RunStatus {
    Done,       // the handler ran (an error it raised was shown in an error box)
    Unknown,    // no command with that name or caption
    Ambiguous,  // the caption belongs to several commands
    Disabled,   // the button is disabled or hidden
    Busy,       // another command of this window is running
    Closed,     // the window is already closed
};

// Something that must hear where each command of a window begins and ends:
// the session, so that every command starts on a fresh snapshot of the
// company database and nothing of it stays open between commands.
class CommandListener {
public:
    virtual ~CommandListener() = default;
    // Before the handler runs.
    virtual void commandStarting() = 0;
    // After it ran; `completed` is false when it ended with an error that
    // escaped it (shown in an error box).
    virtual void commandEnded(bool completed) = 0;
};

// What a view of the window wants to hear about (one per window).
class ToolWindowObserver {
public:
    virtual ~ToolWindowObserver() = default;
    virtual void controlChanged(const Control&, ControlChange) {}
    virtual void captionChanged(const std::string&) {}
    virtual void runningChanged(bool) {}
    virtual void closed() {}
};

class TToolWindow {
public:
    TToolWindow(Ui& ui, std::string caption);
    virtual ~TToolWindow();
    TToolWindow(const TToolWindow&) = delete;
    TToolWindow& operator=(const TToolWindow&) = delete;

    Ui& ui() const { return ui_; }
    Controls& controls() { return controls_; }
    const Controls& controls() const { return controls_; }

    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& caption);

    // Design size of the client area (the view's starting size).
    int width = 800;
    int height = 600;

    // Name of the button that closes the window (for the view and the runner).
    std::string closeButton = "ButtonChiudi";

    // Runs a command (button name or caption) to its end. Command buttons are
    // disabled meanwhile, so a second command cannot start inside the first
    // one's event pumping. No exception leaves: an unexpected one is shown in
    // an error box with its text. A command that showed a warning or an error
    // (OK only) and whose runs reported nothing (it refused to start, or
    // failed before its run) reports one failed run with zero figures.
    RunStatus run(const std::string& command);
    // The names run() would choose between (empty: unknown).
    std::vector<std::string> commandsFor(const std::string& command) const { return controls_.findCommands(command); }
    bool running() const { return running_; }

    // Closes the window as its close button or title bar would: FormClose runs,
    // then (ApertaDaIngresso) what the launch created is released and the
    // observer hears closed(). Asked from inside a command (the close button's
    // handler) the close happens as soon as that command ends. A view refuses
    // its title bar's close while running() is true.
    void close();
    bool closed() const { return closed_; }

    // Called once before the window is first shown (FormShow).
    void show();
    bool shown() const { return shown_; }

    // True when the entry point opened the window: it then owns the session
    // and the data module and frees them when it closes.
    bool ApertaDaIngresso = false;

    // Objects freed when a window opened by an entry point closes, in reverse
    // order of adoption (the launch adopts the session, then the data module,
    // so the data module goes first). A window not opened by an entry point
    // frees them with itself.
    // An adopted object that is a CommandListener hears every command of the
    // window (the launch adopts the session).
    template <class T>
    void adopt(std::unique_ptr<T> object) {
        if constexpr (std::is_base_of_v<CommandListener, T>) addCommandListener(*object);
        owned_.push_back(std::shared_ptr<void>(std::move(object)));
    }
    // A listener the window does not own (it must outlive the window's commands).
    void addCommandListener(CommandListener& listener) { listeners_.push_back(&listener); }
    // Windows that always free their session on close (TExportVRLForm,
    // TCliNumForm) say so here.
    bool alwaysReleaseOnClose = false;

    // Output to the window's log and progress controls: kept in the registry
    // and passed on to the Ui.
    void logAppend(const std::string& control, const std::string& line);
    void logClear(const std::string& control);
    void setProgress(const std::string& control, int percent);
    void log(const std::string& line) { logAppend("MemoLog", line); }

    // Native handle recorded in the host's open-window log; the Qt view sets
    // its own, headless windows keep a number unique in the process.
    long long nativeHandle() const { return handle_; }
    void setNativeHandle(long long h) { handle_ = h; }
    // Icon file set at launch (empty: default icon).
    std::string iconFile;

    void setObserver(ToolWindowObserver* observer) { observer_ = observer; }

protected:
    virtual void FormShow() {}
    // Runs before what the window owns is released (settings are saved here).
    virtual void FormClose() {}

private:
    void doClose();
    void releaseOwned();

    Ui& ui_;
    std::string caption_;
    Controls controls_;
    bool running_ = false;
    bool closePending_ = false;
    bool closed_ = false;
    bool shown_ = false;
    long long handle_;
    std::vector<std::shared_ptr<void>> owned_;
    std::vector<CommandListener*> listeners_;
    ToolWindowObserver* observer_ = nullptr;
};

// How a launch gives a window its native side (the Qt view); headless
// launches have none.
class WindowPresenter {
public:
    virtual ~WindowPresenter() = default;
    // Creates the native window when it does not exist yet; its handle.
    virtual long long nativeHandle(TToolWindow& window) = 0;
    // Loads the icon file; false when it cannot be read (the default stays).
    virtual bool setIcon(TToolWindow& window, const std::string& file) = 0;
    virtual void show(TToolWindow& window) = 0;
    // The launch was abandoned: forget the window before it is freed.
    virtual void discard(TToolWindow& window) = 0;
};

}  // namespace brivona
