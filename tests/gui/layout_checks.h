// What a person must see of a tool window at its design size: each control
// beside another stands right of it in the same row (a reset beside its
// import, a "?" beside what it explains), no "?" stands alone, group boxes
// have their captions, no page scrolls sideways (a long page scrolls down), every page's tab shows,
// nothing falls outside the window and no caption is cut.
#pragma once

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>
#include <string>

#include "common/toolwindow.h"
#include "gui/view.h"

namespace brivona::test {

inline QRect rectIn(const QWidget* w, const QWidget* top) { return QRect(w->mapTo(top, QPoint(0, 0)), w->size()); }

// Checks what shows now (the current page, when the window has pages); a
// page may scroll down, never sideways.
inline void checkShown(const TToolWindow& window, const gui::ToolWindowView& view, const std::string& where) {
    const Controls& controls = window.controls();
    // A page with more commands than its window has room for scrolls down
    // (never sideways): what it holds must then lie within its scrolled length.
    QRect area = view.rect();
    for (const QScrollArea* scroll : view.findChildren<QScrollArea*>())
        if (scroll->isVisible()) area.setHeight(area.height() + scroll->verticalScrollBar()->maximum());
    for (const Control* c : controls.all()) {
        const QWidget* w = view.widget(c->name);
        if (!w || !w->isVisible() || c->kind == ControlKind::Page) continue;
        const QRect r = rectIn(w, &view);
        EXPECT_TRUE(area.contains(r)) << where << ": " << c->name << " esce dalla finestra (" << r.x() << "," << r.y()
                                      << " " << r.width() << "x" << r.height() << ")";
        if (c->kind == ControlKind::Button) {
            const auto* button = static_cast<const QPushButton*>(w);
            const QString text = button->text().remove('&');
            EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(text) + 8) << where << ": " << c->name << " tagliato";
            if (c->caption == "?") {
                EXPECT_FALSE(c->beside.empty()) << where << ": " << c->name << " da solo";
            }
        }
        if (c->kind == ControlKind::CheckBox) {
            EXPECT_GE(w->width(), w->sizeHint().width()) << where << ": " << c->name << " tagliato";
        }
        if (const auto* box = qobject_cast<const QGroupBox*>(w)) {
            EXPECT_FALSE(box->title().trimmed().isEmpty()) << where << ": " << c->name << " senza titolo";
        }
        if (!c->beside.empty()) {
            const QWidget* left = view.widget(c->beside);
            ASSERT_TRUE(left && left->isVisible()) << where << ": " << c->name << " accanto a " << c->beside;
            const QRect l = rectIn(left, &view);
            EXPECT_GE(r.left(), l.right()) << where << ": " << c->name << " non sta a destra di " << c->beside;
            EXPECT_TRUE(r.top() < l.bottom() && l.top() < r.bottom())
                << where << ": " << c->name << " non sta nella riga di " << c->beside;
        }
    }
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->wordWrap()) continue;
        EXPECT_GE(label->width(), label->sizeHint().width())
            << where << ": etichetta \"" << label->text().toStdString() << "\" tagliata";
    }
    for (const QTableWidget* table : view.findChildren<QTableWidget*>()) {
        if (!table->isVisible()) continue;
        for (int col = 0; col < table->columnCount(); ++col) {
            const QString heading = table->horizontalHeaderItem(col) ? table->horizontalHeaderItem(col)->text() : "";
            EXPECT_GE(table->columnWidth(col), table->fontMetrics().horizontalAdvance(heading))
                << where << ": colonna \"" << heading.toStdString() << "\" tagliata";
        }
    }
    for (const QTabBar* bar : view.findChildren<QTabBar*>()) {
        if (!bar->isVisible() || bar->count() == 0) continue;
        EXPECT_LE(bar->tabRect(bar->count() - 1).right(), bar->width()) << where << ": non tutte le pagine si vedono";
    }
    for (const QScrollArea* scroll : view.findChildren<QScrollArea*>()) {
        if (!scroll->isVisible()) continue;
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << where << ": la pagina è troppo larga";
    }
}


}  // namespace brivona::test
