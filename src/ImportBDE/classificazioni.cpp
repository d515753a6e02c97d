/*
 * Copies the legacy classification, zone and class-zone-agent tables into the company database,
 * and offers a confirmed reset for each. Every import pairs an InsertWriter with a callback passed
 * to percorri. percorri opens the legacy file, finds the named fields, hands their texts over
 * record by record, and commits through finish only when no callback answered false.
 * ImportaClassZonaAge turns the legacy class and zone descriptions into codes with
 * codicePerDescrizione, querying CLASSIFICAZIONE1 and ZONE, so its outcome depends on what those
 * tables already hold. The resets go through azzeraConConferma: one DELETE for each confirmed
 * question.
 */
#include "ImportBDE/classificazioni.h"

#include <stdexcept>

#include "ImportBDE/anagrafiche.h"
#include "ImportBDE/column_map.h"
#include "ImportBDE/helpers.h"
#include "common/text.h"
#include "legacy/legacy.h"
#include "session/tabx.h"

namespace brivona::importbde {

namespace {

// DESCRIZIONE keeps the first characters of a classification; DESCRIZIONE1
// the whole description when it is longer.
constexpr size_t kLunghezzaDescrizione = 10;

// Throws std::logic_error for n outside 1..4 before any run starts. Otherwise it returns the digit
// appended to folder, file and table names; for example, 1 leads to CLART1 and CLASSIFICAZIONE1.
std::string numero(int n) {
    if (n < 1 || n > 4) throw std::logic_error("classificazione fuori da 1..4: " + std::to_string(n));
    return std::to_string(n);
}

// One legacy table walked in order by a stop-at-first-error run, written by
// `writer`; `riga` handles a record (given the texts of `campi`) and answers
// false to stop.
template <class Riga>
void percorri(RunHost& host, const std::string& cartella, const std::string& nome,
              const std::vector<std::string_view>& campi, InsertWriter& writer, Riga riga) {
    StopAtFirstErrorImport run(host);
    legacy::Table tabella;
    // If the file cannot be opened, or a field in campi is missing, percorri returns early: the
    // writer is never bound and finish is never called.
    if (!run.openLegacy(tabella, legacyFolder(run.session(), cartella), nome + ".DB", nome)) return;
    const auto totale = tabella.recordCount();
    std::vector<int> indici;
    if (!findFields(host, tabella, nome, campi, indici)) return;
    writer.bindTable(tabella);

    bool fallita = false;
    long long fatti = 0;
    for (tabella.first(); !tabella.eof(); tabella.next()) {
        std::vector<std::string> valori;
        for (int i : indici) valori.push_back(tabella.text(i));
        // fatti is increased before riga is called, so the first record is handed progressivo 1,
        // the second 2, and so on.
        ++fatti;
        // The first callback answering false stops the walk; progress is not advanced for that
        // record.
        if (!riga(run, tabella, fatti, valori)) {
            fallita = true;
            break;
        }
        run.progress(fatti, totale);
    }
    // Closing and releasing connections happen whichever way the loop ended; only the finish below
    // depends on fallita.
    tabella.close();
    legacy::releaseUnusedConnections();
    host.setProgress(0);
    if (!fallita) run.finish();
}

// "SELECT CODICE FROM <tabella>" / "WHERE DESCRIZIONE=?": the first code, or "".
std::string codicePerDescrizione(Run& run, const std::string& tabella, const std::string& descrizione) {
    fb::Statement& s = run.statement("SELECT CODICE FROM " + tabella + "\nWHERE DESCRIZIONE=?");
    // The description goes through SostituisciApici before being bound as the single parameter.
    s.execute({SostituisciApici(descrizione)});
    // Only the first row is read. With no match the code is empty, which ImportaClassZonaAge
    // treats as "not found". The statement is closed before the code is returned.
    std::string codice = s.next() ? s.asString(0) : std::string();
    s.close();
    return codice;
}

void azzeraConConferma(RunHost& host, const std::string& domanda, const std::string& sql) {
    // Nothing runs when the user declines; finish follows only a DELETE that succeeded.
    if (!host.ui().confirm(domanda)) return;
    StopAtFirstErrorImport run(host);
    if (run.execute(sql, {})) run.finish();
}

}  // namespace

void ImportaClassificazione(RunHost& host, int n) {
    const std::string cifra = numero(n);
    // CODICE the record's running number, DESCRIZIONE the first characters,
    // DESCRIZIONE1 the whole description when it is longer (else NULL).
    InsertWriter writer("CLASSIFICAZIONE" + cifra,
                        {ColumnMap("CODICE", Source::Supplied, FormaValore::Chiave),
                         ColumnMap("DESCRIZIONE", Source::Supplied, FormaValore::TestoAccentato),
                         ColumnMap("DESCRIZIONE1", Source::Supplied, FormaValore::ChiaveAccentata)},
                        InsertOptions().withHead("INSERT INTO CLASSIFICAZIONE" + cifra +
                                                 " (CODICE,\nDESCRIZIONE,DESCRIZIONE1) VALUES("));
    // n = 3 reads CLART3.DB from folder INITAB\CLART3 into CLASSIFICAZIONE3; the only field
    // requested is Descrizione, hence v[0].
    percorri(host, "INITAB\\CLART" + cifra, "CLART" + cifra, {"Descrizione"}, writer,
             [&](StopAtFirstErrorImport& run, legacy::Table& t, long long progressivo,
                 const std::vector<std::string>& v) {
                 const std::string& descrizione = v[0];
                 Supplied intera;
                 // Descriptions of up to ten characters leave intera empty. A longer one also goes
                 // whole into DESCRIZIONE1, leading spaces stripped, while DESCRIZIONE keeps its
                 // first ten characters. For example, "Dadi esagonali M8" (17 characters) gives
                 // "Dadi esago" and "Dadi esagonali M8".
                 if (utf8Length(descrizione) > kLunghezzaDescrizione) {
                     // With no non-space character, npos sends substr to position 0 and the whole
                     // text is kept.
                     const size_t inizio = descrizione.find_first_not_of(' ');
                     intera = descrizione.substr(inizio == std::string::npos ? 0 : inizio);
                 }
                 return run.execute(writer, writer.values(t, {std::to_string(progressivo),
                                                              utf8Left(descrizione, kLunghezzaDescrizione), intera}));
             });
}

void ImportaZone(RunHost& host) {
    InsertWriter writer("ZONE",
                        {ColumnMap("CODICE", Source::Field, FormaValore::Chiave, "Codice"),
                         ColumnMap("DESCRIZIONE", Source::Field, FormaValore::TestoAccentato, "Descrizione")},
                        InsertOptions().withHead("INSERT INTO ZONE (CODICE,\nDESCRIZIONE) VALUES("));
    // Both columns are read by name through their Source::Field maps, so writer.values(t) needs no
    // supplied values; v serves only the empty-code test.
    percorri(host, "INITAB\\ZONE", "ZONE", {"Codice", "Descrizione"}, writer,
             [&](StopAtFirstErrorImport& run, legacy::Table& t, long long, const std::vector<std::string>& v) {
                 if (v[0].empty()) return true;  // records without code are passed over
                 return run.execute(writer, writer.values(t));
             });
}

void ImportaClassZonaAge(RunHost& host) {
    // The class and the zone are looked up by description; records that find
    // neither, or have no agent, are passed over.
    InsertWriter writer("CLASSZONAAGE",
                        {ColumnMap("CLASSIFICAZIONE", Source::Supplied, FormaValore::Chiave),
                         ColumnMap("ZONA", Source::Supplied, FormaValore::Chiave),
                         ColumnMap("AGENTE", Source::Supplied, FormaValore::Chiave)},
                        InsertOptions().withHead("INSERT INTO CLASSZONAAGE (CLASSIFICAZIONE,ZONA,\nAGENTE) VALUES("));
    percorri(host, "INITAB\\CLZOAGE", "CLZOAGE", {"Classe", "Zona", "Agente"}, writer,
             [&](StopAtFirstErrorImport& run, legacy::Table& t, long long, const std::vector<std::string>& v) {
                 // The class code always comes from CLASSIFICAZIONE1 and the zone code from ZONE,
                 // both matched on DESCRIZIONE.
                 const std::string classe = codicePerDescrizione(run, "CLASSIFICAZIONE1", v[0]);
                 const std::string zona = codicePerDescrizione(run, "ZONE", v[1]);
                 // Any one of class, zone or agent being empty skips the record and the walk
                 // continues; only a failed INSERT leaves the run unfinished.
                 if (classe.empty() || zona.empty() || v[2].empty()) return true;
                 return run.execute(writer, writer.values(t, {classe, zona, v[2]}));
             });
}

void AzzeraClassificazione(RunHost& host, int n) {
    const std::string cifra = numero(n);
    // numero validates n first, so an out-of-range n throws before any question is shown.
    azzeraConConferma(host, "Azzerare le Classificazione " + cifra + "?", "DELETE FROM CLASSIFICAZIONE" + cifra);
}

void AzzeraZone(RunHost& host) { azzeraConConferma(host, "Azzerare le Zone?", "DELETE FROM ZONE"); }

void AzzeraClassZonaAge(RunHost& host) {
    azzeraConConferma(host, "Azzerare la tabella CLASSZONAAGE?", "DELETE FROM CLASSZONAAGE");
}

}  // namespace brivona::importbde
