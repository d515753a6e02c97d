#include "gui/view.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <set>

#include "gui/editdata_widget.h"

namespace brivona::gui {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

// Fields whose caption is a label of its own beside (or above) them.
bool captioned(const Control& c) {
    switch (c.kind) {
        case ControlKind::Edit:
        case ControlKind::DateEdit:
        case ControlKind::ComboBox:
        case ControlKind::SpinEdit:
        case ControlKind::Memo:
        case ControlKind::ProgressBar:
        case ControlKind::Grid: return !c.caption.empty();
        default: return false;
    }
}

bool isContainer(ControlKind k) { return k == ControlKind::Page || k == ControlKind::Group; }

// The application's style, with tabs a little narrower than it draws them.
class NarrowTabs : public QProxyStyle {
public:
    NarrowTabs() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        return metric == PM_TabBarTabHSpace ? value / 2 : value;
    }
};
}  // namespace

ToolWindowView::ToolWindowView(TToolWindow& window, QWidget* parent) : QWidget(parent), window_(&window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("ToolWindow");
    setWindowTitle(q(window.caption()));
    resize(window.width, window.height);
    build();
    window.setObserver(this);
}

ToolWindowView::~ToolWindowView() {
    if (window_) window_->setObserver(nullptr);
    // The window (with what it still owns) goes before the Ui it talks through.
    ownedWindow_.reset();
    ownedUi_.reset();
}

void ToolWindowView::adopt(std::unique_ptr<TToolWindow> window, std::unique_ptr<Ui> ui) {
    ownedUi_ = std::move(ui);
    ownedWindow_ = std::move(window);
    window_ = ownedWindow_.get();
}

void ToolWindowView::detach() {
    if (window_) window_->setObserver(nullptr);
    window_ = nullptr;
}

QWidget* ToolWindowView::widget(const std::string& controlName) const {
    auto it = widgets_.find(controlName);
    return it == widgets_.end() ? nullptr : it->second;
}

ArrangementContext ToolWindowView::context() const {
    ArrangementContext c;
    c.controls = &window_->controls();
    c.widget = [this](const std::string& name) { return widget(name); };
    c.caption = [this](const std::string& name) -> QLabel* {
        auto it = captions_.find(name);
        return it == captions_.end() ? nullptr : it->second;
    };
    c.closeButton = window_->closeButton;
    return c;
}

void ToolWindowView::build() {
    auto* outer = new QVBoxLayout(this);
    // The window keeps its design size; its blocks spread over columns to fit.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    root_ = new QWidget(this);
    root_->setObjectName("ClientArea");
    outer->addWidget(root_);
    arrangements_[""] = std::make_unique<Arrangement>("", root_, true, true);
    viewports_[root_] = "";
    root_->installEventFilter(this);
    for (const Control* c : window_->controls().all()) addWidget(*c);
    relayout();
}

QWidget* ToolWindowView::containerFor(const Control& c) {
    if (c.parent.empty()) return root_;
    auto it = widgets_.find(c.parent);
    if (it == widgets_.end()) return root_;
    if (auto* scroll = qobject_cast<QScrollArea*>(it->second)) return scroll->widget();
    return it->second;
}

