// The "Idrena Lunde" page of the import workspace: the article master of a
// clothing and footwear shop derived from its supplier's ";"-separated
// article file, in three levels run in this order — models
// (CLASSIFICAZIONE3, each tied to a season), variants (CLASSIFICAZIONE4,
// tied to a model) and articles (ANAMAG, one per size of the grid
// "STD41_1/2" of TAGLIEOPERATIVE, with a third code unique across the
// company).
//
// Each command reads the file named in EditCSVLunde from its second line;
// a line that cannot be read or is not recognised is logged with its number
// or code and skipped, a statement that fails is logged with its text, and
// the run goes on. Models and variants are committed at the end, the
// articles of each line together.
#pragma once

#include <string>
#include <string_view>

namespace brivona {
class TFormImport;
}

namespace brivona::contract {
class RunHost;
}

namespace brivona::importbde {

using contract::RunHost;

namespace lunde {

// What a line of the file says (field 1 code, 2 model part, 3 description,
// 4 size or variant detail, 6 category).
struct Article {
    std::string code;         // the supplier's article code (field 1)
    std::string seasonClass;  // "9" -SS15, "8" -I14, "13" -VNTG, "7" footwear, "" none
    std::string modelName;    // 3 characters of the code from its 2nd, then field 2 upper-cased
    std::string variant;      // variant text, apostrophes turned into the acute accent ("" none)
    std::string colour;       // the code from its 5th character up to the season marker
    std::string description;  // field 3
};
Article readArticle(std::string_view f1, std::string_view f2, std::string_view f3, std::string_view f4,
                    std::string_view f6);

// Article-code prefix and season code of a season class ("9" -> "PEE0", "EE").
struct Season {
    std::string prefix, code;
};
Season season(const std::string& seasonClass);

// Button20Click: the file-open dialog; the path chosen goes into EditCSVLunde.
void chooseFile(TFormImport& form);
// Button21Click, Button22Click, Button23Click.
void deriveModels(RunHost& host, const std::string& path);
void deriveVariants(RunHost& host, const std::string& path);
void deriveArticles(RunHost& host, const std::string& path, const std::string& title);

}  // namespace lunde
}  // namespace brivona::importbde
