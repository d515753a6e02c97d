// The rows of the controls registry: what stands beside or below what, in
// which order, whatever order the controls were registered in; and the
// runner's view of the window (registration order) untouched by a page design.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/controls.h"

using namespace brivona;

namespace {

std::vector<std::vector<std::string>> names(const std::vector<Controls::Row>& rows) {
    std::vector<std::vector<std::string>> out;
    for (const auto& row : rows) {
        out.emplace_back();
        for (const Control* c : row) out.back().push_back(c->name);
    }
    return out;
}

using Rows = std::vector<std::vector<std::string>>;

void command() {}

}  // namespace

TEST(Rows, BesideAndBelow) {
    Controls c;
    c.addPageControl("Pagine");
    c.addPage("P1", "Pagina 1", "Pagine");
    c.addGroup("G", "Gruppo", "P1");
    // A "?" registered before the import it explains, and the import's reset
    // registered after it: the row still reads import, reset, "?".
    c.addButton("Aiuto", "?", beside("Azzera", "P1"), command);
    c.addButton("Import", "Import", "G", command);
    c.addButton("Azzera", "Azzera", beside("Import"), command);
    c.addButton("Altro", "Altro", "G", command);
    c.addLabel("Nota", "nota", beside("Altro"));
    c.addButton("Sotto", "Sotto", below("Import"), command);
    c.addButton("Orfano", "?", beside("NonCiE", "G"), command);

    EXPECT_EQ(names(c.rows("G")), (Rows{{"Import", "Azzera", "Aiuto"}, {"Sotto"}, {"Altro", "Nota"}}));
    // What stands beside a control lives in its container.
    EXPECT_EQ(c.at("Aiuto").parent, "G");
    EXPECT_EQ(c.pageOf("Aiuto"), "P1");
    EXPECT_TRUE(c.rowOf("Orfano").empty());
    EXPECT_EQ(names(c.rows("P1")), (Rows{{"G"}}));

    // Its companion arrives: the lonely "?" joins its row.
    c.addButton("NonCiE", "Import 2", "G", command);
    EXPECT_EQ(names(c.rows("G")).back(), (std::vector<std::string>{"NonCiE", "Orfano"}));

    // Removing the group removes what stands in its rows.
    c.remove("G");
    EXPECT_FALSE(c.has("Aiuto"));
    EXPECT_FALSE(c.has("Orfano"));
}

TEST(Rows, PageDesignComesFirstAndLeavesTheRunnerAlone) {
    Controls c;
    c.addPageControl("Pagine");
    c.addPage("P1", "Pagina 1", "Pagine");
    c.addEdit("Campo", "Campo", "P1");
    c.addGroup("G", "Gruppo", "P1");
    c.addButton("B1", "Uno", "P1", command);
    c.addButton("B2", "Due", "P1", command);
    c.addButton("B3", "Tre", "P1", command);
    c.addButton("Reset2", "Azzera", "P1", command);
    const auto commandsBefore = c.commandNames();

    // The window's design moves what the command groups registered.
    c.place("B2", "G");
    c.place("Reset2", beside("B2", "G"));
    c.place("B1", "G");
    c.place("Manca", "G");  // not registered: nothing happens
    EXPECT_EQ(names(c.rows("G")), (Rows{{"B2", "Reset2"}, {"B1"}}));
    EXPECT_EQ(names(c.rows("P1")), (Rows{{"Campo"}, {"G"}, {"B3"}}));
    EXPECT_EQ(c.pageOf("Reset2"), "P1");

    // Registration order, the runner's order, stays.
    EXPECT_EQ(c.commandNames(), commandsBefore);
    EXPECT_THROW(c.place("B3", "NessunGruppo"), ControlError);
}
