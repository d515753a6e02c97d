// The "Vendral" page of the import workspace: the legacy archive of a
// vehicle dealer's edition of the product. The vehicle register (VEICOLI),
// the invoices of two configured series with their VAT codes, discount row
// and vehicle data in the note, the vehicle code of invoices already
// imported, the quotes (ORDC), the receipts and VAT receipts (CORRISP), the
// article table MAG and the warehouse movements MOVMAG.
//
// The four document commands are members of the document family
// (documents.h, document_families.cpp); this page gives them their profile:
// the values computed from the page's settings. A document already imported
// (same target series, date and number) is logged and not written again.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "ImportBDE/documents.h"

namespace brivona {
class TFormImport;
}

namespace brivona::importbde {
using namespace brivona::contract;

// The settings of the page a run reads when it starts.
struct VendralSettings {
    // VAT rate texts and the VAT codes they become (IVA1/CODIVA1 ...).
    std::array<std::string, 3> rates, vatCodes;
    // The two legacy invoice series: legacy name, target series and the
    // target document types of "FATT.STD.", "FATT.AUT.", "NOTA ACCR.", "FATT.ACC.".
    struct Series {
        std::string legacy, target;
        std::array<std::string, 4> types;
    };
    std::array<Series, 2> series;
    // Legacy header fields copied into the note, one per line of the memo.
    std::string vehicleData;
    // Target series and document type of quotes, receipts and VAT receipts.
    std::string quotesLinea, quotesType, receiptsLinea, receiptsType, vatReceiptsLinea, vatReceiptsType;
};
VendralSettings vendralSettings(const TFormImport& form);

// The VAT code of a VAT rate text: the first configured rate equal to it
// (exact, case-sensitive) gives its code; "0" when none does.
std::string DecodificaCodIVAVendral(const VendralSettings& settings, const std::string& rate);

// The legacy type names of invoices, in the order of VendralSettings::Series::types.
extern const std::array<const char*, 4> kVendralInvoiceTypes;

// The document commands of the page.
enum class VendralDocuments { Invoices, Quotes, Receipts, VatReceipts };

// The note of a document: the header's Note, then "Field: value" for each
// field of the vehicle-data list (one name per line, trimmed) whose value is
// not empty, lines ended by CR LF, the whole trimmed. A listed name that is
// not a field of the table throws legacy::Error.
std::string composeVendralNote(legacy::Cursor& header, const std::string& vehicleData);

// The profile of the page's document commands (documents::DocumentProfile).
class VendralProfile : public documents::DocumentProfile {
public:
    VendralProfile(RunHost& host, VendralSettings settings, VendralDocuments documents);

    std::string series(const std::string& name) override;
    std::string leftOut(legacy::Cursor& header, Run& run) override;
    void beginDocument(legacy::Cursor& header) override;
    void rowValues(legacy::Cursor& row, std::vector<Supplied>& out) override;
    void headerValues(legacy::Cursor& header, std::vector<Supplied>& out) override;
    bool closingRowValues(legacy::Cursor& header, std::vector<Supplied>& out) override;
    void failed(documents::Part part, const std::vector<std::string>& lines) override;

private:
    std::string invoiceType(legacy::Cursor& header) const;

    RunHost& host_;
    VendralSettings settings_;
    VendralDocuments documents_;
    const VendralSettings::Series* series_ = nullptr;  // invoices: the series in hand
    long long highestRow_ = 1;
};

// The commands (handlers of the page's buttons).
void importVendralVehicles(RunHost& host);
void importVendralDocuments(TFormImport& form, VendralDocuments documents);
void transferVendralVehicleCodes(TFormImport& form);
void importVendralArticles(RunHost& host, const std::string& currentWarehouse);
void importVendralMovements(RunHost& host, const std::string& currentWarehouse);
// The default vehicle-data list ("Proponi default").
const std::vector<std::string>& defaultVendralVehicleData();

// The file a failing statement of these commands is written to, in the
// process's current folder (overwritten each time), as every tool writes it
// (contract::saveFailedStatement: Windows-1252, CRLF).
inline constexpr const char* kVendralErrorFile = "errore.sql";

}  // namespace brivona::importbde
