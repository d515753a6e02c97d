// The members of the document family: the four base members (the layout of
// the product's own earlier edition) and the profile members Fendor, KVD,
// Kalvexord and Salvon. "a-b" below means positions a to b of the legacy
// record, in field order, as converted values.
#include <utility>

#include "ImportBDE/documenti.h"

namespace brivona::importbde::documenti {

namespace {

using Valori = ColumnMaps;

// Takes the left list by value and appends, so a chain such as conv(1, 8) + conv(10, 14) + pos(15,
// Testo) builds one list in order without changing its operands.
Valori operator+(Valori a, const Valori& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Single-column overload; the order of + is the column order of the statement.
Valori operator+(Valori a, ColumnMap b) {
    a.push_back(std::move(b));
    return a;
}

// The forms of a value: plain-quoted or accent-quoted, NULL when empty.
constexpr auto Testo = FormaValore::Testo;
constexpr auto Accentato = FormaValore::TestoAccentato;

// The same forms always quoted, never NULL.
FormaValore sempre(FormaValore f) {
    // Only Accentato keeps its accent in the always-quoted form; any other form, Testo or
    // Convertito included, becomes Chiave.
    return f == Accentato ? FormaValore::ChiaveAccentata : FormaValore::Chiave;
}

// The document's identifier, supplied by the run (one generator value per header).
ColumnMap id() { return ColumnMap("", Source::Supplied, FormaValore::Chiave); }
// The series name (LINEE.Nome), or the member's fixed text for it, supplied by the run.
ColumnMap linea(FormaValore f) { return ColumnMap("", Source::Supplied, sempre(f)); }
// Read by field name, so it does not depend on the record's positions; every member writes it with
// DataSQLSempre.
ColumnMap dataDocumento() { return ColumnMap("", Source::Field, FormaValore::DataSQLSempre, "DataDocumento"); }
// Also read by name; the member chooses plain or accented text, always quoted.
ColumnMap nDocumento(FormaValore f) { return ColumnMap("", Source::Field, sempre(f), "NDocumento"); }
// A constant in key form; orders use it for their fixed document type.
ColumnMap fisso(std::string testo) { return ColumnMap("", Source::Constant, FormaValore::Chiave, std::move(testo)); }
// The party pair of delivery notes: the code at position 3 goes to the
// supplier when position 26 reads exactly "FORNITORE", else to the customer;
// an empty code stays an empty text.
ColumnMap parte(bool fornitore) {
    return ColumnMap("", Source::Position, FormaValore::ChiaveAccentata).at(3).onlyWhen(When{26, "FORNITORE", !fornitore});
}
// The pair is listed customer first to match CODICECLIENTE, CODICEFORNITORE in the DDT header.
ColumnMap cliente() { return parte(false); }
ColumnMap fornitore() { return parte(true); }
// One position in the given form, NULL when empty (the form of every last value).
ColumnMap pos(int p, FormaValore f) { return ColumnMap("", Source::Position, f).at(p); }
// Read by field name in the legacy table instead of by position.
ColumnMap campo(std::string nome, FormaValore f) { return ColumnMap("", Source::Field, f, std::move(nome)); }
// Positions a to b as converted values.
Valori conv(int a, int b) {
    // Inclusive on both ends: conv(4, 47) gives 44 columns, positions 4 through 47, and a > b
    // gives none.
    Valori out;
    for (int p = a; p <= b; ++p) out.push_back(pos(p, FormaValore::Convertito));
    return out;
}

// --- Delivery notes -------------------------------------------------------------

const char* const kRigheDDT =
    "INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, ESTENSIONECODICE, CODICEARTICOLOCLIFOR, "
    "DESCRIZIONE, NUMERATA, UDM, QUANTITAINCIFRE,";

// The five shared lines name 42 columns; the member's own last line ends the list and must close
// with "VALUES(".
std::vector<std::string> testataDDT(const char* ultima) {
    return {"INSERT INTO DDT (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, CODICEFORNITORE, RAGSOCDEST, "
            "INDIRIZZODEST, CAPDEST,",
            "CITTADEST, PROVINCIADEST, NAZIONEDEST, CAUSALETRASPORTO, DATAINIZIOTRASP, ORAINIZIOTRASP, "
            "TRASPORTOACURA,",
            "VETTORE, PORTO, PESO, COLLI, ASPETTOBENI, SPESETRASPORTO, SPESEIMBALLO, NOTE, LUOGODIPARTENZA, "
            "FATTURATO,",
            "STAMPATO, SCARICATO, TIPODOCUMENTO, CODICEINTESTATARIOFATT, STATOCONTOTERZI, GENERARENOTEESENZIONE, "
            "CODICEPAGAMENTO,",
            "DECORRENZAPAGAMENTO, CODICEBANCA, BANCA, CODICEBANCAABI, CODICESPORTELLOCAB, NCONTOCORRENTE, AGENTE, "
            "DIVISA, CAMBIO,",
            ultima};
}

// Identifier, series, date, number, the party pair; then positions from 4.
Valori inizioDDT() {
    return {id(), linea(Testo), dataDocumento(), nDocumento(Testo), cliente(), fornitore()};
}

// righe2 and testata6 are the last column lines; their columns must match righe, which follows the
// id, and testata, which follows the six values of inizioDDT.
Membro ddt(std::string pulsante, std::string didascalia, std::string pagina, const char* righe2, Valori righe,
           const char* testata6, Valori testata) {
    Membro m;
    m.pulsante = std::move(pulsante);
    m.didascalia = std::move(didascalia);
    m.pagina = std::move(pagina);
    m.tipo = Tipo::DDT;
    // CODICEDOCUMENTO, the first rows column, takes the header's identifier, which ties each row
    // to its header.
    m.righe = {{kRigheDDT, righe2}, Valori{id()} + righe};
    // The six fixed values fill ID through CODICEFORNITORE, so the member's positions start at the
    // seventh column.
    m.testata = {testataDDT(testata6), inizioDDT() + testata};
    return m;
}

// --- Invoices -----------------------------------------------------------------------

std::vector<std::string> testataFatture(const char* ultima) {
    return {"INSERT INTO FATTURE (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, TIPODOCUMENTO, CODICECLIENTE, CODICEAGENTE, "
            "CODICEBANCA, BANCA, CODICEBANCAABI, CODICESPORTELLOCAB, NCONTOCORRENTE, TOTALEMERCE, PERCSCONTO, "
            "NETTOMERCE,",
            "SPESEBANCARIE, SPESETRASPORTO, SPESEIMBALLO, IMPONIBILE1, IMPONIBILE2, IMPONIBILE3, IMPONIBILE4, "
            "IMPONIBILE5, CODIVA1, CODIVA2, CODIVA3, CODIVA4, CODIVA5, PERCIVA1, PERCIVA2, PERCIVA3, PERCIVA4, "
            "PERCIVA5, IMPOSTA1,",
            "IMPOSTA2, IMPOSTA3, IMPOSTA4, IMPOSTA5, ESENZIONE1, ESENZIONE2, ESENZIONE3, ESENZIONE4, ESENZIONE5, "
            "TOTALEIMPONIBILE, TOTALEIVA, ARTICOLO15A, ARTICOLO15B, TOTALEDOCUMENTO, PAGAMENTO, "
            "DECORRENZAPAGAMENTO, NOTE, PAGATO,",
            "STAMPATO, REGISTRATO, CODICEINTREGISTRDOC, PERCRITACC, RITACC, TOTNETTODAPAGARE, INFO1, INFO2, DIVISA, "
            "CAMBIO, SCARICATO, MOSTRAINVALUTA, ACC, RAGSOCDEST, INDIRIZZODEST, CAPDEST, CITTADEST, PROVINCIADEST, "
            "NAZIONEDEST,",
            ultima};
}

// Base members end with OPERATORE: the shared lines' 71 columns plus these 9 make 80.
const char* const kUltimaFattureBase =
    "DATAINIZIOTRASP, ORAINIZIOTRASP, TRASPORTOACURA, VETTORE, PORTO, PESO, COLLI, ASPETTOBENI, OPERATORE) VALUES(";
// Profile members stop at ASPETTOBENI: 71 plus 8 make 79, matching 4 + 74 + 1 values in
// testataFattureProfili.
const char* const kUltimaFattureProfili =
    "DATAINIZIOTRASP, ORAINIZIOTRASP, TRASPORTOACURA, VETTORE, PORTO, PESO, COLLI, ASPETTOBENI) VALUES(";

// Identifier, series, date, number; then positions from 3 (no party rule).
Valori inizioFatture() { return {id(), linea(Accentato), dataDocumento(), nDocumento(Accentato)}; }
// The profile members' header: positions 3-76, last 77.
Valori testataFattureProfili() { return inizioFatture() + conv(3, 76) + pos(77, Accentato); }

// Every invoice member starts with the profile header; the base member replaces it afterwards.
Membro fattura(std::string pulsante, std::string didascalia, std::string pagina, std::vector<std::string> righe,
               Valori valoriRighe) {
    Membro m;
    m.pulsante = std::move(pulsante);
    m.didascalia = std::move(didascalia);
    m.pagina = std::move(pagina);
    m.tipo = Tipo::FT;
    // CODICEFATTURA, the first rows column, takes the header identifier.
    m.righe = {std::move(righe), Valori{id()} + valoriRighe};
    m.testata = {testataFatture(kUltimaFattureProfili), testataFattureProfili()};
    return m;
}

// These members share one row layout of 9 columns and differ only in their series and row
// positions.
Membro salvon(std::string pulsante, std::string didascalia, std::string serie, Valori valoriRighe) {
    Membro m = fattura(std::move(pulsante), std::move(didascalia), "TabSheet1",
                       {"INSERT INTO RIGHE (CODICEFATTURA, NRIGA, CODICEARTICOLO, DESCRIZIONE,",
                        "UDM, QUANTITA, PREZZOUNITARIO, IMPORTO, CODIVA) VALUES("},
                       std::move(valoriRighe));
    // The LINEE query then keeps only the series whose NOME equals this text.
    m.soloSerie = std::move(serie);
    // Series FATTURE is written with LINEA FT01 and FT2 with FT02; any other name keeps its own.
    m.lineaFissa = {{"FATTURE", "FT01"}, {"FT2", "FT02"}};
    // The typed filter fields are then not read and the whole series comes in primary-index order.
    m.intervallo = false;
    m.saltaRigheSenzaNumero = true;
    m.erroriConRiferimento = true;
    return m;
}

// --- Orders -------------------------------------------------------------------------

std::vector<std::string> testataOrdc(const char* ultima) {
    return {"INSERT INTO ORDC (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, RAGSOCDEST, INDIRIZZODEST, "
            "CAPDEST, CITTADEST, PROVINCIADEST, NAZIONEDEST, CAUSALETRASPORTO, DATAINIZIOTRASP,",
            "ORAINIZIOTRASP, TRASPORTOACURA, VETTORE, PORTO, PESO, COLLI, ASPETTOBENI, SPESETRASPORTO, SPESEIMBALLO, "
            "NOTE, LUOGODIPARTENZA, FATTURATO, STAMPATO, SCARICATO, TIPODOCUMENTO,",
            "CODICEINTESTATARIOFATT, STATOCONTOTERZI, GENERARENOTEESENZIONE, CODICEPAGAMENTO, DECORRENZAPAGAMENTO, "
            "CODICEBANCA, BANCA, CODICEBANCAABI, CODICESPORTELLOCAB, NCONTOCORRENTE, AGENTE,",
            ultima};
}

std::vector<std::string> testataOrdf(const char* ultima) {
    return {"INSERT INTO ORDF (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, RAGSOCDEST, INDIRIZZODEST, "
            "CAPDEST, CITTADEST, PROVINCIADEST,",
            "NAZIONEDEST, CAUSALETRASPORTO, DATAINIZIOTRASP, ORAINIZIOTRASP, TRASPORTOACURA, VETTORE, PORTO, PESO, "
            "COLLI, ASPETTOBENI, SPESETRASPORTO, SPESEIMBALLO,",
            "NOTE, LUOGODIPARTENZA, FATTURATO, STAMPATO, SCARICATO, TIPODOCUMENTO, CODICEINTESTATARIOFATT, "
            "STATOCONTOTERZI, GENERARENOTEESENZIONE, CODICEPAGAMENTO,",
            "DECORRENZAPAGAMENTO, CODICEBANCA, BANCA, CODICEBANCAABI, CODICESPORTELLOCAB, NCONTOCORRENTE, AGENTE, "
            "DIVISA, CAMBIO, MOSTRAINVALUTA, TOTALEIMPONIBILE,",
            ultima};
}

const char* const kRigheOrdc =
    "INSERT INTO RIGHEORDC (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, ESTENSIONECODICE, CODICEARTICOLOCLIFOR, "
    "DESCRIZIONE,";
const char* const kRigheOrdf =
    "INSERT INTO RIGHEORDF (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, ESTENSIONECODICE, CODICEARTICOLOCLIFOR, "
    "DESCRIZIONE, NUMERATA, UDM,";

// Identifier, series, date, number, positions 3-25, the fixed document type;
// then positions from 27 (position 26 is not read).
Valori inizioOrdine(FormaValore lineaForma, const char* tipoDocumento) {
    return Valori{id(), linea(lineaForma), dataDocumento(), nDocumento(Testo)} + conv(3, 25) +
           fisso(tipoDocumento);
}

// righe and testata are full column lines; the header values follow the 28 of inizioOrdine, the
// row values follow the id.
Membro ordine(Tipo tipo, std::string pulsante, std::string didascalia, std::string pagina,
              std::vector<std::string> righe, Valori valoriRighe, std::vector<std::string> testata,
              Valori valoriTestata) {
    Membro m;
    m.pulsante = std::move(pulsante);
    m.didascalia = std::move(didascalia);
    m.pagina = std::move(pagina);
    m.tipo = tipo;
    m.righe = {std::move(righe), Valori{id()} + valoriRighe};
    // Customer orders write LINEA accented and type OC; supplier orders write plain text and OF.
    const bool clienti = tipo == Tipo::ORDC;
    // inizioOrdine fills 4 + 23 + 1 = 28 columns, so the constant lands on TIPODOCUMENTO, the 28th
    // column of both ORDC and ORDF, and the member's values resume with position 27 at column 29.
    m.testata = {std::move(testata),
                 inizioOrdine(clienti ? Accentato : Testo, clienti ? "OC" : "OF") + valoriTestata};
    return m;
}

// Called once by membri(); the order of the pushes is the order of the returned list.
std::vector<Membro> costruisci() {
    const std::string p1 = "TabSheet1";
    const std::string kalvexord = "TabSheet5";
    std::vector<Membro> m;

    // Delivery notes (position 9 of the rows is never read).
    m.push_back(ddt("ButtonImportDDT", "Import DDT", p1,
                    "PREZZOUNITARIO, SCONTO, SCONTO2, SCONTO3, IMPORTO, CODIVA) VALUES(",
                    conv(1, 8) + conv(10, 14) + pos(15, Testo),
                    "MOSTRAINVALUTA, TOTALEIMPONIBILE, OPERATORE, INFO1, INFO2, DATACARICO, COSTIDELCORRIERE, "
                    "DATAFATTURA, NUMEROFATTURA) VALUES(",
                    conv(4, 47) + pos(48, Accentato)));
    // As in the base member above (rows 1 + 8 + 5 + 1 = 15, header 6 + 44 + 1 = 51), row position
    // 9 is skipped; here rows take 1 + 8 + 8 + 1 = 18 columns and the header 6 + 38 + 1 = 45.
    m.push_back(ddt("ButtonDdtFendor", "Import DDT FENDOR", p1,
                    "PREZZOUNITARIO, SCONTO, SCONTO2, SCONTO3, IMPORTO, CODIVA,PERCPROVVIGIONE,PREZZOFORZATO,AGENTE) "
                    "VALUES(",
                    conv(1, 8) + conv(10, 17) + pos(18, Testo),
                    "MOSTRAINVALUTA, TOTALEIMPONIBILE, OPERATORE) VALUES(", conv(4, 41) + pos(42, Accentato)));
    // Rows: seven columns after the shared nine, filled by 1 + 8 + 6 + 1 = 16 values; the header
    // has the same 45 columns as the previous member.
    m.push_back(ddt("ButtonImpDTTKVD", "Import DDT KVD", p1,
                    "PREZZOUNITARIO, SCONTO, IMPORTO, CODIVA,PERCPROVVIGIONE,PREZZOFORZATO,AGENTE) VALUES(",
                    conv(1, 8) + conv(10, 15) + pos(16, Testo),
                    "MOSTRAINVALUTA, TOTALEIMPONIBILE, OPERATORE) VALUES(", conv(4, 41) + pos(42, Accentato)));
    // Rows 1 + 8 + 3 + 1 = 13 columns; the header ends with INFO1 and INFO2 instead of OPERATORE,
    // 6 + 39 + 1 = 46 values.
    m.push_back(ddt("Button12", "Import DDT KALVEXORD", kalvexord, "PREZZOUNITARIO, SCONTO, IMPORTO, CODIVA) VALUES(",
                    conv(1, 8) + conv(10, 12) + pos(13, Testo),
                    "MOSTRAINVALUTA, TOTALEIMPONIBILE, INFO1, INFO2) VALUES(", conv(4, 42) + pos(43, Accentato)));

    // Invoices.
    {
        // Base invoice rows: the id, positions 1-12 and 13, 14 columns.
        Membro base = fattura("ButtonImportFatture", "Import Fatture", p1,
                              {"INSERT INTO RIGHE (CODICEFATTURA, NRIGA, CODICEARTICOLO, ESTENSIONECODICE, "
                               "CODICEARTICOLOCLIFOR, DESCRIZIONE,",
                               "UDM, QUANTITA, PREZZOUNITARIO, SCONTO, SCONTO2, SCONTO3, IMPORTO, CODIVA) VALUES("},
                              conv(1, 12) + pos(13, Testo));
        // Reads one more header position than the profile layout: positions 3-77 and 78 last, 4 +
        // 75 + 1 = 80 values for the 80 columns.
        base.testata = {testataFatture(kUltimaFattureBase), inizioFatture() + conv(3, 77) + pos(78, Accentato)};
        m.push_back(std::move(base));
    }
    // Read by name and appended after the positional values for PERCPROVVIGIONE and AGENTE;
    // Valori{} gives the + chain a list on its left.
    const Valori provvigioneAgente = Valori{} + campo("PercProvvigione", Testo) + campo("Agente", Testo);
    // 16 columns: the id, positions 1-12, position 13, then the two named fields.
    m.push_back(fattura("ButtonFattureFendor", "Import Fatture FENDOR", p1,
                        {"INSERT INTO RIGHE (CODICEFATTURA,NRIGA,", "CODICEARTICOLO,ESTENSIONECODICE,",
                         "CODICEARTICOLOCLIFOR,DESCRIZIONE,UDM,QUANTITA,", "PREZZOUNITARIO,SCONTO,SCONTO2,SCONTO3,IMPORTO,",
                         "CODIVA,PERCPROVVIGIONE,AGENTE) VALUES("},
                        conv(1, 12) + pos(13, Testo) + provvigioneAgente));
    // 14 columns: the id, positions 1-10, position 13, then the two named fields; positions 11 and
    // 12 are not read.
    m.push_back(fattura("ButtonImportFattureKVD", "Import Fatture KVD", p1,
                        {"INSERT INTO RIGHE (CODICEFATTURA,NRIGA,", "CODICEARTICOLO,ESTENSIONECODICE,",
                         "CODICEARTICOLOCLIFOR,DESCRIZIONE,UDM,QUANTITA,", "PREZZOUNITARIO,SCONTO,IMPORTO,",
                         "CODIVA,PERCPROVVIGIONE,AGENTE) VALUES("},
                        conv(1, 10) + pos(13, Testo) + provvigioneAgente));
    // 11 columns; CODIVA comes from the CodIva field by name instead of a position.
    m.push_back(fattura("Button13", "Import Fatture KALVEXORD", kalvexord,
                        {"INSERT INTO RIGHE (CODICEFATTURA,NRIGA,", "CODICEARTICOLO,ESTENSIONECODICE,",
                         "DESCRIZIONE,UDM,QUANTITA,", "PREZZOUNITARIO,SCONTO,IMPORTO,", "CODIVA) VALUES("},
                        conv(1, 9) + campo("CodIva", Testo)));
    // Rows: the id, positions 1-7 and 8, 9 columns.
    m.push_back(salvon("ButtonFattureSalvon", "Import FT01 SALVON", "FATTURE", conv(1, 7) + pos(8, Testo)));
    // Positions 3-4 and 9-11 are not read; position 12 fills IMPORTO in accented form and 13 fills
    // CODIVA.
    m.push_back(salvon("ButtonImpFT02Salvon", "Import FT02 SALVON", "FT2",
                       conv(1, 2) + conv(5, 8) + pos(12, Accentato) + pos(13, Testo)));

    // Customer orders.
    const char* ultimaOrdcProfili = "DIVISA, CAMBIO, MOSTRAINVALUTA, TOTALEIMPONIBILE) VALUES(";
    // Rows 1 + 17 + 1 = 19 columns; header 28 + 21 + 1 = 50.
    m.push_back(ordine(Tipo::ORDC, "ButtonImportOClienti", "Import Ordini clienti", p1,
                       {kRigheOrdc,
                        "NUMERATA, UDM, QUANTITAINCIFRE, QUANTITAINLETTERE, PREZZOUNITARIO, SCONTO, SCONTO2, SCONTO3, "
                        "IMPORTO, CODIVA, QUANTITAINPREPARAZIONE, QUANTITAINCONSEGNA, QUANTITAFATTURATA) VALUES("},
                       conv(1, 17) + pos(18, Testo),
                       testataOrdc("DIVISA, CAMBIO, MOSTRAINVALUTA, TOTALEIMPONIBILE, DATACONSEGNA, SETTIMANACONSEGNA, "
                                   "OPERATORE, INFO1, INFO2, PERSONARIFERIMENTO, TIPORICHIESTA) VALUES("),
                       conv(27, 47) + pos(48, Accentato)));
    // Row position 17 is skipped, 1 + 16 + 1 = 18 columns; header 28 + 14 + 1 = 43.
    m.push_back(ordine(Tipo::ORDC, "ButtonOrdCliFendor", "Import Ordini clienti FENDOR", p1,
                       {kRigheOrdc,
                        "NUMERATA, UDM, QUANTITAINCIFRE, QUANTITAINLETTERE, PREZZOUNITARIO, SCONTO, SCONTO2, SCONTO3, "
                        "IMPORTO, CODIVA, PERCPROVVIGIONE, AGENTE) VALUES("},
                       conv(1, 16) + pos(18, Testo), testataOrdc(ultimaOrdcProfili), conv(27, 40) + pos(41, Accentato)));
    // Row position 15 is skipped, 1 + 14 + 1 = 16 columns; the header matches the previous member.
    m.push_back(ordine(Tipo::ORDC, "ButtonImpOrdCliKVD", "Import Ordini clienti KVD", p1,
                       {kRigheOrdc,
                        "NUMERATA, UDM, QUANTITAINCIFRE, QUANTITAINLETTERE, PREZZOUNITARIO, SCONTO, IMPORTO, CODIVA, "
                        "PERCPROVVIGIONE, AGENTE) VALUES("},
                       conv(1, 14) + pos(16, Testo), testataOrdc(ultimaOrdcProfili), conv(27, 40) + pos(41, Accentato)));
    // Rows 1 + 12 + 1 = 14 columns; header 28 + 16 + 1 = 45, ending with INFO1 and INFO2.
    m.push_back(ordine(Tipo::ORDC, "Button14", "Import Ordini clienti KALVEXORD", kalvexord,
                       {kRigheOrdc,
                        "NUMERATA, UDM, QUANTITAINCIFRE, QUANTITAINLETTERE, PREZZOUNITARIO, SCONTO, IMPORTO, CODIVA) "
                        "VALUES("},
                       conv(1, 12) + pos(13, Testo),
                       testataOrdc("DIVISA, CAMBIO, MOSTRAINVALUTA, TOTALEIMPONIBILE, INFO1, INFO2) VALUES("),
                       conv(27, 42) + pos(43, Accentato)));

    // Supplier orders (the supplier's code goes to CODICECLIENTE).
    const char* righeOrdfProfili =
        "QUANTITAINCIFRE, QUANTITAINLETTERE, PREZZOUNITARIO, SCONTO, IMPORTO, CODIVA) VALUES(";
    // Rows 1 + 14 + 1 = 16 columns; header 28 + 20 + 1 = 49, CODICEIBAN last in plain text form.
    m.push_back(ordine(Tipo::ORDF, "ButtonImportOFornitori", "Import Ordini fornitori", p1,
                       {kRigheOrdf,
                        "QUANTITAINCIFRE, QUANTITAINLETTERE, PREZZOUNITARIO, SCONTO, SCONTO2, SCONTO3, IMPORTO, CODIVA) "
                        "VALUES("},
                       conv(1, 14) + pos(15, Testo),
                       testataOrdf("DATACONSEGNA, SETTIMANACONSEGNA, OPERATORE, INFO1, INFO2, CODICEIBAN) VALUES("),
                       conv(27, 46) + pos(47, Testo)));
    // Rows 1 + 12 + 1 = 14 columns; header 28 + 15 + 1 = 44.
    m.push_back(ordine(Tipo::ORDF, "ButtonOrdFornFendor", "Import Ordini fornitori FENDOR", p1,
                       {kRigheOrdf, righeOrdfProfili}, conv(1, 12) + pos(13, Testo),
                       testataOrdf("CODICEIBAN) VALUES("), conv(27, 41) + pos(42, Testo)));
    // Same rows as the previous member; header 28 + 16 + 1 = 45 with INFO1 and INFO2.
    m.push_back(ordine(Tipo::ORDF, "Button15", "Import Ordini fornitori KALVEXORD", kalvexord,
                       {kRigheOrdf, righeOrdfProfili}, conv(1, 12) + pos(13, Testo),
                       testataOrdf("INFO1,INFO2) VALUES("), conv(27, 42) + pos(43, Testo)));
    return m;
}

}  // namespace

const std::vector<Membro>& membri() {
    // Built on first call and kept for the rest of the program, so pointers handed out by membro
    // stay valid.
    static const std::vector<Membro> tabella = costruisci();
    return tabella;
}

}  // namespace brivona::importbde::documenti
