// The small base shared by the tool windows that work on one session: the
// session (and the link module, for the windows a launch hands one), the
// design size, the caption with the user and the company, and the close
// button's handler. Each window adds its own controls and commands.
#pragma once

#include <string>

#include "common/toolwindow.h"
#include "session/listini.h"
#include "session/tabx.h"

namespace brivona {

class SessionToolWindow : public TToolWindow {
public:
    TTabXForm& Sessione;

    void ButtonChiudiClick() { close(); }

protected:
    SessionToolWindow(TTabXForm& session, const std::string& caption, int designWidth, int designHeight)
        : TToolWindow(session.ui(), caption), Sessione(session) {
        width = designWidth;
        height = designHeight;
    }

    // "<title> - Utente: <user name> - Ditta: <company>"
    std::string captionWithUser(const std::string& title) const {
        return title + " - Utente: " + Sessione.GetNomeUser() + " - Ditta: " + Sessione.Ditta();
    }
};

// A tool window that receives the link module and takes its session from it.
class LinkModuleToolWindow : public SessionToolWindow {
public:
    TDataModuleListiniF& ModuloListini;

protected:
    LinkModuleToolWindow(TDataModuleListiniF& linkModule, const std::string& caption, int designWidth,
                         int designHeight)
        : SessionToolWindow(linkModule.Sessione(), caption, designWidth, designHeight), ModuloListini(linkModule) {}
};

}  // namespace brivona
