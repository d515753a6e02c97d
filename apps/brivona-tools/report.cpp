// The migration report: one HTML page with its style inside and no scripts
// (it opens offline, from a file, in any browser) and the same figures as
// JSON. Every value is escaped for where it goes.
#include <cstdio>
#include <set>
#include <sstream>

#include "common/text.h"
#include "migrate.h"

namespace brivona::migrate {

namespace {

// Escapes the characters that are special in HTML text and in quoted attributes; every other byte,
// including UTF-8 sequences, is copied unchanged. For example, "a<b & 'c'" becomes "a&lt;b &amp;
// &#39;c&#39;".
std::string html(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string json(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char u[8];
                    std::snprintf(u, sizeof u, "\\u%04x", c);
                    out += u;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// Numbers as the system shows them: "." between thousands.
std::string number(long long n) {
    // Groups the digits of the magnitude and adds the sign back at the end, so the minus is never
    // counted as a digit. For 1234567, dots go in at index 4 and then index 1, giving "1.234.567".
    std::string digits = std::to_string(n < 0 ? -n : n);
    // Inserting from the right keeps the earlier indexes valid. The condition i > 0 stops a dot
    // from going before the first digit, so "123" stays as it is and "1234" becomes "1.234".
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), ".");
    return (n < 0 ? "-" : "") + digits;
}

// Only positive differences get a "+". Zero stays "0" and negatives keep the "-" from number, e.g.
// 1500 gives "+1.500" and -3 gives "-3".
std::string signedNumber(long long n) { return (n > 0 ? "+" : "") + number(n); }

// Three decimals with a comma for the page, so 1.5 becomes "1,500". secondsJson keeps the dot
// because a JSON number needs it.
std::string secondsText(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", s);
    return replaceAll(text, ".", ",");
}

std::string secondsJson(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", s);
    return text;
}

// A record that did not run reads "non eseguito" whatever its status. Any status other than the
// three runner codes reads "non avviato".
const char* statusText(const StepRecord& r) {
    if (!r.ran) return "non eseguito";
    switch (r.status) {
        case runner::kOk: return "completato";
        case runner::kRejected: return "completato con scarti";
        case runner::kFailed: return "fallito";
        default: return "non avviato";
    }
}

// The class on the step's table row picks the tr.ok, warn, bad or skip rule of kStyle. Failed and
// unknown statuses both get "bad".
const char* statusClass(const StepRecord& r) {
    if (!r.ran) return "skip";
    switch (r.status) {
        case runner::kOk: return "ok";
        case runner::kRejected: return "warn";
        default: return "bad";
    }
}

// Same wording as statusText, in the feminine form for the whole migration.
const char* migrationStatusText(int status) {
    switch (status) {
        case runner::kOk: return "completata";
        case runner::kRejected: return "completata con scarti";
        case runner::kFailed: return "fallita";
        default: return "non avviata";
    }
}

// Used by both reports. The final return is reached only if s holds a value outside the three
// enumerators.
const char* stopOnText(StopOn s) {
    switch (s) {
        case StopOn::Rejected: return "rejected";
        case StopOn::Failed: return "failed";
        case StopOn::Never: return "never";
    }
    return "";
}

// One table's row counts on two sides of a step or of the whole run.
struct Change {
    std::string table;
    long long before, after;
};

// The tables whose rows changed between two counts (a table that appeared or
// disappeared counts from or to 0).
std::vector<Change> changes(const TableCounts& before, const TableCounts& after) {
    // Taking names from both maps means a table present in only one is still compared. std::set
    // sorts the result by table name. The presence test in the condition below keeps a table that
    // appeared or disappeared with no rows: a new empty table has nb = na = 0 but is still
    // reported as 0 to 0.
    std::set<std::string> names;
    for (const auto& [t, n] : before) names.insert(t);
    for (const auto& [t, n] : after) names.insert(t);
    std::vector<Change> out;
    for (const auto& t : names) {
        const auto b = before.find(t), a = after.find(t);
        const long long nb = b == before.end() ? 0 : b->second, na = a == after.end() ? 0 : a->second;
        if (nb != na || (b == before.end()) != (a == after.end())) out.push_back({t, nb, na});
    }
    return out;
}

// The whole stylesheet is written into the page's style element, so the page needs no other file.
const char* kStyle = R"(
body{font-family:"DejaVu Sans",Arial,sans-serif;font-size:14px;margin:24px;color:#1d2530;background:#fff}
h1{font-size:22px;margin:0 0 4px}
h2{font-size:17px;margin:28px 0 8px;border-bottom:1px solid #ccd3dc;padding-bottom:4px}
h3{font-size:14px;margin:14px 0 6px}
.meta{color:#4a5665;margin:2px 0}
.banner{background:#fff4d6;border:1px solid #e0b84a;padding:8px 12px;margin:12px 0;border-radius:4px}
table{border-collapse:collapse;margin:6px 0 10px}
th,td{border:1px solid #ccd3dc;padding:4px 8px;text-align:left;vertical-align:top}
th{background:#eef2f6;font-weight:600}
td.n{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}
tr.ok td.esito{background:#e2f4e4}
tr.warn td.esito{background:#fff1c9}
tr.bad td.esito{background:#fbdcdc}
tr.skip td{color:#8a95a3}
pre{background:#f6f8fa;border:1px solid #dde3ea;padding:6px 8px;margin:4px 0;white-space:pre-wrap;word-break:break-word;font-size:12px}
pre.err{background:#fdf0f0;border-color:#efc6c6}
details{margin:6px 0}
summary{cursor:pointer;font-weight:600}
.step{border:1px solid #dde3ea;border-radius:4px;padding:6px 12px;margin:10px 0}
.cmd{font-family:"DejaVu Sans Mono",monospace}
)";

// The header row is always written. The per-step caller skips empty lists, while the
// whole-database table is written even when empty.
void countsTable(std::ostringstream& o, const std::vector<Change>& list) {
    o << "<table><tr><th>Tabella</th><th>Righe prima</th><th>Righe dopo</th><th>Differenza</th></tr>\n";
    for (const auto& c : list)
        o << "<tr><td>" << html(c.table) << "</td><td class=\"n\">" << number(c.before) << "</td><td class=\"n\">"
          << number(c.after) << "</td><td class=\"n\">" << signedNumber(c.after - c.before) << "</td></tr>\n";
    o << "</table>\n";
}

// Keys are JSON strings in the map's sorted order and counts are bare integers, so an empty map
// gives {}.
void countsJson(std::ostringstream& o, const TableCounts& counts) {
    o << "{";
    bool first = true;
    for (const auto& [t, n] : counts) {
        o << (first ? "" : ", ") << json(t) << ": " << n;
        first = false;
    }
    o << "}";
}

}  // namespace

// Writes, in order: the head and meta lines, the banners, a summary row for every step, a detail
// block for each step that ran, and the whole-database counts. Every variable string goes through
// html(); integers and statusText are written as they are.
std::string reportHtml(const Migration& m) {
    std::ostringstream o;
    const auto& opt = m.options;
    o << "<!DOCTYPE html>\n<html lang=\"it\">\n<head>\n<meta charset=\"utf-8\">\n"
      << "<title>Migrazione " << html(opt.plan) << "</title>\n<style>" << kStyle << "</style>\n</head>\n<body>\n";
    o << "<h1>Migrazione: " << html(opt.plan) << "</h1>\n";
    // The user and the raw status code are integers and need no escaping.
    o << "<p class=\"meta\">Avviata il " << html(m.started) << " &middot; utente " << opt.user << " &middot; durata "
      << secondsText(m.seconds) << " s &middot; esito <b>" << migrationStatusText(m.status) << "</b> (stato " << m.status
      << ")</p>\n";
    o << "<p class=\"meta\">Archivio: <span class=\"cmd\">" << html(m.database) << "</span></p>\n";
    o << "<p class=\"meta\">Dal passo " << opt.from << " &middot; si ferma: " << stopOnText(opt.stopOn) << "</p>\n";
    // A dry run shows both paths: the real database, which was not touched, and the copy that
    // holds the migrated data.
    if (opt.dryRun)
        o << "<div class=\"banner\"><b>Prova (--dry-run)</b>: il piano è stato eseguito su una copia. Archivio reale, non "
             "toccato: <span class=\"cmd\">"
          << html(m.original) << "</span>; copia con i dati migrati: <span class=\"cmd\">" << html(m.database)
          << "</span></div>\n";
    // When stoppedAt is 0 the plan ran to its end and no banner is written. Otherwise the banner
    // shows --from with that same step number.
    if (m.stoppedAt)
        o << "<div class=\"banner\">Piano fermato al passo " << m.stoppedAt << ": per riprendere <span class=\"cmd\">--from "
          << m.stoppedAt << "</span></div>\n";

    // One row per step.
    o << "<h2>Passi</h2>\n<table>\n<tr><th>#</th><th>Riga</th><th>Passo</th><th>Esito</th><th>Letti</th><th>Scritti</th>"
         "<th>Scartati</th><th>Tempo (s)</th></tr>\n";
    // m.steps holds every step of the plan. Each record's step pointer is dereferenced, so it must
    // not be null. The number links to the detail block id written below.
    for (const auto& r : m.steps) {
        o << "<tr class=\"" << statusClass(r) << "\"><td class=\"n\"><a href=\"#passo-" << r.step->number << "\">"
          << r.step->number << "</a></td><td class=\"n\">" << r.step->line << "</td><td class=\"cmd\">"
          << html(r.step->text) << "</td><td class=\"esito\">" << statusText(r) << "</td>";
        // A step that did not run still gets four empty cells, so each row keeps all eight
        // columns.
        if (r.ran)
            o << "<td class=\"n\">" << number(r.total.read) << "</td><td class=\"n\">" << number(r.total.written)
              << "</td><td class=\"n\">" << number(r.total.rejected) << "</td><td class=\"n\">" << secondsText(r.seconds)
              << "</td>";
        else
            o << "<td></td><td></td><td></td><td></td>";
        o << "</tr>\n";
    }
    o << "</table>\n";

    // Each step in detail.
    o << "<h2>Dettaglio dei passi</h2>\n";
    for (const auto& r : m.steps) {
        // A step that did not run has no detail block.
        if (!r.ran) continue;
        o << "<div class=\"step\" id=\"passo-" << r.step->number << "\">\n<h3>Passo " << r.step->number << " (riga "
          << r.step->line << "): <span class=\"cmd\">" << html(r.step->text) << "</span> &mdash; " << statusText(r)
          << ", stato " << r.status << ", " << secondsText(r.seconds) << " s</h3>\n";
        // The runner's notes come first, in the error style.
        for (const auto& n : r.notes) o << "<pre class=\"err\">" << html(n) << "</pre>\n";
        if (!r.commands.empty()) {
            o << "<table><tr><th>Comando</th><th>Letti</th><th>Scritti</th><th>Scartati</th><th>Esito</th></tr>\n";
            for (const auto& c : r.commands)
                o << "<tr><td class=\"cmd\">" << html(c.command) << "</td><td class=\"n\">" << number(c.figures.read)
                  << "</td><td class=\"n\">" << number(c.figures.written) << "</td><td class=\"n\">"
                  << number(c.figures.rejected) << "</td><td>" << (c.figures.completed ? "completato" : "fallito")
                  << "</td></tr>\n";
            o << "</table>\n";
        }
        if (!r.rejected.empty()) {
            // The rejected-record list starts expanded only with at most 20 records: 20 opens it,
            // 21 leaves it closed.
            o << "<details" << (r.rejected.size() <= 20 ? " open" : "") << "><summary>Record scartati ("
              << number(static_cast<long long>(r.rejected.size())) << ")</summary>\n";
            // Each record shows its statement lines joined with newlines, then the database's
            // error in the error style.
            for (const auto& rec : r.rejected)
                o << "<pre>" << html(join(rec.statement, "\n")) << "</pre>\n<pre class=\"err\">" << html(rec.error)
                  << "</pre>\n";
            o << "</details>\n";
        }
        // Lists only tables whose rows changed during this step. The count in the summary can be
        // 0, in which case no table follows.
        const auto changed = changes(r.before, r.after);
        o << "<details open><summary>Righe delle tabelle prima e dopo (" << changed.size()
          << " cambiate, le altre invariate)</summary>\n";
        if (!changed.empty()) countsTable(o, changed);
        o << "</details>\n";
        // The log starts expanded when the step did not end in kOk.
        o << "<details" << (r.status != runner::kOk ? " open" : "") << "><summary>Righe di log ("
          << number(static_cast<long long>(r.lines.size())) << ")</summary>\n<pre>" << html(join(r.lines, "\n"))
          << "</pre>\n</details>\n</div>\n";
    }

    // The whole database, at the start and at the end.
    o << "<h2>Tabelle dell'archivio all'inizio e alla fine</h2>\n";
    // Unlike changes(), this keeps every table with rows at either end, changed or not. It leaves
    // out only tables that were empty or absent both at the start and at the end.
    std::vector<Change> all;
    {
        std::set<std::string> names;
        for (const auto& [t, n] : m.initial) names.insert(t);
        for (const auto& [t, n] : m.final) names.insert(t);
        for (const auto& t : names) {
            const auto b = m.initial.find(t), a = m.final.find(t);
            const long long nb = b == m.initial.end() ? 0 : b->second, na = a == m.final.end() ? 0 : a->second;
            if (nb || na) all.push_back({t, nb, na});
        }
    }
    o << "<p class=\"meta\">Tabelle con righe: " << all.size() << " (le tabelle vuote all'inizio e alla fine sono omesse)</p>\n";
    countsTable(o, all);
    o << "</body>\n</html>\n";
    return o.str();
}

// Mirrors the page as one JSON object. Strings go through json(), counts are raw integers and
// seconds keep a dot. "original" appears only on a dry run.
std::string reportJson(const Migration& m) {
    std::ostringstream o;
    const auto& opt = m.options;
    o << "{\n  \"plan\": " << json(opt.plan) << ",\n  \"started\": " << json(m.started) << ",\n  \"user\": " << opt.user
      << ",\n  \"database\": " << json(m.database) << ",\n  \"dryRun\": " << (opt.dryRun ? "true" : "false");
    if (opt.dryRun) o << ",\n  \"original\": " << json(m.original);
    o << ",\n  \"from\": " << opt.from << ",\n  \"stopOn\": " << json(stopOnText(opt.stopOn))
      << ",\n  \"status\": " << m.status << ",\n  \"stoppedAt\": " << m.stoppedAt
      << ",\n  \"seconds\": " << secondsJson(m.seconds) << ",\n  \"steps\": [";
    for (size_t i = 0; i < m.steps.size(); ++i) {
        const auto& r = m.steps[i];
        // A comma goes before each element except the first, so the array never has a trailing
        // comma.
        o << (i ? "," : "") << "\n    {\"number\": " << r.step->number << ", \"line\": " << r.step->line
          << ", \"text\": " << json(r.step->text) << ", \"ran\": " << (r.ran ? "true" : "false")
          << ", \"outcome\": " << json(statusText(r));
        // A step that did not run has only number, line, text, ran and outcome; its figures,
        // records, notes, log and counts are left out.
        if (r.ran) {
            o << ", \"status\": " << r.status << ", \"read\": " << r.total.read << ", \"written\": " << r.total.written
              << ", \"rejected\": " << r.total.rejected << ", \"seconds\": " << secondsJson(r.seconds)
              << ",\n     \"commands\": [";
            for (size_t c = 0; c < r.commands.size(); ++c) {
                const auto& f = r.commands[c].figures;
                o << (c ? ", " : "") << "{\"command\": " << json(r.commands[c].command) << ", \"read\": " << f.read
                  << ", \"written\": " << f.written << ", \"rejected\": " << f.rejected
                  << ", \"completed\": " << (f.completed ? "true" : "false") << "}";
            }
            o << "],\n     \"rejectedRecords\": [";
            // Each rejected statement's lines are joined with "\n" into one JSON string, as on the
            // page.
            for (size_t k = 0; k < r.rejected.size(); ++k)
                o << (k ? ", " : "") << "{\"statement\": " << json(join(r.rejected[k].statement, "\n"))
                  << ", \"error\": " << json(r.rejected[k].error) << "}";
            o << "],\n     \"notes\": [";
            for (size_t k = 0; k < r.notes.size(); ++k) o << (k ? ", " : "") << json(r.notes[k]);
            o << "],\n     \"log\": [";
            for (size_t k = 0; k < r.lines.size(); ++k) o << (k ? ", " : "") << json(r.lines[k]);
            o << "],\n     \"rowsBefore\": ";
            countsJson(o, r.before);
            o << ",\n     \"rowsAfter\": ";
            countsJson(o, r.after);
        }
        o << "}";
    }
    // The whole-database counts are written in full here, empty tables included, unlike the HTML
    // table.
    o << "\n  ],\n  \"rowsInitial\": ";
    countsJson(o, m.initial);
    o << ",\n  \"rowsFinal\": ";
    countsJson(o, m.final);
    o << "\n}\n";
    return o.str();
}

}  // namespace brivona::migrate
