// Commands of the import workspace: warehouse and order movements (also of
// the Fendor profile), their reasons and the warehouse openings.
#include <functional>
#include <string>
#include <vector>

#include "ImportBDE/commands.h"
#include "ImportBDE/fendor_documents.h"
#include "ImportBDE/form_import.h"
#include "ImportBDE/movements.h"
#include "ImportBDE/openings.h"

namespace brivona::importbde {
using namespace brivona::contract;

// Registers the movement, reason and opening commands as buttons, plus two read-only notes on
// TabSheet5. Each handler reads the edits it needs at click time through the text and range
// helpers below.
void registerMovementCommands(TFormImport& form) {
    struct Command {
        const char* button;
        const char* page;
        const char* caption;
        std::function<void()> handler;
    };
    TFormImport& f = form;
    // Returns the current text of a named control. It is called only inside handlers, so each
    // click sees what is typed then.
    auto text = [&f](const char* control) { return f.controlText(control); };
    // Captures text by value and builds the four-field MovementRange from the document date and
    // number edits. Both Kalvexord movement imports share it.
    auto range = [text] {
        return MovementRange{text("EditDataInizioDoc"), text("EditDataFineDoc"), text("EditNumInizioDoc"),
                             text("EditNumFineDoc")};
    };
    // The resets and the Fendor and Kalvexord imports use the document date edits
    // (EditDataInizioDoc, EditDataFineDoc). The CodPersona completions use EditDataInizio and
    // EditDataFine on TabSheet2 instead.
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
             // Fills in missing customer or supplier codes of MOVORD rows within the dates typed
             // on TabSheet2.
             completePersonCodes(f, MovementTable::MOVORD, text("EditDataInizio"), text("EditDataFine"));
         }},
        {"ButtonImportCodPersonaMovMag", "TabSheet2", "Import CodPersona MOVMAG",
         [&f, text] {
             completePersonCodes(f, MovementTable::MOVMAG, text("EditDataInizio"), text("EditDataFine"));
         }},
        {"ButtonMovMagFendor", "TabSheet1", "Import Movmag FENDOR", [&f] { importFendorWarehouseMovements(f); }},
        {"ButtonMovOrdFendor", "TabSheet1", "Import Movord FENDOR",
         [&f, text] { importFendorOrderMovements(f, text("EditDataInizioDoc"), text("EditDataFineDoc")); }},
        {"ButtonCorrTipDocFendor", "TabSheet1", "Correggi Tipo Doc. FENDOR", [&f] { correctFendorDocumentTypes(f); }},
        {"ButtonImportPDFFatture", "TabSheet2", "Import PDF Fatture FENDOR",
         [&f, text] {
             // The PDF invoice import takes the document date and number range plus the base path
             // typed in EditIDPercorsoBase.
             importFendorPdfInvoices(f, {text("EditDataInizioDoc"), text("EditDataFineDoc"), text("EditNumInizioDoc"),
                                         text("EditNumFineDoc"), text("EditIDPercorsoBase")});
         }},
        {"ButtonMovMagKalvexord", "TabSheet5", "Import Movmag KALVEXORD",
         [&f, range] { importKalvexordWarehouseMovements(f, range()); }},
        {"ButtonMovOrdKalvexord", "TabSheet5", "Import Movord KALVEXORD",
         [&f, range] { importKalvexordOrderMovements(f, range()); }},
        {"ButtonCreaApe", "TabSheet1", "Crea apertura mag", [&f, text] { createOpening(f, text("EditDataApe")); }},
        {"Button11", "GroupConsolidaAperture", "Consolida apertura",
         [&f, text] {
             // Consolidation reads the warehouse, opening ID, opening date and closing date edits,
             // and its button sits on the GroupConsolidaAperture group rather than on a tab sheet.
             consolidateOpening(f, {text("EditMagazzino"), text("EditIDApertura"), text("EditDataApertura"),
                                    text("EditDataChiusura")});
         }},
    };
    // commands is const, so each handler is copied into its button here rather than moved.
    for (const auto& c : commands) form.controls().addButton(c.button, c.caption, c.page, c.handler);
    // The Kalvexord movement imports read their tables through an index the
    // operator creates first; the page says so beside each command.
    for (const char* table : {"MOVMAG", "MOVORD"}) {
        // For "MOVMAG" this adds the read-only edit EditMOVMAGIndexKalvexord. Its label shows the
        // statement CREATE INDEX Data ON "MOVMAG\MOVMAG.DB" (Data); the same is done for MOVORD.
        const std::string t = table;
        form.controls()
            .addEdit("Edit" + t + "IndexKalvexord", "", "TabSheet5",
                     "Creare prima indice CREATE INDEX Data ON \"" + t + "\\" + t + ".DB\" (Data)")
            .readOnly = true;
    }
}

}  // namespace brivona::importbde
