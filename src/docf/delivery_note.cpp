/*
 * Loads one delivery note from the company database on the caller's transaction in two queries:
 * the DDT header, joined with its customer and carriage terms by DDT.ID, then its RIGHEDDT lines
 * ordered by NRIGA. Columns are read by position, so a select list and its index reads must change
 * together. Nullable numbers become empty optionals.
 */
#include "docf/delivery_note.h"

namespace brivona::docf {

namespace {

// LEFT JOINs keep the note when its customer or carriage code has no row; those columns then read
// NULL.
const char* const kHeaderSql =
    "SELECT D.NDOCUMENTO, D.DATADOCUMENTO, D.LINEA, D.CODICECLIENTE,\n"
    "C.RAGSOC, C.INDIRIZZO, C.CAP, C.CITTA, C.PROVINCIA, C.PI,\n"
    "D.RAGSOCDEST, D.INDIRIZZODEST, D.CAPDEST, D.CITTADEST, D.PROVINCIADEST,\n"
    "D.CAUSALETRASPORTO, P.DESCRIZIONE AS PORTODESCR, D.PORTO, D.VETTORE, D.TRASPORTOACURA,\n"
    "D.ASPETTOBENI, D.COLLI, D.PESO, D.DATAINIZIOTRASP, D.NOTE, D.TOTALEIMPONIBILE\n"
    "FROM DDT D LEFT JOIN CLIENTI C ON (D.CODICECLIENTE=C.CODICE)\n"
    "LEFT JOIN PORTO P ON (D.PORTO=P.CODICE)\n"
    "WHERE D.ID=?";

const char* const kLinesSql =
    "SELECT CODICEARTICOLO, DESCRIZIONE, UDM, QUANTITAINCIFRE, PREZZOUNITARIO, SCONTO, IMPORTO\n"
    "FROM RIGHEDDT WHERE CODICEDOCUMENTO=?\n"
    "ORDER BY NRIGA";

// NULL becomes an empty optional rather than 0, so the PDF can leave the cell blank.
std::optional<double> number(const fb::Statement& q, int i) {
    if (q.isNull(i)) return std::nullopt;
    return q.asDouble(i);
}

}  // namespace

std::optional<DeliveryNote> readDeliveryNote(fb::Transaction& tr, const std::string& id) {
    fb::Statement h(tr, kHeaderSql);
    h.execute({id});
    // No header row gives nothing, and the lines query is never run.
    if (!h.next()) return std::nullopt;
    DeliveryNote n;
    n.number = h.asString(0);
    n.date = h.asDate(1);
    n.series = h.asString(2);
    n.customerCode = h.asString(3);
    n.customerName = h.asString(4);
    n.customerAddress = h.asString(5);
    n.customerPostCode = h.asString(6);
    n.customerCity = h.asString(7);
    n.customerProvince = h.asString(8);
    n.customerVat = h.asString(9);
    n.destName = h.asString(10);
    n.destAddress = h.asString(11);
    n.destPostCode = h.asString(12);
    n.destCity = h.asString(13);
    n.destProvince = h.asString(14);
    n.reason = h.asString(15);
    // The PORTO description when the join found one, otherwise the raw carriage code.
    n.carriage = h.isNull(16) ? h.asString(17) : h.asString(16);
    n.carrier = h.asString(18);
    n.transportBy = h.asString(19);
    n.goodsAspect = h.asString(20);
    n.packages = number(h, 21);
    n.weight = number(h, 22);
    n.transportStart = h.asDate(23);
    n.notes = h.asString(24);
    n.taxable = number(h, 25);
    // The header statement is closed before the lines statement opens on the same transaction.
    h.close();

    fb::Statement l(tr, kLinesSql);
    // The same id is bound as CODICEDOCUMENTO.
    l.execute({id});
    while (l.next()) {
        DeliveryNoteLine line;
        line.article = l.asString(0);
        line.description = l.asString(1);
        line.unit = l.asString(2);
        line.quantity = number(l, 3);
        line.price = number(l, 4);
        line.discount = number(l, 5);
        line.amount = number(l, 6);
        n.lines.push_back(std::move(line));
    }
    return n;
}

}  // namespace brivona::docf
