// The session of one tool window: user, company, parameters, connections,
// company values, generators and the open-window log.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/datetime.h"
#include "common/toolwindow.h"
#include "common/ui.h"
#include "firebird/firebird.h"

namespace brivona {

// Characters a parameter value keeps in the session: the width of the user
// database's value column (TABPELMORA.VALORE), so that a folder or database
// path read from there is never cut.
inline constexpr std::size_t kMemTabXTextWidth = 1024;

// One entry of the in-memory parameter table.
struct MemTabXEntry {
    int Codice = 0;                   // auto-increment identity
    std::string Tipo;                 // 10 characters: "SFT" user parameter, "TBX" company value
    std::string Nome;                 // 64 characters
    std::optional<long long> Numero;  // unused: empty
    std::string Testo;                // kMemTabXTextWidth characters, longer values are cut
    bool TestoTroncato = false;       // the value given was longer than Testo keeps
    std::optional<Date> Data;         // unused: empty
    std::string Memo;                 // unused: empty
    std::optional<int> Livello1, Livello2;
    std::optional<int> Utente;  // 16-bit user number
};

// The session's parameter table: entries identified by (Tipo, Nome, Utente).
class MemTabX {
public:
    // Insert or update; every value given as text, cut to its field's length;
    // an empty (or non-numeric) text leaves a numeric or date field empty.
    void Inserisci(const std::string& tipo, const std::string& nome, const std::string& numero,
                   const std::string& testo, const std::string& data, const std::string& memo,
                   const std::string& livello1, const std::string& livello2, const std::string& utente);
    // The first entry (in insertion order) with this exact name, whatever its kind and user.
    const MemTabXEntry* first(const std::string& nome) const;
    const std::vector<MemTabXEntry>& entries() const { return entries_; }
    void clear() { entries_.clear(); }

private:
    std::vector<MemTabXEntry> entries_;
    int next_ = 1;
};

// The session is a CommandListener: the window that owns it (the launch
// adopts it) tells it where each command begins and ends, and every command
// starts on a fresh snapshot of IBTransaction1.
class TTabXForm : public CommandListener {
public:
    // Construction in user-store mode 0: indicator paths, the "user" folder in
    // the host folder, user.fdb through the database-location procedure,
    // TABSCRIPT created when missing. Messages go through `ui`. Throws
    // fb::Error when the user database cannot be reached even on the retry.
    explicit TTabXForm(Ui& ui, int userStoreMode = 0);
    ~TTabXForm() override;  // closes every connection (open transactions commit)
    TTabXForm(const TTabXForm&) = delete;
    TTabXForm& operator=(const TTabXForm&) = delete;

    // Components, by the names the tools use.
    fb::Database IBDatabase1, IBDatabase2, IBDatabase3, IBDatabase4, IBDatabase5;
    fb::Transaction IBTransaction1;  // concurrency + nowait; main transaction of every command
    fb::Transaction IBTransaction2, IBTransaction3, IBTransaction4, IBTransaction5;
    fb::Database IBDatabaseUser;
    fb::Transaction TransazioneUser;
    brivona::MemTabX MemTabX;

    void SetUserPerNum(int n);
    std::string GetNomeUser() const { return nomeUser_; }
    int GetNumUser() const { return numUser_; }
    std::string Ditta() const { return ditta_; }
    std::string PasswordUser() const { return pwdUser_; }
    int UserStoreMode() const { return mode_; }

    std::string CaricaParametro(const std::string& nome);
    void Inserisci(const std::string& tipo, const std::string& nome, const std::string& numero,
                   const std::string& testo, const std::string& data, const std::string& memo,
                   const std::string& livello1, const std::string& livello2, const std::string& utente);
    std::string GetV(const std::string& nome) const;

    // Open connection 1..4 on the database named by the session parameter;
    // "Errore apertura archivio" when the location procedure fails, followed
    // by why. A value cut to the session's width or with control characters
    // is not used at all (nothing is opened or created from it).
    void ConnettiDatabase1(const std::string& parametro);
    void ConnettiDatabase2(const std::string& parametro);
    void ConnettiDatabase3(const std::string& parametro);
    void ConnettiDatabase4(const std::string& parametro);
    fb::Database& database(int n);  // 1..5

    std::string ValoreTabX(const std::string& nome, bool perUtente);
    bool SettaValoreTabX(const std::string& nome, const std::string& valore, bool perUtente);
    // As SettaValoreTabX, but the text is stored exactly as given (no
    // apostrophe becomes the acute accent): for a value that must read back
    // as it was typed, such as a folder or a file name.
    bool storeTabX(const std::string& nome, const std::string& testo, bool perUtente);
    std::string ValoreGeneratore(const std::string& generatore);
    bool ScritturaHandleDiApertura(long long idFinestra, long long handle);

    void SetVerde(const std::string& path) { verde_ = path; }
    void SetRosso(const std::string& path) { rosso_ = path; }
    const std::string& Verde() const { return verde_; }
    const std::string& Rosso() const { return rosso_; }

    const std::string& HostFolder() const { return hostFolder_; }
    Ui& ui() const { return ui_; }

    // Command boundaries. A command starts on a new IBTransaction1 (same
    // parameters): what was still open since the last command (window
    // set-up, saved settings) is committed first. At its end the
    // transaction is ended for real: committed when the command completed,
    // rolled back when an error escaped it. So a command never works on the
    // snapshot of an earlier one and sees what other users committed since.
    void commandStarting() override;
    void commandEnded(bool completed) override;

private:
    void connetti(int n, const std::string& parametro);
    // Every statement on the user database first reconnects it when its
    // opening failed; throws fb::Error when that fails too.
    void apriDbUtenti();
    // Rolls back the running user transaction and starts a fresh one.
    void riavviaTransazioneUser();
    // Ends IBTransaction1 when active: commit (rollback when that fails), or
    // rollback. Never throws.
    void chiudiTransazione1(bool conferma);

    Ui& ui_;
    int mode_ = 0;
    int numUser_ = 0;
    std::string nomeUser_, pwdUser_, ditta_;
    std::string verde_, rosso_, hostFolder_;
    std::string cartellaUtenti_;  // host folder + "user/"
    std::string nomeDbUtenti_;    // name of the last attempt on the user database
};

}  // namespace brivona
