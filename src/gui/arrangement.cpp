#include "gui/arrangement.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <map>
#include <numeric>

namespace brivona::gui {

namespace {

bool isWide(ControlKind k) { return k == ControlKind::Memo || k == ControlKind::Grid || k == ControlKind::PageControl; }

bool isInput(ControlKind k) {
    switch (k) {
        case ControlKind::Edit:
        case ControlKind::DateEdit:
        case ControlKind::ComboBox:
        case ControlKind::SpinEdit:
        case ControlKind::CheckBox:
        case ControlKind::ProgressBar: return true;
        default: return false;
    }
}

bool isHelp(const Control& c) { return c.kind == ControlKind::Button && c.caption == "?"; }

// The last control of a row may run to the row's end (a note, a field, a bar).
bool mayRunOn(ControlKind k) { return k == ControlKind::Label || isInput(k); }

// Controls that take whatever width their column is given.
bool grows(ControlKind k) {
    return k == ControlKind::Label || k == ControlKind::Edit || k == ControlKind::ComboBox ||
           k == ControlKind::ProgressBar;
}

// Controls that keep their own width inside a wider cell.
bool bounded(const Control& c) {
    return c.kind == ControlKind::DateEdit || c.kind == ControlKind::SpinEdit || isHelp(c);
}

bool shown(const QWidget* w) { return w && !w->isHidden(); }

}  // namespace

Arrangement::Arrangement(std::string container, QWidget* widget, bool spreads, bool window)
    : container_(std::move(container)), widget_(widget), spreads_(spreads), window_(window) {}

int Arrangement::spacing() const {
    const int s = widget_->style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing);
    return s >= 0 ? s : 6;
}

void Arrangement::build(const ArrangementContext& context) {
    delete widget_->layout();
    blocks_.clear();
    auto* box = new QVBoxLayout(widget_);
    if (window_) box->setContentsMargins(0, 0, 0, 0);

    const auto rows = context.controls->rows(container_);
    // Beside the pages or a grid of data, the log keeps a few lines.
    const bool mainArea = std::any_of(rows.begin(), rows.end(), [](const Controls::Row& r) {
        return r.front()->kind == ControlKind::PageControl || r.front()->kind == ControlKind::Grid;
    });
    for (const auto& row : rows) {
        std::vector<std::string> names;
        bool input = false;
        for (const Control* c : row)
            if (context.widget(c->name)) {
                names.push_back(c->name);
                input = input || isInput(c->kind);
            }
        if (names.empty()) continue;
        const Control& first = *row.front();
        const Kind kind = isWide(first.kind)                      ? Kind::Wide
                          : first.kind == ControlKind::Group       ? Kind::Groups
                          : input || first.kind == ControlKind::Label ? Kind::Fields
                                                                   : Kind::Commands;
        if (kind == Kind::Wide || blocks_.empty() || blocks_.back().kind != kind) blocks_.push_back({kind, {}, nullptr, 0});
        if (kind == Kind::Wide)
            blocks_.back().rows.push_back({first.name});
        else if (kind == Kind::Groups)
            for (const auto& n : names) blocks_.back().rows.push_back({n});
        else
            blocks_.back().rows.push_back(std::move(names));
    }

    // In a window where nothing grows, the close button's row (when it comes
    // last) goes to the bottom.
    bool stretched = false;
    const bool anyWide = std::any_of(blocks_.begin(), blocks_.end(), [](const Block& b) { return b.kind == Kind::Wide; });
    for (auto& block : blocks_) {
        if (window_ && !anyWide && &block == &blocks_.back() && !stretched &&
            std::any_of(block.rows.begin(), block.rows.end(), [&](const std::vector<std::string>& r) {
                return std::find(r.begin(), r.end(), context.closeButton) != r.end();
            })) {
            box->addStretch(1);
            stretched = true;
        }
        if (block.kind == Kind::Wide) {
            const std::string& name = block.rows.front().front();
            QWidget* w = context.widget(name);
            if (QLabel* caption = context.caption(name)) box->addWidget(caption);
            const Control* c = context.controls->find(name);
            int stretch = 1;
            if (c && c->kind == ControlKind::Memo && mainArea) {
                stretch = 0;
                w->setMaximumHeight(w->fontMetrics().lineSpacing() * 7 + 12);
            } else {
                w->setMaximumHeight(QWIDGETSIZE_MAX);
            }
            box->addWidget(w, stretch);
            stretched = stretched || stretch > 0;
            continue;
        }
        auto* host = new QHBoxLayout;
        host->setContentsMargins(0, 0, 0, 0);
        host->setSpacing(spacing() * 3);
        box->addLayout(host);
        block.host = host;
        block.columns = 0;
        fill(context, block, 1);
    }
    if (!stretched) box->addStretch(1);
}

