// Field layouts of legacy tables as the old desktop edition wrote them,
// shared by the tests and the benchmarks that build such tables.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace brivona::test {

using LegacyLayout = std::vector<std::pair<std::string, std::string>>;  // field name, type code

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

}  // namespace brivona::test
