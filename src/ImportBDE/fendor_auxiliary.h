// The Fendor data of the arcst archive (connection 4, "Archivio arcst"): the
// price exceptions ("Import Ecc. FENDOR" and its reset) and the monthly sales
// statistics that "Importa da statft" copies into the statistics database
// ("ArchivioStat", the window's own connection), "Azzera statven" resetting
// a year's months first.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace brivona {
class TFormImport;
}

namespace brivona::contract {
class RunHost;
}

namespace brivona::importbde {

using contract::RunHost;

// ButtonEccFendorClick: ECCEZIONI and ECCESCL of the arcst archive into the
// company database; stops at the first statement refused.
void importFendorExceptions(TFormImport& form);
// ButtonAzzEccClick: "Azzerare le Eccezioni (Brivona FB)?", then both tables emptied.
void resetFendorExceptions(RunHost& host);

// ButtonAzzeraStatVenClick / ButtonGiraStatFtClick, on the year and months
// of EditAnnoStatFt, EditMeseInizioStatFt and EditMeseFineStatFt.
void resetSalesStatistics(TFormImport& form);
void copySalesStatistics(TFormImport& form);

// The months from `first` to `last` as two-digit texts ("03"); empty when
// `last` is before `first`; none when either is not a whole number.
std::optional<std::vector<std::string>> monthList(const std::string& first, const std::string& last);

}  // namespace brivona::importbde
