#include "gui/dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "common/paths.h"

namespace brivona::gui {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

Answer messageBox(QWidget* parent, MessageKind kind, const QString& text, Buttons buttons) {
    QMessageBox box(parent);
    switch (kind) {
        case MessageKind::Warning: box.setIcon(QMessageBox::Warning), box.setWindowTitle("Attenzione"); break;
        case MessageKind::Error: box.setIcon(QMessageBox::Critical), box.setWindowTitle("Errore"); break;
        case MessageKind::Information: box.setIcon(QMessageBox::Information), box.setWindowTitle("Informazione"); break;
        case MessageKind::Confirmation: box.setIcon(QMessageBox::Question), box.setWindowTitle("Conferma"); break;
    }
    box.setText(text);
    QPushButton* first = nullptr;
    QPushButton* second = nullptr;
    switch (buttons) {
        case Buttons::Ok:
            first = box.addButton("OK", QMessageBox::AcceptRole);
            break;
        case Buttons::YesNo:
            first = box.addButton("Sì", QMessageBox::YesRole);
            second = box.addButton("No", QMessageBox::NoRole);
            break;
        case Buttons::OkCancel:
            first = box.addButton("OK", QMessageBox::AcceptRole);
            second = box.addButton("Annulla", QMessageBox::RejectRole);
            break;
    }
    first->setObjectName(buttons == Buttons::YesNo ? "ButtonYes" : "ButtonOk");
    if (second) second->setObjectName(buttons == Buttons::YesNo ? "ButtonNo" : "ButtonCancel");
    box.setDefaultButton(first);
    if (second) box.setEscapeButton(second);
    box.exec();
    const bool firstPressed = box.clickedButton() == first;
    switch (buttons) {
        case Buttons::Ok: return Answer::Ok;
        case Buttons::YesNo: return firstPressed ? Answer::Yes : Answer::No;
        case Buttons::OkCancel: return firstPressed ? Answer::Ok : Answer::Cancel;
    }
    return Answer::Ok;
}

TInfoElabForm::TInfoElabForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("InfoElabForm");
    setWindowTitle("Elaborazione in corso . . .");
    setFixedSize(418, 150);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label2 = new QLabel(this);
    Label2->setObjectName("Label2");
    BarraProgresso = new QProgressBar(this);
    BarraProgresso->setObjectName("BarraProgresso");
    BarraProgresso->setRange(0, 100);
    BarraProgresso->setValue(0);
    ButtonAnnulla = new QPushButton("Annulla", this);
    ButtonAnnulla->setObjectName("ButtonAnnulla");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(BarraProgresso);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ButtonAnnulla);
    layout->addLayout(row);
    connect(ButtonAnnulla, &QPushButton::clicked, this, &TInfoElabForm::ButtonAnnullaClick);
}

void TInfoElabForm::ButtonAnnullaClick() {
    if (messageBox(this, MessageKind::Warning, "Annullare l'elaborazione?", Buttons::YesNo) == Answer::Yes)
        Annullato = true;
}

TSelDirForm::TSelDirForm(const QString& startFolder, QWidget* parent) : QDialog(parent) {
    setObjectName("SelDirForm");
    setWindowTitle("Selezione percorso");
    resize(367, 455);
    QString start = startFolder;
    if (start.isEmpty() || !QFileInfo(start).isDir()) start = q(hostFolder());
    start = QDir(start).absolutePath();

    auto* label = new QLabel("Unità disco:", this);
    DirveComboBoxSelDir = new QComboBox(this);
    DirveComboBoxSelDir->setObjectName("DirveComboBoxSelDir");
    for (const QFileInfo& drive : QDir::drives()) DirveComboBoxSelDir->addItem(drive.absolutePath());
    DirveComboBoxSelDir->setCurrentIndex(std::max(0, DirveComboBoxSelDir->findText(start.left(1), Qt::MatchStartsWith)));

    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    model_->setRootPath(DirveComboBoxSelDir->currentText());
    DirectoryListBoxSelDir = new QTreeView(this);
    DirectoryListBoxSelDir->setObjectName("DirectoryListBoxSelDir");
    DirectoryListBoxSelDir->setModel(model_);
    DirectoryListBoxSelDir->setRootIndex(model_->index(DirveComboBoxSelDir->currentText()));
    for (int col = 1; col < model_->columnCount(); ++col) DirectoryListBoxSelDir->hideColumn(col);
    DirectoryListBoxSelDir->header()->hide();
    DirectoryListBoxSelDir->setCurrentIndex(model_->index(start));
    Percorso = start;

    ButtonOk = new QPushButton("Ok", this);
    ButtonOk->setObjectName("ButtonOk");
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton("Cancel", this);
    ButtonCancel->setObjectName("ButtonCancel");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(DirveComboBoxSelDir);
    layout->addWidget(DirectoryListBoxSelDir, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ButtonOk);
    row->addWidget(ButtonCancel);
    layout->addLayout(row);

    connect(DirveComboBoxSelDir, &QComboBox::currentTextChanged, this, [this](const QString& drive) {
        DirectoryListBoxSelDir->setRootIndex(model_->index(drive));
    });
    connect(ButtonOk, &QPushButton::clicked, this, [this] {
        const QModelIndex current = DirectoryListBoxSelDir->currentIndex();
        if (current.isValid()) Percorso = model_->filePath(current);
        accept();
    });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TZebIn2Form::TZebIn2Form(const TwoFieldDialog& config, QWidget* parent) : QDialog(parent) {
    setObjectName("ZebIn2Form");
    setWindowTitle(q(config.caption));
    Label1 = new QLabel(q(config.label), this);
    Label1->setObjectName("Label1");
    QFont font = Label1->font();
    if (!config.fontName.empty()) font.setFamily(q(config.fontName));
    if (config.fontSize > 0) font.setPointSize(config.fontSize);
    font.setBold(config.fontBold);
    Label1->setFont(font);
    if (config.labelOffsetY != 0) Label1->setContentsMargins(0, std::max(0, config.labelOffsetY), 0, std::max(0, -config.labelOffsetY));
    Edit1 = new QLineEdit(q(config.field1), this);
    Edit1->setObjectName("Edit1");
    Edit2 = new QLineEdit(q(config.field2), this);
    Edit2->setObjectName("Edit2");
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("ButtonOk");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Annulla", this);
    cancel->setObjectName("ButtonCancel");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Edit1);
    layout->addWidget(Edit2);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace brivona::gui
