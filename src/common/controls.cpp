#include "common/controls.h"

#include <algorithm>

#include "common/format.h"
#include "common/text.h"

namespace brivona {

const char* controlKindName(ControlKind kind) {
    switch (kind) {
        case ControlKind::PageControl: return "pages";
        case ControlKind::Page: return "page";
        case ControlKind::Group: return "group";
        case ControlKind::Label: return "label";
        case ControlKind::Button: return "button";
        case ControlKind::Edit: return "edit";
        case ControlKind::DateEdit: return "date";
        case ControlKind::CheckBox: return "check";
        case ControlKind::ComboBox: return "combo";
        case ControlKind::SpinEdit: return "spin";
        case ControlKind::Memo: return "memo";
        case ControlKind::ProgressBar: return "progress";
        case ControlKind::Grid: return "grid";
    }
    return "";
}

std::string Control::memoText() const { return join(lines, "\n"); }

namespace {
std::string withoutAccelerator(std::string_view caption) {
    std::string out;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') out += '&', ++i;
            continue;
        }
        out += caption[i];
    }
    return out;
}
Control make(const std::string& name, ControlKind kind, const std::string& caption, const std::string& parent) {
    Control c;
    c.name = name;
    c.kind = kind;
    c.caption = caption;
    c.parent = parent;
    return c;
}
}  // namespace

void Controls::notify(const Control& c, ControlChange change) const {
    if (listener_) listener_(c, change);
}

Control& Controls::add(Control c) {
    if (c.name.empty()) throw ControlError("Controllo senza nome");
    if (byName_.count(c.name)) throw ControlError("Controllo duplicato: " + c.name);
    if (!c.parent.empty() && !byName_.count(c.parent))
        throw ControlError("Contenitore inesistente: " + c.parent + " (per " + c.name + ")");
    controls_.push_back(std::make_unique<Control>(std::move(c)));
    Control& added = *controls_.back();
    byName_[added.name] = &added;
    notify(added, ControlChange::Added);
    return added;
}

Control& Controls::addPageControl(const std::string& name, const std::string& parent) {
    return add(make(name, ControlKind::PageControl, {}, parent));
}

Control& Controls::addPage(const std::string& name, const std::string& caption, const std::string& pageControl) {
    if (!pageControl.empty() && at(pageControl).kind != ControlKind::PageControl)
        throw ControlError(pageControl + " non è un contenitore di pagine");
    Control& page = add(make(name, ControlKind::Page, caption, pageControl));
    if (!pageControl.empty() && at(pageControl).text.empty()) at(pageControl).text = name;
    return page;
}

Control& Controls::addGroup(const std::string& name, const std::string& caption, const std::string& parent) {
    return add(make(name, ControlKind::Group, caption, parent));
}

Control& Controls::addLabel(const std::string& name, const std::string& caption, const std::string& parent) {
    return add(make(name, ControlKind::Label, caption, parent));
}

Control& Controls::addButton(const std::string& name, const std::string& caption, const std::string& parent,
                             std::function<void()> handler) {
    Control c = make(name, ControlKind::Button, caption, parent);
    c.handler = std::move(handler);
    return add(std::move(c));
}

Control& Controls::addEdit(const std::string& name, const std::string& caption, const std::string& parent,
                           const std::string& text) {
    Control c = make(name, ControlKind::Edit, caption, parent);
    c.text = text;
    return add(std::move(c));
}

Control& Controls::addDateEdit(const std::string& name, const std::string& caption, const std::string& parent,
                               const std::string& text) {
    Control c = make(name, ControlKind::DateEdit, caption, parent);
    c.text = text;
    return add(std::move(c));
}

Control& Controls::addCheckBox(const std::string& name, const std::string& caption, const std::string& parent,
                               bool checked) {
    Control c = make(name, ControlKind::CheckBox, caption, parent);
    c.checked = checked;
    return add(std::move(c));
}

Control& Controls::addComboBox(const std::string& name, const std::string& caption, const std::string& parent,
                               std::vector<std::string> items, bool editable) {
    Control c = make(name, ControlKind::ComboBox, caption, parent);
    c.items = std::move(items);
    c.editableCombo = editable;
    return add(std::move(c));
}

Control& Controls::addSpinEdit(const std::string& name, const std::string& caption, const std::string& parent,
                               int minimum, int maximum, int value) {
    Control c = make(name, ControlKind::SpinEdit, caption, parent);
    c.minimum = minimum;
    c.maximum = maximum;
    c.number = std::clamp(value, minimum, maximum);
    return add(std::move(c));
}

Control& Controls::addMemo(const std::string& name, const std::string& caption, const std::string& parent,
                           bool readOnly) {
    Control c = make(name, ControlKind::Memo, caption, parent);
    c.readOnly = readOnly;
    return add(std::move(c));
}

Control& Controls::addProgressBar(const std::string& name, const std::string& caption, const std::string& parent) {
    return add(make(name, ControlKind::ProgressBar, caption, parent));
}

