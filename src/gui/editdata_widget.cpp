#include "gui/editdata_widget.h"

#include <QKeyEvent>

#include "common/editdata.h"

namespace brivona::gui {

TEditData::TEditData(QWidget* parent) : QLineEdit(parent) {}

int TEditData::keyCode(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Backspace: return editdata_keys::Backspace;
        case Qt::Key_Left: return editdata_keys::Left;
        case Qt::Key_Right: return editdata_keys::Right;
        case Qt::Key_Delete: return editdata_keys::Delete;
        case Qt::Key_Cancel: return editdata_keys::Cancel;
        case Qt::Key_Comma: return 188;
        case Qt::Key_Minus: return 189;
        case Qt::Key_Period: return 190;
        case Qt::Key_Slash: return 191;
        default: break;
    }
    // Digits, letters and the space keep their code, as virtual keys do.
    if ((qtKey >= '0' && qtKey <= '9') || (qtKey >= 'A' && qtKey <= 'Z') || qtKey == ' ') return qtKey;
    // Other punctuation and keys outside Latin-1: a code of no special meaning
    // (Qt's codes of "%", "'" and "." would read as the arrows and delete).
    return 186;
}

void TEditData::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    if (event->isAutoRepeat()) return;
    const EditDataResult r = completaData(text().toStdString(), keyCode(event->key()));
    if (!r.handled) return;
    if (QString::fromStdString(r.text) != text()) {
        setText(QString::fromStdString(r.text));
        emit textEdited(text());
    }
    if (r.selLength > 0)
        setSelection(r.selStart, r.selLength);
    else
        setCursorPosition(r.selStart);
}

}  // namespace brivona::gui
