// Commands of the import workspace: the document family (delivery notes,
// invoices, customer and supplier orders) and its four resets. The work is
// done by the engine of documenti.h; here each member becomes a button.
#include "ImportBDE/commands.h"
#include "ImportBDE/documenti.h"
#include "ImportBDE/form_import.h"

namespace brivona::importbde {

namespace {

// The shared filter fields of "Pagina 1", read when the command starts.
documenti::Filtri filtri(const TFormImport& form) {
    return {form.Testo("EditDataInizioDoc"), form.Testo("EditDataFineDoc"), form.Testo("EditNumInizioDoc"),
            form.Testo("EditNumFineDoc")};
}

}  // namespace

void registerDocumentCommands(TFormImport& form) {
    auto& c = form.controls();
    for (const auto& m : documenti::membri()) {
        const documenti::Membro* membro = &m;
        c.addButton(m.pulsante, m.didascalia, m.pagina,
                    [&form, membro] { documenti::importa(form, *membro, filtri(form)); });
    }
    for (const auto& a : documenti::azzeramenti()) {
        const documenti::Tipo tipo = a.tipo;
        c.addButton(a.pulsante, a.didascalia, "TabSheet1",
                    [&form, tipo] { documenti::azzera(form, tipo, filtri(form)); });
    }
}

}  // namespace brivona::importbde