Control& Controls::addGrid(const std::string& name, const std::string& caption, const std::string& parent,
                           std::vector<std::string> columns) {
    Control c = make(name, ControlKind::Grid, caption, parent);
    c.columns = std::move(columns);
    c.readOnly = true;
    return add(std::move(c));
}

void Controls::bind(const std::string& button, std::function<void()> handler) {
    Control& c = checkedAt(button, {ControlKind::Button});
    c.handler = std::move(handler);
    notify(c, ControlChange::State);
}

Control* Controls::find(const std::string& name) {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const Control* Controls::find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

Control& Controls::at(const std::string& name) {
    if (Control* c = find(name)) return *c;
    throw ControlError("Controllo inesistente: " + name);
}

const Control& Controls::at(const std::string& name) const {
    if (const Control* c = find(name)) return *c;
    throw ControlError("Controllo inesistente: " + name);
}

Control& Controls::checkedAt(const std::string& name, std::initializer_list<ControlKind> kinds) {
    Control& c = at(name);
    if (std::find(kinds.begin(), kinds.end(), c.kind) == kinds.end())
        throw ControlError("Il controllo " + name + " (" + controlKindName(c.kind) + ") non accetta questo valore");
    return c;
}

std::vector<const Control*> Controls::all() const {
    std::vector<const Control*> out;
    out.reserve(controls_.size());
    for (const auto& c : controls_) out.push_back(c.get());
    return out;
}

std::vector<const Control*> Controls::children(const std::string& parent) const {
    std::vector<const Control*> out;
    for (const auto& c : controls_)
        if (c->parent == parent) out.push_back(c.get());
    return out;
}

std::vector<std::string> Controls::pages() const {
    std::vector<std::string> out;
    for (const auto& c : controls_)
        if (c->kind == ControlKind::Page) out.push_back(c->name);
    return out;
}

std::vector<std::string> Controls::pages(const std::string& pageControl) const {
    std::vector<std::string> out;
    for (const auto& c : controls_)
        if (c->kind == ControlKind::Page && c->parent == pageControl) out.push_back(c->name);
    return out;
}

void Controls::setActivePage(const std::string& page) {
    Control& p = checkedAt(page, {ControlKind::Page});
    if (p.parent.empty()) return;
    Control& pc = at(p.parent);
    pc.text = page;
    notify(pc, ControlChange::Value);
}

std::string Controls::activePage(const std::string& pageControl) const {
    const Control& pc = at(pageControl);
    return pc.text;
}

std::string Controls::pageOf(const std::string& name) const {
    const Control* c = find(name);
    while (c) {
        if (c->kind == ControlKind::Page) return c->name;
        c = c->parent.empty() ? nullptr : find(c->parent);
    }
    return {};
}

std::vector<std::string> Controls::findCommands(const std::string& nameOrCaption) const {
    if (const Control* c = find(nameOrCaption); c && c->isCommand()) return {c->name};
    std::vector<std::string> out;
    const std::string wanted = withoutAccelerator(trim(nameOrCaption));
    for (const auto& c : controls_)
        if (c->isCommand() && (equalsIgnoreCase(c->name, wanted) ||
                               equalsIgnoreCase(trim(withoutAccelerator(c->caption)), wanted)))
            out.push_back(c->name);
    return out;
}

std::vector<std::string> Controls::commandNames() const {
    std::vector<std::string> out;
    for (const auto& c : controls_)
        if (c->isCommand()) out.push_back(c->name);
    return out;
}

void Controls::remove(const std::string& name) {
    at(name);
    // Collect the control and everything under it, children before parents.
    std::vector<std::string> doomed{name};
    for (size_t i = 0; i < doomed.size(); ++i)
        for (const auto& c : controls_)
            if (c->parent == doomed[i]) doomed.push_back(c->name);
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        auto pos = std::find_if(controls_.begin(), controls_.end(),
                                [&](const auto& c) { return c->name == *it; });
        std::unique_ptr<Control> gone = std::move(*pos);
        controls_.erase(pos);
        byName_.erase(*it);
        notify(*gone, ControlChange::Removed);
    }
    // A page control whose active page went shows its first remaining page.
    for (const auto& c : controls_)
        if (c->kind == ControlKind::PageControl && !c->text.empty() && !byName_.count(c->text)) {
            auto left = pages(c->name);
            c->text = left.empty() ? std::string{} : left.front();
            notify(*c, ControlChange::Value);
        }
}

std::string Controls::text(const std::string& name) const {
    const Control& c = at(name);
    switch (c.kind) {
        case ControlKind::Memo: return c.memoText();
        case ControlKind::Edit:
        case ControlKind::DateEdit:
        case ControlKind::ComboBox:
        case ControlKind::PageControl: return c.text;
        case ControlKind::CheckBox: return c.checked ? "1" : "0";
        case ControlKind::SpinEdit:
        case ControlKind::ProgressBar: return std::to_string(c.number);
        default: return c.caption;
    }
}