QWidget* ToolWindowView::createWidget(const Control& c) {
    QWidget* w = nullptr;
    switch (c.kind) {
        case ControlKind::PageControl: {
            auto* tabs = new QTabWidget;
            // Narrower tabs, so that a workspace's fifteen pages all show.
            auto* style = new NarrowTabs;
            style->setParent(tabs->tabBar());
            tabs->tabBar()->setStyle(style);
            connect(tabs, &QTabWidget::currentChanged, this, [this, name = c.name](int index) {
                if (syncing_ || !window_ || index < 0) return;
                const auto pages = window_->controls().pages(name);
                if (index < int(pages.size())) window_->controls().setActivePage(pages[size_t(index)]);
            });
            w = tabs;
            break;
        }
        case ControlKind::Page: {
            auto* scroll = new QScrollArea;
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            auto* inner = new QWidget;
            inner->setObjectName(q(c.name + "_contenuto"));
            scroll->setWidget(inner);
            w = scroll;
            break;
        }
        case ControlKind::Group: w = new QGroupBox(q(c.caption)); break;
        case ControlKind::Label: {
            auto* l = new QLabel(q(c.caption));
            l->setWordWrap(true);
            w = l;
            break;
        }
        case ControlKind::Button: {
            auto* b = new QPushButton(q(c.caption));
            connect(b, &QPushButton::clicked, this, [this, name = c.name] {
                if (window_) window_->run(name);
            });
            if (c.caption == "?") {
                // A help button is a small square beside what it explains.
                b->setFixedWidth(std::max(b->sizeHint().height(), b->fontMetrics().horizontalAdvance("?") + 16));
            }
            w = b;
            break;
        }
        case ControlKind::Edit:
        case ControlKind::DateEdit: {
            QLineEdit* e = c.kind == ControlKind::DateEdit ? new TEditData : new QLineEdit;
            if (c.kind == ControlKind::DateEdit) {
                e->setMaximumWidth(e->fontMetrics().horizontalAdvance("00/00/00000") + 16);
            } else {
                e->setMinimumWidth(e->fontMetrics().averageCharWidth() * 20);
                e->setMaximumWidth(e->fontMetrics().averageCharWidth() * 60);
            }
            connect(e, &QLineEdit::textEdited, this, [this, name = c.name](const QString& t) {
                if (syncing_ || !window_) return;
                syncing_ = true;
                window_->controls().setText(name, t.toStdString());
                syncing_ = false;
            });
            w = e;
            break;
        }
        case ControlKind::CheckBox: {
            auto* b = new QCheckBox(q(c.caption));
            connect(b, &QCheckBox::toggled, this, [this, name = c.name](bool on) {
                if (syncing_ || !window_) return;
                syncing_ = true;
                window_->controls().setChecked(name, on);
                syncing_ = false;
            });
            w = b;
            break;
        }
        case ControlKind::ComboBox: {
            auto* b = new QComboBox;
            b->setMinimumWidth(b->fontMetrics().averageCharWidth() * 20);
            b->setMaximumWidth(b->fontMetrics().averageCharWidth() * 60);
            connect(b, &QComboBox::currentTextChanged, this, [this, name = c.name](const QString& t) {
                if (syncing_ || !window_) return;
                syncing_ = true;
                window_->controls().setText(name, t.toStdString());
                syncing_ = false;
            });
            w = b;
            break;
        }
        case ControlKind::SpinEdit: {
            auto* s = new QSpinBox;
            connect(s, &QSpinBox::valueChanged, this, [this, name = c.name](int v) {
                if (syncing_ || !window_) return;
                syncing_ = true;
                window_->controls().setNumber(name, v);
                syncing_ = false;
            });
            w = s;
            break;
        }
        case ControlKind::Memo: {
            auto* m = new QPlainTextEdit;
            m->setLineWrapMode(QPlainTextEdit::NoWrap);
            m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            connect(m, &QPlainTextEdit::textChanged, this, [this, name = c.name, m] {
                if (syncing_ || !window_ || m->isReadOnly()) return;
                syncing_ = true;
                window_->controls().setText(name, m->toPlainText().toStdString());
                syncing_ = false;
            });
            w = m;
            break;
        }
        case ControlKind::ProgressBar: w = new QProgressBar; break;
        case ControlKind::Grid: {
            auto* t = new QTableWidget;
            t->setEditTriggers(QAbstractItemView::NoEditTriggers);
            t->setSelectionBehavior(QAbstractItemView::SelectRows);
            w = t;
            break;
        }
    }
    w->setObjectName(q(c.name));
    return w;
}

void ToolWindowView::addWidget(const Control& c) {
    QWidget* w = createWidget(c);
    widgets_[c.name] = w;
    QWidget* container = containerFor(c);
    if (c.kind == ControlKind::Page) {
        if (auto* tabs = qobject_cast<QTabWidget*>(container == root_ ? nullptr : widget(c.parent)))
            tabs->addTab(w, q(c.caption));
        else
            w->setParent(container);
    } else {
        // Every widget has its container as parent from the start; the
        // arrangement puts it in place.
        w->setParent(container);
        w->hide();
    }
    if (captioned(c)) {
        auto* caption = new QLabel(q(c.caption), container);
        caption->setObjectName(q(c.name + "_etichetta"));
        caption->setBuddy(w);
        caption->hide();
        captions_[c.name] = caption;
    }
    if (isContainer(c.kind)) {
        const bool page = c.kind == ControlKind::Page;
        QWidget* inside = page ? static_cast<QScrollArea*>(w)->widget() : w;
        arrangements_[c.name] = std::make_unique<Arrangement>(c.name, inside, page, false);
        if (page) {
            viewports_[w] = c.name;
            w->installEventFilter(this);
        }
    }
    visible_[c.name] = c.visible;
    updateValue(c);
    updateState(c);
}

void ToolWindowView::relayout() {
    relayoutPending_ = false;
    if (!window_) return;
    const ArrangementContext ctx = context();
    // Every layout goes before any is built, so that a control moved to
    // another container is never in two layouts at once.
    for (auto& [name, arrangement] : arrangements_) delete arrangement->widget()->layout();
    applyVisibility();
    for (auto& [name, arrangement] : arrangements_) arrangement->build(ctx);
    applyVisibility();
    for (auto& [name, arrangement] : arrangements_)
        if (arrangement->spreads()) spread(*arrangement);
}

