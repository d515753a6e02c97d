// The library's small dialogs: the progress dialog with cancel
// (TInfoElabForm), the folder chooser (TSelDirForm) and the two-field input
// dialog (TZebIn2Form).
#pragma once

#include <QDialog>
#include <QString>

#include "common/ui.h"

class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeView;

namespace brivona::gui {

class TInfoElabForm : public QDialog {
    Q_OBJECT
public:
    explicit TInfoElabForm(QWidget* parent = nullptr);
    QLabel* Label1;
    QLabel* Label2;
    QProgressBar* BarraProgresso;
    QPushButton* ButtonAnnulla;
    bool Annullato = false;

private:
    void ButtonAnnullaClick();
};

class TSelDirForm : public QDialog {
    Q_OBJECT
public:
    // A start folder that does not exist is replaced by the host folder.
    explicit TSelDirForm(const QString& startFolder, QWidget* parent = nullptr);
    QString Percorso;
    QComboBox* DirveComboBoxSelDir;
    QTreeView* DirectoryListBoxSelDir;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;

private:
    QFileSystemModel* model_;
};

class TZebIn2Form : public QDialog {
    Q_OBJECT
public:
    explicit TZebIn2Form(const TwoFieldDialog& config, QWidget* parent = nullptr);
    QLabel* Label1;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
};

// Message box of one of the four kinds with the system's Italian buttons.
Answer messageBox(QWidget* parent, MessageKind kind, const QString& text, Buttons buttons);

}  // namespace brivona::gui
