/*
 * Gives the partners' CSV imports thin entry points over the run convention. The two `execute`
 * overloads report a failure through their out parameters. `commitSoFar` and `finish` commit
 * retaining, so the run goes on in the same transaction context.
 */
#include "ImportBDE/partner_csv.h"

#include "contract/column_map.h"
#include "session/tabx.h"

namespace brivona::importbde {
using namespace brivona::contract;

bool CsvRun::execute(const std::string& sql, const fb::Params& params, std::vector<std::string>& failedLines,
                     std::string& error) {
    return tryExecute(sql, params, failedLines, &error);
}

bool CsvRun::execute(RowWriter& writer, const fb::Params& params, std::vector<std::string>& failedLines,
                     std::string& error) {
    return tryExecute(writer, params, failedLines, &error);
}

std::vector<std::string> CsvRun::lines(const std::string& sql, const fb::Params& params) {
    fb::Statement* st = nullptr;
    try {
        // A statement that cannot be prepared leaves `st` null; `statementLines` still gets the
        // SQL and the values to render.
        st = &statement(sql);
    } catch (const fb::Error&) {
    }
    return statementLines(st, sql, params);
}

bool CsvRun::commitSoFar() {
    try {
        fb::Transaction& tr = transaction();
        if (tr.active()) tr.commitRetaining();
        return true;
    } catch (const fb::Error& e) {
        // A failed commit rolls the whole run back before it is reported; a caller must stop on
        // false.
        abandon();
        host_.logAppend("Errore nella conferma dei dati: " + e.text());
        host_.ui().error("Elaborazione fallita");
        return false;
    }
}

bool CsvRun::finish(const std::string& message) {
    // When the commit fails, no information box is shown.
    if (!commit(true)) return false;
    host_.ui().information(message);
    return true;
}

}  // namespace brivona::importbde
