// The article record that the article look-up (DecodificaArticolo) and the
// article price (PrezzoArticolo) fill in place.
#pragma once

#include <string>

namespace brivona {

struct TArticolo {
    std::string Codice;       // set by the caller
    std::string Estensione;   // set by the caller; empty when the article has none
    std::string Codice2;
    std::string Descrizione1;
    std::string Descrizione2;
    std::string Udm;
    std::string Note;
    int CodIva = 0;
    double PrezzoListinoFornitore = 0;
    double Sconto1 = 0;  // percent
    double Sconto2 = 0;
    double Sconto3 = 0;
    double PrezzoAcquistoNetto = 0;
    double PrezzoVendita = 0;  // the price service writes the net price here
    double Provvigione = 0;    // agent's commission, percent
    bool Bloccato = false;
    double QuantitaPresente = 0;
    // Free-goods offer of the price procedure; -1 / empty = none.
    int OmaSoglia = -1;
    std::string OmaCodice;
    std::string OmaEstensione;
    int OmaQuantita = -1;
    int OmaMultipli = -1;
};

}  // namespace brivona
