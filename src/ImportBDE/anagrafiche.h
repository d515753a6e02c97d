// The article master of the legacy archive: "Import Anamag" and "Azzera Anamag"
// of "Pagina 1", the article imports of the Mirtel and Belvoro3 pages and the
// Belvoro3 update of CLASSIFICAZIONE5 — plus the pieces the other master data
// commands share: the column tables their INSERTs are written from, the value
// forms of legacy fields, the field look-up and the plain resets.
//
// One legacy article becomes one ANAMAG row and one PROGMAG row of the current
// warehouse, each statement executed (and, on failure, logged) on its own. The
// statements are written from a table of columns: a profile is the base table
// with a few columns changed or added, so the three imports share one writer.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "ImportBDE/run.h"

namespace brivona::legacy {
class Cursor;
}

namespace brivona::importbde {

// Layouts of the legacy article master.
enum class ProfiloAnamag {
    Base,      // "Import Anamag"
    Mirtel,    // packaging and delivery attributes as tags in NOTE
    Belvoro3,  // CLASSIFICAZIONE5, INFO5 and INFO6 from three more fields
};

// ButtonImportAnamagClick (and the Mirtel / Belvoro3 variants). The warehouse
// must be a whole number: it is bound as MAGAZZINO of every progress row.
void ImportaAnamag(RunHost& host, const std::string& magazzinoCorrente, ProfiloAnamag profilo);
// ButtonAzzeraAnamagClick: DELETE FROM ANAMAG, DELETE FROM PROGMAG.
void AzzeraAnamag(RunHost& host);
// Button34Click: CLASSIFICAZIONE5 of the articles already present, from
// PresidioSanitario, matched by code and extension.
void AggiornaClassificazione5(RunHost& host);


// --- shared by the master data commands ------------------------------------

// How the value of a column is made.
enum class Forma {
    Fissa,        // `campo` is text of the statement itself (gen_id(...), NULL, 0)
    Dato,         // bound, supplied by the command (warehouse, options)
    SempreTesto,  // free text, never NULL: an empty field gives ''
    Testo,        // the field's text as read
    TestoLibero,  // apostrophes turned into the acute accent
    Numero,       // the field's text in the run's format (decimal ".")
    NumeroPunto,  // the field's text with every "," turned into "."
    Data,         // dd/mm/yyyy through ReturnSQLDate (yyyy-mm-dd)
    DataMeseGiorno,  // dd/mm/yyyy written mm/dd/yyyy
    NoteConTag,   // the Mirtel note: `campo` trimmed, then the tags
};
// Every form but SempreTesto, Fissa and Dato gives NULL for an empty text.
fb::Param valoreCampo(Forma forma, const std::string& testo);

struct Colonna {
    std::string_view nome;   // target column
    std::string_view campo;  // legacy field (Fissa: the statement text)
    Forma forma;
    bool aCapo = false;  // the column list goes on on a new line after it
};
using Colonne = std::vector<Colonna>;

// "INSERT INTO <tabella>(" + the column list + ") VALUES(", then one line per
// value: its fixed text or "?", the last one closing with ")".
std::string testoInsert(std::string_view tabella, const Colonne& colonne);

// The bound values of one INSERT, read from the current legacy record.
class RigaInsert {
public:
    RigaInsert(std::string_view tabella, const Colonne& colonne);
    const std::string& sql() const { return sql_; }

    // Finds the legacy fields. Required fields: a missing one is reported (see
    // indiciCampi) and false returned. Optional fields: a missing one reads as
    // empty.
    bool risolvi(RunHost& host, const legacy::Cursor& tabella, const std::string& nomeTabella,
                 bool campiFacoltativi = false);
    // The values of the current record; `dati` fill the Dato columns in order.
    const fb::Params& valori(const legacy::Cursor& record, std::initializer_list<fb::Param> dati = {});

private:
    const Colonne& colonne_;
    std::string sql_;
    std::vector<int> indici_;     // per column (-1: none / missing)
    std::vector<int> indiciTag_;  // the Mirtel tag fields
    fb::Params valori_;
};

// The columns of the article import and its statements ("?" where values
// go), as prepared.
const Colonne& colonneAnamag(ProfiloAnamag profilo);
const Colonne& colonneProgmag();
std::string testoInsertAnamag(ProfiloAnamag profilo);
std::string testoInsertProgmag();

// The message of a whole number expected and not found (warehouse, codes).
std::string messaggioNonIntero(std::string_view cosa, const std::string& valore);

// Indexes of `campi` in the legacy table `nomeTabella`. When one is missing:
// the log line and error box "Il campo <campo> non è presente nella tabella
// <nomeTabella>" and false (the run then ends without writing).
bool indiciCampi(RunHost& host, const legacy::Cursor& tabella, const std::string& nomeTabella,
                 const std::vector<std::string_view>& campi, std::vector<int>& indici);

// The resets of "Pagina 1" that neither ask nor stop between statements:
// every statement in order, commit, "Azzeramento completato". A failing
// statement is logged, rolled back with the rest and reported with
// "Elaborazione fallita".
void Azzera(RunHost& host, std::initializer_list<const char*> statements);

}  // namespace brivona::importbde
