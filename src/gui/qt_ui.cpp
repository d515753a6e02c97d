#include "gui/qt_ui.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStringList>

#include "common/text.h"

namespace brivona::gui {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

QString qtFileFilter(const std::string& filter) {
    if (filter.find('|') == std::string::npos) return q(filter);
    const auto parts = split(filter, '|');
    QStringList out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        out << q(parts[i]) + " (" + q(replaceAll(parts[i + 1], ";", " ")) + ")";
    return out.join(";;");
}

QtUi::~QtUi() { delete info_.data(); }

Answer QtUi::showMessage(MessageKind kind, const std::string& text, Buttons buttons) {
    return messageBox(parent_, kind, q(text), buttons);
}

void QtUi::logAppend(const std::string&, const std::string&) {}
void QtUi::logClear(const std::string&) {}
void QtUi::progress(const std::string&, int) {}

void QtUi::infoOpen() {
    delete info_.data();
    info_ = new TInfoElabForm(parent_);
    info_->setModal(false);
    info_->show();
    QApplication::processEvents();
}

void QtUi::infoLabels(const std::string& label1, const std::string& label2) {
    if (!info_) return;
    info_->Label1->setText(q(label1));
    info_->Label2->setText(q(label2));
}

void QtUi::infoProgress(int percent) {
    if (info_) info_->BarraProgresso->setValue(percent);
}

bool QtUi::infoCancelled() { return info_ && info_->Annullato; }

void QtUi::infoClose() {
    if (!info_) return;
    info_->hide();
    info_->deleteLater();
    info_ = nullptr;
}

void QtUi::processEvents() { QApplication::processEvents(); }

std::optional<std::string> QtUi::chooseFile(const std::string& title, const std::string& filter) {
    const QString file = QFileDialog::getOpenFileName(parent_, q(title), QString(), qtFileFilter(filter));
    if (file.isEmpty()) return std::nullopt;
    return file.toStdString();
}

std::optional<std::string> QtUi::chooseFolder(const std::string& startFolder) {
    TSelDirForm form(q(startFolder), parent_);
    if (form.exec() != QDialog::Accepted) return std::nullopt;
    return form.Percorso.toStdString();
}

std::optional<std::pair<std::string, std::string>> QtUi::askTwoFields(const TwoFieldDialog& dialog) {
    TZebIn2Form form(dialog, parent_);
    if (form.exec() != QDialog::Accepted) return std::nullopt;
    return std::make_pair(form.Edit1->text().toStdString(), form.Edit2->text().toStdString());
}

}  // namespace brivona::gui
