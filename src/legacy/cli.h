// Command-line tools of the legacy engine (wired into the runner):
//   make-paradox DESCRIPTION-FILE [--out FOLDER]
//   dump-legacy FOLDER FILE [--index NAME] [--range FROM[,TO]] [--where COND]
// `args` are the arguments after the subcommand name. Exit status: 0 done,
// 1 error (message on err), 2 usage error.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace brivona::legacy {

int makeParadoxMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int dumpLegacyMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace brivona::legacy
