// The Qt view of a tool window, generated from its controls registry: every
// named control becomes a widget with that object name and its caption, laid
// out in the rows the registry gives (gui/arrangement.h); the widgets and the
// registry are kept in step both ways, and button clicks run the window's
// commands.
#pragma once

#include <QWidget>
#include <map>
#include <memory>
#include <string>

#include "common/toolwindow.h"
#include "gui/arrangement.h"

class QLabel;

namespace brivona::gui {

class ToolWindowView : public QWidget, public ToolWindowObserver {
    Q_OBJECT
public:
    // The view does not own the window until adopt() is called.
    explicit ToolWindowView(TToolWindow& window, QWidget* parent = nullptr);
    ~ToolWindowView() override;

    // Takes the window and the Ui it talks through (freed after the window).
    void adopt(std::unique_ptr<TToolWindow> window, std::unique_ptr<Ui> ui);
    // Forgets the window without touching it (a launch abandoned before adopt).
    void detach();

    TToolWindow* window() const { return window_; }
    QWidget* widget(const std::string& controlName) const;

    // ToolWindowObserver
    void controlChanged(const Control& c, ControlChange change) override;
    void captionChanged(const std::string& caption) override;
    void runningChanged(bool running) override;
    void closed() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void addWidget(const Control& c);
    QWidget* createWidget(const Control& c);
    QWidget* containerFor(const Control& c);
    void updateValue(const Control& c);
    void updateState(const Control& c);
    void removeWidget(const std::string& name);
    ArrangementContext context() const;
    // Lays every container out again from the registry (after controls were
    // added, removed, moved, shown or hidden), now or at the next turn of the
    // event loop.
    void relayout();
    void scheduleRelayout();
    void applyVisibility();
    void spread(Arrangement& arrangement);

    std::unique_ptr<Ui> ownedUi_;
    std::unique_ptr<TToolWindow> ownedWindow_;
    TToolWindow* window_;
    std::map<std::string, QWidget*> widgets_;
    std::map<std::string, QLabel*> captions_;  // the label beside a field
    std::map<std::string, bool> visible_;       // the registry's visibility last seen
    // One arrangement per container: "" for the window, pages, group boxes.
    std::map<std::string, std::unique_ptr<Arrangement>> arrangements_;
    std::map<QObject*, std::string> viewports_;  // widget whose size a container spreads over
    QWidget* root_ = nullptr;
    bool syncing_ = false;
    bool closing_ = false;
    bool relayoutPending_ = false;
};

}  // namespace brivona::gui
