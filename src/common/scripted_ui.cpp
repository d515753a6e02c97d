#include "common/scripted_ui.h"

namespace brivona {

namespace {
const char* kindTag(MessageKind k) {
    switch (k) {
        case MessageKind::Warning: return "[warning] ";
        case MessageKind::Error: return "[error] ";
        case MessageKind::Information: return "[information] ";
        case MessageKind::Confirmation: return "[confirmation] ";
    }
    return "";
}
const char* answerText(Answer a) {
    switch (a) {
        case Answer::Ok: return "ok";
        case Answer::Cancel: return "cancel";
        case Answer::Yes: return "yes";
        case Answer::No: return "no";
    }
    return "";
}
}  // namespace

void ScriptedUi::record(const std::string& line) {
    lines_.push_back(line);
    if (echo_) echo_(line);
}

std::vector<std::string> ScriptedUi::log(const std::string& control) const {
    std::vector<std::string> out;
    for (const auto& [c, l] : logs_)
        if (c == control) out.push_back(l);
    return out;
}

bool ScriptedUi::errorShown() const {
    for (const auto& m : messages_)
        if (m.kind == MessageKind::Error) return true;
    return false;
}

bool ScriptedUi::shown(const std::string& text) const {
    for (const auto& m : messages_)
        if (m.text == text) return true;
    return false;
}

void ScriptedUi::clearRecords() {
    lines_.clear();
    messages_.clear();
    logs_.clear();
    lastProgress_ = -1;
    progress_.clear();
    infoLabels_.clear();
    dialogs_.clear();
    summaries_.clear();
    rejected_.clear();
}

Answer ScriptedUi::showMessage(MessageKind kind, const std::string& text, Buttons buttons) {
    Answer a = Answer::Ok;
    if (buttons != Buttons::Ok) {
        const bool yesNo = buttons == Buttons::YesNo;
        if (!answers_.empty()) {
            a = answers_.front();
            answers_.pop_front();
            // Map the script's answer onto the buttons actually shown.
            if (yesNo && a == Answer::Ok) a = Answer::Yes;
            if (yesNo && a == Answer::Cancel) a = Answer::No;
            if (!yesNo && a == Answer::Yes) a = Answer::Ok;
            if (!yesNo && a == Answer::No) a = Answer::Cancel;
        } else if (allYes_) {
            a = yesNo ? Answer::Yes : Answer::Ok;
        } else {
            a = yesNo ? Answer::No : Answer::Cancel;
        }
    }
    messages_.push_back({kind, text, a});
    if (buttons == Buttons::Ok)
        record(kindTag(kind) + text);
    else
        record(std::string("[confirmation] ") + text + " -> " + answerText(a));
    return a;
}

void ScriptedUi::showGrid(const Control& grid) {
    for (const auto& line : gridLines(grid)) record(line);
}

void ScriptedUi::logAppend(const std::string& control, const std::string& line) {
    logs_.emplace_back(control, line);
    record(line);
}

void ScriptedUi::logClear(const std::string& control) {
    std::erase_if(logs_, [&](const auto& e) { return e.first == control; });
}

void ScriptedUi::progress(const std::string&, int percent) { recordProgress(percent); }

void ScriptedUi::recordProgress(int percent) {
    lastProgress_ = percent;
    if (keepProgress_) progress_.push_back(percent);
}

void ScriptedUi::infoOpen() {
    infoOpen_ = true;
    ++infoOpenCount_;
    cancelled_ = false;
    pumps_ = 0;
}

void ScriptedUi::infoLabels(const std::string& l1, const std::string& l2) { infoLabels_.emplace_back(l1, l2); }

void ScriptedUi::infoProgress(int percent) { recordProgress(percent); }

void ScriptedUi::processEvents() {
    ++pumps_;
    if (infoOpen_ && cancelAtPump_ > 0 && pumps_ == cancelAtPump_) cancelled_ = true;
}

std::optional<std::string> ScriptedUi::chooseFile(const std::string&, const std::string&) {
    if (files_.empty()) return std::nullopt;
    std::string f = files_.front();
    files_.pop_front();
    return f;
}

std::optional<std::string> ScriptedUi::chooseFolder(const std::string& startFolder) {
    if (files_.empty()) return std::nullopt;
    (void)startFolder;
    std::string f = files_.front();
    files_.pop_front();
    return f;
}

std::optional<std::pair<std::string, std::string>> ScriptedUi::askTwoFields(const TwoFieldDialog& dialog) {
    dialogs_.push_back(dialog);
    if (twoFields_.empty()) return std::nullopt;
    auto v = twoFields_.front();
    twoFields_.pop_front();
    return v;
}

}  // namespace brivona
