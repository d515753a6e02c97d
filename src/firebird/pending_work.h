// The work of one command on one transaction, and the form in which a run log
// shows a statement. Used by the tool windows' run conventions.
#pragma once

#include <string>
#include <vector>

#include "firebird/firebird.h"

namespace brivona::fb {

// What a command writes stays pending until the command commits it. A command
// that ends any other way (a failure, a stop, an exception) rolls its work
// back at once, keeping the transaction's context, so that nothing it wrote is
// committed later by another command or by closing the window.
class PendingWork {
public:
    explicit PendingWork(Transaction& tr) : tr_(tr) {}
    ~PendingWork() { abandon(); }
    PendingWork(const PendingWork&) = delete;
    PendingWork& operator=(const PendingWork&) = delete;

    Transaction& transaction() const { return tr_; }

    // Commits (keeping the context when `retaining`) when the transaction is
    // active. A failed commit rolls the work back and throws the Error.
    void commit(bool retaining = true);
    // Rolls back (retaining) what is still pending; never throws (a lost
    // connection cannot commit the work either).
    void abandon() noexcept;
    bool finished() const { return finished_; }

private:
    Transaction& tr_;
    bool finished_ = false;
};

// The lines of a statement as a log shows it: its text with `params`
// rendered in (the bare text when there is no prepared statement to render
// with), without empty trailing lines.
std::vector<std::string> statementLines(const Statement* statement, const std::string& sql, const Params& params);

}  // namespace brivona::fb
