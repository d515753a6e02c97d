// A Ui that answers from a script and records everything it is shown, in the
// runner's output form: log lines as they are, message boxes as
// "[warning] text", "[error] text", "[information] text",
// "[confirmation] text -> yes".
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "common/controls.h"
#include "common/ui.h"

namespace brivona {

class ScriptedUi : public Ui {
public:
    struct Message {
        MessageKind kind;
        std::string text;
        Answer answer;
    };

    // Script
    void queueAnswer(Answer a) { answers_.push_back(a); }
    void setAnswerAllYes(bool yes) { allYes_ = yes; }
    void queueFile(const std::string& path) { files_.push_back(path); }
    void queueTwoFields(std::optional<std::pair<std::string, std::string>> v) { twoFields_.push_back(std::move(v)); }
    // The progress dialog's cancel is pressed (and confirmed) at the n-th
    // processEvents() call after infoOpen() (1-based); 0 = never.
    void cancelAtPump(int n) { cancelAtPump_ = n; }
    // Called with every recorded output line (the runner prints them).
    void setEcho(std::function<void(const std::string&)> echo) { echo_ = std::move(echo); }

    // Records
    const std::vector<std::string>& lines() const { return lines_; }
    const std::vector<Message>& messages() const { return messages_; }
    std::vector<std::string> log(const std::string& control = "MemoLog") const;
    // The last value set on a progress bar or on the progress dialog's bar
    // (-1 before any). Only the last one is kept, unless asked for:
    int lastProgress() const { return lastProgress_; }
    // From now on every value is kept, in order (progressHistory()).
    void keepProgressHistory(bool keep = true) { keepProgress_ = keep; }
    const std::vector<int>& progressHistory() const { return progress_; }
    const std::vector<std::pair<std::string, std::string>>& infoLabelHistory() const { return infoLabels_; }
    const std::vector<TwoFieldDialog>& twoFieldDialogs() const { return dialogs_; }
    // The figures of every run that ended, in order.
    const std::vector<RunSummary>& runSummaries() const { return summaries_; }
    // Every statement a run reported as refused, in order.
    const std::vector<RejectedRecord>& rejectedRecords() const { return rejected_; }
    bool infoIsOpen() const { return infoOpen_; }
    int infoOpenCount() const { return infoOpenCount_; }
    bool errorShown() const;
    bool shown(const std::string& text) const;  // any message box with this exact text
    void clearRecords();

    // Records a grid (gridLines): the runner shows a window's grids after each command.
    void showGrid(const Control& grid);

    // Ui
    Answer showMessage(MessageKind kind, const std::string& text, Buttons buttons) override;
    void logAppend(const std::string& control, const std::string& line) override;
    void logClear(const std::string& control) override;
    void progress(const std::string& control, int percent) override;
    void infoOpen() override;
    void infoLabels(const std::string& label1, const std::string& label2) override;
    void infoProgress(int percent) override;
    bool infoCancelled() override { return cancelled_; }
    void infoClose() override { infoOpen_ = false; }
    void processEvents() override;
    std::optional<std::string> chooseFile(const std::string& title, const std::string& filter) override;
    std::optional<std::string> chooseFolder(const std::string& startFolder) override;
    std::optional<std::pair<std::string, std::string>> askTwoFields(const TwoFieldDialog& dialog) override;
    void onRunEnded(const RunSummary& summary) override { summaries_.push_back(summary); }
    void runRejected(const RejectedRecord& record) override { rejected_.push_back(record); }

private:
    void record(const std::string& line);
    void recordProgress(int percent);

    std::deque<Answer> answers_;
    bool allYes_ = false;
    std::deque<std::string> files_;
    std::deque<std::optional<std::pair<std::string, std::string>>> twoFields_;
    int cancelAtPump_ = 0;
    int pumps_ = 0;
    bool cancelled_ = false;
    bool infoOpen_ = false;
    int infoOpenCount_ = 0;
    std::function<void(const std::string&)> echo_;

    std::vector<std::string> lines_;
    std::vector<Message> messages_;
    std::vector<std::pair<std::string, std::string>> logs_;  // control, line
    int lastProgress_ = -1;
    bool keepProgress_ = false;
    std::vector<int> progress_;
    std::vector<std::pair<std::string, std::string>> infoLabels_;
    std::vector<TwoFieldDialog> dialogs_;
    std::vector<RunSummary> summaries_;
    std::vector<RejectedRecord> rejected_;
};

}  // namespace brivona
