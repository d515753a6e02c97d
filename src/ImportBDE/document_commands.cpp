// Commands of the import workspace: the document family (delivery notes,
// invoices, customer and supplier orders) and its four resets. The work is
// done by the engine of documenti.h; here each member becomes a button.
#include "ImportBDE/commands.h"
#include "ImportBDE/documents.h"
#include "ImportBDE/form_import.h"

namespace brivona::importbde {
using namespace brivona::contract;

namespace {

// The shared filter fields of "Pagina 1", read when the command starts.
documents::Filters filters(const TFormImport& form) {
    return {form.controlText("EditDataInizioDoc"), form.controlText("EditDataFineDoc"),
            form.controlText("EditNumInizioDoc"), form.controlText("EditNumFineDoc")};
}

}  // namespace

void registerDocumentCommands(TFormImport& form) {
    auto& c = form.controls();
    for (const auto& f : documents::families()) {
        if (f.profiled) continue;  // registered by its page, with its profile
        const documents::Family* family = &f;
        c.addButton(f.button, f.caption, f.page,
                    [&form, family] { documents::importFamily(form, *family, filters(form)); });
    }
    for (const auto& r : documents::resets()) {
        const documents::Kind kind = r.kind;
        c.addButton(r.button, r.caption, "TabSheet1", [&form, kind] { documents::reset(form, kind, filters(form)); });
    }
}

}  // namespace brivona::importbde
