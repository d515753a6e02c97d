#include "common/toolwindow.h"

#include <atomic>
#include <exception>
#include <map>

namespace brivona {

namespace {
// Headless windows get a handle unique in the process, as a native window would.
long long nextHandle() {
    static std::atomic<long long> next{0x10000};
    return next.fetch_add(0x10);
}
}  // namespace

TToolWindow::TToolWindow(Ui& ui, std::string caption)
    : ui_(ui), caption_(std::move(caption)), handle_(nextHandle()) {
    controls_.setListener([this](const Control& c, ControlChange change) {
        if (observer_) observer_->controlChanged(c, change);
    });
}

TToolWindow::~TToolWindow() {
    controls_.setListener({});
    // Whatever is still owned (a window never closed) goes with the window,
    // in reverse order of adoption.
    releaseOwned();
}

void TToolWindow::releaseOwned() {
    listeners_.clear();
    while (!owned_.empty()) owned_.pop_back();
}

void TToolWindow::setCaption(const std::string& caption) {
    caption_ = caption;
    if (observer_) observer_->captionChanged(caption_);
}

RunStatus TToolWindow::run(const std::string& command) {
    if (closed_) return RunStatus::Closed;
    if (running_) return RunStatus::Busy;
    const auto names = controls_.findCommands(command);
    if (names.empty()) return RunStatus::Unknown;
    if (names.size() > 1) return RunStatus::Ambiguous;
    const Control& button = controls_.at(names.front());
    if (!button.enabled || !button.visible) return RunStatus::Disabled;

    // Disable every command button for the length of the run, remembering
    // which ones were enabled.
    std::map<std::string, bool> wasEnabled;
    for (const auto& name : controls_.commandNames()) wasEnabled[name] = controls_.at(name).enabled;
    running_ = true;
    for (const auto& [name, on] : wasEnabled) controls_.setEnabled(name, false);
    if (observer_) observer_->runningChanged(true);

    // A copy: the handler may rebind or remove its own button.
    auto handler = button.handler;
    const auto listeners = listeners_;
    const long long problemsBefore = ui_.problemBoxes();
    const long long runsBefore = ui_.runsEnded();
    bool completed = false;
    try {
        for (CommandListener* l : listeners) l->commandStarting();
        handler();
        completed = true;
    } catch (const std::exception& e) {
        ui_.error(e.what());
    } catch (...) {
        ui_.error("Errore imprevisto durante l'elaborazione");
    }
    // A command that ended without any run reporting its figures, after a
    // warning or an error (it refused to start on bad or missing input, or
    // failed before its run began), did not complete: it says so with
    // figures of nothing done, so no caller takes it for a success.
    if (ui_.runsEnded() == runsBefore && ui_.problemBoxes() > problemsBefore) ui_.runEnded(RunSummary{});
    for (CommandListener* l : listeners) {
        try {
            l->commandEnded(completed);
        } catch (...) {
            // Ending a command never fails the window.
        }
    }

    for (const auto& [name, on] : wasEnabled)
        if (controls_.has(name)) controls_.setEnabled(name, on);
    running_ = false;
    if (observer_) observer_->runningChanged(false);
    if (closePending_) doClose();
    return RunStatus::Done;
}

void TToolWindow::close() {
    if (closed_) return;
    if (running_) {
        closePending_ = true;
        return;
    }
    doClose();
}

void TToolWindow::doClose() {
    closePending_ = false;
    if (closed_) return;
    try {
        FormClose();
    } catch (const std::exception& e) {
        ui_.error(e.what());
    } catch (...) {
        ui_.error("Errore imprevisto durante la chiusura");
    }
    closed_ = true;
    if (ApertaDaIngresso || alwaysReleaseOnClose) {
        try {
            releaseOwned();
        } catch (...) {
            // Releasing closes connections, which never throws; nothing to add.
        }
    }
    if (observer_) observer_->closed();
}

void TToolWindow::show() {
    if (shown_) return;
    shown_ = true;
    try {
        FormShow();
    } catch (const std::exception& e) {
        ui_.error(e.what());
    }
}

void TToolWindow::logAppend(const std::string& control, const std::string& line) {
    if (controls_.has(control)) controls_.appendLine(control, line);
    ui_.logAppend(control, line);
}

void TToolWindow::logClear(const std::string& control) {
    if (controls_.has(control)) controls_.setLines(control, {});
    ui_.logClear(control);
}

void TToolWindow::setProgress(const std::string& control, int percent) {
    if (controls_.has(control)) controls_.setNumber(control, percent);
    ui_.progress(control, percent);
}

}  // namespace brivona
