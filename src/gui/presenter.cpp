#include "gui/presenter.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>

namespace brivona::gui {

bool available() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

QtPresenter::~QtPresenter() {
    // A view never adopted belongs to an abandoned launch.
    if (view_ && !view_->isVisible()) delete view_.data();
}

ToolWindowView* QtPresenter::viewFor(TToolWindow& window) {
    if (!view_) {
        view_ = new ToolWindowView(window);
        ui_.setParentWidget(view_);
    }
    return view_;
}

long long QtPresenter::nativeHandle(TToolWindow& window) {
    ToolWindowView* view = viewFor(window);
    const auto handle = static_cast<long long>(view->winId());
    window.setNativeHandle(handle);
    return handle;
}

bool QtPresenter::setIcon(TToolWindow& window, const std::string& file) {
    const QString path = QString::fromStdString(file);
    if (!QFileInfo(path).isFile()) return false;
    QIcon icon(path);
    if (icon.isNull() || icon.availableSizes().isEmpty()) return false;
    viewFor(window)->setWindowIcon(icon);
    return true;
}

void QtPresenter::show(TToolWindow& window) {
    ToolWindowView* view = viewFor(window);
    view->show();
    view->raise();
}

void QtPresenter::discard(TToolWindow&) {
    if (!view_) return;
    view_->detach();
    delete view_.data();
    view_ = nullptr;
    ui_.setParentWidget(nullptr);
}

ToolWindowView* QtPresenter::adopt(std::unique_ptr<TToolWindow> window, std::unique_ptr<QtUi> ui) {
    ToolWindowView* view = viewFor(*window);
    view->adopt(std::move(window), std::move(ui));
    ToolWindowView* adopted = view;
    view_ = nullptr;
    return adopted;
}

}  // namespace brivona::gui
