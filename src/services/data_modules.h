// The business data modules the tools borrow for a run:
//  - TDataModuleMagF, the warehouse module: article price on the company's
//    price procedures, random codes unique across the company, and the
//    settings the document services use (warehouse, opening, decimals);
//  - TDataModuleDocF, the document-services module: it owns a warehouse
//    module and gives the article look-up, the line amounts, the agent by
//    classification and zone and the default document type of a line.
//
// Each module keeps the session and a transaction of its own, Transazione2
// (concurrency + nowait) on the company database, started at creation and
// committed when the module is released. Reads that must see the latest
// committed data (article look-up, price procedure, code uniqueness) run
// there after a restart; the other reads run on the session's main
// transaction, so they also see the running command's own work. Settings
// and company values are read once, at creation. Every value reaches SQL as
// a bound parameter; statements are prepared once per module.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include "firebird/firebird.h"
#include "services/articolo.h"
#include "session/tabx.h"

namespace brivona {

// No new random code could be found within the bounded number of draws
// (the code space of that length is used up, or nearly so).
class CodiciEsauritiError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TDataModuleMagF {
public:
    // Starts Transazione2 (fb::Error when IBDatabase1 is not connected) and
    // reads the settings: "MagazzinoCorrente" (user parameter, "0"),
    // "IDAperturaCorrente" ("0"), "Decimali" (2; a value that is not a whole
    // number fails the creation), "ModelloPersonalizzazioni" ("BASE"),
    // "DocAbilitaFasce", "DocAbilitaFascePromoVeloci".
    explicit TDataModuleMagF(TTabXForm& sessione);
    ~TDataModuleMagF();
    TDataModuleMagF(const TDataModuleMagF&) = delete;
    TDataModuleMagF& operator=(const TDataModuleMagF&) = delete;

    fb::Transaction Transazione2;

    TTabXForm& Sessione() const { return sessione_; }
    const std::string& MagazzinoCorrente() const { return magazzino_; }
    const std::string& AperturaCorrente() const { return apertura_; }
    int Decimali() const { return decimali_; }
    const std::string& ModelloPersonalizzazioni() const { return modello_; }

    // A company value (per user: of the session's user); empty when missing.
    std::string ValoreTabX(const std::string& nome, bool perUtente);

    // The customer's price for the article of `articolo` (Codice,
    // Estensione) from the company's price procedure, chosen once per module:
    // TROVAPREZZICONSCONTIAGEPV ("DocAbilitaFascePromoVeloci" = "1") or
    // TROVAPREZZICONSCONTIAGE when that exists, else TROVAPREZZICONSCONTI.
    // Fills PrezzoVendita, Sconto1..3, Provvigione (rounded to Decimali) and
    // the free-goods fields the procedure gives (reset to -1 / empty first).
    // False when the service is disabled ("DocAbilitaFasce" not "1"), the
    // customer is empty, or the procedure is missing or fails. `quantita`
    // and `data` are texts in the library's formats; a quantity that is
    // empty, "0" or not a number counts as 1. Errors of the customer's band
    // look-up reach the caller.
    bool PrezzoArticolo(const std::string& cliente, const std::string& data, const std::string& quantita,
                        const std::string& agente, TArticolo& articolo);
    // The procedure PrezzoArticolo calls (empty before its first call that
    // got that far).
    const std::string& ProceduraPrezzi() const { return procedura_; }

    // A code of n (>= 1) characters drawn from 0-9 A-Z.
    std::string CreaCodiceRandom(int n);
    // A code not yet in RANDOMCODE, registered there (committed on
    // Transazione2). At most kMaxEstrazioni draws: CodiciEsauritiError
    // beyond. A registration failing for another reason shows
    // "Errore interno durante l'inserimento del RANDOMCODE" and still
    // returns the code.
    std::string GeneraCodiceRandom(int n);
    static constexpr int kMaxEstrazioni = 1000;
    // RANDOMCODE rows this module registered (and committed) so far.
    long long CodiciRegistrati() const { return codiciRegistrati_; }
    // The article's third code: the one it has, or a new 5-character random
    // code. Only for the customisation model "VESK2012"; otherwise the
    // warning "Attenzione: personalizzazione GeneraCodice3Random non
    // trovata" and no code.
    std::optional<std::string> GeneraCodice3RandomDaCodice1(const std::string& codiceArticolo);

