// How one container of a tool window (the window itself, a page, a group box)
// lays out its controls: the rows of the controls registry, taken in blocks of
// field rows, command rows and group boxes. Within a block the rows share one
// grid, so that imports, resets and "?" buttons line up in columns; a block
// too tall for the space the container has is spread over side-by-side
// columns, as many as its width allows.
#pragma once

#include <QSize>
#include <functional>
#include <string>
#include <vector>

#include "common/controls.h"

class QBoxLayout;
class QGridLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace brivona::gui {

// What an arrangement needs from the view.
struct ArrangementContext {
    const Controls* controls = nullptr;
    std::function<QWidget*(const std::string&)> widget;  // the widget of a control, or null
    std::function<QLabel*(const std::string&)> caption;  // the label beside a field, or null
    std::string closeButton;                              // the window's close button
};

class Arrangement {
public:
    // spreads: whether long blocks may go over several columns (the window and
    // its pages; a group box keeps one column).
    Arrangement(std::string container, QWidget* widget, bool spreads, bool window);

    // Rebuilds the container's layout from the registry, one column per block.
    void build(const ArrangementContext& context);
    // Chooses each block's columns for the space the container shows
    // (the scroll area's viewport for a page, the window's client area).
    void spread(const ArrangementContext& context, QSize available);

    const std::string& container() const { return container_; }
    QWidget* widget() const { return widget_; }
    bool spreads() const { return spreads_; }

private:
    enum class Kind { Fields, Commands, Groups, Wide };
    struct Block {
        Kind kind = Kind::Fields;
        std::vector<std::vector<std::string>> rows;  // control names, row by row (Groups: one group a row)
        QBoxLayout* host = nullptr;                  // where its columns go
        int columns = 0;
    };
    struct Cell {
        QWidget* widget = nullptr;
        QWidget* help = nullptr;  // a "?" right after a field, in the field's cell
        int row = 0, column = 0, span = 1;
        bool grows = false;     // wants the width its column can give
        bool unbounded = false;  // grows without a limit (a note, a bar)
        bool isHelp = false;
        bool close = false;
        bool bounded = false;  // keeps its own width (date, spin, "?")
    };
    struct Grid {
        std::vector<Cell> cells;
        int columns = 0;
        int rows = 0;
    };

    Grid cellsOf(const ArrangementContext& context, const Block& block, size_t first, size_t count) const;
    void fill(const ArrangementContext& context, Block& block, int columns);
    QGridLayout* gridLayout(const Grid& grid, const std::vector<int>& minimumWidths) const;
    std::vector<int> columnWidths(const ArrangementContext& context, const Block& block) const;
    // Heights of a block's rows (or groups), and the width one column of it needs.
    std::vector<int> heights(const ArrangementContext& context, const Block& block) const;
    int columnWidth(const ArrangementContext& context, const Block& block) const;
    std::vector<std::pair<size_t, size_t>> split(const std::vector<int>& heights, int columns, int* tallest) const;
    int spacing() const;

    std::string container_;
    QWidget* widget_;
    bool spreads_;
    bool window_;
    std::vector<Block> blocks_;
    std::vector<std::string> wide_;  // the wide controls (logs, grids, pages), in order
};

}  // namespace brivona::gui
