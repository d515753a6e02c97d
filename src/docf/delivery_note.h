// A delivery note as its PDF shows it: header, customer, destination,
// transport, lines and totals, read from the company database.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/datetime.h"
#include "firebird/firebird.h"

namespace brivona::docf {

struct DeliveryNoteLine {
    std::string article, description, unit;
    std::optional<double> quantity, price, discount, amount;
};

struct DeliveryNote {
    std::string company;  // the user's company (Ditta)
    std::string number;   // NDOCUMENTO as written
    std::optional<Date> date;
    std::string series;
    std::string customerCode, customerName, customerAddress, customerPostCode, customerCity, customerProvince,
        customerVat;
    std::string destName, destAddress, destPostCode, destCity, destProvince;
    std::string reason, carriage, carrier, transportBy, goodsAspect, notes;
    std::optional<double> packages, weight, taxable;
    std::optional<Date> transportStart;
    std::vector<DeliveryNoteLine> lines;
};

// The delivery note with identifier `id` (DDT.ID) and its lines in line
// order; empty when there is no such delivery note.
std::optional<DeliveryNote> readDeliveryNote(fb::Transaction& tr, const std::string& id);

// Writes the PDF of the note at `path` (put in place only when complete).
// Throws std::runtime_error (OutputFileError for the file itself).
void writeDeliveryNotePdf(const DeliveryNote& note, const std::string& path);

}  // namespace brivona::docf