void ToolWindowView::scheduleRelayout() {
    if (relayoutPending_) return;
    relayoutPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (relayoutPending_) relayout();
    });
}

void ToolWindowView::applyVisibility() {
    const Controls& controls = window_->controls();
    // What stands in a row of some container is placed; a group box or a
    // page with nothing to show is not shown either.
    std::set<std::string> placed;
    std::map<std::string, std::vector<Controls::Row>> rowsOf;
    for (const auto& [name, arrangement] : arrangements_) {
        rowsOf[name] = controls.rows(name);
        for (const auto& row : rowsOf[name])
            for (const Control* c : row) placed.insert(c->name);
    }
    std::map<std::string, bool> memo;
    std::function<bool(const Control&, int)> shows = [&](const Control& c, int depth) -> bool {
        if (auto it = memo.find(c.name); it != memo.end()) return it->second;
        const bool container = c.kind == ControlKind::Group || c.kind == ControlKind::Page;
        bool on = c.visible && (placed.count(c.name) > 0 || c.kind == ControlKind::Page);
        if (on && container) {
            on = false;
            if (depth < 32)
                for (const auto& row : rowsOf[c.name])
                    for (const Control* m : row) on = on || shows(*m, depth + 1);
        }
        memo[c.name] = on;
        return on;
    };
    for (const Control* c : controls.all()) {
        QWidget* w = widget(c->name);
        if (!w) continue;
        const bool on = shows(*c, 0);
        if (c->kind == ControlKind::Page) {
            // A page with nothing on it keeps its tab out of the way.
            if (auto* tabs = qobject_cast<QTabWidget*>(widget(c->parent)); tabs && tabs->indexOf(w) >= 0)
                tabs->setTabVisible(tabs->indexOf(w), on);
            continue;
        }
        if (w->isHidden() == on) w->setVisible(on);
        if (auto it = captions_.find(c->name); it != captions_.end() && it->second->isHidden() == on)
            it->second->setVisible(on);
    }
}

void ToolWindowView::spread(Arrangement& arrangement) {
    QWidget* viewport = nullptr;
    for (const auto& [object, name] : viewports_)
        if (name == arrangement.container()) viewport = static_cast<QWidget*>(object);
    if (!viewport) return;
    QSize available = viewport->size();
    if (auto* scroll = qobject_cast<QScrollArea*>(viewport)) available = scroll->maximumViewportSize();
    arrangement.spread(context(), available);
}

bool ToolWindowView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && window_) {
        auto it = viewports_.find(watched);
        if (it != viewports_.end())
            if (auto a = arrangements_.find(it->second); a != arrangements_.end()) spread(*a->second);
    }
    return QWidget::eventFilter(watched, event);
}

void ToolWindowView::updateValue(const Control& c) {
    QWidget* w = widget(c.name);
    if (!w) return;
    const bool wasSyncing = syncing_;
    syncing_ = true;
    switch (c.kind) {
        case ControlKind::PageControl:
            if (auto* tabs = qobject_cast<QTabWidget*>(w); tabs && window_) {
                const auto pages = window_->controls().pages(c.name);
                for (size_t i = 0; i < pages.size(); ++i)
                    if (pages[i] == c.text) tabs->setCurrentIndex(int(i));
            }
            break;
        case ControlKind::Edit:
        case ControlKind::DateEdit:
            if (auto* e = qobject_cast<QLineEdit*>(w); e && e->text() != q(c.text)) e->setText(q(c.text));
            break;
        case ControlKind::CheckBox: static_cast<QCheckBox*>(w)->setChecked(c.checked); break;
        case ControlKind::ComboBox: {
            auto* b = static_cast<QComboBox*>(w);
            QStringList items;
            for (const auto& i : c.items) items << q(i);
            QStringList shown;
            for (int i = 0; i < b->count(); ++i) shown << b->itemText(i);
            if (items != shown) {
                b->clear();
                b->addItems(items);
            }
            b->setEditable(c.editableCombo);
            const int index = b->findText(q(c.text));
            if (index >= 0) b->setCurrentIndex(index);
            else if (c.editableCombo) b->setEditText(q(c.text));
            else b->setCurrentIndex(-1);
            break;
        }
        case ControlKind::SpinEdit: {
            auto* s = static_cast<QSpinBox*>(w);
            s->setRange(c.minimum, c.maximum);
            s->setValue(c.number);
            break;
        }
        case ControlKind::ProgressBar: {
            auto* p = static_cast<QProgressBar*>(w);
            p->setRange(c.minimum, c.maximum);
            p->setValue(c.number);
            break;
        }
        case ControlKind::Memo: {
            auto* m = static_cast<QPlainTextEdit*>(w);
            const int shown = m->document()->isEmpty() ? 0 : m->blockCount();
            if (!c.lines.empty() && int(c.lines.size()) == shown + 1 &&
                (shown == 0 || m->document()->findBlockByNumber(shown - 1).text() == q(c.lines[size_t(shown) - 1])))
                m->appendPlainText(q(c.lines.back()));
            else if (m->toPlainText() != q(c.memoText()))
                m->setPlainText(q(c.memoText()));
            break;
        }
        case ControlKind::Grid: {
            auto* t = static_cast<QTableWidget*>(w);
            t->setColumnCount(int(c.columns.size()));
            QStringList headers;
            for (const auto& h : c.columns) headers << q(h);
            t->setHorizontalHeaderLabels(headers);
            t->setRowCount(int(c.rows.size()));
            for (size_t r = 0; r < c.rows.size(); ++r)
                for (size_t col = 0; col < c.rows[r].size() && col < c.columns.size(); ++col)
                    t->setItem(int(r), int(col), new QTableWidgetItem(q(c.rows[r][col])));
            t->resizeColumnsToContents();  // no heading cut
            break;
        }
        case ControlKind::Label: static_cast<QLabel*>(w)->setText(q(c.caption)); break;
        case ControlKind::Button: static_cast<QPushButton*>(w)->setText(q(c.caption)); break;
        case ControlKind::Group: static_cast<QGroupBox*>(w)->setTitle(q(c.caption)); break;
        case ControlKind::Page: break;
    }
    syncing_ = wasSyncing;
}

