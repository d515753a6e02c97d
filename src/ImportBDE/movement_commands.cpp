// Commands of the import workspace: warehouse and order movements, their
// reasons and the warehouse openings.
#include <functional>
#include <string>
#include <vector>

#include "ImportBDE/commands.h"
#include "ImportBDE/form_import.h"
#include "ImportBDE/movements.h"
#include "ImportBDE/openings.h"

namespace brivona::importbde {

void registerMovementCommands(TFormImport& form) {
    struct Command {
        const char* button;
        const char* page;
        const char* caption;
        std::function<void()> handler;
    };
    TFormImport& f = form;
    auto text = [&f](const char* control) { return f.controlText(control); };
    const std::vector<Command> commands = {
        {"ButtonMovMag", "TabSheet1", "Import Movmag", [&f] { importWarehouseMovements(f); }},
        {"AzzeraMovmag", "TabSheet1", "Azzera Movmag",
         [&f, text] { resetMovements(f, MovementTable::MOVMAG, text("EditDataInizioDoc"), text("EditDataFineDoc")); }},
        {"ButtonImportCauMag1", "TabSheet1", "Import CauMag1", [&f] { importWarehouseReasons(f); }},
        {"ButtonAzzCauMag1", "TabSheet1", "Azzera CauMag1", [&f] { resetWarehouseReasons(f); }},
        {"ButtonAzzMovOrd", "TabSheet1", "Azzera MovOrd",
         [&f, text] { resetMovements(f, MovementTable::MOVORD, text("EditDataInizioDoc"), text("EditDataFineDoc")); }},
        {"ButtonImportCodPersonaMovOrd", "TabSheet2", "Import CodPersona MOVORD",
         [&f, text] {
             completePersonCodes(f, MovementTable::MOVORD, text("EditDataInizio"), text("EditDataFine"));
         }},
        {"ButtonImportCodPersonaMovMag", "TabSheet2", "Import CodPersona MOVMAG",
         [&f, text] {
             completePersonCodes(f, MovementTable::MOVMAG, text("EditDataInizio"), text("EditDataFine"));
         }},
        {"ButtonCreaApe", "TabSheet1", "Crea apertura mag", [&f, text] { createOpening(f, text("EditDataApe")); }},
        {"Button11", "GroupConsolidaAperture", "Consolida apertura",
         [&f, text] {
             consolidateOpening(f, {text("EditMagazzino"), text("EditIDApertura"), text("EditDataApertura"),
                                    text("EditDataChiusura")});
         }},
    };
    for (const auto& c : commands) form.controls().addButton(c.button, c.caption, c.page, c.handler);
}

}  // namespace brivona::importbde
