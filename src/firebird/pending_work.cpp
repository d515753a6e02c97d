#include "firebird/pending_work.h"

#include "common/text.h"

namespace brivona::fb {

void PendingWork::commit(bool retaining) {
    if (finished_) return;
    try {
        if (tr_.active()) {
            if (retaining)
                tr_.commitRetaining();
            else
                tr_.commit();
        }
        finished_ = true;
    } catch (const Error&) {
        abandon();
        throw;
    }
}

void PendingWork::abandon() noexcept {
    if (finished_) return;
    finished_ = true;
    try {
        if (tr_.active()) tr_.rollbackRetaining();
    } catch (...) {
        // The connection is gone: nothing of the work can be committed either.
    }
}

std::vector<std::string> statementLines(const Statement* statement, const std::string& sql, const Params& params) {
    std::string text = sql;
    if (statement) {
        try {
            text = statement->rendered(params);
        } catch (const std::exception&) {
            text = sql;
        }
    }
    std::vector<std::string> lines = split(text, '\n');
    for (auto& l : lines)
        if (!l.empty() && l.back() == '\r') l.pop_back();
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

}  // namespace brivona::fb
