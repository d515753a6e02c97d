// The Ui of the Qt windows: real message boxes and dialogs. Log and progress
// output reaches the widgets through the window's controls registry, which
// the view mirrors, so those calls only let the screen repaint.
#pragma once

#include <QPointer>
#include <QWidget>

#include "common/ui.h"
#include "gui/dialogs.h"

namespace brivona::gui {

class QtUi : public Ui {
public:
    QtUi() = default;
    ~QtUi() override;
    // The window that owns the dialogs (the tool window's view).
    void setParentWidget(QWidget* parent) { parent_ = parent; }
    TInfoElabForm* infoForm() const { return info_; }

    Answer showMessage(MessageKind kind, const std::string& text, Buttons buttons) override;
    void logAppend(const std::string& control, const std::string& line) override;
    void logClear(const std::string& control) override;
    void progress(const std::string& control, int percent) override;
    void infoOpen() override;
    void infoLabels(const std::string& label1, const std::string& label2) override;
    void infoProgress(int percent) override;
    bool infoCancelled() override;
    void infoClose() override;
    void processEvents() override;
    std::optional<std::string> chooseFile(const std::string& title, const std::string& filter) override;
    std::optional<std::string> chooseFolder(const std::string& startFolder) override;
    std::optional<std::pair<std::string, std::string>> askTwoFields(const TwoFieldDialog& dialog) override;

private:
    QPointer<QWidget> parent_;
    QPointer<TInfoElabForm> info_;
};

// "Descrizione|*.csv|Tutti|*.*" (the system's filter form) as a Qt filter.
QString qtFileFilter(const std::string& filter);

}  // namespace brivona::gui
