// How the library talks to the person: the only channel between a tool window
// class (controls + handlers, no toolkit) and the outside world. The Qt windows
// implement it with real dialogs; the command-line runner and the tests use
// ScriptedUi (answers given in advance, everything shown recorded).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brivona {

enum class MessageKind { Warning, Error, Information, Confirmation };
enum class Buttons { Ok, YesNo, OkCancel };
enum class Answer { Ok, Cancel, Yes, No };

// The two-field input dialog (TZebIn2Form) as a caller configures it.
struct TwoFieldDialog {
    std::string caption = "Dialog";
    std::string label = "Inserisci data e numero:";
    std::string field1 = "Edit1";
    std::string field2;
    std::string fontName;  // empty: the dialog's design font (bold)
    int fontSize = 0;
    bool fontBold = true;
    int labelOffsetY = 0;  // pixels the label is moved (negative: up)
};

// The figures of one run of an import, reset or export command, as its run
// convention counts them: legacy records read, rows written to the company
// database (inserted, updated or deleted; zero when the run was rolled back),
// records rejected (logged and left out), and whether the run reached its
// end with its work committed.
struct RunSummary {
    long long read = 0;
    long long written = 0;
    long long rejected = 0;
    bool completed = false;
};

// A record a run rejected because the database refused its statement: the
// statement as the run's log shows it (values rendered in) and the database's
// own error text, which the log leaves out.
struct RejectedRecord {
    std::vector<std::string> statement;
    std::string error;
};

class Ui {
public:
    virtual ~Ui() = default;

    // Modal message box; returns the button pressed (Ok for plain boxes).
    // Warnings and errors with only an OK button (a refusal, a failure, not
    // a question) are counted: see problemBoxes().
    Answer message(MessageKind kind, const std::string& text, Buttons buttons) {
        if (kind == MessageKind::Error || (kind == MessageKind::Warning && buttons == Buttons::Ok)) ++problemBoxes_;
        return showMessage(kind, text, buttons);
    }

    // Window controls that show run output, addressed by control name
    // ("MemoLog", "ProgressDati").
    virtual void logAppend(const std::string& control, const std::string& line) = 0;
    virtual void logClear(const std::string& control) = 0;
    virtual void progress(const std::string& control, int percent) = 0;

    // The progress dialog with cancel (TInfoElabForm): caption
    // "Elaborazione in corso . . .", two labels, a bar 0..100, "Annulla".
    virtual void infoOpen() = 0;
    virtual void infoLabels(const std::string& label1, const std::string& label2) = 0;
    virtual void infoProgress(int percent) = 0;
    // True once the person confirmed "Annullare l'elaborazione?".
    virtual bool infoCancelled() = 0;
    virtual void infoClose() = 0;

    // Lets pending user-interface events through (repaint, cancel button).
    virtual void processEvents() = 0;

    // Choosers; empty optional when the person cancels.
    virtual std::optional<std::string> chooseFile(const std::string& title, const std::string& filter) = 0;
    virtual std::optional<std::string> chooseFolder(const std::string& startFolder) = 0;
    virtual std::optional<std::pair<std::string, std::string>> askTwoFields(const TwoFieldDialog& dialog) = 0;

    // A run's figures while it goes (at least once per record read) and once
    // at its end. The windows show them through their own controls; the
    // command-line runner prints a summary line per command.
    virtual void runProgress(const RunSummary&) {}
    void runEnded(const RunSummary& summary) {
        ++runsEnded_;
        onRunEnded(summary);
    }
    // Each refused statement of a run, when the run counts it as rejected.
    virtual void runRejected(const RejectedRecord&) {}

    // Convenience wrappers with the system's buttons.
    void warning(const std::string& text) { message(MessageKind::Warning, text, Buttons::Ok); }
    void error(const std::string& text) { message(MessageKind::Error, text, Buttons::Ok); }
    void information(const std::string& text) { message(MessageKind::Information, text, Buttons::Ok); }
    // Yes/No confirmation: true on Yes.
    bool confirm(const std::string& text) {
        return message(MessageKind::Confirmation, text, Buttons::YesNo) == Answer::Yes;
    }
    // Warning box with Yes and No (the "Annullare l'elaborazione?" style).
    bool warningYesNo(const std::string& text) {
        return message(MessageKind::Warning, text, Buttons::YesNo) == Answer::Yes;
    }

    // How many warning or error boxes with only OK were shown, and how many
    // runs reported their end, since the Ui was made: a window tells from
    // them how a command ended (TToolWindow::run).
    long long problemBoxes() const { return problemBoxes_; }
    long long runsEnded() const { return runsEnded_; }

protected:
    virtual Answer showMessage(MessageKind kind, const std::string& text, Buttons buttons) = 0;
    virtual void onRunEnded(const RunSummary&) {}

private:
    long long problemBoxes_ = 0;
    long long runsEnded_ = 0;
};

}  // namespace brivona
