/*
 * Copies the invoices of an ODBC source table "fatture" into the FTPENTRIX table of the
 * workspace's database, and keeps the source connection in a CorvelaConnection shared by the form.
 * ConnettiPentrix and ImportaFattureCorvela both open the source through apri, which reads the
 * four fields; the import reuses a connection that is still open. The import first creates
 * FTPENTRIX when it is missing and maps every kColonne entry to a source column index. For each
 * row it turns values into the workspace's text form with testoSorgente, skips invoices whose
 * NUMFAT is already present, then binds each value by its Forma and inserts it. Unreadable dates
 * and failed inserts reject only their row, while a lost source or a fatal database error abandons
 * the whole run.
 */
#include "ImportBDE/corvela.h"

#include <cstdlib>
#include <map>
#include <fstream>
#include <iterator>

#include "ImportBDE/form_import.h"
#include "contract/value_forms.h"
#include "contract/run.h"
#include "common/text.h"
#include "odbc/odbc.h"

namespace brivona::importbde {
using namespace brivona::contract;

// The connection of the page: an ODBC environment and connection that stay
// open from "Connetti pentrix" until the window closes or the button is
// pressed again.
class CorvelaConnection {
public:
    // environment is declared before connection, so it is built first and can be handed to the
    // connection's constructor; swapping the two members would pass an unconstructed environment.
    CorvelaConnection() : connection(environment) {}
    odbc::Environment environment;
    odbc::Connection connection;
};

namespace {

// Logged once before each rejected invoice, ahead of the lines that explain it.
const char* const kIntestazioneErrore = "E' avvenuto un errore durante l'importazione di una fatture:";

// How a source value becomes the bound value of its FTPENTRIX column.
enum class Forma {
    Semplice,   // the text as it is
    Accentata,  // apostrophes turned into the acute accent
    Flag,       // "1" for "True", "0" for anything else
    Data,       // DATE: the day of a date(-time) text
    DataOra,    // TIMESTAMP: date and time
    Ora,        // TIME: the time of a date-time text (midnight: 00:00:00)
};

// One mapping entry; its index in kColonne is also its parameter position in the INSERT and the
// slot in the row's value vector. Two entries may name the same source column.
struct Colonna {
    const char* destinazione;  // FTPENTRIX column, in table order
    const char* sorgente;      // column of "fatture"
    Forma forma;
    bool nullSeVuoto;          // an empty source text gives NULL (else '')
};

// FTPENTRIX in column order (CONTABILIZZATA, always 0, is the statement's last value).
const Colonna kColonne[] = {
    {"NUMFAT", "NumFat", Forma::Semplice, false},
    {"NOTADIACCREDITO", "NotaDiAccredito", Forma::Flag, false},
    {"ELIMINATA", "Eliminata", Forma::Flag, false},
    {"PROFORMA", "Proforma", Forma::Flag, false},
    {"REGIVA", "RegIva", Forma::Semplice, false},
    {"AZIENDAOPERATIVA", "AziendaOperativa", Forma::Accentata, false},
    {"NUMPREST", "NumPrest", Forma::Semplice, false},
    {"DATA", "Data", Forma::Data, true},
    {"ORA", "Ora", Forma::Ora, true},
    {"IDANAGRAFICA", "IdAnagrafica", Forma::Semplice, true},
    {"RAGSOC", "RagSoc", Forma::Accentata, false},
    {"NOME", "Nome", Forma::Accentata, false},
    {"NUMEROUSL", "NumeroUSL", Forma::Accentata, false},
    {"CODICETEAM", "CodiceTEAM", Forma::Accentata, false},
    {"CODFISC", "CodFisc", Forma::Accentata, false},
    {"INDIRIZZO", "Indirizzo", Forma::Accentata, false},
    {"CAP", "Cap", Forma::Accentata, false},
    {"CITTA", "Citta", Forma::Accentata, false},
    {"PROVINCIA", "Provincia", Forma::Accentata, false},
    {"TELEFONO", "Telefono", Forma::Accentata, false},
    {"TOTALEESAMIPAGAMENTO", "TotaleEsamiPagamento", Forma::Accentata, true},
    {"TOTALIESAMICONVENZIONE", "TotaleEsamiConvenzione", Forma::Accentata, true},
    {"TOTALETICKET", "TotaleQuotaFissa", Forma::Accentata, true},
    {"TOTALEQUOTAFISSA", "TotaleQuotaFissa", Forma::Accentata, true},
    {"SCONTO", "Sconto", Forma::Accentata, true},
    {"MOTIVOSCONTO", "MotivoSconto", Forma::Accentata, true},
    {"IMPONIBILE", "Imponibile", Forma::Accentata, true},
    {"TRASPORTO", "Trasporto", Forma::Accentata, true},
    {"ENPAB", "ENPAB", Forma::Accentata, true},
    {"BOLLO", "Bollo", Forma::Accentata, true},
    {"TOTALEFATTURA", "TotaleFattura", Forma::Accentata, true},
    {"IMPORTOINCASSATO", "ImportoIncassato", Forma::Accentata, true},
    {"FLG_PAGATO", "Flg_Pagato", Forma::Flag, true},
    {"ANNOTAZIONI", "Annotazioni", Forma::Accentata, true},
    {"DEMO", "Demo", Forma::Flag, true},
    {"FORZAESPORTAZIONE", "ForzaEsportazione", Forma::Flag, true},
    {"OPERATORE", "Operatore", Forma::Accentata, true},
    {"PAGATACONPOS", "PagataConPos", Forma::Flag, true},
    {"NONPAGATA", "NonPagata", Forma::Flag, true},
    {"MODALITADIPAGAMENTO", "ModalitaDiPagamento", Forma::Accentata, true},
    {"TESTOASSEGNO", "TestoAssegno", Forma::Accentata, true},
    {"DATASTAMPA", "DataStampa", Forma::DataOra, true},
    {"OPERATORESTAMPA", "OperatoreStampa", Forma::Accentata, true},
    {"DATAINVIOMAIL", "DataInvioMail", Forma::DataOra, true},
    {"OPERATOREINVIOMAIL", "OperatoreInvioMail", Forma::Accentata, true},
    {"NOBOLLOTICKET", "NoBolloTicket", Forma::Flag, true},
    {"DATAPAGAMENTO", "DataPagamento", Forma::DataOra, true},
    {"IDCONVENZIONE", "IdConvenzione", Forma::Accentata, true},
};

// The column order here must match kColonne exactly, with CONTABILIZZATA last, because the INSERT
// binds by position and lists no columns.
const char* const kCreaTabella =
    "CREATE TABLE FTPENTRIX(\n"
    "NUMFAT VARCHAR(20) NOT NULL primary key,\n"
    "NOTADIACCREDITO SMALLINT,\n"
    "ELIMINATA SMALLINT,\n"
    "PROFORMA SMALLINT,\n"
    "REGIVA VARCHAR(10),\n"
    "AZIENDAOPERATIVA VARCHAR(10),\n"
    "NUMPREST VARCHAR(20),\n"
    "DATA DATE,\n"
    "ORA TIME,\n"
    "IDANAGRAFICA VARCHAR(36),\n"
    "RAGSOC VARCHAR(50),\n"
    "NOME VARCHAR(40),\n"
    "NUMEROUSL VARCHAR(16),\n"
    "CODICETEAM VARCHAR(30),\n"
    "CODFISC VARCHAR(16),\n"
    "INDIRIZZO VARCHAR(50),\n"
    "CAP VARCHAR(8),\n"
    "CITTA VARCHAR(30),\n"
    "PROVINCIA VARCHAR(2),\n"
    "TELEFONO VARCHAR(50),\n"
    "TOTALEESAMIPAGAMENTO DECIMAL(15,3),\n"
    "TOTALIESAMICONVENZIONE DECIMAL(15,3),\n"
    "TOTALETICKET DECIMAL(15,3),\n"
    "TOTALEQUOTAFISSA DECIMAL(15,3),\n"
    "SCONTO DECIMAL(15,3),\n"
    "MOTIVOSCONTO VARCHAR(50),\n"
    "IMPONIBILE DECIMAL(15,3),\n"
    "TRASPORTO DECIMAL(15,3),\n"
    "ENPAB DECIMAL(15,3),\n"
    "BOLLO DECIMAL(15,3),\n"
    "TOTALEFATTURA DECIMAL(15,3),\n"
    "IMPORTOINCASSATO DECIMAL(15,3),\n"
    "FLG_PAGATO SMALLINT,\n"
    "ANNOTAZIONI VARCHAR(255),\n"
    "DEMO SMALLINT,\n"
    "FORZAESPORTAZIONE SMALLINT,\n"
    "OPERATORE VARCHAR(25),\n"
    "PAGATACONPOS SMALLINT,\n"
    "NONPAGATA SMALLINT,\n"
    "MODALITADIPAGAMENTO INT,\n"
    "TESTOASSEGNO VARCHAR(100),\n"
    "DATASTAMPA TIMESTAMP,\n"
    "OPERATORESTAMPA VARCHAR(40),\n"
    "DATAINVIOMAIL TIMESTAMP,\n"
    "OPERATOREINVIOMAIL VARCHAR(40),\n"
    "NOBOLLOTICKET SMALLINT,\n"
    "DATAPAGAMENTO TIMESTAMP,\n"
    "IDCONVENZIONE INT,\n"
    "CONTABILIZZATA SMALLINT\n"
    ")";

// One "?" for each of the 48 kColonne entries, then the literal 0 for CONTABILIZZATA, giving the
// 49 values that kCreaTabella defines.
std::string statementoInsert() {
    std::string sql = "INSERT INTO FTPENTRIX VALUES(\n";
    for (size_t i = 0; i < std::size(kColonne); ++i) sql += "?,\n";
    return sql + "0)";
}

// A source value in the text form the workspace reads every value in:
// numbers with ".", logicals "True"/"False", dates dd/mm/yyyy, date-times
// dd/mm/yyyy hh:nn:ss (midnight: the date alone).
std::string testoSorgente(odbc::ColumnKind kind, const std::string& v) {
    // Text shorter than ten characters is returned unchanged, so later checks receive it as it
    // came.
    auto giorno = [](const std::string& iso) {  // yyyy-mm-dd -> dd/mm/yyyy
        return iso.size() >= 10 ? iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4) : iso;
    };
    switch (kind) {
        // Only "0" becomes "False"; any other bit text becomes "True".
        case odbc::ColumnKind::Bit: return v == "0" ? "False" : "True";
        case odbc::ColumnKind::Date: return giorno(v);
        case odbc::ColumnKind::Timestamp: {
            // A timestamp text has its time starting at offset 11, after "yyyy-mm-dd "; an exact
            // "00:00:00" collapses to the date alone, which oraSQL later reads as midnight.
            const std::string ora = v.size() > 11 ? v.substr(11) : std::string();
            return ora.empty() || ora == "00:00:00" ? giorno(v) : giorno(v) + " " + ora;
        }
        case odbc::ColumnKind::Decimal: {
            // Decimals without a point pass through untouched, so trailing zeros of whole numbers
            // such as "100" are kept.
            if (v.find('.') == std::string::npos) return v;
            std::string n = v;
            while (n.back() == '0') n.pop_back();
            // Trailing zeros are stripped and then a bare point: "12.500" gives "12.5" and "3.000"
            // gives "3". The point stops the loop, so it never empties a string that contains one.
            if (n.back() == '.') n.pop_back();
            // ".000" reduces to "" and "-.000" to "-", and both become "0".
            if (n.empty() || n == "-") n = "0";
            return n;
        }
        default: return v;
    }
}

// True only when the length lies in [min, max] and every character is an ASCII digit. With min 1,
// an empty part fails.
bool soloCifre(const std::string& s, size_t min, size_t max) {
    if (s.size() < min || s.size() > max) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// hh:nn[:ss[.fff]] -> hh:nn:ss; nullopt when not a time of day.
std::optional<std::string> oraValida(const std::string& t) {
    // Only two or three colon-separated parts are accepted; a missing seconds part becomes "00".
    // For example "9:5" gives "09:05:00".
    auto parti = split(t, ':');
    if (parti.size() < 2 || parti.size() > 3) return std::nullopt;
    if (parti.size() == 2) parti.push_back("00");
    // Drops a fractional part: "14:30:15.250" keeps "15". Without a point, find returns npos and
    // the whole part is kept.
    parti[2] = parti[2].substr(0, parti[2].find('.'));
    for (const auto& p : parti)
        if (!soloCifre(p, 1, 2)) return std::nullopt;
    const int h = std::atoi(parti[0].c_str()), m = std::atoi(parti[1].c_str()), s = std::atoi(parti[2].c_str());
    // Ranges are checked after the digit test, so "24:00" and "12:60" give nullopt.
    if (h > 23 || m > 59 || s > 59) return std::nullopt;
    // Two-digit rendering; the range check above keeps n below 60, so both digits are valid.
    auto due = [](int n) { return std::string(1, char('0' + n / 10)) + char('0' + n % 10); };
    return due(h) + ":" + due(m) + ":" + due(s);
}

// The value of a date column: the text through ReturnSQLDate, checked.
// nullopt when the text is not a date (the row is then logged and skipped).
std::optional<std::string> dataSQL(const std::string& testo, bool conOra) {
    // The text is split at the first blank of ReturnSQLDate's result. The part before it must
    // parse as a valid ISO day, otherwise the result is nullopt.
    const std::string sql = ReturnSQLDate(testo);
    const auto spazio = sql.find(' ');
    const std::string giorno = sql.substr(0, spazio);
    const auto d = Date::fromIso(giorno);
    if (!d || !d->valid()) return std::nullopt;
    // For a DATE column any time part is ignored.
    if (!conOra) return d->iso();
    // A DataOra text with no time part stands for midnight, matching how testoSorgente drops
    // "00:00:00".
    if (spazio == std::string::npos) return d->iso() + " 00:00:00";
    const auto ora = oraValida(trim(sql.substr(spazio + 1)));
    if (!ora) return std::nullopt;
    return d->iso() + " " + *ora;
}

// The time of an `Ora` text: the part after the first blank; a date alone
// (an exact midnight) gives 00:00:00; a bare time is taken as it is.
std::optional<std::string> oraSQL(const std::string& testo) {
    // Three shapes are accepted: "date time" uses only the time after the blank, a text with '/'
    // and no blank must be a valid date and gives midnight, and anything else must be a bare time.
    const std::string t = trim(testo);
    const auto spazio = t.find(' ');
    if (spazio != std::string::npos) return oraValida(trim(t.substr(spazio + 1)));
    if (t.find('/') != std::string::npos) {
        if (!dataSQL(t, false)) return std::nullopt;
        return std::string("00:00:00");
    }
    return oraValida(t);
}

// Fills campi as well as returning the string, because apri also needs the password to list it as
// a secret.
std::string datiConnessione(TFormImport& form, CorvelaFields& campi) {
    campi.server = form.controlText("EditCorvelaServerName");
    campi.database = form.controlText("EditCorvelaDBName");
    campi.user = form.controlText("EditCorvelaUser");
    campi.password = form.controlText("EditCorvelaPassword");
    return corvelaConnectionString(corvelaOdbcSetting(), campi);
}

// Closes the connection and opens it from the four fields. The error's text
// is already scrubbed of the connection string and of the password.
void apri(TFormImport& form) {
    // Created on first use and held by the form, so the connection outlives a single click and can
    // be reused by the import.
    if (!form.ADOConnectionCorvela) form.ADOConnectionCorvela = std::make_shared<CorvelaConnection>();
    CorvelaFields campi;
    const std::string testo = datiConnessione(form, campi);
    auto& c = form.ADOConnectionCorvela->connection;
    // Closing first lets a second press of the button reconnect with edited fields.
    c.close();
    std::vector<std::string> segreti;
    // An empty password is left out of the secrets, just as corvelaConnectionString leaves out PWD
    // for it.
    if (!campi.password.empty()) segreti.push_back(campi.password);
    c.open(testo, std::move(segreti));
}

void scriviDebug(const std::vector<std::string>& righe) {
    // Each call truncates debug.sql in the working directory, so only the statement of the latest
    // failed insert is kept there, with CRLF line ends.
    std::ofstream out("debug.sql", std::ios::binary | std::ios::trunc);
    for (const auto& r : righe) out << r << "\r\n";
}

}  // namespace

std::string corvelaOdbcSetting() {
    const char* v = std::getenv("BRIVONA_CORVELA_ODBC");
    // An empty variable counts as unset and gives the default.
    return v && *v ? std::string(v) : std::string(kCorvelaOdbcDefault);
}

std::string corvelaConnectionString(const std::string& setting, const CorvelaFields& fields) {
    odbc::ConnectionString s;
    s.addRaw(setting);
    s.add("Server", fields.server);
    s.add("Database", fields.database);
    s.add("UID", fields.user);
    // With an empty password the PWD attribute is left out rather than sent empty.
    if (!fields.password.empty()) s.add("PWD", fields.password);
    return s.text();
}

// The comparison is exact, so "true" or "TRUE" gives "0". testoSorgente produces "True" or "False"
// for bit columns.
std::string flagCorvela(const std::string& text) { return text == "True" ? "1" : "0"; }

void ConnettiPentrix(TFormImport& form) {
    try {
        apri(form);
        form.ui().information("Connesso");
    } catch (const odbc::Error& e) {
        // Only odbc::Error is turned into a message box; other exceptions leave this function.
        form.ui().error("There was an error connecting to the database. Error:\n" + e.driverText());
    }
}

void ImportaFattureCorvela(TFormImport& form) {
    // Each early return below calls run.abandon() before it leaves.
    TolerantImport run(form);

    // The target, created when missing.
    try {
        fb::Statement& esiste =
            run.statement("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='FTPENTRIX'");
        esiste.execute({});
        // The table is created only when the count row is read and equals "0"; with no row,
        // creation is skipped.
        const bool manca = esiste.next() && esiste.asString(0) == "0";
        esiste.close();
        if (manca) {
            run.statement(kCreaTabella).execute({});
            // Commits the new table while keeping the transaction for the inserts that follow in
            // the same run.
            run.transaction().commitRetaining();
        }
    } catch (const fb::Error& e) {
        run.abandon();
        form.logAppend("Impossibile creare la tabella FTPENTRIX: " + e.text());
        form.ui().error("Elaborazione fallita");
        return;
    }

    // The source: opened with the fields when "Connetti pentrix" was not pressed.
    std::unique_ptr<odbc::Statement> conta, fatture;
    long long totale = 0;
    try {
        // A connection left open by "Connetti pentrix" is reused; otherwise one is opened from the
        // fields, and its errors land in the catch below.
        if (!form.ADOConnectionCorvela || !form.ADOConnectionCorvela->connection.connected()) apri(form);
        auto& connessione = form.ADOConnectionCorvela->connection;
        conta = std::make_unique<odbc::Statement>(connessione);
        conta->execute("SELECT COUNT(*) TOT FROM fatture");
        // The total only feeds progress; a NULL count reads as "0".
        if (conta->fetch()) totale = std::atoll(conta->text(0).value_or("0").c_str());
        conta->close();
        fatture = std::make_unique<odbc::Statement>(connessione);
        fatture->execute("SELECT * FROM fatture");
    } catch (const odbc::Error& e) {
        run.abandon();
        form.ui().error(e.driverText());
        return;
    }
    // Source column -> the FTPENTRIX columns it fills; each source column is
    // read once per row, in increasing order.
    std::map<int, std::vector<size_t>> letture;
    for (size_t k = 0; k < std::size(kColonne); ++k) {
        // A negative index means the source lacks that column, and the import stops before any row
        // is read.
        const int i = fatture->columnIndex(kColonne[k].sorgente);
        if (i < 0) {
            run.abandon();
            form.ui().error("Nella tabella fatture manca la colonna " + std::string(kColonne[k].sorgente));
            return;
        }
        // TotaleQuotaFissa fills both TOTALETICKET and TOTALEQUOTAFISSA, so its vector holds two
        // positions.
        letture[i].push_back(k);
    }

    const std::string insert = statementoInsert();
    const std::string conteggio = "SELECT COALESCE(COUNT(*),0) TOT FROM FTPENTRIX WHERE NUMFAT=?";
    long long fatti = 0;
    try {
        // fatti counts every fetched row, including skipped and rejected ones, so progress reaches
        // totale.
        while (fatture->fetch()) {
            ++fatti;
            run.recordRead();
            // Every value of the row in its text form; a value the driver
            // cannot give (an impossible date) marks the row unreadable.
            std::vector<std::optional<std::string>> testi(std::size(kColonne));
            std::string illeggibile;
            // The map's ascending order reads columns forward, which ODBC drivers may require for
            // SQLGetData.
            for (const auto& [indice, colonne] : letture) {
                std::optional<std::string> v;
                try {
                    v = fatture->text(indice);
                    if (v) v = testoSorgente(fatture->columns()[indice].kind, *v);
                } catch (const odbc::Error& e) {
                    // Only data errors mark the row; any other driver error is rethrown to the
                    // outer catch, which abandons the run.
                    if (!e.isDataError()) throw;
                    // Only the first unreadable column is named in the log.
                    if (illeggibile.empty())
                        illeggibile = std::string(kColonne[colonne.front()].sorgente) + ": " + e.driverText();
                }
                // A NULL or failed read leaves nullopt in every destination of that source column.
                for (size_t k : colonne) testi[k] = v;
            }
            // kColonne[0] is NUMFAT, so index 0 is the invoice number; a missing value gives "".
            const std::string numFat = testi[0].value_or("");

            // The duplicate check runs only for readable rows. An invoice already present is
            // skipped without any log line.
            if (illeggibile.empty()) {
                fb::Statement& c = run.statement(conteggio);
                c.execute({numFat});
                const bool presente = c.next() && c.asString(0) != "0";
                c.close();
                if (presente) {
                    run.progress(fatti, totale);
                    continue;
                }
            }

            fb::Params valori;
            // The loop stops at the first bad date; the partial valori is then never executed.
            for (size_t k = 0; k < std::size(kColonne) && illeggibile.empty(); ++k) {
                const Colonna& col = kColonne[k];
                const std::string testo = testi[k].value_or("");
                // An empty text becomes NULL when nullSeVuoto is set. Otherwise a flag becomes
                // "0", for example ELIMINATA, and other forms fall through, so an empty NUMFAT
                // binds "". Empty date columns all have nullSeVuoto, so they never reach dataSQL.
                if (testo.empty() && (col.nullSeVuoto || col.forma == Forma::Flag)) {
                    valori.push_back(col.nullSeVuoto ? fb::Param{} : fb::Param{flagCorvela(testo)});
                    continue;
                }
                switch (col.forma) {
                    case Forma::Semplice: valori.push_back(testo); break;
                    case Forma::Accentata: valori.push_back(SostituisciApici(testo)); break;
                    case Forma::Flag: valori.push_back(flagCorvela(testo)); break;
                    case Forma::Data:
                    case Forma::DataOra:
                    case Forma::Ora: {
                        // Ora texts go through oraSQL; Data and DataOra go through dataSQL, with
                        // the time only for DataOra.
                        const auto v = col.forma == Forma::Ora ? oraSQL(testo) : dataSQL(testo, col.forma == Forma::DataOra);
                        if (!v) illeggibile = std::string(col.sorgente) + ": " + testo;
                        valori.push_back(v ? fb::Param{*v} : fb::Param{});
                        break;
                    }
                }
            }

            if (!illeggibile.empty()) {
                form.logAppend(kIntestazioneErrore);
                form.logAppend("Fattura " + numFat + ": data non leggibile (" + illeggibile + "), fattura non importata");
                run.recordRejected();
            } else {
                try {
                    fb::Statement& prepared = run.statement(insert);
                    prepared.execute(valori);
                    run.countWritten(prepared.rowsAffected());
                } catch (const fb::Error& e) {
                    // Fatal errors go to the outer catch and abandon the run; any other error
                    // rejects only this invoice.
                    if (e.isFatal()) throw;
                    fb::Statement* st = nullptr;
                    try {
                        // The statement is fetched again only to render it for the log. If that
                        // fetch fails too, statementLines receives nullptr.
                        st = &run.statement(insert);
                    } catch (const fb::Error&) {
                    }
                    const std::vector<std::string> lines = statementLines(st, insert, valori);
                    scriviDebug(lines);
                    form.logAppend(kIntestazioneErrore);
                    for (const auto& l : lines) form.logAppend(l);
                    form.logAppend("Errore del database: " + e.text());
                    run.recordRejected();
                }
            }
            run.progress(fatti, totale);
        }
    } catch (const odbc::Error& e) {
        // A lost source connection in mid-run abandons the run, and the message tells the user
        // that no invoice was saved.
        run.abandon();
        form.logAppend("Lettura delle fatture interrotta: " + e.driverText());
        form.ui().error("Connessione al server Corvela persa durante l'importazione: nessuna fattura è stata "
                        "salvata.\n" + e.driverText());
        return;
    } catch (const fb::Error& e) {
        run.abandon();
        form.logAppend("Errore del database aziendale: " + e.text());
        form.ui().error("Elaborazione fallita: nessuna fattura è stata salvata.");
        return;
    }
    // Reached only after every row is fetched; finish ends the run with "Fine".
    fatture->close();
    run.finish("Fine");
}

}  // namespace brivona::importbde
