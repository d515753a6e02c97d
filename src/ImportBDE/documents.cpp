#include "ImportBDE/documents.h"

#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>

#include "contract/value_forms.h"
#include "common/format.h"
#include "common/text.h"
#include "legacy/legacy.h"
#include "session/tabx.h"

namespace brivona::importbde::documents {
using namespace brivona::contract;

namespace {

// The header table of a series is read from this date on when only the end
// date is given.
constexpr const char* kEarliestDate = "01/01/1920";
constexpr const char* kSavepoint = "DOCUMENTO";

// The progress of the document family: headers done over the records of the
// current range, rounded half to even; the count runs on across series, so
// the bar stops at its end.
int percentOf(long long done, long long total) {
    if (total <= 0) return 0;
    const double p = std::nearbyint(static_cast<double>(done) * 100.0 / static_cast<double>(total));
    return static_cast<int>(std::min(100.0, std::max(0.0, p)));
}

// Key fields compared by kind: a counter, a whole or decimal number, a text.
bool sameKeyKind(legacy::FieldType a, legacy::FieldType b) {
    using T = legacy::FieldType;
    auto number = [](T t) { return t == T::Short || t == T::Long || t == T::AutoInc || t == T::Number || t == T::BCD; };
    return a == b || (number(a) && number(b));
}

// Why `rows` cannot be the rows table of headers keyed on `headerKey`; "" when it can.
std::string rowsLayoutProblem(const legacy::Table& rows, const legacy::FieldInfo& headerKey, const RowWriter& writer) {
    if (!rows.keyed() || rows.fieldCount() == 0 || !sameKeyKind(rows.fieldInfo(0).type, headerKey.type))
        return "la sua chiave non inizia con un campo come " + headerKey.name;
    return missingFields(rows, writer);
}

std::optional<Date> typedDate(const std::string& text) {
    auto d = textToDate(trim(text));
    if (!d || !d->valid()) throw InvalidInput(invalidDateMessage(text));
    return d;
}

void applySelection(legacy::Table& headers, const Selection& s) {
    headers.setIndex(s.index);
    if (!s.from.empty() || !s.to.empty()) headers.setRange(s.from, s.to);
}

// One import run of a family.
class FamilyImport {
public:
    FamilyImport(RunHost& host, const Family& family, const Filters& filters, DocumentProfile* profile)
        : host_(host),
          family_(family),
          filters_(filters),
          profile_(profile),
          run_(host),
          rows_(family.rows.writer(target(family.kind).rowsTable)),
          header_(family.header.writer(target(family.kind).headerTable)) {
        if (family.profiled && !profile) throw std::logic_error("famiglia senza il suo profilo: " + family.button);
        if (family.closingRow)
            closing_.reset(new InsertWriter(family.closingRow->writer(target(family.kind).rowsTable)));
    }

    void run();

private:
    // False when the run must end (a table that cannot be opened).
    bool series(const std::string& path, const std::string& name, const std::string& rowsPath,
                const std::string& rowsName);
    bool document(legacy::Table& headers, legacy::Table& rows, bool& rowsOpen, const std::string& rowsFolder,
                  const std::string& rowsName, const std::string& seriesName);
    bool write(InsertWriter& writer, legacy::Cursor& record, std::span<const Supplied> supplied,
               const std::string& reference, Part part);
    // The values a statement takes: the identifier, then (profiled families)
    // those the profile computes, else the `others` given.
    std::span<const Supplied> supplied(const Supplied& id, std::initializer_list<Supplied> others,
                                       void (DocumentProfile::*values)(legacy::Cursor&, std::vector<Supplied>&),
                                       legacy::Cursor& record);
    // A legacy table that cannot be opened ends the run: its line, rollback, the engine's reason.
    void fail(const std::string& name, const std::string& folder, const std::string& file, const legacy::Error& e);

