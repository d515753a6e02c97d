// Legacy tables for tests and benchmarks: the field layouts of the old
// desktop edition, and the one builder of real Paradox tables from a few
// lines (written with legacy::writeFixtureTable).
//
//   legacyTable("PAGAMENT.DB", {"Codice A10 key", "Descrizione A40"}, {{"RD", "Rimessa diretta"}})
//   legacyTable("ANAMAG.DB", fieldSpecs(kAnamagLayout), recordsByName(kAnamagLayout, {{{"Codice", "A1"}}}))
//   legacyTable("BOLLE.DB", positionalFields(49, 3, {{0, "DataDocumento D"}, {1, "NDocumento I"}}))
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "legacy/fixture.h"

namespace brivona::test {

using LegacyLayout = std::vector<std::pair<std::string, std::string>>;  // field name, type code
using Rows = std::vector<std::vector<std::string>>;                      // records in field order, "" = null
using Record = std::map<std::string, std::string>;                       // field name -> text

// ANAMAG.DB: the article master with its warehouse figures.
inline const LegacyLayout kAnamagLayout = {
    {"Codice", "A20"},           {"EstensioneCodice", "A5"},     {"CodiceArticolo2", "A20"},
    {"TipoArticolo", "A5"},      {"Descrizione", "A40"},         {"Classificazione1", "A20"},
    {"Classificazione2", "A20"}, {"Classificazione3", "A20"},    {"Classificazione4", "A20"},
    {"UDM", "A3"},               {"CodiceIva", "A3"},            {"FornitorePrincipale", "A6"},
    {"PrezzoListinoFornitore", "N"}, {"PercSconto1", "N"},       {"PercSconto2", "N"},
    {"PercSconto3", "N"},        {"PrezzoAcquistoNetto", "N"},   {"PercOneri", "N"},
    {"NettoPiuOneri", "N"},      {"PercRicaricoVendita", "N"},   {"PrezzoVendita", "N"},
    {"CodicePrecedente", "A20"}, {"EstCodicePrecedente", "A5"},  {"CodiceSostituente", "A20"},
    {"EstCodiceSostituente", "A5"}, {"Note", "A120"},            {"Info1", "A30"},
    {"Info2", "A30"},            {"Info3", "A30"},               {"Info4", "A30"},
    {"DataCreazione", "D"},      {"DataUltimoAggiornamento", "D"}, {"Peso", "N"},
    {"GiacenzaIniziale", "N"},   {"PrezzoMedioIniziale", "N"},   {"ScortaMinima", "N"},
    {"QuantitaPresente", "N"},   {"PrezzoMedio", "N"},           {"OrdiniAFor", "N"},
    {"OrdiniDaCli", "N"},        {"QAcquistata", "N"},           {"QVenduta", "N"},
    {"QAltriCarichi", "N"},      {"QAltriScarichi", "N"},        {"DataUltimoAcquisto", "D"},
    {"UltimoPrezzoAcquisto", "N"}, {"Ubicazione", "A15"},
};

// ANAMAG.DB of the Fendor legacy archive: two descriptions, class and
// group, the selling prices of the price lists and three quantity breaks.
inline const LegacyLayout kFendorAnamagLayout = {
    {"Codice", "A20"},              {"EstensioneCodice", "A5"},      {"CodiceArticolo2", "A20"},
    {"TipoArticolo", "A5"},         {"PrimaDescrizione", "A40"},     {"SecondaDescrizione", "A40"},
    {"Classe", "A10"},              {"Gruppo", "A10"},               {"UnitaDiMisura", "A3"},
    {"CodIva", "A3"},               {"FornitorePrincipale", "A6"},   {"PrezzoListinoFornitore", "N"},
    {"PercSconto1", "N"},           {"PercSconto2", "N"},            {"PercSconto3", "N"},
    {"PrezzoAcquistoNetto", "N"},   {"PercOneri", "N"},              {"NettoPiuOneri", "N"},
    {"PercRicaricoVendita", "N"},   {"PrezzoVendita", "N"},          {"CodicePrecedente", "A20"},
    {"EstCodicePrecedente", "A5"},  {"CodiceSostituente", "A20"},    {"EstCodiceSostituente", "A5"},
    {"Note", "A120"},               {"Classificazione1", "A20"},     {"Classificazione2", "A20"},
    {"Info1", "A30"},               {"Info2", "A30"},                {"DataVariazionePrezzi", "D"},
    {"PesoInKg", "N"},              {"GiacenzaIniziale", "N"},       {"PrezzoMedioIniziale", "N"},
    {"QuantitaPresente", "N"},      {"PrezzoMedio", "N"},            {"OrdiniDaCli", "N"},
    {"OrdiniAFor", "N"},            {"QAcquistata", "N"},            {"QVenduta", "N"},
    {"QAltriCarichi", "N"},         {"QAltriScarichi", "N"},         {"ScortaMinima", "N"},
    {"DataUltimoAcquisto", "D"},    {"DataUltimaVendita", "D"},      {"Ubicazione", "A15"},
    {"PrezzoConcessionari", "N"},   {"PrezzoGrossisti", "N"},        {"PrezzoExport", "N"},
    {"BigCust", "N"},               {"PrezzoScaglione1", "N"},       {"QuantitaScaglione1", "N"},
    {"PrezzoScaglione2", "N"},      {"QuantitaScaglione2", "N"},     {"PrezzoScaglione3", "N"},
    {"QuantitaScaglione3", "N"},
};

// MOVMAG.DB: warehouse movements (positions 0-2 reason, date, operation
// text; 3 the warehouse; 4 the person; 5-17 article to serial number).
inline const LegacyLayout kMovmagLayout = {
    {"Causale", "A10"},          {"Data", "D"},                {"NomeOperazione", "A40"},
    {"Magazzino", "S"},          {"CodicePersona", "A10"},     {"CodiceArticolo", "A20"},
    {"EstensioneCodiceArt", "A5"}, {"Quantita", "N"},          {"Prezzo", "N"},
    {"DataRegistrazione", "D"},  {"CodiceValuta", "A5"},       {"CambioAdottato", "N"},
    {"PrezzoAcquisto", "N"},     {"PercOneri", "N"},           {"MovInValuta", "L"},
    {"Agente", "A10"},           {"ScontoApplicato", "N"},     {"NumeroSeriale", "A20"},
};

// MOVORD.DB: order movements (positions 5-16 article to delivery date, 19 the agent).
inline const LegacyLayout kMovordLayout = {
    {"Causale", "A10"},          {"Data", "D"},                {"NomeOperazione", "A40"},
    {"Magazzino", "S"},          {"CodicePersona", "A10"},     {"CodiceArticolo", "A20"},
    {"EstensioneCodiceArt", "A5"}, {"QuantitaOrdinata", "N"},  {"QuantitaEvasa", "N"},
    {"Prezzo", "N"},             {"DataRegistrazione", "D"},   {"CodiceValuta", "A5"},
    {"CambioAdottato", "N"},     {"PrezzoAcquisto", "N"},      {"PercOneri", "N"},
    {"MovInValuta", "L"},        {"DataConsegna", "D"},        {"Evaso", "L"},
    {"RifRiga", "A10"},          {"Agente", "A10"},
};

// INITAB\CAUMAG1\CAUMAG1.DB: warehouse movement reasons, keyed by Codice.
inline const LegacyLayout kCaumag1Layout = {
    {"Codice", "A5"},                  {"Descrizione", "A40"},           {"MovimentaQPresente", "S"},
    {"MovimentaQAcquistata", "S"},     {"MovimentaQVenduta", "S"},       {"MovimentaQAltriCarichi", "S"},
    {"MovimentaQAltriScarichi", "S"},  {"ProponiPrezzoAcqVend", "A1"},   {"AggiornaPrezzoMedio", "L"},
    {"AggiornaUltimoPAcq", "L"},       {"AggiornaDataUltimoAcq", "L"},   {"AggiornaDataUltimaVend", "L"},
    {"Persona", "A1"},
};

// A legacy table: each field "Name Type" or "Name Type key" (type codes of
// the description format: A20, N, D, I, S, L, $, M40, ...), the records as
// texts in field order.
inline legacy::FixtureTable legacyTable(const std::string& file, const std::vector<std::string>& fields,
                                        Rows rows = {}) {
    legacy::FixtureTable t;
    t.file = file;
    for (const auto& description : fields) {
        std::istringstream in(description);
        std::string name, type, key;
        in >> name >> type >> key;
        legacy::FixtureField f = legacy::parseFieldType(name, type);
        f.key = key == "key";
        t.fields.push_back(f);
    }
    t.rows = std::move(rows);
    return t;
}

// The field specs of a layout, the first `keys` fields forming the key.
inline std::vector<std::string> fieldSpecs(const LegacyLayout& layout, int keys = 0) {
    std::vector<std::string> out;
    for (const auto& [name, type] : layout)
        out.push_back(name + " " + type + (static_cast<int>(out.size()) < keys ? " key" : ""));
    return out;
}

// `count` fields: those of `named` at their positions ("Name Type"), the
// others "P<n> A20"; the first `keys` fields form the key.
inline std::vector<std::string> positionalFields(int count, int keys, const std::map<int, std::string>& named) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        const auto it = named.find(i);
        out.push_back((it != named.end() ? it->second : "P" + std::to_string(i) + " A20") + (i < keys ? " key" : ""));
    }
    return out;
}

// Records given by field name, in the field order of `layout` (fields a
// record does not name are null).
inline Rows recordsByName(const LegacyLayout& layout, const std::vector<Record>& records) {
    Rows out;
    for (const auto& r : records) {
        std::vector<std::string> values;
        for (const auto& [name, type] : layout) {
            const auto it = r.find(name);
            values.push_back(it == r.end() ? std::string() : it->second);
        }
        out.push_back(std::move(values));
    }
    return out;
}

// A record of `count` empty values with some positions set.
inline std::vector<std::string> recordAt(int count, const std::map<int, std::string>& values) {
    std::vector<std::string> r(static_cast<size_t>(count));
    for (const auto& [p, v] : values) r[static_cast<size_t>(p)] = v;
    return r;
}

}  // namespace brivona::test