void Controls::setText(const std::string& name, const std::string& text) {
    Control& c = at(name);
    switch (c.kind) {
        case ControlKind::Memo: c.lines = text.empty() ? std::vector<std::string>{} : split(text, '\n'); break;
        case ControlKind::Edit:
        case ControlKind::DateEdit:
        case ControlKind::ComboBox: c.text = text; break;
        case ControlKind::Label:
        case ControlKind::Button:
        case ControlKind::Group:
        case ControlKind::Page: c.caption = text; break;
        default: throw ControlError("Il controllo " + name + " non ha un testo");
    }
    notify(c, ControlChange::Value);
}

bool Controls::checked(const std::string& name) const { return at(name).checked; }

void Controls::setChecked(const std::string& name, bool value) {
    Control& c = checkedAt(name, {ControlKind::CheckBox});
    c.checked = value;
    notify(c, ControlChange::Value);
}

int Controls::number(const std::string& name) const { return at(name).number; }

void Controls::setNumber(const std::string& name, int value) {
    Control& c = checkedAt(name, {ControlKind::SpinEdit, ControlKind::ProgressBar});
    c.number = std::clamp(value, c.minimum, c.maximum);
    notify(c, ControlChange::Value);
}

void Controls::setCaption(const std::string& name, const std::string& caption) {
    Control& c = at(name);
    c.caption = caption;
    notify(c, ControlChange::State);
}

void Controls::setItems(const std::string& name, std::vector<std::string> items) {
    Control& c = checkedAt(name, {ControlKind::ComboBox});
    c.items = std::move(items);
    notify(c, ControlChange::Value);
}

void Controls::setLines(const std::string& name, std::vector<std::string> lines) {
    Control& c = checkedAt(name, {ControlKind::Memo});
    c.lines = std::move(lines);
    notify(c, ControlChange::Value);
}

void Controls::appendLine(const std::string& name, const std::string& line) {
    Control& c = checkedAt(name, {ControlKind::Memo});
    c.lines.push_back(line);
    notify(c, ControlChange::Value);
}

void Controls::setRows(const std::string& name, std::vector<std::vector<std::string>> rows) {
    Control& c = checkedAt(name, {ControlKind::Grid});
    c.rows = std::move(rows);
    notify(c, ControlChange::Value);
}

void Controls::setColumns(const std::string& name, std::vector<std::string> columns) {
    Control& c = checkedAt(name, {ControlKind::Grid});
    c.columns = std::move(columns);
    notify(c, ControlChange::Value);
}

void Controls::setEnabled(const std::string& name, bool enabled) {
    Control& c = at(name);
    if (c.enabled == enabled) return;
    c.enabled = enabled;
    notify(c, ControlChange::State);
}

void Controls::setVisible(const std::string& name, bool visible) {
    Control& c = at(name);
    if (c.visible == visible) return;
    c.visible = visible;
    notify(c, ControlChange::State);
}

void Controls::setReadOnly(const std::string& name, bool readOnly) {
    Control& c = at(name);
    c.readOnly = readOnly;
    notify(c, ControlChange::State);
}

void Controls::setValue(const std::string& name, const std::string& value) {
    Control& c = at(name);
    switch (c.kind) {
        case ControlKind::Edit:
        case ControlKind::DateEdit:
        case ControlKind::Memo: setText(name, value); return;
        case ControlKind::CheckBox: {
            const std::string v = toLower(trim(value));
            if (v == "1" || v == "true" || v == "si" || v == "yes") return setChecked(name, true);
            if (v == "0" || v == "false" || v == "no") return setChecked(name, false);
            throw ControlError("Valore non valido per la casella " + name + ": " + value + " (usare 1 o 0)");
        }
        case ControlKind::ComboBox:
            if (!c.editableCombo && std::find(c.items.begin(), c.items.end(), value) == c.items.end())
                throw ControlError("Valore non presente nell'elenco " + name + ": " + value);
            setText(name, value);
            return;
        case ControlKind::SpinEdit: {
            auto n = textToInt(value);
            if (!n) throw ControlError("Valore non numerico per " + name + ": " + value);
            if (*n < c.minimum || *n > c.maximum)
                throw ControlError("Valore fuori intervallo per " + name + ": " + value + " (" +
                                   std::to_string(c.minimum) + "-" + std::to_string(c.maximum) + ")");
            setNumber(name, static_cast<int>(*n));
            return;
        }
        default:
            throw ControlError("Il controllo " + name + " (" + controlKindName(c.kind) + ") non accetta valori");
    }
}

namespace {
std::string gridCell(const std::string& value) {
    std::string out;
    for (char ch : value) {
        switch (ch) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\\': out += "\\\\"; break;
            default: out += ch;
        }
    }
    return out;
}
std::string gridLine(const std::vector<std::string>& cells) {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i) line += '\t';
        line += gridCell(cells[i]);
    }
    return line;
}
}  // namespace

std::vector<std::string> gridLines(const Control& grid) {
    std::vector<std::string> out;
    out.push_back(gridLine(grid.columns));
    for (const auto& row : grid.rows) out.push_back(gridLine(row));
    return out;
}

}  // namespace brivona