void ToolWindowView::updateState(const Control& c) {
    QWidget* w = widget(c.name);
    if (!w) return;
    w->setEnabled(c.enabled);
    w->setToolTip(q(c.hint));
    if (auto it = captions_.find(c.name); it != captions_.end()) it->second->setText(q(c.caption));
    if (visible_[c.name] != c.visible) {
        visible_[c.name] = c.visible;
        scheduleRelayout();
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setReadOnly(c.readOnly);
        e->setEchoMode(c.password ? QLineEdit::Password : QLineEdit::Normal);
    }
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->setReadOnly(c.readOnly);
    if (auto* s = qobject_cast<QSpinBox*>(w)) s->setReadOnly(c.readOnly);
    if (c.kind == ControlKind::Page) {
        if (auto* tabs = qobject_cast<QTabWidget*>(containerFor(c))) {
            const int index = tabs->indexOf(w);
            if (index >= 0) tabs->setTabText(index, q(c.caption));
        }
    }
    if (c.kind == ControlKind::Label || c.kind == ControlKind::Button || c.kind == ControlKind::Group ||
        c.kind == ControlKind::CheckBox) {
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(q(c.caption));
        if (auto* l = qobject_cast<QLabel*>(w)) l->setText(q(c.caption));
        if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(q(c.caption));
    }
}

void ToolWindowView::removeWidget(const std::string& name) {
    auto it = widgets_.find(name);
    if (it == widgets_.end()) return;
    QWidget* w = it->second;
    widgets_.erase(it);
    visible_.erase(name);
    if (auto cap = captions_.find(name); cap != captions_.end()) {
        delete cap->second;
        captions_.erase(cap);
    }
    arrangements_.erase(name);
    viewports_.erase(w);
    delete w;  // a page also leaves its tab widget
    scheduleRelayout();
}

void ToolWindowView::controlChanged(const Control& c, ControlChange change) {
    switch (change) {
        case ControlChange::Added:
            addWidget(c);
            scheduleRelayout();
            break;
        case ControlChange::Value:
            if (!syncing_) updateValue(c);
            break;
        case ControlChange::State: updateState(c); break;
        case ControlChange::Removed: removeWidget(c.name); break;
        case ControlChange::Moved: scheduleRelayout(); break;
    }
}

void ToolWindowView::captionChanged(const std::string& caption) { setWindowTitle(q(caption)); }

void ToolWindowView::runningChanged(bool running) {
    if (running)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void ToolWindowView::closed() {
    if (closing_) return;
    closing_ = true;
    close();  // WA_DeleteOnClose: the view and what it owns go with the next event loop turn
}

void ToolWindowView::closeEvent(QCloseEvent* event) {
    if (closing_ || !window_) {
        event->accept();
        return;
    }
    // The title bar's close while a command runs is refused: the command ends first.
    if (window_->running()) {
        event->ignore();
        return;
    }
    closing_ = true;
    window_->close();
    event->accept();
}

void ToolWindowView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (window_) window_->show();
}

}  // namespace brivona::gui
