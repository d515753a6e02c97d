// Commands of the import workspace that read partners' CSV files: the
// "Tarvo" supplier orders and the "Idrena Lunde" models, variants and
// articles (tarvo.h, lunde.h).
#include "ImportBDE/commands.h"
#include "ImportBDE/form_import.h"
#include "ImportBDE/lunde.h"
#include "ImportBDE/tarvo.h"

namespace brivona::importbde {
using namespace brivona::contract;

void registerCsvCommands(TFormImport& form) {
    auto& c = form.controls();
    TFormImport& f = form;

    // Tarvo.
    c.addButton("ButtonTarvoImportOrdForn", "Imp. ordini forn. Tarvo", "TabSheet12",
                [&f] { tarvo::importSupplierOrders(f); });
    c.addLabel("LabelTarvoImportOrdForn", "Rimuovere prima i ; dal file csv usati in descrizioni, note, ...",
               below("ButtonTarvoImportOrdForn"));

    // Idrena Lunde.
    c.addButton("Button20", "File csv", "TabSheet7", [&f] { lunde::chooseFile(f); });
    c.addEdit("EditCSVLunde", "", beside("Button20"));
    c.addEdit("EditTitoloImportLunde", "Titolo importazione", "TabSheet7").hint = "Al massimo 15 caratteri";
    c.addButton("Button21", "Ricava modelli", "TabSheet7",
                [&f] { lunde::deriveModels(f, f.controlText("EditCSVLunde")); });
    c.addButton("Button22", "Ricava varianti", "TabSheet7",
                [&f] { lunde::deriveVariants(f, f.controlText("EditCSVLunde")); });
    c.addButton("Button23", "Ricava articoli", "TabSheet7", [&f] {
        lunde::deriveArticles(f, f.controlText("EditCSVLunde"), f.controlText("EditTitoloImportLunde"));
    });
}

}  // namespace brivona::importbde