    // Rolls Transazione2 back and starts it again (a fresh snapshot).
    void RiavviaTransazione2();

private:
    long long codiciRegistrati_ = 0;
    void sceltaProcedura();

    TTabXForm& sessione_;
    std::string magazzino_, apertura_, modello_;
    int decimali_ = 2;
    bool abilitaFasce_ = false;
    bool promoVeloci_ = false;

    bool proceduraScelta_ = false;
    std::string procedura_;
    std::unique_ptr<fb::StoredProcedure> stoProc1_;  // null: procedure missing

    std::mt19937_64 random_;
    std::optional<fb::Statement> tabx_, tabxUtente_, cliente_, codiceUsato_, registraCodice_, codice3_;
};

class TDataModuleDocF {
public:
    // Starts Transazione2, creates the warehouse module, reads the last line
    // of the seven document families (user parameters "UltimaLineaDDT" ...)
    // with their default document types and the company values the document
    // services keep. fb::Error when a read fails.
    explicit TDataModuleDocF(TTabXForm& sessione);
    ~TDataModuleDocF();  // the warehouse module first
    TDataModuleDocF(const TDataModuleDocF&) = delete;
    TDataModuleDocF& operator=(const TDataModuleDocF&) = delete;

    fb::Transaction Transazione2;

    TTabXForm& Sessione() const { return sessione_; }
    TDataModuleMagF& DataModuleMag() const { return *mag_; }

    std::string ValoreTabX(const std::string& nome, bool perUtente);

    // Fills the record from the article master and the stock of the current
    // warehouse and opening (Codice, Estensione in; free-goods fields left
    // alone). False when the article does not exist; `messaggio` is then
    // "Articolo inesistente" when "ControlloTestoDoc1" is "1".
    bool DecodificaArticolo(TArticolo& articolo, std::string& messaggio);

    // Amount of a line: price × quantity less the three discounts in
    // cascade, rounded to the warehouse module's decimals.
    double ImportoRigaDDT(double prezzo, double quantita, double sconto1, double sconto2, double sconto3) const;
    double ImportoRigaOrdC(double prezzo, double quantita, double sconto1, double sconto2, double sconto3) const {
        return ImportoRigaDDT(prezzo, quantita, sconto1, sconto2, sconto3);
    }

    // The agent CLASSZONAAGE gives to (the article's classification number
    // "ClassificazionePerZonaAgente", the customer's zone); empty when none.
    // std::runtime_error when that company value is not a number from 1 to 6.
    void RicavaAgenteZona(const std::string& articolo, const std::string& estensione, const std::string& cliente,
                          std::string& agente);

    // LINEE.TIPODOCDEF of a line; empty for an empty or unknown line.
    std::string TipoDocDefaultLinea(const std::string& linea);

    // Why "ClassificazionePerZonaAgente" cannot be used (empty when it can):
    // only the agent by classification and zone needs it, so a wrong value
    // stops only the commands that look an agent up that way.
    const std::string& ErroreClassificazioneAgente() const { return erroreClassificazioneAgente_; }

    // The values read at creation: the user's last line of each family, its
    // default document type, and the company values (by name).
    const std::map<std::string, std::string>& Impostazioni() const { return impostazioni_; }

private:
    TTabXForm& sessione_;
    std::unique_ptr<TDataModuleMagF> mag_;
    std::map<std::string, std::string> impostazioni_;
    bool controlloTestoDoc1_ = false;
    int classificazioneAgente_ = 1;
    std::string erroreClassificazioneAgente_;
    std::optional<fb::Statement> tabx_, tabxUtente_, tipoDoc_, articolo_, articoloSenzaEst_, classe_, classeSenzaEst_,
        zona_, agente_;
};

}  // namespace brivona
