#include "services/document_families.h"

namespace brivona {

const std::vector<DocumentFamily>& documentFamilies() {
    static const std::vector<DocumentFamily> families = {
        {"DDT", "DDT", "RIGHEDDT", "CODICEDOCUMENTO", "QUANTITAINCIFRE"},
        {"FT", "FATTURE", "RIGHE", "CODICEFATTURA", "QUANTITA"},
        {"DCAR", "DDTCAR", "RIGHEDDTCAR", "CODICEDOCUMENTO", "QUANTITAINCIFRE"},
        {"CORR", "CORRISP", "RIGHECORRISP", "CODICEDOCUMENTO", "QUANTITAINCIFRE"},
        {"ORDC", "ORDC", "RIGHEORDC", "CODICEDOCUMENTO", "QUANTITAINCIFRE"},
        {"ORDF", "ORDF", "RIGHEORDF", "CODICEDOCUMENTO", "QUANTITAINCIFRE"},
        {"FCAR", "FATTURECAR", "RIGHEFATTURECAR", "CODICEDOCUMENTO", "QUANTITAINCIFRE"},
    };
    return families;
}

const DocumentFamily* familyOfType(const std::string& type) {
    for (const DocumentFamily& f : documentFamilies())
        if (f.type == type) return &f;
    return nullptr;
}

}  // namespace brivona
