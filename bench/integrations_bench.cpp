// "Genera NRIGA su MOVMAG" of the integrations window on N warehouse
// movements against 30,000 delivery-note rows (3,000 notes of 10 rows), run
// for N and 10 × N: the time must grow linearly with the movements. Each
// note's rows are read once and the movements of that note are matched in
// memory, so the work is movements + notes, not movements × rows.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "IntegrazioniImportBDE/integr_import_bde_form.h"
#include "common/scripted_ui.h"
#include "entry/launch.h"
#include "firebird/firebird.h"
#include "support/fbtest.h"

using namespace brivona;

namespace {

// 3,000 notes of 10 rows give the 30,000 delivery-note rows that each run reads. The movements are
// spread over these notes.
constexpr int kDocuments = 3000;
constexpr int kRows = 10;

// Fills a fresh company database with one line, the notes and `movements` movements in a single
// committed transaction. It then times only the button's run, prints its summary and returns the
// seconds.
double run(long long movements) {
    test::TestHost host;
    {
        fb::Database db;
        db.connect(host.companyDb());
        fb::Transaction tr(db);
        // ComboBoxLinea selects the line 'BOLLE' of type DDT later on, and every note header and
        // movement refers to it.
        fb::Statement(tr, "INSERT INTO LINEE (NOME, TIPO) VALUES ('BOLLE', 'DDT')").execute();
        fb::Statement header(tr, "INSERT INTO DDT (ID, LINEA, NDOCUMENTO, DATADOCUMENTO) VALUES (?, 'BOLLE', ?, '2024-03-01')");
        fb::Statement row(tr, "INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, QUANTITAINCIFRE, IMPORTO) "
                              "VALUES (?, ?, ?, ?, ?)");
        for (int d = 1; d <= kDocuments; ++d) {
            header.execute({std::to_string(d), std::to_string(d)});
            for (int r = 1; r <= kRows; ++r)
                row.execute({std::to_string(d), std::to_string(r), "ART" + std::to_string(r), std::to_string(r),
                             std::to_string(r * 7)});
        }
        fb::Statement mov(tr, "INSERT INTO MOVMAG (ID, DATA, RIFLINEADOC, RIFNUMDOC, RIFDATADOC, RIFIDDOC, "
                              "CODICEARTICOLO, QUANTITA, PREZZO) VALUES (?, '2024-03-01', 'BOLLE', ?, '2024-03-01', ?, ?, ?, 7)");
        for (long long m = 1; m <= movements; ++m) {
            // Multiplying by 7919 scatters consecutive movements over the notes instead of filling
            // one note at a time. For example, m = 1 gives 7919 % 3000 + 1 = 1920, and m = 2 gives
            // 15838 % 3000 + 1 = 839.
            const long long d = (m * 7919) % kDocuments + 1;
            // r is always in 1..10. Code ART r and quantity r follow the same r as the note rows
            // written above.
            const long long r = m % kRows + 1;
            mov.execute({std::to_string(m), std::to_string(d), std::to_string(d), "ART" + std::to_string(r),
                         std::to_string(r)});
        }
        // The commit makes the movements visible to the window's own connection. The scope then
        // closes this connection before the window opens.
        tr.commit();
    }
    ScriptedUi ui;
    auto window = launchTool(ToolKind::Integrazioni, 1, 0, ui);
    if (!window) {
        std::fprintf(stderr, "launch failed\n");
        std::exit(1);
    }
    window->controls().setText("ComboBoxLinea", "BOLLE");
    // Only the button's run is timed. Filling the database and launching the window stay outside
    // the figure.
    const auto start = std::chrono::steady_clock::now();
    window->run("ButtonGeneraNRigaMovMag");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // dynamic_cast on a reference throws std::bad_cast if the launched window is not this form.
    const auto& s = dynamic_cast<TIntegrImportBDEForm&>(*window).lastSummary();
    std::printf("%8lld movimenti: %7.3f s  (scritti %lld, scartati %lld, %.1f µs/movimento)\n", movements, seconds,
                s.written, s.rejected, seconds * 1e6 / static_cast<double>(movements));
    window->close();
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const long long n = argc > 1 ? std::atoll(argv[1]) : 10000;
    std::printf("Genera NRIGA su MOVMAG contro %d righe DDT (%d documenti)\n", kDocuments * kRows, kDocuments);
    const double small = run(n);
    // Each call builds its own TestHost, so the larger run starts from a fresh database as well.
    const double large = run(n * 10);
    // For example, 0.50 s and 5.00 s print 10.00, the linear case.
    std::printf("rapporto tempi %lldx movimenti: %.2f (lineare = 10)\n", 10LL, large / small);
    return 0;
}
