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
// Warehouse and order movements, their reasons, warehouse openings (movement_commands.cpp).
void registerMovementCommands(TFormImport& form);

}  // namespace brivona::importbde
