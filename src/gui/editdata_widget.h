// TEditData: a line edit that completes dd/mm/yyyy on every key release.
#pragma once

#include <QLineEdit>

namespace brivona::gui {

class TEditData : public QLineEdit {
    Q_OBJECT
public:
    explicit TEditData(QWidget* parent = nullptr);

    // The virtual key code the completion rule knows for a Qt key (backspace
    // 8, left 37, right 39, delete 46, "." 190, "/" 191, digits and letters
    // their character code).
    static int keyCode(int qtKey);

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
};

}  // namespace brivona::gui
