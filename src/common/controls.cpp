/*
 * Keeps a registry of named controls, each living in a container named by its parent and
 * optionally placed beside or below another control, and reports every change to an optional
 * listener through notify. Controls are owned through unique_ptr in controls_ and indexed by raw
 * pointer in byName_, so references returned by add stay valid until remove. Layout is not stored
 * but derived: rowOf follows beside links into a row, and rows orders a container's rows by design
 * order and below links. Values are read and written by name, with checkedAt limiting each setter
 * to the kinds it fits. gridLines turns a grid into tab-separated lines.
 */
#include "common/controls.h"

#include <algorithm>

#include "common/format.h"
#include "common/text.h"

namespace brivona {

// Used in ControlError messages from checkedAt and setValue; a value outside the listed
// enumerators gets an empty name.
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

// The inverse of setText on a memo, which splits on '\n': "a\nb" becomes two lines and joins back
// to "a\nb".
std::string Control::memoText() const { return join(lines, "\n"); }

namespace {
// Drops '&' markers and keeps a doubled "&&" as one literal '&': "&Salva" gives "Salva", "A&&B"
// gives "A&B", and a lone trailing '&' is dropped.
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
// Beside/below chains longer than this are taken for loops.
constexpr int kMaxChain = 64;
}  // namespace

// In add and place, an anchor that is already registered overrides the container given here with
// its own.
Place beside(std::string companion, std::string container) {
    Place p(std::move(container));
    p.beside = std::move(companion);
    return p;
}

Place below(std::string anchor, std::string container) {
    Place p(std::move(container));
    p.below = std::move(anchor);
    return p;
}

// Copies only the name, the kind, the caption and the three placement fields; callers set the
// kind-specific fields before passing the result to add.
Control Controls::make(const std::string& name, ControlKind kind, const std::string& caption,
                       const Place& place) const {
    Control c;
    c.name = name;
    c.kind = kind;
    c.caption = caption;
    c.parent = place.parent;
    c.beside = place.beside;
    c.below = place.below;
    return c;
}

// With no listener set, changes go unreported.
void Controls::notify(const Control& c, ControlChange change) const {
    if (listener_) listener_(c, change);
}

// Every check comes before the control is stored, so a throw leaves the registry unchanged. The
// returned reference points into a heap object owned by controls_, so it survives later growth of
// the vector.
Control& Controls::add(Control c) {
    if (c.name.empty()) throw ControlError("Controllo senza nome");
    if (byName_.count(c.name)) throw ControlError("Controllo duplicato: " + c.name);
    // A control beside or below another one lives in that one's container.
    const std::string& anchor = !c.beside.empty() ? c.beside : c.below;
    // An anchor not registered yet leaves the given parent in place; when that anchor is added
    // later, its own followAnchors call moves this control.
    if (!anchor.empty())
        if (const Control* a = find(anchor)) c.parent = a->parent;
    // The container is checked after anchor resolution, so it is the anchor's container that must
    // exist, not the one passed in.
    if (!c.parent.empty() && !byName_.count(c.parent))
        throw ControlError("Contenitore inesistente: " + c.parent + " (per " + c.name + ")");
    controls_.push_back(std::make_unique<Control>(std::move(c)));
    Control& added = *controls_.back();
    byName_[added.name] = &added;
    followAnchors(added.name);
    notify(added, ControlChange::Added);
    return added;
}

// A breadth-first walk: each control whose beside or below names a moved control, and whose parent
// differs, takes that control's parent and is queued in turn. Example: B beside A and C below B;
// once A sits in group G, B gets G and then C gets G. The parent-differs test keeps a control from
// being queued again.
void Controls::followAnchors(const std::string& name) {
    // Whatever stands beside or below this control (registered before it, or
    // placed elsewhere with it) moves to its container.
    std::vector<std::string> moved{name};
    // The walk takes at most as many steps as there are controls.
    for (size_t i = 0; i < moved.size() && i < controls_.size(); ++i) {
        const std::string& parent = at(moved[i]).parent;
        for (const auto& c : controls_)
            if ((c->beside == moved[i] || c->below == moved[i]) && c->parent != parent) {
                c->parent = parent;
                moved.push_back(c->name);
            }
    }
}

// An unknown name is ignored without error. A missing container throws before anything changes.
// Each call gives the control a new, higher designOrder, and rows lists such controls first, in
// the order they were placed.
void Controls::place(const std::string& name, const Place& place) {
    Control* c = find(name);
    if (!c) return;
    std::string parent = place.parent;
    const std::string& anchor = !place.beside.empty() ? place.beside : place.below;
    if (!anchor.empty())
        if (const Control* a = find(anchor)) parent = a->parent;
    if (!parent.empty() && !byName_.count(parent))
        throw ControlError("Contenitore inesistente: " + parent + " (per " + name + ")");
    c->parent = parent;
    c->beside = place.beside;
    c->below = place.below;
    c->designOrder = ++placed_;
    followAnchors(name);
    notify(*c, ControlChange::Moved);
}

// Follows beside links back to the control that has none. Returns nullptr if a link names an
// unknown control or the chain exceeds kMaxChain steps, as with a loop where A is beside B and B
// is beside A.
const Control* Controls::rowStart(const Control& c) const {
    const Control* at = &c;
    for (int depth = 0; depth < kMaxChain; ++depth) {
        if (at->beside.empty()) return at;
        at = find(at->beside);
        if (!at) return nullptr;
    }
    return nullptr;
}

// For every other control, counts the beside steps it takes to reach the row start; the stable
// sort then orders by that depth and keeps registration order within each depth. Example: B beside
// A, C beside B and D beside A give [A, B, D, C]. An unknown name or a broken chain gives an empty
// row.
Controls::Row Controls::rowOf(const std::string& name) const {
    const Control* c = find(name);
    const Control* start = c ? rowStart(*c) : nullptr;
    if (!start) return {};
    // The first control, then the ones beside it: nearer ones first, then in
    // registration order.
    std::vector<std::pair<int, const Control*>> members;
    for (const auto& other : controls_) {
        if (other.get() == start) continue;
        int depth = 0;
        const Control* at = other.get();
        // The walk stops at the start, at a control with no beside, at an unknown link, or after
        // kMaxChain steps.
        while (at && !at->beside.empty() && depth < kMaxChain) {
            ++depth;
            at = find(at->beside);
            if (at == start) break;
        }
        if (at == start && depth > 0) members.emplace_back(depth, other.get());
    }
    std::stable_sort(members.begin(), members.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Row row{start};
    for (const auto& m : members) row.push_back(m.second);
    return row;
}

std::vector<Controls::Row> Controls::rows(const std::string& container) const {
    // Row starts of the container: those placed by a design first (in that
    // order), then the others in registration order; a row below another
    // follows it (rows below the same one in that same order).
    std::vector<const Control*> starts;
    for (const auto& c : controls_)
        if (c->parent == container && c->beside.empty() && c->kind != ControlKind::Page) starts.push_back(c.get());
    // Placed controls (designOrder above 0) sort before unplaced ones, placed ones by ascending
    // designOrder. Between two unplaced ones the comparator returns false, so stable_sort keeps
    // their registration order.
    std::stable_sort(starts.begin(), starts.end(), [](const Control* a, const Control* b) {
        const bool pa = a->designOrder > 0, pb = b->designOrder > 0;
        if (pa != pb) return pa;
        return pa && a->designOrder < b->designOrder;
    });
    std::map<const Control*, std::vector<const Control*>> under;  // row start -> rows below it
    std::vector<const Control*> top;
    for (const Control* s : starts) {
        if (s->below.empty()) {
            top.push_back(s);
            continue;
        }
        // A start whose below anchor is unknown, has no resolvable row, or lies in its own row
        // goes into neither top nor under, so its row is not returned.
        const Control* anchor = find(s->below);
        const Control* anchorStart = anchor ? rowStart(*anchor) : nullptr;
        if (anchorStart && anchorStart != s) under[anchorStart].push_back(s);
    }
    std::vector<Row> out;
    std::vector<const Control*> done;
    // Emits depth-first: a row, then the rows below it. done keeps a row from being emitted twice,
    // and the depth cap stops runaway below chains. A below chain that never reaches a row in top
    // is never emitted.
    std::function<void(const Control*, int)> emit = [&](const Control* s, int depth) {
        if (depth > kMaxChain || std::find(done.begin(), done.end(), s) != done.end()) return;
        done.push_back(s);
        out.push_back(rowOf(s->name));
        if (auto it = under.find(s); it != under.end())
            for (const Control* b : it->second) emit(b, depth + 1);
    };
    for (const Control* s : top) emit(s, 0);
    return out;
}

Control& Controls::addPageControl(const std::string& name, const Place& place) {
    return add(make(name, ControlKind::PageControl, {}, place));
}

// An empty pageControl makes a top-level page. Otherwise the name must be a PageControl, since the
// page control's text holds the name of its active page.
Control& Controls::addPage(const std::string& name, const std::string& caption, const std::string& pageControl) {
    if (!pageControl.empty() && at(pageControl).kind != ControlKind::PageControl)
        throw ControlError(pageControl + " non è un contenitore di pagine");
    Control& page = add(make(name, ControlKind::Page, caption, Place(pageControl)));
    // The first page added becomes the active page; later pages leave that choice alone.
    if (!pageControl.empty() && at(pageControl).text.empty()) at(pageControl).text = name;
    return page;
}

Control& Controls::addGroup(const std::string& name, const std::string& caption, const Place& place) {
    return add(make(name, ControlKind::Group, caption, place));
}

Control& Controls::addLabel(const std::string& name, const std::string& caption, const Place& place) {
    return add(make(name, ControlKind::Label, caption, place));
}

// The handler is stored on the control, and bind can replace it later.
Control& Controls::addButton(const std::string& name, const std::string& caption, const Place& place,
                             std::function<void()> handler) {
    Control c = make(name, ControlKind::Button, caption, place);
    c.handler = std::move(handler);
    return add(std::move(c));
}

Control& Controls::addEdit(const std::string& name, const std::string& caption, const Place& place,
                           const std::string& text) {
    Control c = make(name, ControlKind::Edit, caption, place);
    c.text = text;
    return add(std::move(c));
}

Control& Controls::addDateEdit(const std::string& name, const std::string& caption, const Place& place,
                               const std::string& text) {
    Control c = make(name, ControlKind::DateEdit, caption, place);
    c.text = text;
    return add(std::move(c));
}

Control& Controls::addCheckBox(const std::string& name, const std::string& caption, const Place& place,
                               bool checked) {
    Control c = make(name, ControlKind::CheckBox, caption, place);
    c.checked = checked;
    return add(std::move(c));
}

Control& Controls::addComboBox(const std::string& name, const std::string& caption, const Place& place,
                               std::vector<std::string> items, bool editable) {
    Control c = make(name, ControlKind::ComboBox, caption, place);
    c.items = std::move(items);
    c.editableCombo = editable;
    return add(std::move(c));
}

// The starting value is clamped into the range: minimum 1, maximum 10 and value 15 give 10.
Control& Controls::addSpinEdit(const std::string& name, const std::string& caption, const Place& place,
                               int minimum, int maximum, int value) {
    Control c = make(name, ControlKind::SpinEdit, caption, place);
    c.minimum = minimum;
    c.maximum = maximum;
    c.number = std::clamp(value, minimum, maximum);
    return add(std::move(c));
}

Control& Controls::addMemo(const std::string& name, const std::string& caption, const Place& place,
                           bool readOnly) {
    Control c = make(name, ControlKind::Memo, caption, place);
    c.readOnly = readOnly;
    return add(std::move(c));
}

Control& Controls::addProgressBar(const std::string& name, const std::string& caption, const Place& place) {
    return add(make(name, ControlKind::ProgressBar, caption, place));
}

// Grids start read-only; setReadOnly can change that.
Control& Controls::addGrid(const std::string& name, const std::string& caption, const Place& place,
                           std::vector<std::string> columns) {
    Control c = make(name, ControlKind::Grid, caption, place);
    c.columns = std::move(columns);
    c.readOnly = true;
    return add(std::move(c));
}

// Only a Button accepts a handler; the change is reported as State, not Value.
void Controls::bind(const std::string& button, std::function<void()> handler) {
    Control& c = checkedAt(button, {ControlKind::Button});
    c.handler = std::move(handler);
    notify(c, ControlChange::State);
}

// Returns nullptr for an unknown name, whereas at throws ControlError instead.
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

// Throws when the control's kind is not in the list, and names that kind through controlKindName.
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

// Lists direct children only, in registration order; an empty parent lists the top-level controls.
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

// A page that has no page control is accepted and nothing changes. Otherwise the page name is
// stored as the page control's text and reported as a Value change on the page control, not on the
// page.
void Controls::setActivePage(const std::string& page) {
    Control& p = checkedAt(page, {ControlKind::Page});
    if (p.parent.empty()) return;
    Control& pc = at(p.parent);
    pc.text = page;
    notify(pc, ControlChange::Value);
}

// Returns an empty string when no page has been added; an unknown name throws, and the control's
// kind is not checked.
std::string Controls::activePage(const std::string& pageControl) const {
    const Control& pc = at(pageControl);
    return pc.text;
}

// Walks up the parent chain starting from the control itself, so a page returns its own name.
// Returns empty when no page encloses the control or the name is unknown.
std::string Controls::pageOf(const std::string& name) const {
    const Control* c = find(name);
    while (c) {
        if (c->kind == ControlKind::Page) return c->name;
        c = c->parent.empty() ? nullptr : find(c->parent);
    }
    return {};
}

// An exact name that belongs to a command returns that name alone. Otherwise the text is trimmed
// and stripped of '&' markers and compared without regard to case against each command's name and
// cleaned caption, so several names or none may come back. "salva" matches the caption "Sa&lva".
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

// at throws for an unknown name before anything is removed. The breadth-first pass collects every
// descendant through parent links. Erasing in reverse removes children before their containers,
// and gone keeps each object alive while its Removed notice goes out.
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

// A checkbox reads as "1" or "0", a spin edit or progress bar as its number in decimal, and any
// other kind without a text field as its caption.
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

// A memo splits on '\n', with empty text giving no lines; labels, buttons, groups and pages take
// the text as their caption. Every other kind throws. Caption changes here are reported as Value,
// whereas setCaption reports State.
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

// Out-of-range values are clamped to the control's minimum and maximum, not rejected: with a range
// of 1-10, 12 becomes 10.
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

// Like setVisible, reports nothing when the value does not change; setReadOnly reports every call.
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

// Parses text per kind. A checkbox takes 1, true, si or yes and 0, false or no, trimmed and in any
// case. A combo that is not editable needs an exact, case-sensitive match with one of its items. A
// spin edit rejects non-numeric and out-of-range text rather than clamping: with a range of 1-10,
// "12" throws.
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
            // The range check bounds the value by two ints, so the cast keeps it unchanged.
            setNumber(name, static_cast<int>(*n));
            return;
        }
        default:
            throw ControlError("Il controllo " + name + " (" + controlKindName(c.kind) + ") non accetta valori");
    }
}

namespace {
// Escapes tab, newline, carriage return and backslash so each cell stays on one tab-separated
// line. Doubling the backslash keeps a literal "\t" in a cell apart from an escaped tab.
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

// The header line comes first, then one line per row. Rows are not padded or cut to the number of
// columns.
std::vector<std::string> gridLines(const Control& grid) {
    std::vector<std::string> out;
    out.push_back(gridLine(grid.columns));
    for (const auto& row : grid.rows) out.push_back(gridLine(row));
    return out;
}

}  // namespace brivona
