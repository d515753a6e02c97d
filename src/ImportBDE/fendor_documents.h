// Invoice PDF files of the Fendor profile: the external documents listed in
// the table PDFFATTURE of the "arcst" archive (connection 4), linked to the
// imported invoices.
#pragma once

#include <string>

#include "contract/run.h"

namespace brivona {
class TFormImport;
}

namespace brivona::importbde {
using namespace brivona::contract;

// The four filter fields of "Pagina 1" and the base path of "Pagina 2".
struct PdfInvoiceFilters {
    std::string dateFrom, dateTo, numberFrom, numberTo;
    std::string basePathId = "5";  // EditIDPercorsoBase
};

// "Import PDF Fatture FENDOR": for every PDF of the range whose invoice
// (date, number, customer) was imported, one DOCESTERNI row and its link row
// DOCESTERNICOLL, written together or not at all; a PDF without its invoice
// is logged. The first statement the database refuses stops the command and
// nothing of it stays.
void importFendorPdfInvoices(TFormImport& form, const PdfInvoiceFilters& filters);

}  // namespace brivona::importbde