    RunHost& host_;
    const Family& family_;
    const Filters& filters_;
    DocumentProfile* profile_;
    TolerantImport run_;
    InsertWriter rows_, header_;
    std::unique_ptr<InsertWriter> closing_;
    std::vector<Supplied> values_;
    std::string skipLine_;  // the profile leaves the current series out
    // Prepared once per run, at the first document.
    std::optional<fb::GeneratorReader> ids_;
    std::optional<fb::Savepoint> savepoint_;
    Supplied linea_;  // LINEA of the current series
    Selection selection_;
    std::string badInput_;  // the message of a typed range that is not valid
    long long done_ = 0;
    long long total_ = 0;
};

void FamilyImport::fail(const std::string& name, const std::string& folder, const std::string& file,
                        const legacy::Error& e) {
    // A place the archive names outside the working directory is not looked for.
    host_.logAppend(folder.empty() ? "La tabella " + name + " non è stata trovata"
                                   : legacyOpenFailure(e, name, folder, file));
    run_.abandon();
    host_.ui().error(e.what());
}

void FamilyImport::run() {
    if (family_.range) {
        try {
            selection_ = rangeSelection(filters_);
        } catch (const InvalidInput& e) {
            // Said when the first series is met, as a bad typed number is.
            badInput_ = e.what();
        }
    }
    if (family_.place) {
        // One pair of tables at a fixed place: the place names the series.
        const FixedPlace& p = *family_.place;
        std::string rowsName = p.rowsFile;
        if (rowsName.size() > 3 && toUpper(rowsName.substr(rowsName.size() - 3)) == ".DB")
            rowsName.resize(rowsName.size() - 3);
        if (!series(p.folder, p.name, p.rowsFolder, rowsName)) return;
        if (run_.finish("Importazione completata")) legacy::releaseUnusedConnections();
        return;
    }

    const Target& t = target(family_.kind);
    std::string sql = "SELECT * FROM LINEE.DB WHERE Tipo=" + legacy::quoteSqlText(t.lineeType);
    if (!family_.onlySeries.empty()) sql += " AND NOME=" + legacy::quoteSqlText(family_.onlySeries);

    legacy::Query linee;
    const std::string lineeFolder = legacyFolder(run_.session(), "INITAB\\LINEE");
    try {
        linee.open(lineeFolder, sql);
    } catch (const legacy::Error& e) {
        fail("LINEE", lineeFolder, "LINEE.DB", e);
        return;
    }
    for (linee.first(); !linee.eof(); linee.next()) {
        if (!series(linee.field("Path").asText(), linee.field("Nome").asText(), linee.field("PathRighe").asText(),
                    linee.field("NomeRighe").asText()))
            return;
    }
    linee.close();
    if (!badInput_.empty()) {
        run_.abandon();
        host_.ui().error(badInput_);
        return;
    }
    if (run_.finish("Importazione completata")) legacy::releaseUnusedConnections();
}

bool FamilyImport::series(const std::string& path, const std::string& name, const std::string& rowsPath,
                          const std::string& rowsName) {
    if (!badInput_.empty()) {
        host_.logAppend("La tabella " + name + " non è stata trovata");
        run_.abandon();
        host_.ui().error(badInput_);
        return false;
    }

    // The header table of a fixed place is named by its file, a series' by its name.
    const std::string headerFile = family_.place ? family_.place->file : name + ".DB";
    legacy::Table headers;
    std::string rowsFolder, folder;
    try {
        // The archive names these places: each must stay inside it.
        rowsFolder = archiveFolder(run_.session(), rowsPath, rowsName + ".DB");
        folder = archiveFolder(run_.session(), path, archivePart(headerFile));
        headers.open(folder, headerFile);
        if (family_.range) applySelection(headers, selection_);
        total_ = headers.recordCount();
        headers.first();
    } catch (const legacy::Error& e) {
        fail(name, folder, headerFile, e);
        return false;
    }
    header_.bindTable(headers);
    if (closing_) closing_->bindTable(headers);
    skipLine_ = profile_ ? profile_->series(name) : std::string();
    linea_ = name;
    for (const auto& [seriesName, text] : family_.fixedLinea)
        if (seriesName == name) linea_ = text;

    legacy::Table rows;
    bool rowsOpen = false;
    try {
        while (!headers.eof()) {
            if (!skipLine_.empty()) {
                // A series the page does not configure: each header is logged
                // and left out, and the bar does not move for it.
                run_.recordRead();
                run_.recordRejected();
                host_.logAppend(skipLine_);
                headers.next();
                continue;
            }
            if (!document(headers, rows, rowsOpen, rowsFolder, rowsName, name)) return false;
            headers.next();
            ++done_;
            host_.setProgress(percentOf(done_, total_));
        }
    } catch (const legacy::Error& e) {
        // A legacy table that cannot be read any further ends the run.
        run_.abandon();
        host_.ui().error(e.what());
        return false;
    }
    return true;
}

bool FamilyImport::document(legacy::Table& headers, legacy::Table& rows, bool& rowsOpen,
                            const std::string& rowsFolder, const std::string& rowsName,
                            const std::string& seriesName) {
    if (profile_) {
        if (const std::string line = profile_->leftOut(headers, run_); !line.empty()) {
            run_.recordRead();
            run_.recordRejected();
            host_.logAppend(line);
            return true;
        }
    }
    if (!ids_) {
        ids_.emplace(run_.transaction(), target(family_.kind).generator);
        savepoint_.emplace(run_.transaction(), kSavepoint);
    }
    // One generator step per header, before its rows, whatever follows.
    const Supplied id = std::to_string(ids_->next());
    const std::string code = headers.field("Codice").asText();

    if (!rowsOpen) {
        try {
            rows.open(rowsFolder, rowsName + ".DB");
        } catch (const legacy::Error& e) {
            fail(rowsName, rowsFolder, rowsName + ".DB", e);
            return false;
        }
        // Another series' rows or a code table would give headers without
        // rows: the table must be keyed on a field like the header's key and
        // have every field the rows are written from.
        const std::string wrong = rowsLayoutProblem(rows, headers.fieldInfo(headers.fieldIndex("Codice")), rows_);
        if (!wrong.empty()) {
            const std::string msg = "La tabella " + rowsName + " non è una tabella di righe di " + seriesName + ": " + wrong;
            host_.logAppend(msg);
            run_.abandon();
            host_.ui().error(msg);
            return false;
        }
        try {
            rows.setIndex("");
            rowsOpen = true;
        } catch (const legacy::Error& e) {
            fail(rowsName, rowsFolder, rowsName + ".DB", e);
            return false;
        }
        rows_.bindTable(rows);
    }
    rows.setRange({legacy::Value{code}}, {legacy::Value{code}});

    savepoint_->set();
    run_.beginUnit();
    run_.recordRead();  // the header
    if (profile_) profile_->beginDocument(headers);
    bool whole = true;
    for (rows.first(); !rows.eof(); rows.next()) {
        run_.recordRead();
        if (family_.skipRowsWithoutNumber && rows.text(1).empty()) {
            host_.logAppend("NRiga NULL per il documento " + rows.text(0));
            run_.recordRejected();
            continue;
        }
        std::string reference;
        if (family_.errorsWithReference)
            reference = "Errore interno Riferimento documento ID: " + rows.text(0) + " " + code;
        if (!write(rows_, rows, supplied(id, {}, &DocumentProfile::rowValues, rows), reference, Part::Row))
            whole = false;
    }
    if (whole && closing_) {
        values_.assign(1, id);
        if (profile_->closingRowValues(headers, values_)) whole = write(*closing_, headers, values_, {}, Part::ClosingRow);
    }
    if (whole) {
        std::string reference;
        if (family_.errorsWithReference)
            reference = "Errore interno Riferimento documento: " + headers.field("NDocumento").asText();
        whole = write(header_, headers, supplied(id, {linea_}, &DocumentProfile::headerValues, headers), reference,
                      Part::Header);
    } else {
        host_.logAppend("Documento " + headers.field("NDocumento").asText() + " della serie " + seriesName +
                        " non importato: righe con errori");
    }
    if (whole) {
        savepoint_->release();
    } else {
        savepoint_->rollback();
        run_.discardUnit();
    }
    return true;
}

// Executes one statement; a reading error or a statement the database
// rejects is logged (with the family's reference line when it has one) and
// the statement skipped.
bool FamilyImport::write(InsertWriter& writer, legacy::Cursor& record, std::span<const Supplied> supplied,
                         const std::string& reference, Part part) {
    // A value that cannot be read rejects the record like a refused statement.
    if (run_.executeRecord(writer, record, supplied, reference)) return true;
    if (profile_) {
        const fb::Params& params = writer.lastValues();
        fb::Statement* st = nullptr;
        try {
            st = &writer.statement(run_);
        } catch (const fb::Error&) {
        }
        profile_->failed(part, statementLines(st, writer.sql(), params));
    }
    return false;
}

std::span<const Supplied> FamilyImport::supplied(const Supplied& id, std::initializer_list<Supplied> others,
                                                 void (DocumentProfile::*values)(legacy::Cursor&,
                                                                                 std::vector<Supplied>&),
                                                 legacy::Cursor& record) {
    values_.assign(1, id);
    if (profile_)
        (profile_->*values)(record, values_);
    else
        values_.insert(values_.end(), others.begin(), others.end());
    return values_;
}

}  // namespace

Selection rangeSelection(const Filters& f) {
    const std::string nf = trim(f.numberFrom), nt = trim(f.numberTo);
    const bool df = !trim(f.dateFrom).empty(), dt = !trim(f.dateTo).empty();
    Selection s;
    if (!df && !dt) {
        s.index = "NDocumento";
        if (!nf.empty()) s.from = {nf};
        if (!nt.empty()) s.to = {nt};
        return s;
    }
    s.from.push_back(df ? legacy::Value{*typedDate(f.dateFrom)} : legacy::Value{std::string(kEarliestDate)});
    if (!nf.empty()) s.from.push_back(nf);
    s.to.push_back(dt ? legacy::Value{*typedDate(f.dateTo)} : legacy::Value{Date::today()});
    if (!nt.empty()) s.to.push_back(nt);
    return s;
}

// --- Descriptions -------------------------------------------------------------

const Target& target(Kind kind) {
    static const Target targets[] = {
        {"DDT", "DDT", "RIGHEDDT", "CODICEDOCUMENTO", "IDDDTCOUNTER"},
        {"FT", "FATTURE", "RIGHE", "CODICEFATTURA", "IDFATTURECOUNTER"},
        {"ORDC", "ORDC", "RIGHEORDC", "CODICEDOCUMENTO", "IDORDCCOUNTER"},
        {"ORDF", "ORDF", "RIGHEORDF", "CODICEDOCUMENTO", "IDORDFCOUNTER"},
        {"CORR", "CORRISP", "RCORRISP", "CODICEDOCUMENTO", "IDCORRISPCOUNTER"},
    };
    return targets[static_cast<int>(kind)];
}

InsertWriter DocumentStatement::writer(const std::string& table) const {
    return InsertWriter(
        table, columns,
        InsertOptions().laidOut(Layout::ValueLinesClose).withHead(join(lines, "\n")).logicalsAsDigits());
}

const Family* family(const std::string& button) {
    for (const auto& f : families())
        if (f.button == button) return &f;
    return nullptr;
}

const std::vector<Reset>& resets() {
    static const std::vector<Reset> r = {
        {"ButtonAzzeraDDT", "Azzera DDT", Kind::DDT},
        {"ButtonAzzeraFatture", "Azzera Fatture", Kind::FT},
        {"ButtonAzzeraOClienti", "Azzera Ordini Clienti", Kind::ORDC},
        {"ButtonAzzeraOFornitori", "Azzera Ordini Fornitori", Kind::ORDF},
    };
    return r;
}

// --- Runs -------------------------------------------------------------------------

void importFamily(RunHost& host, const Family& family, const Filters& filters, DocumentProfile* profile) {
    FamilyImport(host, family, filters, profile).run();
}

void checkFilters(const Filters& filters) { (void)rangeSelection(filters); }

void selectRange(legacy::Table& headers, const Filters& filters) { applySelection(headers, rangeSelection(filters)); }

namespace {

// "AND X>=? AND X<=?" -> "X>=? AND X<=?"
std::string withoutAnd(const std::string& condition) {
    return startsWith(condition, "AND ") ? condition.substr(4) : condition;
}

void addParams(ResetStatement& st, const SqlFilter& f) {
    st.params.insert(st.params.end(), f.params.begin(), f.params.end());
}

}  // namespace

std::vector<ResetStatement> resetStatements(Kind kind, const Filters& f) {
    const Target& t = target(kind);
    const std::string headers = t.headerTable, rows = t.rowsTable, ref = t.reference;
    const SqlFilter dates = companyDateRange("DATADOCUMENTO", f.dateFrom, f.dateTo);
    ResetStatement r, h;

    if (kind == Kind::ORDC || kind == Kind::ORDF) {
        // Orders: dates only, no condition at all without dates.
        r.sql = "DELETE FROM " + rows;
        h.sql = "DELETE FROM " + headers;
        if (!dates.empty()) {
            r.sql += "\nWHERE " + ref + " IN (SELECT ID FROM " + headers + " WHERE " + withoutAnd(dates.text) + ")";
            addParams(r, dates);
            h.sql += "\nWHERE " + withoutAnd(dates.text);
            addParams(h, dates);
        }
        return {r, h};
    }

    const SqlFilter numbers = companyTextRange("NDOCUMENTO", f.numberFrom, f.numberTo);
    r.sql = "DELETE FROM " + rows + (kind == Kind::FT ? " WHERE 1=1 " : " WHERE 1=1");
    h.sql = "DELETE FROM " + headers + " WHERE 1=1";
    for (const SqlFilter* c : {&dates, &numbers}) {
        if (c->empty()) continue;
        r.sql += "\nAND " + ref + " IN (SELECT ID FROM " + headers + " WHERE " + withoutAnd(c->text) + ")";
        addParams(r, *c);
        const bool pair = c == &numbers && c->params.size() == 2;
        h.sql += "\n" + (pair ? "AND (" + withoutAnd(c->text) + ")" : c->text);
        addParams(h, *c);
    }
    return {r, h};
}

namespace {

// A reset is a run of its own: it keeps the window's log, commits right
// after its second statement and is rolled back on any other way out.
class ResetRun : public Run {
public:
    using Run::Run;
    bool confirm() { return commit(false); }
};

}  // namespace

void reset(RunHost& host, Kind kind, const Filters& filters) {
    std::vector<ResetStatement> statements;
    try {
        statements = resetStatements(kind, filters);
    } catch (const InvalidInput& e) {
        host.ui().error(e.what());
        return;
    }
    ResetRun run(host);
    try {
        for (const auto& st : statements) {
            fb::Statement& prepared = run.statement(st.sql);
            prepared.execute(st.params);
            run.countWritten(prepared.rowsAffected());
        }
    } catch (const fb::Error& e) {
        run.abandon();
        host.ui().error(e.text());
        return;
    }
    if (run.confirm()) host.ui().information("Azzeramento completato");
}

}  // namespace brivona::importbde::documents
