// Article classifications 1-4, zones and agents by classification and zone
// ("Pagina 1"): six imports that stop at the first failing statement and six
// resets that ask first.
#pragma once

#include "contract/run.h"

namespace brivona::importbde {
using namespace brivona::contract;

// "Import Classif. n" (n = 1..4): CLARTn.DB into CLASSIFICAZIONEn, the code
// being the record's running number.
void importClassification(RunHost& host, int n);
// "Import Zone": ZONE.DB into ZONE (records without code passed over).
void importZones(RunHost& host);
// "Import agenti class. zona": CLZOAGE.DB into CLASSZONAAGE, the class and the
// zone looked up by description.
void importClassZoneAgents(RunHost& host);

// The resets: "Azzerare le Classificazione n?", "Azzerare le Zone?",
// "Azzerare la tabella CLASSZONAAGE?".
void resetClassification(RunHost& host, int n);
void resetZones(RunHost& host);
void resetClassZoneAgents(RunHost& host);

}  // namespace brivona::importbde
