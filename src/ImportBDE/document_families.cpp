// The families of documents: the four base families (the layout of the
// product's own earlier edition) and the profile families Fendor, KVD,
// Kalvexord and Salvon. "a-b" below means positions a to b of the legacy
// record, in field order, as converted values.
#include <utility>

#include "ImportBDE/documents.h"

namespace brivona::importbde::documents {
using namespace brivona::contract;

namespace {

using Values = ColumnMaps;

// Appends b after a copy of a, so families can be written as chains such as converted(1, 8) +
// converted(10, 14) + pos(15, Plain).
Values operator+(Values a, const Values& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Appends a single map, for chains that end in one pos, field or fixed value.
Values operator+(Values a, ColumnMap b) {
    a.push_back(std::move(b));
    return a;
}

// The forms of a value: plain-quoted or accent-quoted, NULL when empty.
constexpr auto Plain = ValueForm::Text;
// Accented is the free-text form. always() turns it into KeyAccented and every other form into
// Key.
constexpr auto Accented = ValueForm::FreeText;

// The same forms always quoted, never NULL.
ValueForm always(ValueForm f) {
    // Any form other than Accented maps to Key: always(Plain) gives Key, and always(Accented)
    // gives KeyAccented.
    return f == Accented ? ValueForm::KeyAccented : ValueForm::Key;
}

// The document's identifier, supplied by the run (one generator value per header).
ColumnMap id() { return ColumnMap("", Source::Supplied, ValueForm::Key); }
// The series name (LINEE.Nome), or the family's fixed text for it, supplied by the run.
ColumnMap series(ValueForm f) { return ColumnMap("", Source::Supplied, always(f)); }
// Read by field name, not by position, so the date does not depend on where DataDocumento sits in
// the legacy record.
ColumnMap documentDate() { return ColumnMap("", Source::Field, ValueForm::SqlDateAlways, "DataDocumento"); }
// By field name and never NULL; the form (Plain or Accented) is chosen per family.
ColumnMap documentNumber(ValueForm f) { return ColumnMap("", Source::Field, always(f), "NDocumento"); }
// A constant in the Key form, written quoted even when the text is empty.
ColumnMap fixed(std::string text) { return ColumnMap("", Source::Constant, ValueForm::Key, std::move(text)); }
// The party pair of delivery notes: the code at position 3 goes to the
// supplier when position 26 reads exactly "FORNITORE", else to the customer;
// an empty code stays an empty text.
ColumnMap party(bool supplier) {
    // Only the third argument of When differs between the two maps. For example, position 26
    // "FORNITORE" with code "F12" gives supplier() "F12" and customer() an empty text; any other
    // value at 26 gives the reverse.
    return ColumnMap("", Source::Position, ValueForm::KeyAccented).at(3).onlyWhen(When{26, "FORNITORE", !supplier});
}
ColumnMap customer() { return party(false); }
ColumnMap supplier() { return party(true); }
// One position in the given form, NULL when empty (the form of every last value).
ColumnMap pos(int p, ValueForm f) { return ColumnMap("", Source::Position, f).at(p); }
// A legacy field by name, in the given form; used where a family reads a value by name instead of
// by position.
ColumnMap field(std::string name, ValueForm f) { return ColumnMap("", Source::Field, f, std::move(name)); }
// Positions a to b as converted values.
Values converted(int a, int b) {
    // Both ends are included: converted(4, 47) gives 44 maps. A range with b below a gives none.
    Values out;
    for (int p = a; p <= b; ++p) out.push_back(pos(p, ValueForm::Converted));
    return out;
}

// --- Delivery notes -------------------------------------------------------------

const char* const kDdtRows =
    "INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, ESTENSIONECODICE, CODICEARTICOLOCLIFOR, "
    "DESCRIZIONE, NUMERATA, UDM, QUANTITAINCIFRE,";

// The first five lines are shared by every delivery-note family and hold 42 columns, ID through
// CAMBIO. The family's last line adds its own columns and opens the values with "VALUES(".
std::vector<std::string> ddtHeader(const char* last) {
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
            last};
}

// Identifier, series, date, number, the party pair; then positions from 4.
Values ddtStart() {
    // These six values fill ID, LINEA, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE and
    // CODICEFORNITORE. Header values continue at position 4 because position 3 feeds the party
    // pair.
    return {id(), series(Plain), documentDate(), documentNumber(Plain), customer(), supplier()};
}

// The value count must equal the column count. In the base family, rows have 9 + 6 = 15 columns
// and 1 + 8 + 5 + 1 = 15 values; the header has 42 + 9 = 51 columns and 6 + 44 + 1 = 51 values.
Family ddt(std::string button, std::string caption, std::string page, const char* rowsLine2, Values rowValues,
           const char* headerLine6, Values headerValues) {
    Family f;
    f.button = std::move(button);
    f.caption = std::move(caption);
    f.page = std::move(page);
    f.kind = Kind::DDT;
    // The document identifier goes first, into CODICEDOCUMENTO, so every row carries its header's
    // generator value.
    f.rows = {{kDdtRows, rowsLine2}, Values{id()} + rowValues};
    f.header = {ddtHeader(headerLine6), ddtStart() + headerValues};
    return f;
}

// --- Invoices -----------------------------------------------------------------------

std::vector<std::string> invoiceHeader(const char* last) {
    // The first four lines hold 71 columns, ID through NAZIONEDEST. The closing line adds 9
    // columns (with OPERATORE) or 8, giving 80 or 79 in all.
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
            last};
}

// Used only by the base invoice family. With OPERATORE it needs one value more than the profile
// families: 4 + 75 + 1 = 80.
const char* const kInvoiceLastLineBase =
    "DATAINIZIOTRASP, ORAINIZIOTRASP, TRASPORTOACURA, VETTORE, PORTO, PESO, COLLI, ASPETTOBENI, OPERATORE) VALUES(";
// Without OPERATORE: 71 + 8 = 79 columns, filled by profileInvoiceHeader with 4 + 74 + 1 = 79
// values.
const char* const kInvoiceLastLineProfiles =
    "DATAINIZIOTRASP, ORAINIZIOTRASP, TRASPORTOACURA, VETTORE, PORTO, PESO, COLLI, ASPETTOBENI) VALUES(";

// Identifier, series, date, number; then positions from 3 (no party rule).
Values invoiceStart() { return {id(), series(Accented), documentDate(), documentNumber(Accented)}; }
// The profile families' header: positions 3-76, last 77.
Values profileInvoiceHeader() { return invoiceStart() + converted(3, 76) + pos(77, Accented); }

// Every invoice family starts with the 79-column profile header; the base family replaces it after
// the call.
Family invoice(std::string button, std::string caption, std::string page, std::vector<std::string> rowLines,
               Values rowValues) {
    Family f;
    f.button = std::move(button);
    f.caption = std::move(caption);
    f.page = std::move(page);
    f.kind = Kind::FT;
    // Row values start with the identifier for CODICEFATTURA, so for example the KALVEXORD rows
    // have 11 columns and 1 + 9 + 1 = 11 values.
    f.rows = {std::move(rowLines), Values{id()} + rowValues};
    f.header = {invoiceHeader(kInvoiceLastLineProfiles), profileInvoiceHeader()};
    return f;
}

// The Salvon rows have 9 columns. FT01 fills them with 1 + 7 + 1 values, and FT02 with 1 + 2 + 4 +
// 1 + 1.
Family salvon(std::string button, std::string caption, std::string seriesName, Values rowValues) {
    Family f = invoice(std::move(button), std::move(caption), "TabSheet1",
                       {"INSERT INTO RIGHE (CODICEFATTURA, NRIGA, CODICEARTICOLO, DESCRIZIONE,",
                        "UDM, QUANTITA, PREZZOUNITARIO, IMPORTO, CODIVA) VALUES("},
                       std::move(rowValues));
    // The two Salvon families pass "FATTURE" and "FT2", the keys of the fixedLinea table set just
    // below.
    f.onlySeries = std::move(seriesName);
    f.fixedLinea = {{"FATTURE", "FT01"}, {"FT2", "FT02"}};
    // Unlike the other families, Salvon turns off range, skips rows without a number and reports
    // errors with a reference; the engine decides what each flag does.
    f.range = false;
    f.skipRowsWithoutNumber = true;
    f.errorsWithReference = true;
    return f;
}

// --- Orders -------------------------------------------------------------------------

std::vector<std::string> customerOrderHeader(const char* last) {
    // TIPODOCUMENTO is the 28th of these 39 columns, the slot orderStart fills with its fixed
    // type.
    return {"INSERT INTO ORDC (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, RAGSOCDEST, INDIRIZZODEST, "
            "CAPDEST, CITTADEST, PROVINCIADEST, NAZIONEDEST, CAUSALETRASPORTO, DATAINIZIOTRASP,",
            "ORAINIZIOTRASP, TRASPORTOACURA, VETTORE, PORTO, PESO, COLLI, ASPETTOBENI, SPESETRASPORTO, SPESEIMBALLO, "
            "NOTE, LUOGODIPARTENZA, FATTURATO, STAMPATO, SCARICATO, TIPODOCUMENTO,",
            "CODICEINTESTATARIOFATT, STATOCONTOTERZI, GENERARENOTEESENZIONE, CODICEPAGAMENTO, DECORRENZAPAGAMENTO, "
            "CODICEBANCA, BANCA, CODICEBANCAABI, CODICESPORTELLOCAB, NCONTOCORRENTE, AGENTE,",
            last};
}

std::vector<std::string> supplierOrderHeader(const char* last) {
    // TIPODOCUMENTO is again the 28th column; the four lines hold 43 columns, ID through
    // TOTALEIMPONIBILE.
    return {"INSERT INTO ORDF (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, RAGSOCDEST, INDIRIZZODEST, "
            "CAPDEST, CITTADEST, PROVINCIADEST,",
            "NAZIONEDEST, CAUSALETRASPORTO, DATAINIZIOTRASP, ORAINIZIOTRASP, TRASPORTOACURA, VETTORE, PORTO, PESO, "
            "COLLI, ASPETTOBENI, SPESETRASPORTO, SPESEIMBALLO,",
            "NOTE, LUOGODIPARTENZA, FATTURATO, STAMPATO, SCARICATO, TIPODOCUMENTO, CODICEINTESTATARIOFATT, "
            "STATOCONTOTERZI, GENERARENOTEESENZIONE, CODICEPAGAMENTO,",
            "DECORRENZAPAGAMENTO, CODICEBANCA, BANCA, CODICEBANCAABI, CODICESPORTELLOCAB, NCONTOCORRENTE, AGENTE, "
            "DIVISA, CAMBIO, MOSTRAINVALUTA, TOTALEIMPONIBILE,",
            last};
}

const char* const kCustomerOrderRows =
    "INSERT INTO RIGHEORDC (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, ESTENSIONECODICE, CODICEARTICOLOCLIFOR, "
    "DESCRIZIONE,";
const char* const kSupplierOrderRows =
    "INSERT INTO RIGHEORDF (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, ESTENSIONECODICE, CODICEARTICOLOCLIFOR, "
    "DESCRIZIONE, NUMERATA, UDM,";

// Identifier, series, date, number, positions 3-25, the fixed document type;
// then positions from 27 (position 26 is not read).
Values orderStart(ValueForm seriesForm, const char* documentType) {
    // 4 leading values + 23 (positions 3..25) put the fixed type at value 28, on TIPODOCUMENTO.
    // Header values then resume at position 27.
    return Values{id(), series(seriesForm), documentDate(), documentNumber(Plain)} + converted(3, 25) +
           fixed(documentType);
}

Family order(Kind kind, std::string button, std::string caption, std::string page, std::vector<std::string> rowLines,
             Values rowValues, std::vector<std::string> headerLines, Values headerValues) {
    Family f;
    f.button = std::move(button);
    f.caption = std::move(caption);
    f.page = std::move(page);
    f.kind = kind;
    f.rows = {std::move(rowLines), Values{id()} + rowValues};
    // Customer orders get an accent-quoted series and type "OC"; supplier orders a plain series
    // and type "OF".
    const bool customers = kind == Kind::ORDC;
    f.header = {std::move(headerLines),
                orderStart(customers ? Accented : Plain, customers ? "OC" : "OF") + headerValues};
    return f;
}

// --- Vendral ------------------------------------------------------------------------
//
// The vehicle dealer's invoices, quotes, receipts and VAT receipts. Rows:
// positions 1-9, then the VAT code the profile turns the rate of position 10
// into; a discount row closes the rows. The values marked "profile" are
// computed by the Vendral page's profile (ImportBDE/vendral.cpp), in this order.

// A value the profile computes, in the given form.
ColumnMap computed(ValueForm f) { return ColumnMap("", Source::Supplied, f); }
// A column that is always NULL.
ColumnMap none() { return ColumnMap("", Source::Constant, ValueForm::Text, ""); }

// Rows: identifier, positions 1-9, VAT code (profile).
Values vendralRowValues() { return Values{id()} + converted(1, 9) + computed(Plain); }
// Discount row: identifier; row number, price, amount, VAT code (profile).
Values vendralDiscountValues() {
    // Pairs in order with the 7 discount columns: identifier, NRIGA, QUANTITA "1", DESCRIZIONE,
    // PREZZOUNITARIO, IMPORTO, CODIVA.
    return {id(),       computed(ValueForm::Key), fixed("1"), fixed("SCONTO INCONDIZIONATO"),
            computed(ValueForm::Key), computed(ValueForm::Key), computed(Plain)};
}
// The transport fields closing the quotes' and receipts' headers.
Values vendralTransport() {
    // Fills TRASPORTOACURA, DATAINIZIOTRASP, ORAINIZIOTRASP and ASPETTOBENI, in the order these
    // appear in the quote, receipt and invoice headers.
    return {field("TrasportoACuraDel", Accented), field("DataInizioTrasp", ValueForm::SqlDate),
            field("OraInizioTrasp", Accented), field("AspettoBeni", Accented)};
}
// The header of quotes and receipts up to NCONTOCORRENTE: identifier, series
// and type (profile), date, number, operator, customer, positions 14-20.
Values vendralDocumentStart() {
    // 14 values, for ID through NCONTOCORRENTE; OPERATORE is always NULL here.
    return Values{id(), computed(ValueForm::Key), documentDate(), documentNumber(Accented), computed(ValueForm::Key),
                  none(), field("CodiceCliente", ValueForm::KeyAccented)} +
           converted(14, 20);
}

Family vendral(std::string button, std::string caption, Kind kind, std::vector<std::string> rowLines,
               std::vector<std::string> discountLines, std::vector<std::string> headerLines, Values headerValues) {
    Family f;
    f.button = std::move(button);
    f.caption = std::move(caption);
    f.page = "TabSheet14";
    f.kind = kind;
    // Vendral rows have 11 columns and 1 + 9 + 1 = 11 values; the last, the VAT code, comes from
    // the profile.
    f.rows = {std::move(rowLines), vendralRowValues()};
    f.closingRow = DocumentStatement{std::move(discountLines), vendralDiscountValues()};
    f.header = {std::move(headerLines), std::move(headerValues)};
    // Marks the family so the document command registration skips it; the Vendral page registers
    // it with its profile.
    f.profiled = true;
    return f;
}

Family vendralInvoices() {
    Values header = {id(),
                     computed(ValueForm::Key),  // LINEA (profile)
                     documentDate(),
                     documentNumber(Accented),
                     computed(ValueForm::Key),  // TIPODOCUMENTO (profile)
                     fixed("1")};
    // These six NULLs fill PROGRESSIVOFTELETTRONICA through STATUSGENINVFTELETTRONICA, OPERATORE
    // included.
    for (int i = 0; i < 6; ++i) header.push_back(none());
    header = header + field("CodiceCliente", ValueForm::KeyAccented) + converted(14, 20) +
             computed(ValueForm::Key) +  // TOTALEMERCE (profile)
             field("TotaleMerce", Accented);
    // Five rounds of three give 15 profile values, for IMPONIBILE1..5, CODIVA1..5 and IMPOSTA1..5
    // in the column order.
    for (int n = 1; n <= 5; ++n)  // IMPONIBILEn, CODIVAn, IMPOSTAn (profile)
        header = header + computed(Accented) + computed(Accented) + computed(Accented);
    // Positions 48..50 fill TOTALEIMPONIBILE, TOTALEIVA and TOTALEDOCUMENTO, and 56..57 fill
    // REGISTRATO and PAGATO. In all 54 values for the header's 54 columns.
    header = header + converted(48, 50) + computed(Accented) /* NOTE (profile) */ + pos(54, Accented) + fixed("0") +
             converted(56, 57) + field("SpeseIncasso", Accented) + field("BolloTratta", Accented) +
             vendralTransport() + field("NumeroColli", Accented) + field("CodiceVeicolo", Accented) +
             field("ScontoPercSuTot", Accented);
    return vendral(
        "ButtonImportFattureVendral", "Import Fatture", Kind::FT,
        {"INSERT INTO RIGHE (CODICEFATTURA, NRIGA, QUANTITA, UDM, CODICEARTICOLO, CODICEARTICOLOCLIFOR, DESCRIZIONE,",
         "PREZZOUNITARIO, SCONTO, IMPORTO, CODIVA) VALUES("},
        {"INSERT INTO RIGHE (CODICEFATTURA, NRIGA, QUANTITA, DESCRIZIONE,", "PREZZOUNITARIO, IMPORTO, CODIVA) VALUES("},
        {"INSERT INTO FATTURE (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, TIPODOCUMENTO, FATTURAGENERATADAPROCEST, "
         "PROGRESSIVOFTELETTRONICA, LIVELLORIPETIZIONEEXPXML, LIVELLOINVIOESTERNO, OPERATORE, OPTRASMFTELETTRONICA, "
         "STATUSGENINVFTELETTRONICA, ",
         "CODICECLIENTE, PAGAMENTO, DECORRENZAPAGAMENTO, CODICEBANCA, BANCA, CODICEBANCAABI, CODICESPORTELLOCAB, "
         "NCONTOCORRENTE, TOTALEMERCE, ",
         "NETTOMERCE, IMPONIBILE1, CODIVA1, IMPOSTA1, ", "IMPONIBILE2, CODIVA2, IMPOSTA2, ",
         "IMPONIBILE3, CODIVA3, IMPOSTA3, ", "IMPONIBILE4, CODIVA4, IMPOSTA4, ", "IMPONIBILE5, CODIVA5, IMPOSTA5, ",
         "TOTALEIMPONIBILE, TOTALEIVA, TOTALEDOCUMENTO, NOTE, ",
         "STAMPATO, SCARICATO, REGISTRATO, PAGATO, SPESEBANCARIE, ARTICOLO15A, TRASPORTOACURA, DATAINIZIOTRASP, "
         "ORAINIZIOTRASP, ",
         "ASPETTOBENI, COLLI, CODICEVEICOLO, PERCSCONTO) VALUES("},
        std::move(header));
}

Family vendralQuotes() {
    // The header has 23 columns and 14 + 2 + 2 + 4 + 1 = 23 values; the TotaleDocumento field
    // fills TOTALEIMPONIBILE.
    Family f = vendral(
        "ButtonImportPreventiviVendral", "Import Preventivi", Kind::ORDC,
        {"INSERT INTO RIGHEORDC (CODICEDOCUMENTO, NRIGA, QUANTITAINCIFRE, UDM, CODICEARTICOLO, CODICEARTICOLOCLIFOR, "
         "DESCRIZIONE,",
         "PREZZOUNITARIO, SCONTO, IMPORTO, CODIVA) VALUES("},
        {"INSERT INTO RIGHEORDC (CODICEDOCUMENTO, NRIGA, QUANTITAINCIFRE, DESCRIZIONE,",
         "PREZZOUNITARIO, IMPORTO, CODIVA) VALUES("},
        {"INSERT INTO ORDC (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, TIPODOCUMENTO, OPERATORE, ",
         "CODICECLIENTE, CODICEPAGAMENTO, DECORRENZAPAGAMENTO, CODICEBANCA, BANCA, CODICEBANCAABI, "
         "CODICESPORTELLOCAB, NCONTOCORRENTE, ",
         "TOTALEIMPONIBILE, NOTE, ", "STAMPATO, SCARICATO, TRASPORTOACURA, DATAINIZIOTRASP, ORAINIZIOTRASP, ",
         "ASPETTOBENI, COLLI) VALUES("},
        vendralDocumentStart() + field("TotaleDocumento", Accented) + computed(Accented) /* NOTE */ +
            pos(54, Accented) + fixed("0") + vendralTransport() + field("NumeroColli", Accented));
    // Quotes read from the fixed place given here; the invoice family sets none.
    f.place = FixedPlace{"prevent", "prevent\\", "prevent.DB", "prevent\\RIGOC01\\", "RIGOC01.DB"};
    return f;
}

Family vendralReceipts(std::string button, std::string caption, FixedPlace place) {
    // The header has 26 columns and 26 values; the Registrato field fills FATTURATO.
    Family f = vendral(
        std::move(button), std::move(caption), Kind::CORRISP,
        {"INSERT INTO RCORRISP (CODICEDOCUMENTO, NRIGA, QUANTITAINCIFRE, UDM, CODICEARTICOLO, CODICEARTICOLOCLIFOR, "
         "DESCRIZIONE,",
         "PREZZOUNITARIO, SCONTO, IMPORTO, CODIVA) VALUES("},
        {"INSERT INTO RCORRISP (CODICEDOCUMENTO, NRIGA, QUANTITAINCIFRE, DESCRIZIONE,",
         "PREZZOUNITARIO, IMPORTO, CODIVA) VALUES("},
        {"INSERT INTO CORRISP (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, TIPODOCUMENTO, OPERATORE, ",
         "CODICECLIENTE, CODICEPAGAMENTO, DECORRENZAPAGAMENTO, CODICEBANCA, BANCA, CODICEBANCAABI, "
         "CODICESPORTELLOCAB, NCONTOCORRENTE, ",
         "TOTALEIMPONIBILE, TOTALEIVATO, NOTE, ",
         "STAMPATO, SCARICATO, FATTURATO, TRASPORTOACURA, DATAINIZIOTRASP, ORAINIZIOTRASP, ",
         "ASPETTOBENI, CODICEVEICOLO, COLLI) VALUES("},
        vendralDocumentStart() + field("TotaleImponibile", Accented) + field("TotaleDocumento", Accented) +
            computed(Accented) /* NOTE */ + pos(54, Accented) + fixed("0") + field("Registrato", Accented) +
            vendralTransport() + field("CodiceVeicolo", Accented) + field("NumeroColli", Accented));
    f.place = std::move(place);
    return f;
}

// The order of this list is the order of families(), and so the order in which the document
// commands add their buttons.
std::vector<Family> build() {
    const std::string page1 = "TabSheet1";
    const std::string kalvexord = "TabSheet5";
    std::vector<Family> f;

    // Delivery notes (position 9 of the rows is never read).
    f.push_back(ddt("ButtonImportDDT", "Import DDT", page1,
                    "PREZZOUNITARIO, SCONTO, SCONTO2, SCONTO3, IMPORTO, CODIVA) VALUES(",
                    converted(1, 8) + converted(10, 14) + pos(15, Plain),
                    "MOSTRAINVALUTA, TOTALEIMPONIBILE, OPERATORE, INFO1, INFO2, DATACARICO, COSTIDELCORRIERE, "
                    "DATAFATTURA, NUMEROFATTURA) VALUES(",
                    converted(4, 47) + pos(48, Accented)));
    f.push_back(ddt("ButtonDdtFendor", "Import DDT FENDOR", page1,
                    "PREZZOUNITARIO, SCONTO, SCONTO2, SCONTO3, IMPORTO, CODIVA,PERCPROVVIGIONE,PREZZOFORZATO,AGENTE) "
                    "VALUES(",
                    converted(1, 8) + converted(10, 17) + pos(18, Plain),
                    "MOSTRAINVALUTA, TOTALEIMPONIBILE, OPERATORE) VALUES(", converted(4, 41) + pos(42, Accented)));
    f.push_back(ddt("ButtonImpDTTKVD", "Import DDT KVD", page1,
                    "PREZZOUNITARIO, SCONTO, IMPORTO, CODIVA,PERCPROVVIGIONE,PREZZOFORZATO,AGENTE) VALUES(",
                    converted(1, 8) + converted(10, 15) + pos(16, Plain),
                    "MOSTRAINVALUTA, TOTALEIMPONIBILE, OPERATORE) VALUES(", converted(4, 41) + pos(42, Accented)));
    // The KALVEXORD families sit on their own page; rows 4 + 9 = 13 columns take 1 + 8 + 3 + 1 =
    // 13 values.
    f.push_back(ddt("Button12", "Import DDT KALVEXORD", kalvexord, "PREZZOUNITARIO, SCONTO, IMPORTO, CODIVA) VALUES(",
                    converted(1, 8) + converted(10, 12) + pos(13, Plain),
                    "MOSTRAINVALUTA, TOTALEIMPONIBILE, INFO1, INFO2) VALUES(", converted(4, 42) + pos(43, Accented)));

    // Invoices.
    {
        Family base = invoice("ButtonImportFatture", "Import Fatture", page1,
                              {"INSERT INTO RIGHE (CODICEFATTURA, NRIGA, CODICEARTICOLO, ESTENSIONECODICE, "
                               "CODICEARTICOLOCLIFOR, DESCRIZIONE,",
                               "UDM, QUANTITA, PREZZOUNITARIO, SCONTO, SCONTO2, SCONTO3, IMPORTO, CODIVA) VALUES("},
                              converted(1, 12) + pos(13, Plain));
        // The base family alone uses the 80-column header with OPERATORE, filled by positions
        // 3..77 and 78.
        base.header = {invoiceHeader(kInvoiceLastLineBase), invoiceStart() + converted(3, 77) + pos(78, Accented)};
        f.push_back(std::move(base));
    }
    // Read by field name and appended after the row positions, for PERCPROVVIGIONE and AGENTE.
    const Values commissionAgent = Values{} + field("PercProvvigione", Plain) + field("Agente", Plain);
    f.push_back(invoice("ButtonFattureFendor", "Import Fatture FENDOR", page1,
                        {"INSERT INTO RIGHE (CODICEFATTURA,NRIGA,", "CODICEARTICOLO,ESTENSIONECODICE,",
                         "CODICEARTICOLOCLIFOR,DESCRIZIONE,UDM,QUANTITA,", "PREZZOUNITARIO,SCONTO,SCONTO2,SCONTO3,IMPORTO,",
                         "CODIVA,PERCPROVVIGIONE,AGENTE) VALUES("},
                        converted(1, 12) + pos(13, Plain) + commissionAgent));
    f.push_back(invoice("ButtonImportFattureKVD", "Import Fatture KVD", page1,
                        {"INSERT INTO RIGHE (CODICEFATTURA,NRIGA,", "CODICEARTICOLO,ESTENSIONECODICE,",
                         "CODICEARTICOLOCLIFOR,DESCRIZIONE,UDM,QUANTITA,", "PREZZOUNITARIO,SCONTO,IMPORTO,",
                         "CODIVA,PERCPROVVIGIONE,AGENTE) VALUES("},
                        converted(1, 10) + pos(13, Plain) + commissionAgent));
    f.push_back(invoice("Button13", "Import Fatture KALVEXORD", kalvexord,
                        {"INSERT INTO RIGHE (CODICEFATTURA,NRIGA,", "CODICEARTICOLO,ESTENSIONECODICE,",
                         "DESCRIZIONE,UDM,QUANTITA,", "PREZZOUNITARIO,SCONTO,IMPORTO,", "CODIVA) VALUES("},
                        converted(1, 9) + field("CodIva", Plain)));
    f.push_back(salvon("ButtonFattureSalvon", "Import FT01 SALVON", "FATTURE", converted(1, 7) + pos(8, Plain)));
    f.push_back(salvon("ButtonImpFT02Salvon", "Import FT02 SALVON", "FT2",
                       converted(1, 2) + converted(5, 8) + pos(12, Accented) + pos(13, Plain)));

    // Customer orders.
    const char* customerOrderLastLine = "DIVISA, CAMBIO, MOSTRAINVALUTA, TOTALEIMPONIBILE) VALUES(";
    f.push_back(order(Kind::ORDC, "ButtonImportOClienti", "Import Ordini clienti", page1,
                       {kCustomerOrderRows,
                        "NUMERATA, UDM, QUANTITAINCIFRE, QUANTITAINLETTERE, PREZZOUNITARIO, SCONTO, SCONTO2, SCONTO3, "
                        "IMPORTO, CODIVA, QUANTITAINPREPARAZIONE, QUANTITAINCONSEGNA, QUANTITAFATTURATA) VALUES("},
                       converted(1, 17) + pos(18, Plain),
                       customerOrderHeader("DIVISA, CAMBIO, MOSTRAINVALUTA, TOTALEIMPONIBILE, DATACONSEGNA, SETTIMANACONSEGNA, "
                                   "OPERATORE, INFO1, INFO2, PERSONARIFERIMENTO, TIPORICHIESTA) VALUES("),
                       converted(27, 47) + pos(48, Accented)));
    // Position 17 is not read: rows have 18 columns and 1 + 16 + 1 values. The header has 43
    // columns and 28 + 14 + 1 values.
    f.push_back(order(Kind::ORDC, "ButtonOrdCliFendor", "Import Ordini clienti FENDOR", page1,
                       {kCustomerOrderRows,
                        "NUMERATA, UDM, QUANTITAINCIFRE, QUANTITAINLETTERE, PREZZOUNITARIO, SCONTO, SCONTO2, SCONTO3, "
                        "IMPORTO, CODIVA, PERCPROVVIGIONE, AGENTE) VALUES("},
                       converted(1, 16) + pos(18, Plain), customerOrderHeader(customerOrderLastLine), converted(27, 40) + pos(41, Accented)));
    // Position 15 is not read: 16 row columns and 1 + 14 + 1 values.
    f.push_back(order(Kind::ORDC, "ButtonImpOrdCliKVD", "Import Ordini clienti KVD", page1,
                       {kCustomerOrderRows,
                        "NUMERATA, UDM, QUANTITAINCIFRE, QUANTITAINLETTERE, PREZZOUNITARIO, SCONTO, IMPORTO, CODIVA, "
                        "PERCPROVVIGIONE, AGENTE) VALUES("},
                       converted(1, 14) + pos(16, Plain), customerOrderHeader(customerOrderLastLine), converted(27, 40) + pos(41, Accented)));
    // The header has 45 columns and 28 + 16 + 1 values; the rows have 14 columns and 14 values.
    f.push_back(order(Kind::ORDC, "Button14", "Import Ordini clienti KALVEXORD", kalvexord,
                       {kCustomerOrderRows,
                        "NUMERATA, UDM, QUANTITAINCIFRE, QUANTITAINLETTERE, PREZZOUNITARIO, SCONTO, IMPORTO, CODIVA) "
                        "VALUES("},
                       converted(1, 12) + pos(13, Plain),
                       customerOrderHeader("DIVISA, CAMBIO, MOSTRAINVALUTA, TOTALEIMPONIBILE, INFO1, INFO2) VALUES("),
                       converted(27, 42) + pos(43, Accented)));

    // Supplier orders (the supplier's code goes to CODICECLIENTE).
    const char* supplierOrderRowsLine =
        "QUANTITAINCIFRE, QUANTITAINLETTERE, PREZZOUNITARIO, SCONTO, IMPORTO, CODIVA) VALUES(";
    f.push_back(order(Kind::ORDF, "ButtonImportOFornitori", "Import Ordini fornitori", page1,
                       {kSupplierOrderRows,
                        "QUANTITAINCIFRE, QUANTITAINLETTERE, PREZZOUNITARIO, SCONTO, SCONTO2, SCONTO3, IMPORTO, CODIVA) "
                        "VALUES("},
                       converted(1, 14) + pos(15, Plain),
                       supplierOrderHeader("DATACONSEGNA, SETTIMANACONSEGNA, OPERATORE, INFO1, INFO2, CODICEIBAN) VALUES("),
                       converted(27, 46) + pos(47, Plain)));
    // Rows: 8 + 6 = 14 columns and 1 + 12 + 1 values. Header: 44 columns and 28 + 15 + 1 values.
    f.push_back(order(Kind::ORDF, "ButtonOrdFornFendor", "Import Ordini fornitori FENDOR", page1,
                       {kSupplierOrderRows, supplierOrderRowsLine}, converted(1, 12) + pos(13, Plain),
                       supplierOrderHeader("CODICEIBAN) VALUES("), converted(27, 41) + pos(42, Plain)));
    // The header adds INFO1 and INFO2 for 45 columns, filled by 28 + 16 + 1 values.
    f.push_back(order(Kind::ORDF, "Button15", "Import Ordini fornitori KALVEXORD", kalvexord,
                       {kSupplierOrderRows, supplierOrderRowsLine}, converted(1, 12) + pos(13, Plain),
                       supplierOrderHeader("INFO1,INFO2) VALUES("), converted(27, 42) + pos(43, Plain)));

    // Vendral (registered by the Vendral page, which gives their profile).
    f.push_back(vendralInvoices());
    f.push_back(vendralQuotes());
    // The two receipt families differ only in button, caption and fixed place.
    f.push_back(vendralReceipts("ButtonImportRicevuteVendral", "Import Ricevute su Corrisp",
                                {"RICEVUTE", "RICEVUTE\\RICEVUTE\\", "RICEVUTE.DB", "RICEVUTE\\RIGHE1\\", "RIGHE1.DB"}));
    f.push_back(vendralReceipts("ButtonImportRicIvaVendral", "Import Ric-iva su Corrisp",
                                {"RIC-IVA", "RIC-IVA\\", "RIC-IVA.DB", "RIC-IVA\\RIGHF\\", "RIGHF.DB"}));
    // Every family carries its button, caption and page here; the engine reads the rest of each
    // Family when its command runs.
    return f;
}

}  // namespace

// Built on the first call and never changed afterwards, so the Family pointers held by the
// registered buttons stay valid.
const std::vector<Family>& families() {
    static const std::vector<Family> all = build();
    return all;
}

}  // namespace brivona::importbde::documents