Arrangement::Grid Arrangement::cellsOf(const ArrangementContext& context, const Block& block, size_t first,
                                       size_t count) const {
    struct Item {
        QWidget* widget;  // null: the empty cell before a check box
        const Control* control;
        bool caption;  // the label beside a field
        QWidget* help;
    };
    Grid grid;
    std::map<std::string, int> columnOf;
    std::vector<std::pair<int, std::vector<Item>>> lines;
    for (size_t i = first; i < first + count && i < block.rows.size(); ++i) {
        const auto& names = block.rows[i];
        int start = 0;
        // A row below a control starts in that control's column.
        if (const Control* head = context.controls->find(names.front()); head && !head->below.empty())
            if (auto it = columnOf.find(head->below); it != columnOf.end()) start = it->second;
        std::vector<Item> items;
        int column = start;
        for (size_t k = 0; k < names.size(); ++k) {
            const Control* c = context.controls->find(names[k]);
            QWidget* w = context.widget(names[k]);
            if (!c || !w) continue;
            // A "?" closing a field row shares the field's cell: right beside it.
            if (isHelp(*c) && k + 1 == names.size() && !items.empty() && !items.back().caption &&
                isInput(items.back().control->kind)) {
                items.back().help = w;
                columnOf[names[k]] = column - 1;
                continue;
            }
            columnOf[names[k]] = column;
            if (QLabel* caption = context.caption(names[k])) {
                items.push_back({caption, c, true, nullptr});
                ++column;
            } else if (c->kind == ControlKind::CheckBox && block.kind == Kind::Fields) {
                items.push_back({nullptr, c, true, nullptr});
                ++column;
            }
            items.push_back({w, c, false, nullptr});
            ++column;
        }
        grid.columns = std::max(grid.columns, column);
        lines.emplace_back(start, std::move(items));
    }
    for (auto& [start, items] : lines) {
        int column = start;
        for (size_t k = 0; k < items.size(); ++k, ++column) {
            const Item& item = items[k];
            if (!item.widget) continue;
            const bool last = k + 1 == items.size();
            const bool beforeLastHelp =
                k + 2 == items.size() && !items.back().caption && isHelp(*items.back().control);
            Cell cell;
            cell.widget = item.widget;
            cell.help = item.help;
            cell.row = grid.rows;
            cell.column = column;
            if (!item.caption) {
                const Control& c = *item.control;
                cell.isHelp = isHelp(c);
                // A "?" closing a command row stands in the grid's last column.
                if (cell.isHelp && last) cell.column = grid.columns - 1;
                // A note, a bar or a check box closing its row also takes
                // the room left after the grid's columns; a field stops at them.
                const bool pastEnd = last && (c.kind == ControlKind::Label || c.kind == ControlKind::ProgressBar ||
                                              c.kind == ControlKind::CheckBox);
                if (mayRunOn(c.kind) && !item.help && (last || beforeLastHelp))
                    cell.span = std::max(1, (beforeLastHelp ? grid.columns - 1 : grid.columns) - column + (pastEnd ? 1 : 0));
                cell.grows = grows(c.kind);
                cell.unbounded = c.kind == ControlKind::Label || c.kind == ControlKind::ProgressBar;
                cell.bounded = bounded(c);
                cell.close = c.name == context.closeButton;
            }
            grid.cells.push_back(cell);
        }
        ++grid.rows;
    }
    return grid;
}

