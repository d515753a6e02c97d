#include "ImportBDE/anagrafiche.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "ImportBDE/helpers.h"
#include "common/format.h"
#include "common/text.h"
#include "legacy/legacy.h"
#include "session/tabx.h"

namespace brivona::importbde {

namespace {

// The packaging and delivery attributes of the Mirtel article master, in the
// order their tags follow the note.
constexpr std::array<std::string_view, 13> kTagMirtel = {
    "PzPerImballo",      "NCtPerStrato",   "NStratiPerPallet",     "CtPerPallet",    "PesoImballo",
    "DimensioniImballo", "AltezzaMaxPallet", "TempiDiConsegna",    "MinimoConsegnaValore",
    "MinimoConsegnaMerce", "ScontoFineAnno", "ResoMerceScontoPerc", "Immagine"};

const Colonne& colonneAnamagBase() {
    static const Colonne c = {
        {"ID", "gen_id(IDANAMAGCOUNTER,1)", Forma::Fissa},
        {"CODICE", "Codice", Forma::SempreTesto},
        {"ESTENSIONE", "EstensioneCodice", Forma::TestoLibero},
        {"CODICE2", "CodiceArticolo2", Forma::TestoLibero},
        {"TIPOARTICOLO", "TipoArticolo", Forma::TestoLibero},
        {"DESCRIZIONE1", "Descrizione", Forma::TestoLibero},
        {"CLASSIFICAZIONE1", "Classificazione1", Forma::TestoLibero},
        {"CLASSIFICAZIONE2", "Classificazione2", Forma::TestoLibero},
        {"CLASSIFICAZIONE3", "Classificazione3", Forma::TestoLibero},
        {"CLASSIFICAZIONE4", "Classificazione4", Forma::TestoLibero, true},
        {"CLASSIFICAZIONE5", "NULL", Forma::Fissa},
        {"UDM", "UDM", Forma::Testo},
        {"CODIVA", "CodiceIva", Forma::Testo},
        {"FORNITORE", "FornitorePrincipale", Forma::Testo},
        {"PREZZOLISTINOFORNITORE", "PrezzoListinoFornitore", Forma::Numero},
        {"SCONTO1", "PercSconto1", Forma::Numero},
        {"SCONTO2", "PercSconto2", Forma::Numero},
        {"SCONTO3", "PercSconto3", Forma::Numero},
        {"PREZZOACQUISTONETTO", "PrezzoAcquistoNetto", Forma::Numero},
        {"PERCONERI", "PercOneri", Forma::Numero},
        {"NETTOPIUONERI", "NettoPiuOneri", Forma::Numero, true},
        {"PERCRICARICOVENDITA", "PercRicaricoVendita", Forma::Numero},
        {"PREZZOVENDITA", "PrezzoVendita", Forma::Numero},
        {"CODICEPRECEDENTE", "CodicePrecedente", Forma::Testo},
        {"ESTCODICEPRECEDENTE", "EstCodicePrecedente", Forma::Testo},
        {"CODICESOSTITUENTE", "CodiceSostituente", Forma::Testo},
        {"ESTCODICESOSTITUENTE", "EstCodiceSostituente", Forma::Testo, true},
        {"NOTE", "Note", Forma::TestoLibero},
        {"INFO1", "Info1", Forma::TestoLibero},
        {"INFO2", "Info2", Forma::TestoLibero},
        {"INFO3", "Info3", Forma::TestoLibero},
        {"INFO4", "Info4", Forma::TestoLibero},
        {"DATACREAZIONE", "DataCreazione", Forma::Data},
        {"DATAULTIMAMODIFICA", "DataUltimoAggiornamento", Forma::Data},
        {"PESO", "Peso", Forma::Numero},
    };
    return c;
}

Colonna& colonna(Colonne& c, std::string_view nome) {
    return *std::find_if(c.begin(), c.end(), [&](const Colonna& x) { return x.nome == nome; });
}

}  // namespace

const Colonne& colonneAnamag(ProfiloAnamag profilo) {
    static const Colonne mirtel = [] {
        Colonne c = colonneAnamagBase();
        colonna(c, "NOTE").forma = Forma::NoteConTag;
        return c;
    }();
    static const Colonne belvoro3 = [] {
        Colonne c = colonneAnamagBase();
        colonna(c, "CLASSIFICAZIONE5") = {"CLASSIFICAZIONE5", "PresidioSanitario", Forma::TestoLibero};
        auto dopoInfo4 = std::find_if(c.begin(), c.end(), [](const Colonna& x) { return x.nome == "INFO4"; }) + 1;
        c.insert(dopoInfo4, {{"INFO5", "ProdottoAntiparassitario", Forma::TestoLibero},
                             {"INFO6", "GruppoMerceologico", Forma::TestoLibero}});
        return c;
    }();
    switch (profilo) {
        case ProfiloAnamag::Mirtel: return mirtel;
        case ProfiloAnamag::Belvoro3: return belvoro3;
        case ProfiloAnamag::Base: break;
    }
    return colonneAnamagBase();
}

const Colonne& colonneProgmag() {
    static const Colonne c = {
        {"ID", "gen_id(IDPROGMAGCOUNTER,1)", Forma::Fissa},
        {"MAGAZZINO", "", Forma::Dato},
        {"IDAPERTURA", "0", Forma::Fissa},
        {"CODICE", "Codice", Forma::SempreTesto},
        {"ESTENSIONE", "EstensioneCodice", Forma::SempreTesto},
        {"GIACENZAINIZIALE", "GiacenzaIniziale", Forma::Numero},
        {"PREZZOMEDIOINIZIALE", "PrezzoMedioIniziale", Forma::Numero},
        {"SCORTAMINIMA", "ScortaMinima", Forma::Numero, true},
        {"QUANTITAPRESENTE", "QuantitaPresente", Forma::Numero},
        {"PREZZOMEDIO", "PrezzoMedio", Forma::Numero},
        {"ORDINIFOR", "OrdiniAFor", Forma::Numero},
        {"ORDINICLI", "OrdiniDaCli", Forma::Numero},
        {"QACQUISTATA", "QAcquistata", Forma::Numero},
        {"QVENDUTA", "QVenduta", Forma::Numero},
        {"QALTRICARICHI", "QAltriCarichi", Forma::Numero},
        {"QALTRISCARICHI", "QAltriScarichi", Forma::Numero, true},
        {"ULTIMADATAACQUISTO", "DataUltimoAcquisto", Forma::Data},
        {"ULTIMOPREZZOACQUISTO", "UltimoPrezzoAcquisto", Forma::Numero},
        {"UBICAZIONE", "Ubicazione", Forma::TestoLibero},
    };
    return c;
}

namespace {

bool legge(Forma f) { return f != Forma::Fissa && f != Forma::Dato; }

// Blanks and control characters off both ends (the old Trim).
std::string trimControlli(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

std::string testo(const legacy::Cursor& record, int indice) {
    return indice < 0 ? std::string() : record.text(indice);
}

}  // namespace

// --- value forms and INSERT rows ---------------------------------------------

fb::Param valoreCampo(Forma forma, const std::string& t) {
    switch (forma) {
        case Forma::Fissa:
        case Forma::Dato: return fb::Param{};
        case Forma::SempreTesto: return valoreSQL(FormaValore::ChiaveAccentata, t);
        case Forma::Testo:
        case Forma::Numero: return valoreSQL(FormaValore::Testo, t);
        case Forma::TestoLibero:
        case Forma::NoteConTag: return valoreSQL(FormaValore::TestoAccentato, t);
        case Forma::NumeroPunto: return valoreSQL(FormaValore::NumeroPunto, t);
        case Forma::Data: return valoreSQL(FormaValore::DataSQL, t);
        case Forma::DataMeseGiorno: return valoreSQL(FormaValore::DataMeseGiorno, t);
    }
    return fb::Param{};
}

std::string testoInsert(std::string_view tabella, const Colonne& colonne) {
    std::string sql = "INSERT INTO " + std::string(tabella) + "(";
    for (size_t i = 0; i < colonne.size(); ++i) {
        sql += colonne[i].nome;
        if (i + 1 < colonne.size()) sql += colonne[i].aCapo ? ",\n" : ",";
    }
    sql += ") VALUES(";
    for (size_t i = 0; i < colonne.size(); ++i) {
        sql += "\n";
        sql += colonne[i].forma == Forma::Fissa ? colonne[i].campo : std::string_view("?");
        sql += i + 1 < colonne.size() ? "," : ")";
    }
    return sql;
}

RigaInsert::RigaInsert(std::string_view tabella, const Colonne& colonne)
    : colonne_(colonne), sql_(testoInsert(tabella, colonne)) {}

bool RigaInsert::risolvi(RunHost& host, const legacy::Cursor& tabella, const std::string& nomeTabella,
                         bool campiFacoltativi) {
    indici_.assign(colonne_.size(), -1);
    indiciTag_.clear();
    std::vector<std::string_view> richiesti;
    for (const auto& c : colonne_) {
        if (!legge(c.forma)) continue;
        richiesti.push_back(c.campo);
        if (c.forma == Forma::NoteConTag) richiesti.insert(richiesti.end(), kTagMirtel.begin(), kTagMirtel.end());
    }
    std::vector<int> trovati;
    if (campiFacoltativi) {
        for (auto nome : richiesti) trovati.push_back(tabella.fieldIndex(nome));
    } else if (!indiciCampi(host, tabella, nomeTabella, richiesti, trovati)) {
        return false;
    }
    size_t k = 0;
    for (size_t i = 0; i < colonne_.size(); ++i) {
        if (!legge(colonne_[i].forma)) continue;
        indici_[i] = trovati[k++];
        if (colonne_[i].forma == Forma::NoteConTag)
            for (size_t t = 0; t < kTagMirtel.size(); ++t) indiciTag_.push_back(trovati[k++]);
    }
    return true;
}

const fb::Params& RigaInsert::valori(const legacy::Cursor& record, std::initializer_list<fb::Param> dati) {
    valori_.clear();
    auto dato = dati.begin();
    for (size_t i = 0; i < colonne_.size(); ++i) {
        const Colonna& c = colonne_[i];
        switch (c.forma) {
            case Forma::Fissa: break;
            case Forma::Dato: valori_.push_back(dato != dati.end() ? *dato++ : fb::Param{}); break;
            case Forma::NoteConTag: {
                std::string nota = trimControlli(testo(record, indici_[i]));
                for (size_t t = 0; t < kTagMirtel.size(); ++t) {
                    std::string v = testo(record, indiciTag_[t]);
                    if (v.empty()) continue;
                    nota += " <";
                    nota += kTagMirtel[t];
                    nota += "=" + v + ">";
                }
                valori_.push_back(valoreCampo(c.forma, nota));
                break;
            }
            default: valori_.push_back(valoreCampo(c.forma, testo(record, indici_[i]))); break;
        }
    }
    return valori_;
}

// --- shared pieces ---------------------------------------------------------------

std::string messaggioNonIntero(std::string_view cosa, const std::string& valore) {
    return std::string(cosa) + " \"" + valore + "\" non è un numero intero: elaborazione non eseguita";
}

bool indiciCampi(RunHost& host, const legacy::Cursor& tabella, const std::string& nomeTabella,
                 const std::vector<std::string_view>& campi, std::vector<int>& indici) {
    indici.clear();
    for (auto nome : campi) {
        int i = tabella.fieldIndex(nome);
        if (i < 0) {
            const std::string msg =
                "Il campo " + std::string(nome) + " non è presente nella tabella " + nomeTabella;
            host.logAppend(msg);
            host.ui().error(msg);
            return false;
        }
        indici.push_back(i);
    }
    return true;
}

void Azzera(RunHost& host, std::initializer_list<const char*> statements) {
    TolerantImport run(host);
    for (const char* sql : statements) {
        if (!run.execute(sql, {})) {
            run.abandon();
            host.ui().error("Elaborazione fallita");
            return;
        }
    }
    run.finish("Azzeramento completato");
}

// --- the article master -----------------------------------------------------------

std::string testoInsertAnamag(ProfiloAnamag profilo) { return testoInsert("ANAMAG", colonneAnamag(profilo)); }
std::string testoInsertProgmag() { return testoInsert("PROGMAG", colonneProgmag()); }

void ImportaAnamag(RunHost& host, const std::string& magazzinoCorrente, ProfiloAnamag profilo) {
    TolerantImport run(host);
    // The warehouse reaches MAGAZZINO of every progress row: a whole number or nothing.
    const auto magazzino = textToInt(magazzinoCorrente);
    if (!magazzino) {
        const std::string msg = messaggioNonIntero("Il magazzino corrente", magazzinoCorrente);
        host.logAppend(msg);
        host.ui().error(msg);
        return;
    }
    const fb::Param magazzinoTesto = std::to_string(*magazzino);

    legacy::Table tabella;
    if (!run.openLegacy(tabella, legacyFolder(run.session(), "ANAMAG"), "ANAMAG.DB", "ANAMAG")) return;
    const auto totale = tabella.recordCount();

    RigaInsert articolo("ANAMAG", colonneAnamag(profilo));
    RigaInsert progressivo("PROGMAG", colonneProgmag());
    if (!articolo.risolvi(host, tabella, "ANAMAG") || !progressivo.risolvi(host, tabella, "ANAMAG")) return;

    long long fatti = 0;
    for (tabella.first(); !tabella.eof(); tabella.next()) {
        run.recordRead();
        run.execute(articolo.sql(), articolo.valori(tabella));
        run.execute(progressivo.sql(), progressivo.valori(tabella, {magazzinoTesto}));
        run.progress(++fatti, totale);
    }
    run.finish();
}

void AzzeraAnamag(RunHost& host) { Azzera(host, {"DELETE FROM ANAMAG", "DELETE FROM PROGMAG"}); }

void AggiornaClassificazione5(RunHost& host) {
    TolerantImport run(host);
    legacy::Table tabella;
    if (!run.openLegacy(tabella, legacyFolder(run.session(), "ANAMAG"), "ANAMAG.DB", "ANAMAG")) return;
    const auto totale = tabella.recordCount();
    std::vector<int> i;
    if (!indiciCampi(host, tabella, "ANAMAG", {"PresidioSanitario", "Codice", "EstensioneCodice"}, i)) return;

    const std::string sql =
        "UPDATE ANAMAG SET \n"
        "CLASSIFICAZIONE5 = ? \n"
        "WHERE CODICE=? AND COALESCE(ESTENSIONE,'')=? ";
    long long fatti = 0;
    for (tabella.first(); !tabella.eof(); tabella.next()) {
        run.recordRead();
        run.execute(sql, {valoreCampo(Forma::TestoLibero, tabella.text(i[0])),
                          valoreCampo(Forma::SempreTesto, tabella.text(i[1])),
                          valoreCampo(Forma::SempreTesto, tabella.text(i[2]))});
        run.progress(++fatti, totale);
    }
    run.finish();
}

}  // namespace brivona::importbde
