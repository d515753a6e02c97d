// The Qt side of a launch: a view per tool window, its handle, icon and show.
#pragma once

#include <QPointer>
#include <map>
#include <memory>

#include "common/toolwindow.h"
#include "gui/qt_ui.h"
#include "gui/view.h"

namespace brivona::gui {

// True when the process has a QApplication to show windows in.
bool available();

class QtPresenter : public WindowPresenter {
public:
    explicit QtPresenter(QtUi& ui) : ui_(ui) {}
    ~QtPresenter() override;

    long long nativeHandle(TToolWindow& window) override;
    bool setIcon(TToolWindow& window, const std::string& file) override;
    void show(TToolWindow& window) override;
    void discard(TToolWindow& window) override;

    // Hands the window and its Ui to the view, which frees them when it closes.
    ToolWindowView* adopt(std::unique_ptr<TToolWindow> window, std::unique_ptr<QtUi> ui);

private:
    ToolWindowView* viewFor(TToolWindow& window);

    QtUi& ui_;
    QPointer<ToolWindowView> view_;
};

}  // namespace brivona::gui