QGridLayout* Arrangement::gridLayout(const Grid& grid, const std::vector<int>& minimumWidths) const {
    auto* layout = new QGridLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(spacing());
    layout->setVerticalSpacing(spacing());
    const auto columns = size_t(grid.columns) + 1;  // and one past them, for what is left over
    std::vector<bool> growing(columns + 1), unbounded(columns + 1), buttons(columns + 1), closing(columns + 1);
    for (const Cell& cell : grid.cells) {
        Qt::Alignment align;
        if (cell.close)
            align = Qt::AlignRight | Qt::AlignVCenter;
        else if (cell.bounded)
            align = Qt::AlignLeft | Qt::AlignVCenter;
        if (cell.help) {
            auto* pair = new QHBoxLayout;
            pair->setContentsMargins(0, 0, 0, 0);
            pair->setSpacing(spacing());
            pair->addWidget(cell.widget);
            pair->addWidget(cell.help);
            if (cell.bounded) pair->addStretch(1);
            layout->addLayout(pair, cell.row, cell.column, 1, cell.span);
        } else {
            layout->addWidget(cell.widget, cell.row, cell.column, 1, cell.span, align);
        }
        // A cell over several columns widens the last of them.
        const auto col = size_t(cell.column + cell.span - 1);
        if (cell.grows) growing[col] = true;
        if (cell.grows && cell.unbounded) unbounded[col] = true;
        if (cell.close) closing[col] = true;
        if (!cell.isHelp && !cell.grows && !cell.bounded && !cell.help) buttons[col] = true;
    }
    const auto any = [](const std::vector<bool>& v) { return std::find(v.begin(), v.end(), true) != v.end(); };
    for (size_t col = 0; col < columns; ++col) {
        int stretch = 0;
        if (any(closing))
            stretch = closing[col] || (growing[col] && unbounded[col]) ? 1 : 0;
        else if (!spreads_ && !any(growing))
            stretch = buttons[col] ? 1 : 0;  // in a group box the commands fill its width
        else if (growing[col])
            stretch = 1;
        else if (col + 1 == columns)
            stretch = any(unbounded) ? 0 : 1;  // the rest, unless a note or a bar takes it
        layout->setColumnStretch(int(col), stretch);
    }
    for (size_t col = 0; col < minimumWidths.size(); ++col)
        layout->setColumnMinimumWidth(int(col), minimumWidths[col]);
    return layout;
}

void Arrangement::fill(const ArrangementContext& context, Block& block, int columns) {
    while (QLayoutItem* item = block.host->takeAt(0)) delete item;
    block.columns = columns;
    // Spread over several columns, the rows keep one width per grid column.
    std::vector<int> widths;
    if (columns > 1 && block.kind != Kind::Groups) widths = columnWidths(context, block);
    for (const auto& [first, count] : split(heights(context, block), columns, nullptr)) {
        if (block.kind == Kind::Groups) {
            auto* column = new QVBoxLayout;
            column->setSpacing(spacing());
            for (size_t i = first; i < first + count; ++i) column->addWidget(context.widget(block.rows[i].front()));
            column->addStretch(1);
            block.host->addLayout(column, 1);
        } else {
            block.host->addLayout(gridLayout(cellsOf(context, block, first, count), widths), 1);
        }
    }
}

std::vector<int> Arrangement::heights(const ArrangementContext& context, const Block& block) const {
    std::vector<int> out;
    for (const auto& names : block.rows) {
        int h = 0;
        for (const auto& name : names) {
            if (QWidget* w = context.widget(name); shown(w)) h = std::max(h, w->sizeHint().height());
            if (QLabel* caption = context.caption(name); shown(caption)) h = std::max(h, caption->sizeHint().height());
        }
        out.push_back(h);
    }
    return out;
}

int Arrangement::columnWidth(const ArrangementContext& context, const Block& block) const {
    if (block.kind == Kind::Groups) {
        int w = 0;
        for (const auto& names : block.rows)
            if (QWidget* g = context.widget(names.front()); shown(g)) w = std::max(w, g->sizeHint().width());
        return w;
    }
    const std::vector<int> widths = columnWidths(context, block);
    const int used = int(std::count_if(widths.begin(), widths.end(), [](int w) { return w > 0; }));
    return std::accumulate(widths.begin(), widths.end(), 0) + spacing() * std::max(0, used - 1);
}

