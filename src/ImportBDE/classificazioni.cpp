#include "ImportBDE/classificazioni.h"

#include <stdexcept>

#include "ImportBDE/anagrafiche.h"
#include "ImportBDE/helpers.h"
#include "common/text.h"
#include "legacy/legacy.h"
#include "session/tabx.h"

namespace brivona::importbde {

namespace {

// DESCRIZIONE keeps the first characters of a classification; DESCRIZIONE1
// the whole description when it is longer.
constexpr size_t kLunghezzaDescrizione = 10;

std::string numero(int n) {
    if (n < 1 || n > 4) throw std::logic_error("classificazione fuori da 1..4: " + std::to_string(n));
    return std::to_string(n);
}

// One legacy table walked in order by a stop-at-first-error run; `riga`
// handles a record and answers false to stop.
template <class Riga>
void percorri(RunHost& host, const std::string& cartella, const std::string& nome,
              const std::vector<std::string_view>& campi, Riga riga) {
    StopAtFirstErrorImport run(host);
    legacy::Table tabella;
    if (!run.openLegacy(tabella, legacyFolder(run.session(), cartella), nome + ".DB", nome)) return;
    const auto totale = tabella.recordCount();
    std::vector<int> indici;
    if (!indiciCampi(host, tabella, nome, campi, indici)) return;

    bool fallita = false;
    long long fatti = 0;
    for (tabella.first(); !tabella.eof(); tabella.next()) {
        run.recordRead();
        std::vector<std::string> valori;
        for (int i : indici) valori.push_back(tabella.text(i));
        ++fatti;
        if (!riga(run, fatti, valori)) {
            fallita = true;
            break;
        }
        run.progress(fatti, totale);
    }
    tabella.close();
    legacy::releaseUnusedConnections();
    host.setProgress(0);
    if (!fallita) run.finish();
}

// "SELECT CODICE FROM <tabella>" / "WHERE DESCRIZIONE=?": the first code, or "".
std::string codicePerDescrizione(Run& run, const std::string& tabella, const std::string& descrizione) {
    fb::Statement& s = run.statement("SELECT CODICE FROM " + tabella + "\nWHERE DESCRIZIONE=?");
    s.execute({SostituisciApici(descrizione)});
    std::string codice = s.next() ? s.asString(0) : std::string();
    s.close();
    return codice;
}

void azzeraConConferma(RunHost& host, const std::string& domanda, const std::string& sql) {
    if (!host.ui().confirm(domanda)) return;
    StopAtFirstErrorImport run(host);
    if (run.execute(sql, {})) run.finish();
}

}  // namespace

void ImportaClassificazione(RunHost& host, int n) {
    const std::string cifra = numero(n);
    const std::string sql =
        "INSERT INTO CLASSIFICAZIONE" + cifra + " (CODICE,\n"
        "DESCRIZIONE,DESCRIZIONE1) VALUES(\n"
        "?,\n"
        "?,\n"
        "?)";
    percorri(host, "INITAB\\CLART" + cifra, "CLART" + cifra, {"Descrizione"},
             [&](StopAtFirstErrorImport& run, long long progressivo, const std::vector<std::string>& v) {
                 const std::string& descrizione = v[0];
                 const fb::Param breve =
                     fb::nullIfEmpty(SostituisciApici(utf8Left(descrizione, kLunghezzaDescrizione)));
                 fb::Param intera;
                 if (utf8Length(descrizione) > kLunghezzaDescrizione) {
                     const size_t inizio = descrizione.find_first_not_of(' ');
                     intera = SostituisciApici(descrizione.substr(inizio == std::string::npos ? 0 : inizio));
                 }
                 return run.execute(sql, {std::to_string(progressivo), breve, intera});
             });
}

void ImportaZone(RunHost& host) {
    const std::string sql =
        "INSERT INTO ZONE (CODICE,\n"
        "DESCRIZIONE) VALUES(\n"
        "?,\n"
        "?)";
    percorri(host, "INITAB\\ZONE", "ZONE", {"Codice", "Descrizione"},
             [&](StopAtFirstErrorImport& run, long long, const std::vector<std::string>& v) {
                 if (v[0].empty()) return true;
                 return run.execute(sql, {v[0], valoreCampo(Forma::TestoLibero, v[1])});
             });
}

void ImportaClassZonaAge(RunHost& host) {
    const std::string sql =
        "INSERT INTO CLASSZONAAGE (CLASSIFICAZIONE,ZONA,\n"
        "AGENTE) VALUES(\n"
        "?,\n"
        "?,\n"
        "?)";
    percorri(host, "INITAB\\CLZOAGE", "CLZOAGE", {"Classe", "Zona", "Agente"},
             [&](StopAtFirstErrorImport& run, long long, const std::vector<std::string>& v) {
                 const std::string classe = codicePerDescrizione(run, "CLASSIFICAZIONE1", v[0]);
                 const std::string zona = codicePerDescrizione(run, "ZONE", v[1]);
                 if (classe.empty() || zona.empty() || v[2].empty()) return true;
                 return run.execute(sql, {classe, zona, v[2]});
             });
}

void AzzeraClassificazione(RunHost& host, int n) {
    const std::string cifra = numero(n);
    azzeraConConferma(host, "Azzerare le Classificazione " + cifra + "?", "DELETE FROM CLASSIFICAZIONE" + cifra);
}

void AzzeraZone(RunHost& host) { azzeraConConferma(host, "Azzerare le Zone?", "DELETE FROM ZONE"); }

void AzzeraClassZonaAge(RunHost& host) {
    azzeraConConferma(host, "Azzerare la tabella CLASSZONAAGE?", "DELETE FROM CLASSZONAAGE");
}

}  // namespace brivona::importbde
