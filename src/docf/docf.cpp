// The document library's entry point: the PDF of one delivery note. It runs
// inside the host's process but on its own session of the user (its own
// attachments, its own transaction), as the host product's library does.
#include <cstdio>
#include <exception>
#include <string>

#include "common/format.h"
#include "common/paths.h"
#include "common/ui.h"
#include "docf/delivery_note.h"
#include "docf/docf_api.h"
#include "session/tabx.h"

namespace {

using namespace brivona;

// The library has no window: what its session would show goes to the
// standard error stream, questions are answered No, choosers cancelled.
class SilentUi : public Ui {
public:
    Answer showMessage(MessageKind kind, const std::string& text, Buttons buttons) override {
        if (kind == MessageKind::Error || kind == MessageKind::Warning) report(text);
        return buttons == Buttons::Ok ? Answer::Ok : buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    }
    void logAppend(const std::string&, const std::string&) override {}
    void logClear(const std::string&) override {}
    void progress(const std::string&, int) override {}
    void infoOpen() override {}
    void infoLabels(const std::string&, const std::string&) override {}
    void infoProgress(int) override {}
    bool infoCancelled() override { return false; }
    void infoClose() override {}
    void processEvents() override {}
    std::optional<std::string> chooseFile(const std::string&, const std::string&) override { return std::nullopt; }
    std::optional<std::string> chooseFolder(const std::string&) override { return std::nullopt; }
    std::optional<std::pair<std::string, std::string>> askTwoFields(const TwoFieldDialog&) override {
        return std::nullopt;
    }

    static void report(const std::string& text) { std::fprintf(stderr, "libDocF: %s\n", text.c_str()); }
};

int generate(int user, const std::string& id, const std::string& folder) {
    applyLibraryFormatSettings();
    SilentUi ui;
    TTabXForm session(ui, 0);
    session.SetUserPerNum(user);
    const std::string utente = std::to_string(user);
    session.Inserisci("SFT", "Archivio", "", session.CaricaParametro("Archivio"), "", "", "", "", utente);
    session.ConnettiDatabase1("Archivio");
    if (!session.IBDatabase1.connected()) {
        SilentUi::report("archivio dell'utente " + utente + " non raggiungibile");
        return 2;
    }
    const auto note = docf::readDeliveryNote(session.IBTransaction1, id);
    session.IBTransaction1.commit();
    if (!note) {
        SilentUi::report("DDT " + id + " non trovato");
        return 3;
    }
    docf::DeliveryNote n = *note;
    n.company = session.Ditta();
    const std::string name = docf::ddtPdfFileName(n.date ? n.date->year : 0, n.number);
    docf::writeDeliveryNotePdf(n, resolvePath(withTrailingBackslash(folder)) + name);
    return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int BRIVONA_DOCF_CALL GeneraPDFDDT(int user, const char* id,
                                                                                     const char* folder) {
    try {
        if (!id || !folder) return 1;
        return generate(user, id, folder);
    } catch (const std::exception& e) {
        SilentUi::report(e.what());
    } catch (...) {
        SilentUi::report("errore imprevisto");
    }
    return 1;
}
