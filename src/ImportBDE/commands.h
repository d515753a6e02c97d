// The command groups of the import workspace. Each group lives in its own
// source file and adds its buttons (with their handlers) to the pages that
// TFormImport has already built; the window's constructor calls every group
// once, before the Corvela mode removes its pages. A new group adds its
// declaration here and one call in TFormImport::registerCommands.
#pragma once

namespace brivona {
class TFormImport;
}

namespace brivona::importbde {

// Page "Tabelle": the code-table transfers (code_tables.cpp).
void registerCodeTableCommands(TFormImport& form);
// Articles, customers and suppliers, classifications and zones (master_commands.cpp).
void registerMasterDataCommands(TFormImport& form);
// Document families of the legacy archive (document_commands.cpp).
void registerDocumentCommands(TFormImport& form);
// The Fendor profile and the KVD catalogue copy (fendor_commands.cpp).
void registerFendorCommands(TFormImport& form);
// Partners' CSV files: Tarvo supplier orders, Lunde models, variants and articles (csv_commands.cpp).
void registerCsvCommands(TFormImport& form);
// Page "Torpa": the dental practice archive (torpa.cpp).
void registerTorpaCommands(TFormImport& form);
// "Listone" of "Pagina 1": the price-list archive (price_lists.cpp).
void registerPriceListCommands(TFormImport& form);
// "Pagina 3": bills of materials, processes, cost centres, kits (production.cpp).
void registerProductionCommands(TFormImport& form);
// Payment schedules and chart of accounts (schedules.cpp).
void registerScheduleCommands(TFormImport& form);
// Page "Altro": customer-code and agenda conversions (conversions.cpp).
void registerMaintenanceCommands(TFormImport& form);
// Page "La Sorvanta": customer orders from the legacy quotes (sorvanta.cpp).
void registerSorvantaCommands(TFormImport& form);
// Page "Vendral": the vehicle dealer's archive (vendral.cpp).
void registerVendralCommands(TFormImport& form);
// Warehouse and order movements, their reasons, warehouse openings (movement_commands.cpp).
void registerMovementCommands(TFormImport& form);

}  // namespace brivona::importbde
