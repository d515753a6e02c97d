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
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTableWidget>
#include <QVBoxLayout>

#include "gui/editdata_widget.h"

namespace brivona::gui {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

// Cells per row of the grid a page or group lays its controls out in.
int columnsOf(ControlKind containerKind) { return containerKind == ControlKind::Page ? 3 : 2; }

bool fullRow(ControlKind k) { return k == ControlKind::Memo || k == ControlKind::Grid || k == ControlKind::PageControl; }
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

void ToolWindowView::build() {
    auto* outer = new QVBoxLayout(this);
    root_ = new QWidget(this);
    root_->setObjectName("ClientArea");
    new QVBoxLayout(root_);
    outer->addWidget(root_);
    for (const Control* c : window_->controls().all()) addWidget(*c);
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
            connect(tabs, &QTabWidget::currentChanged, this, [this, name = c.name, tabs](int index) {
                if (syncing_ || !window_ || index < 0) return;
                const auto pages = window_->controls().pages(name);
                if (index < int(pages.size())) window_->controls().setActivePage(pages[size_t(index)]);
                (void)tabs;
            });
            w = tabs;
            break;
        }
        case ControlKind::Page: {
            auto* scroll = new QScrollArea;
            scroll->setWidgetResizable(true);
            auto* inner = new QWidget;
            inner->setObjectName(q(c.name + "_contenuto"));
            new QGridLayout(inner);
            scroll->setWidget(inner);
            w = scroll;
            break;
        }
        case ControlKind::Group: {
            auto* box = new QGroupBox(q(c.caption));
            new QGridLayout(box);
            w = box;
            break;
        }
        case ControlKind::Label: w = new QLabel(q(c.caption)); break;
        case ControlKind::Button: {
            auto* b = new QPushButton(q(c.caption));
            connect(b, &QPushButton::clicked, this, [this, name = c.name] {
                if (window_) window_->run(name);
            });
            w = b;
            break;
        }
        case ControlKind::Edit:
        case ControlKind::DateEdit: {
            QLineEdit* e = c.kind == ControlKind::DateEdit ? new TEditData : new QLineEdit;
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

void ToolWindowView::place(QWidget* container, const Control& c, QWidget* widget) {
    // The label beside a field carries the field's caption.
    QLabel* caption = nullptr;
    const bool captioned = !c.caption.empty() &&
                           (c.kind == ControlKind::Edit || c.kind == ControlKind::DateEdit ||
                            c.kind == ControlKind::ComboBox || c.kind == ControlKind::SpinEdit ||
                            c.kind == ControlKind::Memo || c.kind == ControlKind::ProgressBar ||
                            c.kind == ControlKind::Grid);
    if (captioned) {
        caption = new QLabel(q(c.caption));
        caption->setObjectName(q(c.name + "_etichetta"));
        caption->setBuddy(widget);
        captions_[c.name] = caption;
    }

    if (c.kind == ControlKind::Page) {
        auto* tabs = qobject_cast<QTabWidget*>(container);
        if (tabs) {
            tabs->addTab(widget, q(c.caption));
            return;
        }
    }

    if (container == root_) {
        auto* box = static_cast<QVBoxLayout*>(root_->layout());
        if (c.kind == ControlKind::Button) {
            // Consecutive buttons of the window share one row, right-aligned.
            if (!buttonRow_ || box->indexOf(buttonRow_) != box->count() - 1) {
                buttonRow_ = new QWidget;
                auto* row = new QHBoxLayout(buttonRow_);
                row->setContentsMargins(0, 0, 0, 0);
                row->addStretch();
                box->addWidget(buttonRow_);
            }
            buttonRow_->layout()->addWidget(widget);
            return;
        }
        if (caption) box->addWidget(caption);
        const int stretch = (c.kind == ControlKind::PageControl || c.kind == ControlKind::Grid) ? 3
                            : c.kind == ControlKind::Memo                                         ? 1
                                                                                                  : 0;
        box->addWidget(widget, stretch);
        return;
    }

    auto* grid = qobject_cast<QGridLayout*>(container->layout());
    if (!grid) {
        container->layout()->addWidget(widget);
        return;
    }
    ControlKind containerKind = ControlKind::Group;
    if (const Control* parent = window_->controls().find(c.parent)) containerKind = parent->kind;
    const int columns = columnsOf(containerKind);
    int& cell = nextCell_[container];
    QWidget* item = widget;
    if (caption) {
        item = new QWidget;
        auto* pair = new QVBoxLayout(item);
        pair->setContentsMargins(0, 0, 0, 0);
        pair->addWidget(caption);
        pair->addWidget(widget);
    }
    if (fullRow(c.kind) || c.kind == ControlKind::Group) {
        if (cell % columns) cell += columns - cell % columns;
        const int span = fullRow(c.kind) ? columns : 1;
        grid->addWidget(item, cell / columns, cell % columns, 1, span, Qt::AlignTop);
        cell += span;
        if (fullRow(c.kind) && cell % columns) cell += columns - cell % columns;
        return;
    }
    grid->addWidget(item, cell / columns, cell % columns, Qt::AlignTop);
    ++cell;
    grid->setRowStretch(cell / columns + 1, 1);
}

void ToolWindowView::addWidget(const Control& c) {
    QWidget* w = createWidget(c);
    widgets_[c.name] = w;
    place(containerFor(c), c, w);
    updateValue(c);
    updateState(c);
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
    if (c.kind != ControlKind::Page) w->setVisible(c.visible);
    if (auto it = captions_.find(c.name); it != captions_.end()) {
        it->second->setText(q(c.caption));
        it->second->setVisible(c.visible);
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(c.readOnly);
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
    if (auto cap = captions_.find(name); cap != captions_.end()) {
        delete cap->second;
        captions_.erase(cap);
    }
    nextCell_.erase(w);
    delete w;  // a page also leaves its tab widget
}

void ToolWindowView::controlChanged(const Control& c, ControlChange change) {
    switch (change) {
        case ControlChange::Added: addWidget(c); break;
        case ControlChange::Value:
            if (!syncing_) updateValue(c);
            break;
        case ControlChange::State: updateState(c); break;
        case ControlChange::Removed: removeWidget(c.name); break;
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