std::vector<int> Arrangement::columnWidths(const ArrangementContext& context, const Block& block) const {
    const Grid grid = cellsOf(context, block, 0, block.rows.size());
    std::vector<int> widths(size_t(grid.columns), 0);
    for (const Cell& cell : grid.cells)
        if (shown(cell.widget) && cell.span == 1)
            widths[size_t(cell.column)] =
                std::max(widths[size_t(cell.column)], cell.widget->sizeHint().width() +
                                                          (cell.help ? cell.help->width() + spacing() : 0));
    return widths;
}

std::vector<std::pair<size_t, size_t>> Arrangement::split(const std::vector<int>& heights, int columns,
                                                           int* tallest) const {
    const size_t n = heights.size();
    std::vector<std::pair<size_t, size_t>> out;
    if (n == 0) {
        if (tallest) *tallest = 0;
        return out;
    }
    const int gap = spacing();
    // Greedy columns under a height cap: how many, and where they start.
    auto pack = [&](int cap, std::vector<std::pair<size_t, size_t>>* chunks, int* highest) {
        int used = 0;
        size_t i = 0;
        while (i < n) {
            const size_t start = i;
            int h = 0;
            while (i < n) {
                const int add = heights[i] + (i > start && heights[i] > 0 ? gap : 0);
                if (i > start && h + add > cap) break;
                h += add;
                ++i;
            }
            ++used;
            if (chunks) chunks->emplace_back(start, i - start);
            if (highest) *highest = std::max(*highest, h);
        }
        return used;
    };
    int low = *std::max_element(heights.begin(), heights.end());
    int high = std::accumulate(heights.begin(), heights.end(), 0) + gap * int(n);
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (pack(mid, nullptr, nullptr) <= columns)
            high = mid;
        else
            low = mid + 1;
    }
    int highest = 0;
    pack(low, &out, &highest);
    if (tallest) *tallest = highest;
    return out;
}

void Arrangement::spread(const ArrangementContext& context, QSize available) {
    if (!spreads_ || !widget_->layout()) return;
    const QMargins margins = widget_->layout()->contentsMargins();
    const int width = available.width() - margins.left() - margins.right();
    const int height = available.height() - margins.top() - margins.bottom();
    if (width <= 0 || height <= 0) return;
    const int gap = spacing();

    struct Plan {
        Block* block;
        std::vector<int> heights;
        int most = 1;    // columns the width allows
        int lowest = 0;  // its height in that many columns
        int chosen = 0;
    };
    std::vector<Plan> plans;
    int fixed = 0, items = 0;
    for (auto& block : blocks_) {
        ++items;
        if (block.kind == Kind::Wide) {
            const std::string& name = block.rows.front().front();
            // A log or a grid keeps the height it asks for, within its limit,
            // or a quarter of the room when it asks for more.
            if (QWidget* w = context.widget(name); shown(w))
                fixed += std::max(w->minimumSizeHint().height(),
                                  std::min({w->sizeHint().height(), w->maximumHeight(), height / 4}));
            if (QLabel* caption = context.caption(name); shown(caption)) fixed += caption->sizeHint().height() + gap;
            continue;
        }
        Plan plan{&block, heights(context, block)};
        const int columnGap = block.host ? block.host->spacing() : gap;
        const int need = std::max(1, columnWidth(context, block));
        plan.most = std::clamp((width + columnGap) / (need + columnGap), 1, std::max(1, int(plan.heights.size())));
        split(plan.heights, plan.most, &plan.lowest);
        plans.push_back(std::move(plan));
    }
    fixed += gap * std::max(0, items - 1);
    bool changed = false;
    for (size_t i = 0; i < plans.size(); ++i) {
        int budget = height - fixed;
        for (size_t j = 0; j < plans.size(); ++j)
            if (j != i) budget -= j < i ? plans[j].chosen : plans[j].lowest;
        Plan& plan = plans[i];
        int columns = plan.most;
        for (int k = 1; k <= plan.most; ++k) {
            int tallest = 0;
            split(plan.heights, k, &tallest);
            if (tallest <= budget) {
                columns = k;
                break;
            }
        }
        split(plan.heights, columns, &plan.chosen);
        if (columns != plan.block->columns) {
            fill(context, *plan.block, columns);
            changed = true;
        }
    }
    if (changed) widget_->layout()->activate();
}

}  // namespace brivona::gui
